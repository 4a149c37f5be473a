// libFuzzer target: any bytes as the settings file; a value written and saved
// must come back unchanged.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fileio/files.h"
#include "settings/settings_store.h"

using namespace halvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = [] {
        char tmpl[] = "/tmp/halvex-settings-fuzz-XXXXXX";
        int fd = mkstemp(tmpl);
        if (fd >= 0) close(fd);
        return std::string(tmpl);
    }();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    writeFileAtomic(path, bytes);
    SettingsStore s(path);
    s.value("GoldName");
    const std::string v = bytes.substr(0, 64);
    s.setValue("FuzzValue", v);
    s.save();
    SettingsStore again(path);
    if (again.value("fuzzvalue").value_or("<none>") != v) std::abort();
    return 0;
}

// libFuzzer target: any bytes as an INI data file. Reading, a few writes and
// the rewrite must never crash, the rewritten file must be stable, and the
// read-only view must read every key as the store does.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fileio/files.h"
#include "ini/ini_store.h"
#include "ini/ini_view.h"

using namespace halvex;

static std::string tempPath() {
    static std::string path = [] {
        char tmpl[] = "/tmp/halvex-ini-fuzz-XXXXXX";
        int fd = mkstemp(tmpl);
        if (fd >= 0) close(fd);
        return std::string(tmpl);
    }();
    return path;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = tempPath();
    writeFileAtomic(path, std::string(reinterpret_cast<const char*>(data), size));
    std::vector<std::string> sections;
    {
        IniStoreEx ini(path);
        const IniView view(std::string(reinterpret_cast<const char*>(data), size));
        ini.ReadSections(sections);
        for (const auto& s : sections) {
            std::vector<std::string> keys;
            ini.ReadSection(s, keys);
            for (const auto& k : keys)
                if (view.value(s, k, "(none)") != ini.ReadString(s, k, "(none)")) std::abort();
        }
        ini.WriteString(sections.empty() ? "New" : sections.front(), "fuzzkey", "value");
        ini.close();
    }
    // The written form is stable: reading it and writing it again gives the
    // same bytes.
    const std::string once = readFileBytes(path);
    {
        IniStoreEx ini(path);
        ini.WriteString("fuzz-extra", "k", "v");
        ini.EraseSection("fuzz-extra");  // changed, and back to what was read
        ini.close();
    }
    if (readFileBytes(path) != once) std::abort();
    return 0;
}

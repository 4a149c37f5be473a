#include "submit/autobatch_form.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "fileio/files.h"
#include "forms/ui.h"
#include "ini/ini_store.h"
#include "profiles/profile_dialogs.h"
#include "profiles/profile_store.h"
#include "util/errors.h"
#include "util/text.h"

namespace halvex {

namespace {

// A profile file is a few hundred bytes; anything this large is something else.
constexpr off_t kMaxImportFile = 1 << 20;

// Whether the bytes the INI reader would read (up to the end-of-file mark)
// hold a byte that no text file holds.
bool holdsBinary(std::string_view bytes) {
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == 26) return false;  // the end-of-file mark: nothing after it is read
        if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') return true;
    }
    return false;
}

}  // namespace

ImportFile readImportFile(const std::string& path) {
    ImportFile r;
    IniStoreEx ini(path);
    r.profile = ini.ReadString(kImportSection, "PROFILE", "");
    for (const SiteField& f : siteFields()) fieldOf(r.site, f) = ini.ReadString(kImportSection, f.keyRead, f.loadDefault);
    std::vector<std::string> keys;
    ini.ReadSection(kImportSection, keys);
    for (std::size_t i = 0; i < laterSiteFields().size(); ++i) {
        const LaterSiteField& f = laterSiteFields()[i];
        for (const std::string& k : keys) r.laterGiven[i] = r.laterGiven[i] || equalsNoCase(k, f.key);
        if (r.laterGiven[i]) r.site.*f.member = ini.ReadString(kImportSection, f.key, "");
    }
    return r;
}

std::string importFileProblem(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return format("Cannot open file %s", path);
    if (!S_ISREG(st.st_mode)) return path + " is not a file.";
    if (st.st_size > kMaxImportFile) return path + " is too large to be a Halvex profile file.";
    std::string bytes;
    try {
        bytes = readFileBytes(path);
    } catch (const AppError& e) {
        return e.what();
    }
    if (holdsBinary(bytes)) return path + " is not a Halvex profile file: it holds binary data.";
    std::string name;
    try {
        name = readImportFile(path).profile;
    } catch (const AppError& e) {
        return e.what();
    }
    if (name.find_first_of("]\r\n") != std::string::npos)
        return "The profile name \"" + singleLine(name) + "\" in " + path +
               " may not contain \"]\" or a line break.";
    return {};
}

AutoBatchForm::AutoBatchForm(Ui& ui, AutoBatchLinks links)
    : Form(ui, "Tautobatch", "Import and AutoRun", 420, 400), links_(std::move(links)) {
    files.setMultiSelect(true);
    files.setSorted(true);
    files.setHint(batchDir());
    majorengines.setChecked(true);
    cancelbtn.onClick = [this] { cancelbtnClick(); };
    deletebtn.onClick = [this] { deletebtnClick(); };
    savebtn.onClick = [this] { savebtnClick(); };
    submitbtn.onClick = [this] { submitbtnClick(); };
}

void AutoBatchForm::FormShow() { refreshFiles(); }

void AutoBatchForm::refreshFiles() {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    // A batch folder that does not exist yet holds no files.
    for (fs::directory_iterator it(batchDir(), ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code typeEc;
        if (name.empty() || name[0] == '.' || !it->is_regular_file(typeEc)) continue;
        names.push_back(std::move(name));
    }
    files.setItems(std::move(names));
}

std::vector<std::string> AutoBatchForm::selectedFiles() const {
    std::vector<std::string> r;
    for (int i = 0; i < files.count(); ++i)
        if (files.selected(i)) r.push_back(files.items()[static_cast<std::size_t>(i)]);
    return r;
}

bool AutoBatchForm::refuseDuringRun() {
    if (!links_.running || !links_.running()) return false;
    // The run reads the Site Data fields for every engine: an import now
    // would change what it sends.
    ui().showMessage("A submission run is in progress.  Wait until it has ended, then try again.");
    return true;
}

bool AutoBatchForm::Import() {
    importedProfile.clear();
    const std::vector<std::string> names = selectedFiles();
    // Every file is looked at before any is imported: a file that is none
    // changes nothing at all.
    for (const std::string& n : names) {
        const std::string problem = importFileProblem(filePath(n));
        if (!problem.empty()) {
            ui().showMessage(problem + "  Nothing was imported.");
            return false;
        }
    }
    // The store's lists are written whole by every save: one that cannot be
    // read must stop the import before a save would replace it.
    try {
        ProfileStore store(links_.baseDir);
        store.loadNames();
        store.loadUrls();
    } catch (const AppError& e) {
        ui().showMessage(e.what());
        return false;
    }
    std::unique_ptr<SiteSaveDialog> save = links_.createSaveWindow();
    for (const std::string& n : names) {
        ImportFile in;
        try {
            in = readImportFile(filePath(n));
        } catch (const AppError& e) {
            ui().showMessage(e.what());
            return false;
        }
        if (!in.profile.empty()) {
            try {
                const SiteProfile stored = ProfileStore(links_.baseDir).load(in.profile).profile;
                for (std::size_t i = 0; i < laterSiteFields().size(); ++i)
                    if (!in.laterGiven[i]) in.site.*laterSiteFields()[i].member = stored.*laterSiteFields()[i].member;
            } catch (const AppError& e) {
                ui().showMessage(e.what());
                return false;
            }
        }
        links_.fillSiteData(in.site);
        importedProfile = in.profile;
        if (importedProfile.empty()) continue;
        save->namebox.setText(importedProfile);
        if (!save->SaveProfile(save->namebox.text())) return false;
    }
    return true;
}

void AutoBatchForm::cancelbtnClick() {
    if (links_.close) links_.close();
}

void AutoBatchForm::deletebtnClick() {
    std::vector<std::string> failures;
    for (const std::string& n : selectedFiles()) {
        const std::string path = filePath(n);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) continue;  // gone already
        if (::unlink(path.c_str()) != 0) failures.push_back("Cannot delete file " + path + ": " + ioErrorText(errno));
    }
    refreshFiles();
    if (failures.empty()) {
        ui().showMessage("Files Deleted");
        return;
    }
    std::string text;
    for (const auto& f : failures) text += (text.empty() ? "" : "\n") + f;
    ui().showMessage(text);
}

void AutoBatchForm::savebtnClick() {
    if (refuseDuringRun()) return;
    if (!Import()) return;
    ui().showMessage("Batch Diretcory profiles have been saved as Halvex Profiles.");
}

void AutoBatchForm::submitbtnClick() {
    if (refuseDuringRun()) return;
    const std::vector<std::string> names = selectedFiles();
    if (!Import()) return;
    // The last file's profile name decides for all of them.
    for (const std::string& n : names) {
        if (importedProfile.empty()) break;
        std::string address;
        try {
            IniStoreEx in(filePath(n));
            address = in.ReadString(kImportSection, "FORWARD", "") + in.ReadString(kImportSection, "URL", "");
        } catch (const AppError& e) {
            ui().showMessage(e.what());
            return;
        }
        // As the address box holds it: a line feed in the file became a blank there.
        links_.sitesToSubmit->addItem(singleLine(address));
    }
    links_.chooseEngines(allengines.checked());
    // The run closes this window at its start; this object stays valid
    // until this handler has returned.
    links_.startRun();
}

}  // namespace halvex

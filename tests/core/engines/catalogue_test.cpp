// The catalogue at start-up and after an engine-data update, and the engine
// data shipped with the program.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engines/catalogue.h"
#include "engines/category_numbers.h"
#include "engines/engine_definition.h"
#include "engines/submission_hosts.h"
#include "fileio/files.h"
#include "support/session.h"

using namespace halvex;
using halvex::test::Session;

using Names = std::vector<std::string>;

TEST(Catalogue, IndexAndCustomEnginesSortedWithoutRegardToCaseDuplicatesKept) {
    Session s;
    s.dir.write("data/sites.hvx", "Yahoo\r\nalta vista\r\nExcite\r\n");
    s.dir.write("data/custeng.hvx", "Yahoo\r\nMy Engine\r\n");
    MainForm& m = s.start();
    EXPECT_EQ(m.engines.ListBox1.items(), (Names{"alta vista", "Excite", "My Engine", "Yahoo", "Yahoo"}));

    // The update reloads from the index alone.
    s.dir.write("data/sites.hvx", "b\r\nA\r\nc\r\n");
    m.reloadCatalogue();
    EXPECT_EQ(m.engines.ListBox1.items(), (Names{"A", "b", "c"}));
    EXPECT_EQ(m.engines.label1.caption(), "3 Search Engines Available");
    std::remove(s.dir.file("data/sites.hvx").c_str());
    m.reloadCatalogue();
    EXPECT_EQ(m.engines.ListBox1.count(), 0);
    EXPECT_EQ(m.engines.label1.caption(), "0 Search Engines Available");
}

TEST(Catalogue, MissingIndexShowsItsMessageAndReadsNoCustomEngines) {
    Session s;
    std::remove(s.dir.file("data/sites.hvx").c_str());
    s.dir.write("data/custeng.hvx", "Mine\r\n");
    MainForm& m = s.start();
    EXPECT_EQ(s.ui.messages, (Names{"Search Engine Index Missing - Please Re-Install or update datafiles."}));
    EXPECT_EQ(m.engines.ListBox1.count(), 0);
}

// The data folder of the repository, as the program ships it.
TEST(ShippedData, EveryIndexedEngineHasAUsableDefinition) {
    const std::string base = std::string(HALVEX_SOURCE_DIR) + "/";
    const Names index = readLines(base + "data/sites.hvx");
    EXPECT_GE(index.size(), 40u);
    const std::set<std::string> names(index.begin(), index.end());
    EXPECT_EQ(names.size(), index.size()) << "an engine is listed twice";
    for (const char* major : majorEngines()) EXPECT_TRUE(names.count(major)) << major;
    for (const auto& row : builtInAddresses()) EXPECT_TRUE(names.count(row.engine)) << row.engine;
    EXPECT_FALSE(fileExists(base + "data/custeng.hvx"));

    for (const auto& name : index) {
        auto path = existingDefinition(base, name);
        ASSERT_TRUE(path) << name;
        EngineDefinition def(readFileBytes(*path));
        if (def.value("SITE", "PROTOCOL") == "IndexNow") {
            // No form: an endpoint of its own (indexnow_test.cpp has them all).
            EXPECT_EQ(def.action().rfind("https://", 0), 0u) << name;
            EXPECT_FALSE(def.homeUrl().empty()) << name;
            continue;
        }
        EXPECT_TRUE(def.method() == "POST" || def.method() == "GET") << name;
        EXPECT_EQ(def.action().rfind("http://", 0), 0u) << name;
        EXPECT_FALSE(def.homeUrl().empty()) << name;
        EXPECT_FALSE(def.field("URL").empty()) << name;
        // An engine with a category field has a value for at least the general categories.
        if (!def.field("category").empty()) {
            EXPECT_FALSE(def.category(categoryNumber("Business => General", 0)).empty()) << name;
        }
        std::string n(def.value("ExtraFields", "extrafields"));
        if (!n.empty()) {
            for (int i = 1; i <= std::stoi(n); ++i)
                EXPECT_NE(def.value("ExtraFields", "Extra" + std::to_string(i)).find(','), std::string_view::npos) << name;
        }
    }
    // The hosts file names every built-in address's engine.
    SubmissionHosts hosts = SubmissionHosts::load(base);
    for (int i = 0; i < kBuiltInAddresses; ++i)
        EXPECT_EQ(hosts.host(i), builtInAddresses()[i].defaultHost) << builtInAddresses()[i].engine;
    // The category drop-down offers exactly the texts the run can number.
    EXPECT_EQ(readLines(base + "data/categories.hvx"), categoryTexts());
    EXPECT_EQ(readFileBytes(base + "data/categories.hvx").find('\n'), readFileBytes(base + "data/categories.hvx").find('\r') + 1);
}

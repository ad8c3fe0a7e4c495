/*
 * Tests for the string table: texts are looked up by number, FormatStr fills each "%s" in order,
 * and every literal id that a source file passes to LoadStr must be present in the table.
 */
#include "platform/StringTable.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>

using namespace platform;

TEST(StringTable, LooksUpTextsById) {
    EXPECT_TRUE(HasString(9003));
    EXPECT_NE(LoadStr(9003).find("%s"), std::string::npos);
    EXPECT_EQ(LoadStr(1), "");
    EXPECT_NE(LoadStr(9001).find('\n'), std::string::npos);  // "\n" is a line break
}

TEST(StringTable, FormatPutsArgumentsInOrder) {
    // "%%" comes out as a single "%", and it does not use up an argument.
    EXPECT_EQ(FormatStr("%s und %s, 100%%", {"A", "B"}), "A und B, 100%");
    // A "%s" with no argument left is replaced by nothing and is not kept.
    EXPECT_EQ(FormatStr("%s %s", {"A"}), "A ");
}

// Every id that the sources pass to LoadStr must be in the table.
TEST(StringTable, EveryIdTheSourcesUseExists) {
    // Only calls with a plain decimal number match, so an id passed through a variable or constant
    // is not checked here.
    const std::regex call(R"(LoadStr\(\s*(\d+)\s*\))");
    std::set<int> missing;
    int seen = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(NIMBARA_SOURCE_DIR)) {
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        for (std::sregex_iterator it(s.begin(), s.end(), call), end; it != end; ++it) {
            ++seen;
            const int id = std::stoi((*it)[1]);
            if (!HasString(id)) missing.insert(id);
        }
    }
    // Keeps the test from passing without checking anything when the source folder or the pattern
    // finds no calls.
    EXPECT_GT(seen, 0);
    // gtest evaluates the streamed message only when the check fails, so begin() is dereferenced
    // only when the set holds an id.
    EXPECT_TRUE(missing.empty()) << "first missing id: " << *missing.begin();
}

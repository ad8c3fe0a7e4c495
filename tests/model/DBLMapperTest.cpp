#include "model/DBLMapper.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

TEST(DBLMapper, HoldsTheCountryPairsOfTheStringTable) {
    for (int id = 50001; id <= 50476; ++id) EXPECT_TRUE(platform::HasString(id)) << id;

    const DBLMapper& map = DBLMapper::GetInstance();
    EXPECT_EQ(&map, &DBLMapper::GetInstance());
    const auto& display = map.DisplayNames();
    ASSERT_EQ(display.size(), 238u);
    ASSERT_EQ(map.StoredNames().size(), 238u);
    EXPECT_EQ(display.front(), "Afghanistan");
    EXPECT_EQ(display.back(), "Sokoja");
    // Alphabetical but for the last entry, without repeats.
    EXPECT_TRUE(std::is_sorted(display.begin(), display.end() - 1));
    EXPECT_EQ(std::set<std::string>(display.begin(), display.end()).size(), display.size());
    // The program's own table pairs each stored name with the same display name.
    EXPECT_EQ(map.StoredNames(), display);
}

TEST(DBLMapper, TranslatesBothWays) {
    const DBLMapper& map = DBLMapper::GetInstance();
    // Stored names that are easy to misspell; the database holds them so.
    for (const char* name : {"Germany", "Finland", "Sokoja", "BritishIndian Ocean Territory",
                             "Cote D'Ivoire", "St Pierre and Miquelon", "Heard And Mc Donald Islands",
                             "Virgin Islands (U.S.)", "Korea (South)", "Lao People's Republic"}) {
        EXPECT_EQ(map.ToDisplayName(name), name);
        EXPECT_EQ(map.ToStoredName(name), name);
    }
    for (const std::string& name : map.DisplayNames())
        EXPECT_EQ(map.ToDisplayName(map.ToStoredName(name)), name);
}

TEST(DBLMapper, UnknownNamesGiveEmptyText) {
    const DBLMapper& map = DBLMapper::GetInstance();
    for (const char* name : {"germany", "GERMANY", "", "Germany ", "Atlantis", "Deutschland"}) {
        EXPECT_EQ(map.ToDisplayName(name), "") << '"' << name << '"';
        EXPECT_EQ(map.ToStoredName(name), "") << '"' << name << '"';
    }
}

// A translated table: the two names of a pair differ, and each direction must
// take the partner at the same place.
TEST(DBLMapper, PairsByPositionFirstMatchWinning) {
    const DBLMapper map({"Germany", "Finland", "Austria", "Austria", ""},
                        {"Deutschland", "Finnland", "Österreich", "Ostmark", "Leer"});
    EXPECT_EQ(map.ToDisplayName("Finland"), "Finnland");
    EXPECT_EQ(map.ToStoredName("Deutschland"), "Germany");
    EXPECT_EQ(map.ToStoredName("Germany"), "");
    EXPECT_EQ(map.ToDisplayName("Austria"), "Österreich");
    EXPECT_EQ(map.ToStoredName("Ostmark"), "Austria");
    // An id that the table lacks leaves an empty entry; empty text still maps to nothing.
    EXPECT_EQ(map.ToDisplayName(""), "");
    EXPECT_EQ(map.ToStoredName("Leer"), "");
}

#pragma once
// The names the old tests of one person and table get: a stem (initials and
// the day) and the lowest number from 1 to 998 that no earlier test of the
// list has under that name; the stem alone when all are taken.
//
// The names already given are kept in a set, and each stem remembers the
// lowest number it found free: names are only ever added, so the lowest free
// number of a stem never falls, and a person's thousands of tests on one day
// cost one look-up each instead of one search through all earlier tests per
// number tried.
#include <string>
#include <unordered_map>
#include <unordered_set>

class OldTestNames {
public:
    static constexpr int kHighest = 998;

    // The name the next test with this stem gets; it is not taken yet.
    std::string Free(const std::string& stem);
    // An earlier test of the list has this name.
    void Add(const std::string& name) { Taken.insert(name); }
    // Free and Add in one.
    std::string Take(const std::string& stem);

    // Names looked up in the set of those taken, by every object so far: the
    // work of naming, which a test can count.
    static long long Lookups();

private:
    std::unordered_set<std::string> Taken;
    std::unordered_map<std::string, int> LowestFree;  // by stem
};

/*
 * Names old tests by stem plus the lowest free number, resuming each stem's search where it last
 * stopped, while a process-wide atomic counts every set look-up.
 */
#include "db/OldTestNames.h"

#include <atomic>

namespace {
std::atomic<long long> lookups{0};
}

long long OldTestNames::Lookups() { return lookups.load(); }

std::string OldTestNames::Free(const std::string& stem) {
    int& n = LowestFree.try_emplace(stem, 1).first->second;
    for (; n <= kHighest; ++n) {
        std::string name = stem + std::to_string(n);
        ++lookups;
        if (!Taken.contains(name)) return name;
    }
    return stem;
}

std::string OldTestNames::Take(const std::string& stem) {
    std::string name = Free(stem);
    Add(name);
    return name;
}

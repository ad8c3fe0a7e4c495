/*
 * Holds the two country name lists side by side. A name is translated by finding its index in one
 * list and returning the entry at that index in the other. The shared instance fills both lists
 * from the string table once.
 */
#include "model/DBLMapper.h"

#include "platform/StringTable.h"

#include <utility>

namespace {

constexpr int kFirstCountryId = 50001;
constexpr int kLastCountryId = 50476;

// Index-wise translation from one list to the other.
std::string Translate(const std::string& name, const std::vector<std::string>& from,
                      const std::vector<std::string>& to) {
    // An id missing from the table gives an empty entry; empty text must not match it.
    if (name.empty()) return {};
    for (std::size_t i = 0; i < from.size(); ++i)
        if (from[i] == name) return to[i];
    return {};
}

}  // namespace

const DBLMapper& DBLMapper::GetInstance() {
    static const DBLMapper instance;
    return instance;
}

DBLMapper::DBLMapper() {
    // The loop runs over ids 50001 to 50475 in steps of two, so 238 pairs, with the last display
    // name at 50476.
    for (int id = kFirstCountryId; id < kLastCountryId; id += 2) {
        storedNames_.push_back(platform::LoadStr(id));
        displayNames_.push_back(platform::LoadStr(id + 1));
    }
}

DBLMapper::DBLMapper(std::vector<std::string> storedNames, std::vector<std::string> displayNames)
    : storedNames_(std::move(storedNames)), displayNames_(std::move(displayNames)) {
    // A shorter display list is padded with empty entries and a longer one is cut, so every stored
    // index has a partner.
    displayNames_.resize(storedNames_.size());
}

std::string DBLMapper::ToDisplayName(const std::string& storedName) const {
    return Translate(storedName, storedNames_, displayNames_);
}

std::string DBLMapper::ToStoredName(const std::string& displayName) const {
    return Translate(displayName, displayNames_, storedNames_);
}

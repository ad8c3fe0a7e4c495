/*
 * Keeps each person's tests in a std::list stored in a map, a multimap from test ID to the person
 * and list position, and one walk position. Every insertion goes through Index and every removal
 * through Unindex, so the multimap always names live list elements. Erase moves the walk past the
 * element it removes and ends the walk when the whole list goes.
 */
#include "db/TestCache.h"

#include <vector>

CKyrCompleteVavovuTest* PersonTestCache::FindTest(int testId) const {
    const auto [from, to] = ById_.equal_range(testId);
    const Copy* found = nullptr;
    for (auto it = from; it != to; ++it)
        if (!found || it->second.PersonId < found->PersonId) found = &it->second;
    return found ? &*found->Test : nullptr;
}

void PersonTestCache::Index(int personId, TestList::iterator test) { ById_.emplace(test->ID, Copy{personId, test}); }

void PersonTestCache::Put(int personId, TestList tests) {
    // An existing entry keeps its list, and the tests passed in are dropped.
    if (Entries_.contains(personId)) return;
    if (tests.empty()) {
        ReadWithout_.insert(personId);
        return;
    }
    ReadWithout_.erase(personId);
    // Indexing happens after the list has been moved into the map, and list iterators stay valid
    // from then on.
    TestList& list = Entries_.try_emplace(personId, std::move(tests)).first->second;
    for (auto it = list.begin(); it != list.end(); ++it) Index(personId, it);
}

CKyrCompleteVavovuTest& PersonTestCache::Append(int personId, const CKyrCompleteVavovuTest& test) {
    ReadWithout_.erase(personId);
    TestList& list = Entries_[personId];
    list.push_back(test);
    Index(personId, std::prev(list.end()));
    return list.back();
}

void PersonTestCache::Unindex(TestList::iterator test) {
    const auto [from, to] = ById_.equal_range(test->ID);
    for (auto it = from; it != to; ++it) {
        if (it->second.Test == test) {
            ById_.erase(it);
            return;
        }
    }
}

void PersonTestCache::Erase(Entries::iterator entry, TestList::iterator test) {
    Unindex(test);
    const bool walked = Walking_ && WalkPerson_ == entry->first;
    // The walk position is stepped forward before the erase, so Next never touches an erased
    // element.
    if (walked && WalkPos_ == test) ++WalkPos_;
    entry->second.erase(test);
    if (!entry->second.empty()) return;
    if (walked) Walking_ = false;
    Entries_.erase(entry);
}

void PersonTestCache::RemoveTest(int testId) {
    // The matches are copied out first, because Erase removes entries from the multimap that is
    // being iterated.
    std::vector<Copy> copies;
    const auto [from, to] = ById_.equal_range(testId);
    for (auto it = from; it != to; ++it) copies.push_back(it->second);
    for (const Copy& copy : copies) Erase(Entries_.find(copy.PersonId), copy.Test);
}

void PersonTestCache::RemovePerson(int personId) {
    ReadWithout_.erase(personId);
    const auto entry = Entries_.find(personId);
    if (entry == Entries_.end()) return;
    for (auto test = entry->second.begin(); test != entry->second.end(); ++test) Unindex(test);
    if (Walking_ && WalkPerson_ == personId) Walking_ = false;
    Entries_.erase(entry);
}

void PersonTestCache::Clear() {
    ById_.clear();
    Entries_.clear();
    ReadWithout_.clear();
    Walking_ = false;
}

CKyrCompleteVavovuTest* PersonTestCache::First(int personId) {
    Walking_ = false;
    const auto entry = Entries_.find(personId);
    if (entry == Entries_.end()) return nullptr;
    WalkPerson_ = personId;
    // The first element is returned directly and the walk continues from the second. Entries are
    // never empty, because Put makes none for an empty list and Erase drops a list once it
    // empties.
    WalkPos_ = std::next(entry->second.begin());
    Walking_ = true;
    return &entry->second.front();
}

CKyrCompleteVavovuTest* PersonTestCache::Next() {
    if (!Walking_) return nullptr;
    const auto entry = Entries_.find(WalkPerson_);
    // Returns null when the walked person's entry has gone or the walk has reached the end of the
    // list.
    if (entry == Entries_.end() || WalkPos_ == entry->second.end()) return nullptr;
    return &*WalkPos_++;
}

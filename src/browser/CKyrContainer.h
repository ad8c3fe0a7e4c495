#pragma once
// The collection basket ("Sammeltopf"): groups, persons and tests collected
// from anywhere in the browser, in the order of adding; the same object may be
// in it more than once. Entries name their object by kind and ID (a test also
// by its person, whose tests are loaded on demand); the browser looks them up
// on use and drops those whose object is gone.
#include "browser/CDataReference.h"

#include <functional>
#include <list>

struct CKyrContainerEntry {
    CDataReference Ref;
    int PersonID = -1;  // tests: the person whose tests hold it
};

class CKyrContainer {
public:
    void Add(const CDataReference& ref, int personId = -1) { Entries_.push_back({ref, personId}); }
    // Removes every entry of the object; the others keep their order.
    void Remove(const CDataReference& ref);
    void RemoveIf(const std::function<bool(const CKyrContainerEntry&)>& drop);
    // Sorts by kind and ID and keeps the first of each object.
    void RemoveDuplicates();
    void Clear() { Entries_.clear(); }
    int Count() const { return static_cast<int>(Entries_.size()); }
    const std::list<CKyrContainerEntry>& Entries() const { return Entries_; }

    // Which kinds the view shows: 0 all, 1 groups, 2 persons, 3 tests.
    int Filter = 0;
    bool Shows(int kind) const { return Filter == 0 || Filter == kind; }

private:
    std::list<CKyrContainerEntry> Entries_;
};

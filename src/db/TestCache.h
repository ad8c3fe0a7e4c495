#pragma once
// The tests of each person whose tests have been loaded or added, found by the
// person's ID, and every cached test found by its own ID at once: the browser
// looks tests up by ID for every row it lists. A list keeps the address of
// every cached test stable until that test is removed; the index by test ID
// changes with every change of the lists, so it never names a test that is
// gone. The one walk over a person's tests (the data manager's FirstTest /
// NextTest) lives here too, so that a removal steps it over the removed test.
#include "model/CKyrVavovuTest.h"

#include <list>
#include <map>
#include <unordered_map>
#include <unordered_set>

using TestList = std::list<CKyrCompleteVavovuTest>;

class PersonTestCache {
public:
    using Entries = std::map<int, TestList>;

    bool contains(int personId) const { return Entries_.contains(personId); }
    // Whether the person's tests have been read: an entry, or read without
    // any and none added since.
    bool Read(int personId) const { return contains(personId) || ReadWithout_.contains(personId); }
    std::size_t count(int personId) const { return Entries_.count(personId); }
    std::size_t size() const { return Entries_.size(); }
    const TestList& at(int personId) const { return Entries_.at(personId); }
    Entries::const_iterator begin() const { return Entries_.begin(); }
    Entries::const_iterator end() const { return Entries_.end(); }

    // The cached test with the ID, or null. A test that another program gave
    // to another person may be cached under both until the next reload; the
    // copy of the person with the lower ID answers.
    CKyrCompleteVavovuTest* FindTest(int testId) const;
    // The tests read for a person that has no entry yet (none: no entry made,
    // the person is marked read).
    void Put(int personId, TestList tests);
    // Appends a copy to the person's list, making the entry when there is none.
    CKyrCompleteVavovuTest& Append(int personId, const CKyrCompleteVavovuTest& test);
    // Every cached test with the ID goes; a list left empty goes with it.
    void RemoveTest(int testId);
    void RemovePerson(int personId);
    void Clear();

    // The walk over one person's list: null at its end, and once the list is gone.
    CKyrCompleteVavovuTest* First(int personId);
    CKyrCompleteVavovuTest* Next();
    void EndWalk() { Walking_ = false; }

private:
    struct Copy {
        int PersonId;
        TestList::iterator Test;
    };
    void Index(int personId, TestList::iterator test);
    void Unindex(TestList::iterator test);
    // Takes the copy out of the index and its list, and steps the walk over it.
    void Erase(Entries::iterator entry, TestList::iterator test);

    Entries Entries_;
    std::unordered_set<int> ReadWithout_;  // persons read without tests
    std::unordered_multimap<int, Copy> ById_;
    int WalkPerson_ = 0;
    TestList::iterator WalkPos_;
    bool Walking_ = false;
};

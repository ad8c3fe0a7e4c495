#pragma once
// The analysis views' own copies of their tests and of the tests' persons. A
// docked view lives on while the data manager reloads or deletes the records
// it was opened for; with copies, no change event can leave it dangling.
#include "model/CKyrGroup.h"
#include "model/CKyrVavovuTest.h"

#include <memory>
#include <vector>

class TestCopies {
public:
    TestCopies() = default;
    // Copies every test, and each test's person once.
    explicit TestCopies(const std::vector<CKyrCompleteVavovuTest*>& tests);
    TestCopies(const TestCopies&) = delete;
    TestCopies& operator=(const TestCopies&) = delete;

    // Takes a test over and links it to a copy of its person.
    CKyrCompleteVavovuTest* Adopt(std::unique_ptr<CKyrCompleteVavovuTest> test);
    // The copies, in the order they were made.
    const std::vector<CKyrCompleteVavovuTest*>& Tests() const { return pointers_; }
    // The copy of a person the copied tests named, or null.
    CKyrPerson* CopyOf(const CKyrPerson* original) const;

private:
    CKyrPerson* PersonCopy(CKyrPerson* original);
    CKyrGroup* GroupCopy(const CKyrGroup& original);

    std::vector<std::unique_ptr<CKyrCompleteVavovuTest>> tests_;
    std::vector<CKyrCompleteVavovuTest*> pointers_;
    // Each original person with its copy.
    // Groups first: they outlive the persons that link to them.
    std::vector<std::pair<const CKyrGroup*, std::unique_ptr<CKyrGroup>>> groups_;
    std::vector<std::pair<const CKyrPerson*, std::unique_ptr<CKyrPerson>>> persons_;
};

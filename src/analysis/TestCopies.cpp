/*
 * Owns private copies of tests, their persons and those persons' groups. A person or group named
 * by several tests is copied only once, found again by its original address, so shared links stay
 * shared among the copies.
 */
#include "analysis/TestCopies.h"

#include "model/CKyrGroup.h"

TestCopies::TestCopies(const std::vector<CKyrCompleteVavovuTest*>& tests) {
    for (const CKyrCompleteVavovuTest* t : tests)
        if (t) Adopt(std::make_unique<CKyrCompleteVavovuTest>(*t));
}

CKyrCompleteVavovuTest* TestCopies::Adopt(std::unique_ptr<CKyrCompleteVavovuTest> test) {
    // Each adopted test is relinked to the copied person, so the copy no longer points at the
    // original record.
    if (test->Person) test->Person = PersonCopy(test->Person);
    tests_.push_back(std::move(test));
    pointers_.push_back(tests_.back().get());
    return pointers_.back();
}

// A linear search over the copies made so far.
CKyrPerson* TestCopies::CopyOf(const CKyrPerson* original) const {
    for (const auto& [from, copy] : persons_)
        if (from == original) return copy.get();
    return nullptr;
}

// The group may go too: the copy links to a copy of the group's own fields
// (name and contact, no members), which the reports print.
CKyrPerson* TestCopies::PersonCopy(CKyrPerson* original) {
    // A person already copied for an earlier test is reused.
    if (CKyrPerson* known = CopyOf(original)) return known;
    auto copy = std::make_unique<CKyrPerson>(*original);
    copy->Group = original->Group ? GroupCopy(*original->Group) : nullptr;
    persons_.emplace_back(original, std::move(copy));
    return persons_.back().second.get();
}

CKyrGroup* TestCopies::GroupCopy(const CKyrGroup& original) {
    for (const auto& [from, copy] : groups_)
        if (from == &original) return copy.get();
    // Only the group's name and contact fields are copied; its members are left out.
    auto copy = std::make_unique<CKyrGroup>();
    copy->SetName(original.Name);
    copy->SetContactLastName(original.ContactLastName);
    copy->SetContactFirstName(original.ContactFirstName);
    copy->SetContactPhone(original.ContactPhone);
    copy->SetContactEmail(original.ContactEmail);
    groups_.emplace_back(&original, std::move(copy));
    return groups_.back().second.get();
}

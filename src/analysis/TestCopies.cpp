#include "analysis/TestCopies.h"

TestCopies::TestCopies(const std::vector<CKyrCompleteVavovuTest*>& tests) {
    for (const CKyrCompleteVavovuTest* t : tests)
        if (t) Adopt(std::make_unique<CKyrCompleteVavovuTest>(*t));
}

CKyrCompleteVavovuTest* TestCopies::Adopt(std::unique_ptr<CKyrCompleteVavovuTest> test) {
    if (test->Person) test->Person = PersonCopy(test->Person);
    tests_.push_back(std::move(test));
    pointers_.push_back(tests_.back().get());
    return pointers_.back();
}

CKyrPerson* TestCopies::CopyOf(const CKyrPerson* original) const {
    for (const auto& [from, copy] : persons_)
        if (from == original) return copy.get();
    return nullptr;
}

// The copy leaves its group link empty (GroupID stays): the group may go too.
CKyrPerson* TestCopies::PersonCopy(CKyrPerson* original) {
    if (CKyrPerson* known = CopyOf(original)) return known;
    auto copy = std::make_unique<CKyrPerson>(*original);
    copy->Group = nullptr;
    persons_.emplace_back(original, std::move(copy));
    return persons_.back().second.get();
}

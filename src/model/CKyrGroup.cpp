/*
 * Implements the person's group link and data copy, and the group's member list. Members live in a
 * std::list, so a pointer to one stays valid while others are added, removed or spliced. A single
 * Cursor serves GetFirstPerson and GetNextPerson. RemovePerson and MovePerson step it past the
 * member they take, so a walk that is under way goes on with the next member.
 */
#include "model/CKyrGroup.h"

#include <algorithm>

bool CKyrPerson::SetGroup(CKyrGroup* group) {
    Group = group;
    // The pointer and GroupID are kept in step here.
    GroupID = group ? group->ID : -1;
    return true;
}

bool CKyrPerson::CopyValues(const CKyrPerson& o) {
    LastName = o.LastName;
    FirstName = o.FirstName;
    StreetAddress = o.StreetAddress;
    PostCode = o.PostCode;
    Town = o.Town;
    Country = o.Country;
    Phone = o.Phone;
    EMail = o.EMail;
    Sex = o.Sex;
    DateOfBirth = o.DateOfBirth;
    Height = o.Height;
    Weight = o.Weight;
    AdditionalInfo = o.AdditionalInfo;
    Created = o.Created;
    return true;
}

CKyrGroup::CKyrGroup(const CKyrGroup& other) { *this = other; }

CKyrGroup& CKyrGroup::operator=(const CKyrGroup& other) {
    if (this == &other) return *this;
    CopyValues(other);
    OldID = other.OldID;
    Persons = other.Persons;
    // The other group's cursor points into its own list, so the copy's walk starts ended.
    Cursor = Persons.end();
    return *this;
}

bool CKyrGroup::CopyValues(const CKyrGroup& o) {
    ID = o.ID;
    Name = o.Name;
    ContactLastName = o.ContactLastName;
    ContactFirstName = o.ContactFirstName;
    ContactPhone = o.ContactPhone;
    ContactEmail = o.ContactEmail;
    AdditionalInfo = o.AdditionalInfo;
    Created = o.Created;
    return true;
}

CKyrPerson* CKyrGroup::AddPerson(const CKyrPerson& person) {
    Persons.push_back(person);
    return &Persons.back();
}

bool CKyrGroup::RemovePerson(const CKyrPerson& person) {
    // The ID is copied first because `person` may be an element that the loop erases.
    const int id = person.ID;  // `person` may be one of the members removed
    for (auto it = Persons.begin(); it != Persons.end();) {
        if (it->ID != id) {
            ++it;
            continue;
        }
        // Stepping the cursor before the erase keeps it on a live element.
        if (it == Cursor) ++Cursor;
        it = Persons.erase(it);
    }
    return true;
}

CKyrPerson* CKyrGroup::GetFirstPerson() {
    if (Persons.empty()) return nullptr;
    // The cursor points at the second member, so the next call returns it.
    Cursor = std::next(Persons.begin());
    return &Persons.front();
}

CKyrPerson* CKyrGroup::GetNextPerson() {
    if (Cursor == Persons.end()) return nullptr;
    return &*Cursor++;
}

bool CKyrGroup::MovePerson(CKyrGroup* target, CKyrPerson* person) {
    const auto it = std::find_if(Persons.begin(), Persons.end(),
                                 [&](const CKyrPerson& p) { return p.ID == person->ID; });
    if (it == Persons.end()) return false;
    // The spliced node leaves this list, so a cursor on it would walk into the target's list.
    if (it == Cursor) ++Cursor;
    // Splice relinks the node without copying, so pointers to the member stay valid.
    target->Persons.splice(target->Persons.begin(), Persons, it);
    person->SetGroup(target);
    return true;
}

#pragma once
// A group of persons. The group owns its members; pointers to them stay valid
// until the member is removed or moved, or the group is destroyed.
#include "model/CKyrPerson.h"

#include <list>
#include <string>

class CKyrGroup {
public:
    CKyrGroup() = default;
    // Copies the values and every member; the member copies keep their link to
    // the group copied from. The walking cursor is not carried over.
    CKyrGroup(const CKyrGroup& other);
    CKyrGroup& operator=(const CKyrGroup& other);

    bool SetID(int v) { ID = v; return true; }
    bool SetName(const std::string& v) { Name = v; return true; }
    bool SetContactLastName(const std::string& v) { ContactLastName = v; return true; }
    bool SetContactFirstName(const std::string& v) { ContactFirstName = v; return true; }
    bool SetContactPhone(const std::string& v) { ContactPhone = v; return true; }
    bool SetContactEmail(const std::string& v) { ContactEmail = v; return true; }
    bool SetAdditionalInfo(const std::string& v) { AdditionalInfo = v; return true; }
    bool SetCreated(platform::TDateTime v) { Created = v; return true; }
    bool SetOldID(const std::string& v) { OldID = v; return true; }

    // Takes ID, the texts and Created of another group; members and OldID stay.
    bool CopyValues(const CKyrGroup& other);

    // Appends a copy of the person, links untouched, and returns the stored copy.
    CKyrPerson* AddPerson(const CKyrPerson& person);
    // Removes every member with the person's ID; true also when none matched.
    bool RemovePerson(const CKyrPerson& person);
    // One walk at a time: GetFirstPerson, then GetNextPerson until null.
    CKyrPerson* GetFirstPerson();
    CKyrPerson* GetNextPerson();
    // Moves the member with the person's ID to the front of the target's list
    // (the same object, no copy) and links `person` to the target.
    bool MovePerson(CKyrGroup* target, CKyrPerson* person);

    int ID = -999;
    std::string Name;
    std::string ContactLastName;
    std::string ContactFirstName;
    std::string ContactPhone;
    std::string ContactEmail;
    std::string AdditionalInfo;
    platform::TDateTime Created = 0;
    std::string OldID;  // id in the old database; never stored
    std::list<CKyrPerson> Persons;

private:
    std::list<CKyrPerson>::iterator Cursor = Persons.end();
};

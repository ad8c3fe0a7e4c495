#pragma once
// A person of a group: the member or client whose tests the program keeps.
#include "platform/DateTime.h"

#include <string>

class CKyrGroup;

class CKyrPerson {
public:
    CKyrPerson() = default;
    explicit CKyrPerson(CKyrGroup* group) { SetGroup(group); }

    // Two persons are the same person when their ids agree.
    bool operator==(const CKyrPerson& other) const { return ID == other.ID; }

    bool SetGroup(CKyrGroup* group);  // also sets GroupID (-1 without a group)
    bool SetID(int v) { ID = v; return true; }
    bool SetLastName(const std::string& v) { LastName = v; return true; }
    bool SetFirstName(const std::string& v) { FirstName = v; return true; }
    bool SetStreetAddress(const std::string& v) { StreetAddress = v; return true; }
    bool SetPostCode(const std::string& v) { PostCode = v; return true; }
    bool SetTown(const std::string& v) { Town = v; return true; }
    bool SetCountry(const std::string& v) { Country = v; return true; }
    bool SetPhone(const std::string& v) { Phone = v; return true; }
    bool SetEMail(const std::string& v) { EMail = v; return true; }
    bool SetSex(const std::string& v) { Sex = v; return true; }
    bool SetDateOfBirth(platform::TDateTime v) { DateOfBirth = v; return true; }
    bool SetHeight(int cm) { Height = cm; return true; }
    bool SetWeight(int grams) { Weight = grams; return true; }
    bool SetOldID(const std::string& v) { OldID = v; return true; }
    bool SetAdditionalInfo(const std::string& v) { AdditionalInfo = v; return true; }
    bool SetCreated(platform::TDateTime v) { Created = v; return true; }

    // Takes the personal data of another person; ID, GroupID, OldID and the
    // group link stay as they are.
    bool CopyValues(const CKyrPerson& other);

    CKyrGroup* Group = nullptr;  // not owned
    int ID = -999;
    int GroupID = -1;
    std::string LastName;
    std::string FirstName;
    std::string StreetAddress;
    std::string PostCode;
    std::string Town;
    std::string Country;  // stored country name
    std::string Phone;
    std::string EMail;
    std::string Sex;  // "M" or "F"
    platform::TDateTime DateOfBirth = 0;
    int Height = -999;  // cm
    int Weight = -999;  // grams
    std::string AdditionalInfo;
    platform::TDateTime Created = 0;
    std::string OldID;  // id in the old database; never stored
};

/*
 * Declares the four read-only records. Each is filled only by its FromJson and read through const
 * getters that return references to its fields, and each compares field by field through a
 * defaulted operator==. WebCard and WebGroup also offer a static ParseList that turns a JSON array
 * into a vector of them.
 */
#pragma once
// The parts of a web service member besides its membership: the personal
// profile, the body data, the member's cards and groups. Read only; the member
// import takes sex, birth date, height and weight from them.
#include "platform/DateTime.h"
#include "web/model/JSONNode.h"

#include <string>
#include <vector>

class WebProfile {
public:
    void FromJson(const JSONNode& object);

    const int& GetId() const { return id; }
    const std::string& GetMugshot() const { return mugshot; }
    const std::string& GetPrivacy() const { return privacy; }
    const std::string& GetLanguage() const { return language; }
    // Stays 0 when the reply omits the optional "user" key and the profile is fresh.
    const int& GetUser() const { return user; }
    const std::string& GetWelcomeName() const { return welcome_name; }
    const std::string& GetGender() const { return gender; }
    const platform::TDateTime& GetDateOfBirth() const { return date_of_birth; }  // as sent

    bool operator==(const WebProfile&) const = default;

private:
    // The defaults here are 0 but -1 in WebCard and WebGroup. A completed read replaces every one
    // of these fields, since only "user" may be skipped.
    int id = 0;
    std::string mugshot;
    std::string privacy;
    std::string language;
    int user = 0;
    std::string welcome_name;
    std::string gender;
    platform::TDateTime date_of_birth = 0;
};

// Numbers as the service sends them; no unit is converted here.
class WebPhysicalAttributes {
public:
    void FromJson(const JSONNode& object);

    const int& GetId() const { return id; }
    const int& GetUser() const { return user; }
    // Parsed as sent, like the birth date, with no zone conversion.
    const platform::TDateTime& GetUpdated() const { return updated; }
    const int& GetHeight() const { return height; }
    const int& GetWeight() const { return weight; }
    const int& GetMaxHr() const { return max_hr; }
    const int& GetRestHr() const { return rest_hr; }
    const double& GetBodyFat() const { return body_fat; }
    const int& GetWaist() const { return waist; }
    const int& GetHip() const { return hip; }
    const int& GetBloodPressureDia() const { return blood_pressure_dia; }
    const int& GetBloodPressureSys() const { return blood_pressure_sys; }

    // body_fat takes part as a double, so two reads compare equal only when AsDouble gives exactly
    // the same value.
    bool operator==(const WebPhysicalAttributes&) const = default;

private:
    int id = 0;
    int user = 0;
    platform::TDateTime updated = 0;
    int height = 0;
    int weight = 0;
    int max_hr = 0;
    int rest_hr = 0;
    double body_fat = 0;
    int waist = 0;
    int hip = 0;
    int blood_pressure_dia = 0;
    int blood_pressure_sys = 0;
};

class WebCard {
public:
    void FromJson(const JSONNode& object);
    // Clears `list` first and returns how many elements the array held.
    static unsigned ParseList(const JSONNode& value, std::vector<WebCard>& list);

    const int& GetId() const { return id; }
    const int& GetUser() const { return user; }
    const std::string& GetRfidNumber() const { return rfid_number; }
    const int& GetCardType() const { return card_type; }
    const platform::TDateTime& GetExpiryDate() const { return expiry_date; }

    bool operator==(const WebCard&) const = default;

private:
    // A required key, so a successful FromJson always replaces the -1.
    int id = -1;
    int user = -1;
    std::string rfid_number;
    int card_type = -1;
    platform::TDateTime expiry_date = 0;  // the service's date texts never fill it
};

class WebGroup {
public:
    void FromJson(const JSONNode& object);
    // Same contract as WebCard::ParseList: an element's failure is named by "[i]" plus its key.
    static unsigned ParseList(const JSONNode& value, std::vector<WebGroup>& list);

    const int& GetId() const { return id; }
    const std::string& GetName() const { return name; }

    bool operator==(const WebGroup&) const = default;

private:
    int id = -1;
    std::string name;
};

#pragma once
// The measuring station as the web service describes it: the equipment with
// its machine (and the machine's manufacturer), the facility it stands in, the
// location inside that facility, and free-form parameters. Read only; the
// machine's offered activities are filled by the web link from a reply of
// their own.
#include "platform/DateTime.h"
#include "web/model/JSONNode.h"
#include "web/model/WebAvailableActivity.h"

#include <string>
#include <vector>

class WebManufacturer {
public:
    void FromJson(const JSONNode& object);

    const int& GetManufacturerId() const { return manufacturer_id; }
    const std::string& GetName() const { return name; }
    const std::string& GetDescription() const { return description; }

private:
    int manufacturer_id = -1;
    std::string name;
    std::string description;
};

class WebMachine {
public:
    // Reads everything but the offered activities, which it leaves alone.
    void FromJson(const JSONNode& object);

    // The id the offered-activities request names (not `machine_id`).
    const int& GetId() const { return id; }
    const WebManufacturer& GetManufacturer() const { return manufacturer; }
    const int& GetMachineId() const { return machine_id; }
    const std::string& GetName() const { return name; }
    const std::string& GetProduct() const { return product; }
    const std::string& GetBody() const { return body; }
    const std::string& GetDescription() const { return description; }
    const JSONNode& GetParameters() const { return parameters; }
    const std::string& GetPicture() const { return picture; }
    const std::string& GetAnimation() const { return animation; }
    const bool& GetHasModes() const { return has_modes; }
    const JSONNode& GetModes() const { return modes; }
    std::vector<WebAvailableActivity>& GetAvailableActivities() { return available_activities; }
    const std::vector<WebAvailableActivity>& GetAvailableActivities() const {
        return available_activities;
    }

private:
    int id = -1;
    WebManufacturer manufacturer;
    int machine_id = -1;
    std::string name;
    std::string product;
    std::string body;
    std::string description;
    JSONNode parameters = JSONNode::Object();
    std::string picture;
    std::string animation;
    bool has_modes = false;
    JSONNode modes = JSONNode::Object();
    std::vector<WebAvailableActivity> available_activities;
};

class WebFacility {
public:
    void FromJson(const JSONNode& object);

    // 0 for a facility the reply did not describe.
    const int& GetId() const { return id; }
    const std::string& GetSlug() const { return slug; }
    const std::string& GetName() const { return name; }
    const std::string& GetAddress() const { return address; }
    const std::string& GetWebSite() const { return web_site; }
    const std::string& GetContactName() const { return contact_name; }
    const std::string& GetContactEmail() const { return contact_email; }
    const std::string& GetContactPhone() const { return contact_phone; }
    const platform::TDateTime& GetActivationDate() const { return activation_date; }  // as sent
    const std::string& GetTimeZone() const { return time_zone; }

private:
    int id = 0;
    std::string slug;
    std::string name;
    std::string address;
    std::string web_site;
    std::string contact_name;
    std::string contact_email;
    std::string contact_phone;
    platform::TDateTime activation_date = 0;
    std::string time_zone;
};

class WebLocation {
public:
    void FromJson(const JSONNode& object);

    const int& GetId() const { return id; }
    const int& GetFacility() const { return facility; }
    const std::string& GetName() const { return name; }
    const std::string& GetDescription() const { return description; }
    const std::string& GetSlug() const { return slug; }

private:
    int id = -1;
    int facility = -1;  // the facility that holds the location
    std::string name;
    std::string description;
    std::string slug;
};

class WebEquipment {
public:
    void FromJson(const JSONNode& object);

    const int& GetId() const { return id; }
    const WebFacility& GetFacility() const { return facility; }
    const std::string& GetName() const { return name; }
    WebMachine& GetMachine() { return machine; }
    const WebMachine& GetMachine() const { return machine; }
    const platform::TDateTime& GetInstallDate() const { return install_date; }  // as sent
    const WebLocation& GetLocation() const { return location; }
    const std::string& GetPicture() const { return picture; }
    const std::string& GetAnimation() const { return animation; }
    const std::string& GetDescription() const { return description; }
    const std::string& GetComments() const { return comments; }
    const JSONNode& GetParameters() const { return parameters; }

    // True when the parameters (not "null") hold a member of that name
    // (case-sensitive, the first of equal names) whose value is not "null".
    bool HasParameter(const std::string& name) const;
    // When HasParameter holds, sets `value` to the member read as a bool and
    // returns true; otherwise returns false and leaves `value` alone.
    bool GetBoolParameter(const std::string& name, bool& value) const;

private:
    int id = -1;
    WebFacility facility;
    std::string name;
    WebMachine machine;
    platform::TDateTime install_date = 0;
    WebLocation location;
    std::string picture;
    std::string animation;
    std::string description;
    std::string comments;
    JSONNode parameters = JSONNode::Object();
};

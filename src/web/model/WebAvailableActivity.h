#pragma once
// What the web service offers on this station's machine: the offers of a
// facility (WebAvailableActivity), each making one catalogue activity
// (WebAllActivity) available. Read only; offers are looked up by the
// catalogue entry's activity type.
#include "web/model/JSONNode.h"

#include <string>
#include <vector>

class WebAllActivity {
public:
    WebAllActivity() = default;

    void FromJson(const JSONNode& object);

    const int& GetId() const { return id; }
    const int& GetActivityType() const { return activity_type; }
    const std::string& GetName() const { return name; }
    const int& GetMachine() const { return machine; }
    const int& GetMachineMode() const { return machine_mode; }
    const std::string& GetDescription() const { return description; }
    const std::string& GetPicture() const { return picture; }
    const std::string& GetAnimation() const { return animation; }

    bool operator==(const WebAllActivity&) const = default;

private:
    int id = -1;
    int activity_type = -1;
    std::string name;
    int machine = -1;
    int machine_mode = -1;
    std::string description;
    std::string picture;
    std::string animation;
};

class WebAvailableActivity {
public:
    WebAvailableActivity() = default;

    void FromJson(const JSONNode& object);
    static unsigned ParseList(const JSONNode& value, std::vector<WebAvailableActivity>& list);

    const int& GetId() const { return id; }
    const int& GetFacility() const { return facility; }
    const WebAllActivity& GetAllActivity() const { return all_activity; }
    const int& GetLimitToEquipment() const { return limit_to_equipment; }
    const bool& GetActive() const { return active; }
    const bool& GetUseInTraining() const { return use_in_training; }
    const std::string& GetName() const { return name; }
    const std::string& GetPicture() const { return picture; }
    const std::string& GetAnimation() const { return animation; }
    const std::string& GetDescription() const { return description; }
    const std::string& GetComments() const { return comments; }

    bool operator==(const WebAvailableActivity&) const = default;

private:
    int id = -1;  // the `activity` of a visit activity refers to it
    int facility = -1;
    WebAllActivity all_activity;
    int limit_to_equipment = -1;
    bool active = false;
    bool use_in_training = false;
    std::string name;  // becomes the name of a visit activity recorded for it
    std::string picture;
    std::string animation;
    std::string description;
    std::string comments;
};

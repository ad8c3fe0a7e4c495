#pragma once
// One training programme of a member for today: the programme choice shows its
// name and description; a visit started with it carries its id.
#include "web/model/JSONNode.h"
#include "web/model/WebActivity.h"

#include <string>
#include <vector>

class WebTrainingProgram {
public:
    WebTrainingProgram() = default;

    void FromJson(const JSONNode& object);
    static unsigned ParseList(const JSONNode& value, std::vector<WebTrainingProgram>& list);

    const int& GetId() const { return id; }
    const int& GetUser() const { return user; }
    const int& GetFacility() const { return facility; }
    const std::string& GetName() const { return name; }
    const bool& GetFastMode() const { return fast_mode; }
    const std::string& GetDescription() const { return description; }
    const bool& GetUpdate1rmValues() const { return update_1rm_values; }
    const int& GetTrainingCategory() const { return training_category; }
    const std::string& GetTrainingPicture() const { return training_picture; }
    const bool& GetActive() const { return active; }
    const bool& GetCurrent() const { return current; }
    std::vector<WebActivity>& GetActivities() { return activities; }
    const std::vector<WebActivity>& GetActivities() const { return activities; }
    std::vector<WebActivity>& GetActivityList() { return activities; }
    const std::vector<WebActivity>& GetActivityList() const { return activities; }

    bool operator==(const WebTrainingProgram&) const = default;

private:
    int id = -1;
    int user = -1;
    int facility = -1;
    std::string name;
    bool fast_mode = false;  // visits started with it get visit type 2, else 1
    std::string description;
    bool update_1rm_values = false;
    int training_category = -1;
    std::string training_picture;  // the int the service sends, as decimal text
    bool active = false;
    bool current = false;  // the member's current programme
    std::vector<WebActivity> activities;
};

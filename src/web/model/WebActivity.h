#pragma once
// One activity of a member's visit as the web service keeps it; a measurement
// is recorded as an activity whose results hold the test.
#include "platform/DateTime.h"
#include "web/model/JSONNode.h"

#include <string>
#include <vector>

class WebActivity {
public:
    WebActivity() = default;

    void FromJson(const JSONNode& object);
    static unsigned ParseList(const JSONNode& value, std::vector<WebActivity>& list);
    // The body of a create or update request; a new activity (id -1) goes without "id".
    JSONNode ToJson() const;

    // Appends a copy of `value` to the results under the value's own name;
    // nothing when the results are no object or array.
    void AddResult(const JSONNode& value);

    const int& GetId() const { return id; }
    const int& GetActivity() const { return activity; }
    const std::string& GetActivityName() const { return activity_name; }
    const int& GetVisit() const { return visit; }
    const int& GetTrainingActivity() const { return training_activity; }
    const platform::TDateTime& GetStartTime() const { return start_time; }
    const platform::TDateTime& GetEndTime() const { return end_time; }
    const std::string& GetStatus() const { return status; }
    const std::string& GetSupervisedBy() const { return supervised_by; }
    const JSONNode& GetSettings() const { return settings; }
    const std::string& GetComments() const { return comments; }
    const std::string& GetSupervisorComments() const { return supervisor_comments; }
    const std::string& GetUserComments() const { return user_comments; }
    const JSONNode& GetResults() const { return results; }

    void SetActivity(int v) { activity = v; }
    void SetActivityName(const std::string& v) { activity_name = v; }
    void SetVisit(int v) { visit = v; }
    void SetStatus(const std::string& v) { status = v; }
    void SetStartTime(platform::TDateTime v) { start_time = v; }  // local time
    void SetEndTime(platform::TDateTime v) { end_time = v; }      // local time
    void SetComments(const std::string& v) { comments = v; }
    void SetResults(const JSONNode& v) { results = v; }

    bool operator==(const WebActivity&) const = default;

private:
    int id = -1;                   // -1 until the service has created it
    int activity = -1;             // the offered activity (WebAvailableActivity id)
    std::string activity_name;
    int visit = -1;
    int training_activity = -1;    // -1 for none
    platform::TDateTime start_time = 0;  // local time; 0 for not set
    platform::TDateTime end_time = 0;
    std::string status;            // "N", "S" or "F"
    std::string supervised_by;     // "null" stands for a JSON null
    JSONNode settings = JSONNode::Object();
    std::string comments;
    std::string supervisor_comments;
    std::string user_comments;
    JSONNode results = JSONNode::Object();
};

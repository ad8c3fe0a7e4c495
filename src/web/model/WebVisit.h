#pragma once
// One visit of a member to a facility: check-in and check-out in local time
// (the service's UTC is converted only by the reader and the writer) and the
// activities done during the visit. Beside each local time the visit keeps
// the instant it stands for where that is known (read from the service, or
// set as an instant), because a local time in the hour repeated when summer
// time ends could be either of two instants.
#include "platform/DateTime.h"
#include "web/model/JSONNode.h"
#include "web/model/WebActivity.h"

#include <string>
#include <vector>

class WebVisit {
public:
    WebVisit() = default;

    void FromJson(const JSONNode& object);
    // The body of a request that creates or ends the visit; the activities go
    // through their own requests and are never written here.
    JSONNode ToJson() const;

    const int& GetId() const { return id; }
    const int& GetUser() const { return user; }
    const int& GetVisitType() const { return visit_type; }
    const int& GetFacility() const { return facility; }
    const int& GetTrainingProgram() const { return training_program; }
    const platform::TDateTime& GetLogin() const { return login; }
    const platform::TDateTime& GetLogout() const { return logout; }
    const std::string& GetComments() const { return comments; }
    // The instants (UTC) of check-in and check-out; 0 when not set. A local
    // time set on its own counts as the instant LocalToUtc gives it.
    platform::TDateTime GetLoginInstant() const;
    platform::TDateTime GetLogoutInstant() const;
    // The list itself: the web link replaces entries in place.
    std::vector<WebActivity>& GetActivities() { return activities; }
    const std::vector<WebActivity>& GetActivities() const { return activities; }
    std::vector<WebActivity> GetActivitiesCopy() const { return activities; }

    void SetUser(int v) { user = v; }
    void SetVisitType(int v) { visit_type = v; }
    void SetFacility(int v) { facility = v; }
    void SetTrainingProgram(int v) { training_program = v; }
    void SetLogin(platform::TDateTime v) { login = v, loginUtc = 0; }     // local time
    void SetLogout(platform::TDateTime v) { logout = v, logoutUtc = 0; }  // local time
    // By the instant (UTC); the local time follows from it.
    void SetLoginInstant(platform::TDateTime utc);
    void SetLogoutInstant(platform::TDateTime utc);
    void SetComments(const std::string& v) { comments = v; }

    bool operator==(const WebVisit&) const = default;

private:
    int id = -1;  // -1 while the visit exists only here
    int user = -1;
    int visit_type = -1;
    int facility = -1;
    int training_program = 0;        // 0 for none
    platform::TDateTime login = 0;   // local time; 0 for not set
    platform::TDateTime logout = 0;  // local time; 0 while the visit is open
    platform::TDateTime loginUtc = 0;   // the instant of login when known, else 0
    platform::TDateTime logoutUtc = 0;  // the instant of logout when known, else 0
    std::string comments;
    std::vector<WebActivity> activities;
};

#pragma once
// A member of the web service: names, flags, dates, the nested membership,
// profile and body data, cards and groups, as read from a member list; and
// what the web link adds for the member being served: the current visit (owned
// by the member alone) and today's training programmes.
#include "platform/DateTime.h"
#include "web/model/JSONNode.h"
#include "web/model/WebMemberDetails.h"
#include "web/model/WebMembership.h"
#include "web/model/WebTrainingProgram.h"
#include "web/model/WebVisit.h"

#include <memory>
#include <string>
#include <vector>

class WebUser {
public:
    WebUser() = default;
    // A copy holds its own copy of the current visit, never the same one.
    WebUser(const WebUser& other);
    WebUser& operator=(const WebUser& other);
    WebUser(WebUser&&) noexcept = default;
    WebUser& operator=(WebUser&&) noexcept = default;
    ~WebUser() = default;

    // Leaves the current visit and the programmes untouched.
    void FromJson(const JSONNode& object);

    const int& GetId() const { return id; }
    void SetId(int v) { id = v; }
    const std::string& GetUsername() const { return username; }
    const std::string& GetFirstName() const { return first_name; }
    const std::string& GetLastName() const { return last_name; }
    const bool& GetIsStaff() const { return is_staff; }
    const bool& GetIsActive() const { return is_active; }
    const platform::TDateTime& GetLastLogin() const { return last_login; }    // as sent
    const platform::TDateTime& GetDateJoined() const { return date_joined; }  // as sent
    const std::string& GetEmail() const { return email; }
    const int& GetInboxUnreadCount() const { return inbox_unread_count; }
    const WebMembership& GetMembership() const { return membership; }
    const std::vector<WebCard>& GetCards() const { return card; }
    const WebProfile& GetProfile() const { return profile; }
    const std::vector<WebGroup>& GetGroups() const { return groups; }
    const WebPhysicalAttributes& GetPhysicalAttributes() const { return physical_attributes; }

    // The member's own visit; valid until the next SetCurrentVisit or the
    // member's end. Callers never delete it.
    WebVisit* GetCurrentVisit() { return current_visit.get(); }
    const WebVisit* GetCurrentVisit() const { return current_visit.get(); }
    // Holds a copy of `visit` (none for nullptr) in place of the current one;
    // the caller keeps its own visit.
    void SetCurrentVisit(const WebVisit* visit);

    std::vector<WebTrainingProgram>& GetTrainingPrograms() { return training_programs; }
    const std::vector<WebTrainingProgram>& GetTrainingPrograms() const { return training_programs; }
    // The first programme flagged current, or none.
    const WebTrainingProgram* GetCurrentTrainingProgram() const;

private:
    int id = 0;
    std::string username;
    std::string first_name;
    std::string last_name;
    bool is_staff = false;
    bool is_active = false;
    platform::TDateTime last_login = 0;
    platform::TDateTime date_joined = 0;
    std::string email;
    int inbox_unread_count = 0;
    WebMembership membership;
    std::vector<WebCard> card;
    WebProfile profile;
    std::vector<WebGroup> groups;
    WebPhysicalAttributes physical_attributes;
    std::unique_ptr<WebVisit> current_visit;
    std::vector<WebTrainingProgram> training_programs;
};

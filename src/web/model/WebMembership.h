#pragma once
// A member's membership as the service nests it in the member object. Held and
// copied with the member; the program itself reads none of it.
#include "platform/DateTime.h"
#include "web/model/JSONNode.h"

#include <string>

class WebMembership {
public:
    void FromJson(const JSONNode& object);

    const int& GetId() const { return id; }
    const int& GetUser() const { return user; }
    const int& GetFacility() const { return facility; }
    const int& GetMembershipType() const { return membership_type; }
    const platform::TDateTime& GetStartDate() const { return start_date; }
    const platform::TDateTime& GetEndDate() const { return end_date; }
    const bool& GetOnHold() const { return on_hold; }
    const int& GetPersonalTrainer() const { return personal_trainer; }
    const platform::TDateTime& GetStartTime() const { return start_time; }
    const platform::TDateTime& GetEndTime() const { return end_time; }
    const int& GetVisitCount() const { return visit_count; }
    const int& GetVisitsLeft() const { return visits_left; }
    const std::string& GetPrice() const { return price; }
    const int& GetPaymentPeriod() const { return payment_period; }
    const platform::TDateTime& GetLastPaymentDate() const { return last_payment_date; }
    const bool& GetHasVisitsLeft() const { return has_visits_left; }

    bool operator==(const WebMembership&) const = default;

private:
    int id = 0;
    int user = 0;
    int facility = 0;
    int membership_type = 0;
    platform::TDateTime start_date = 0;
    platform::TDateTime end_date = 0;
    bool on_hold = false;
    int personal_trainer = 0;
    platform::TDateTime start_time = 0;
    platform::TDateTime end_time = 0;
    int visit_count = 0;
    int visits_left = 0;
    std::string price;  // as the service writes it
    int payment_period = 0;
    platform::TDateTime last_payment_date = 0;
    bool has_visits_left = false;  // set when "visits_left" was read
};

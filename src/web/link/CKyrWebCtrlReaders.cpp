// The web controller's reply readers and its questions about a visit's
// activities and this machine's offered activities.
#include "web/link/CKyrWebCtrl.h"

#include "web/model/WebRecordRules.h"

namespace {

// Status values compared with WebActivity::GetStatus(); the checks against this machine's offers
// accept only kOpen, while GetOpenActivities also accepts kStarted.
const char* const kOpen = "N";
const char* const kStarted = "S";

// The offered activity the activity refers to, or none.
const WebAvailableActivity* OfferOf(const WebEquipment* equipment, const WebActivity& activity) {
    // With no equipment parsed yet, no activity counts as offered here, so every caller below
    // returns an empty list or false.
    if (!equipment) return nullptr;
    for (const WebAvailableActivity& offer : equipment->GetMachine().GetAvailableActivities())
        if (offer.GetId() == activity.GetActivity()) return &offer;
    return nullptr;
}

}  // namespace

std::vector<WebUser> CKyrWebCtrl::ParseUsers(const std::string& text) {
    std::vector<WebUser> users;
    webrules::ParseList(JSONNode::Parse(text), users);
    return users;
}

// `found` is reset first, so it stays false when the reply is empty or is neither array nor
// object; only element 0 is read, so a reply of three visits yields the first.
WebVisit CKyrWebCtrl::ParseFirstVisit(const std::string& text, bool& found) {
    found = false;
    const JSONNode reply = JSONNode::Parse(text);
    WebVisit visit;
    if ((reply.IsArray() || reply.IsObject()) && reply.Size() > 0) {
        visit.FromJson(reply.At(0));
        found = true;
    }
    return visit;
}

WebVisit CKyrWebCtrl::ParseVisit(const std::string& text) {
    WebVisit visit;
    visit.FromJson(JSONNode::Parse(text));
    return visit;
}

WebEquipment* CKyrWebCtrl::ParseEquipment(const std::string& text) {
    const JSONNode reply = JSONNode::Parse(text);
    auto equipment = std::make_unique<WebEquipment>();
    // The old Equipment is replaced even when the reply holds nothing: the controller then owns a
    // blank record whose offers OfferOf searches, while the caller gets nullptr.
    const bool any = (reply.IsArray() || reply.IsObject()) && reply.Size() > 0;
    if (any) equipment->FromJson(reply.At(0));
    Equipment = std::move(equipment);
    return any ? Equipment.get() : nullptr;
}

// Needs both an offer on this machine and the open status, so a started activity is left out here
// though GetOpenActivities keeps it.
std::vector<WebActivity> CKyrWebCtrl::GetOpenActivitiesHere(const WebVisit& visit) const {
    std::vector<WebActivity> open;
    for (const WebActivity& activity : visit.GetActivities())
        if (OfferOf(Equipment.get(), activity) && activity.GetStatus() == kOpen) open.push_back(activity);
    return open;
}

std::vector<WebActivity> CKyrWebCtrl::GetOpenActivities(const WebVisit& visit) const {
    std::vector<WebActivity> open;
    for (const WebActivity& activity : visit.GetActivities())
        if (activity.GetStatus() == kStarted || activity.GetStatus() == kOpen) open.push_back(activity);
    return open;
}

bool CKyrWebCtrl::IsActivityOnThisMachine(const WebActivity& activity) const {
    return OfferOf(Equipment.get(), activity) != nullptr;
}

// Stops at the first activity offered here; an empty list gives false.
bool CKyrWebCtrl::HasActivitiesOnThisMachine(const std::vector<WebActivity>& activities) const {
    for (const WebActivity& activity : activities)
        if (IsActivityOnThisMachine(activity)) return true;
    return false;
}

// The type is read from the matching offer, not from the activity. The first match in list order
// wins, and `found` is left untouched when none matches.
bool CKyrWebCtrl::FindOpenActivityByType(const std::vector<WebActivity>& activities, int type,
                                         WebActivity& found) const {
    for (const WebActivity& activity : activities) {
        const WebAvailableActivity* offer = OfferOf(Equipment.get(), activity);
        if (offer && activity.GetStatus() == kOpen && offer->GetAllActivity().GetActivityType() == type) {
            found = activity;
            return true;
        }
    }
    return false;
}

// Copies the first offer of the type in the machine's order; with no equipment parsed it returns
// false and leaves `found` unchanged.
bool CKyrWebCtrl::FindAvailableActivityByType(int type, WebAvailableActivity& found) const {
    if (!Equipment) return false;
    for (const WebAvailableActivity& offer : Equipment->GetMachine().GetAvailableActivities()) {
        if (offer.GetAllActivity().GetActivityType() == type) {
            found = offer;
            return true;
        }
    }
    return false;
}

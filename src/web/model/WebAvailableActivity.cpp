/*
 * Fills the two activity records from the web service's JSON by handing ReadRecord one key table
 * per class. Every key is required, so a reply lacking any of them throws WebRecordError naming
 * that key, and a fault inside the nested catalogue entry is reported under "all_activity".
 */
#include "web/model/WebAvailableActivity.h"

#include "web/model/WebRecordRules.h"

using namespace webrules;

void WebAllActivity::FromJson(const JSONNode& object) {
    using A = WebAllActivity;
    // Built on the first call and reused afterwards. Entries are applied in order, so a throw
    // leaves the fields of earlier keys already overwritten.
    static const KeyTable<A> keys = {
        {"id", Presence::Required, Int(&A::id)},
        {"activity_type", Presence::Required, Int(&A::activity_type)},
        {"name", Presence::Required, Text(&A::name)},
        {"machine", Presence::Required, Int(&A::machine)},
        {"machine_mode", Presence::Required, Int(&A::machine_mode)},
        {"description", Presence::Required, Text(&A::description)},
        {"picture", Presence::Required, Text(&A::picture)},
        {"animation", Presence::Required, Text(&A::animation)},
    };
    ReadRecord(*this, object, keys);
}

void WebAvailableActivity::FromJson(const JSONNode& object) {
    using A = WebAvailableActivity;
    // The catalogue entry is read last, after the plain fields.
    static const KeyTable<A> keys = {
        {"id", Presence::Required, Int(&A::id)},
        {"facility", Presence::Required, Int(&A::facility)},
        {"limit_to_equipment", Presence::Required, Int(&A::limit_to_equipment)},
        {"active", Presence::Required, Bool(&A::active)},
        {"use_in_training", Presence::Required, Bool(&A::use_in_training)},
        {"name", Presence::Required, Text(&A::name)},
        {"picture", Presence::Required, Text(&A::picture)},
        {"animation", Presence::Required, Text(&A::animation)},
        {"description", Presence::Required, Text(&A::description)},
        {"comments", Presence::Required, Text(&A::comments)},
        {"all_activity", Presence::Required, Record(&A::all_activity)},
    };
    ReadRecord(*this, object, keys);
}

// Empties `list` and reads one offer per array element or object member. A failing element throws
// with "[i]" put before its path, and the offers read before it stay in the list.
unsigned WebAvailableActivity::ParseList(const JSONNode& value,
                                         std::vector<WebAvailableActivity>& list) {
    return webrules::ParseList(value, list);
}

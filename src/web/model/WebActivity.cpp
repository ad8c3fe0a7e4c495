/*
 * Reads one activity record from the service's JSON and writes one back. FromJson hands ReadRecord
 * a table that pairs each member name with its presence rule and the field it fills. ToJson builds
 * the request body member by member and turns the sentinel values (-1, 0, "null", empty) back into
 * a left-out member or a JSON null.
 */
#include "web/model/WebActivity.h"

#include "web/model/WebRecordRules.h"

using namespace webrules;

void WebActivity::FromJson(const JSONNode& object) {
    using A = WebActivity;
    static const KeyTable<A> keys = {
        {"id", Presence::Optional, Int(&A::id)},
        {"activity", Presence::Optional, Int(&A::activity)},
        {"activity_name", Presence::Optional, Text(&A::activity_name)},
        {"visit", Presence::Optional, Int(&A::visit)},
        {"training_activity", Presence::Optional, Int(&A::training_activity)},
        {"start_time", Presence::OptionalUnlessNull, DateTime(&A::start_time, Zone::UtcLocal)},
        {"end_time", Presence::OptionalUnlessNull, DateTime(&A::end_time, Zone::UtcLocal)},
        {"status", Presence::Optional, Text(&A::status)},
        {"supervised_by", Presence::Optional, Text(&A::supervised_by)},
        {"settings", Presence::Optional, Json(&A::settings)},
        {"comments", Presence::Optional, Text(&A::comments)},
        {"supervisor_comments", Presence::Optional, Text(&A::supervisor_comments)},
        {"user_comments", Presence::Optional, Text(&A::user_comments)},
        {"results", Presence::Optional, Json(&A::results)},
    };
    ReadRecord(*this, object, keys);
    // The service sends untouched results as the text "{}".
    if (results.GetType() == JSONNode::Type::String && results.AsText() == "{}")
        results = JSONNode::Object();
}

unsigned WebActivity::ParseList(const JSONNode& value, std::vector<WebActivity>& list) {
    return webrules::ParseList(value, list);
}

JSONNode WebActivity::ToJson() const {
    JSONNode out = JSONNode::Object();
    if (id != -1) PutNumber(out, "id", id);
    PutNumber(out, "activity", activity);
    PutText(out, "activity_name", activity_name);
    PutNumber(out, "visit", visit);
    // Unlike id, a missing training activity is sent as an explicit null rather than left out.
    if (training_activity == -1)
        PutNull(out, "training_activity");
    else
        PutNumber(out, "training_activity", training_activity);
    // A time of 0 means not set, so that member is left out.
    if (start_time != 0.0) PutUtcDateTime(out, "start_time", start_time);
    if (end_time != 0.0) PutUtcDateTime(out, "end_time", end_time);
    PutText(out, "status", status);
    // The "null" text is sent as a JSON null, while an empty value leaves the member out.
    if (supervised_by == "null")
        PutNull(out, "supervised_by");
    else if (!supervised_by.empty())
        PutText(out, "supervised_by", supervised_by);
    PutJsonValue(out, "settings", settings);
    PutText(out, "comments", comments);
    PutText(out, "supervisor_comments", supervisor_comments);
    PutText(out, "user_comments", user_comments);
    PutJsonValue(out, "results", results);
    return out;
}

void WebActivity::AddResult(const JSONNode& value) {
    results.PushBack(value);  // ignored unless an object or array
}

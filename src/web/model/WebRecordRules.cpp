/*
 * Implements the non-template parts of the record rules: key lookup by presence rule, text and
 * date-time conversion for reading, and writer helpers that each append one named member to an
 * object. Date-times go through DateTimeHelper and text through StringHelper's UTF-8 decoding.
 */
#include "web/model/WebRecordRules.h"

#include "web/model/DateTimeHelper.h"
#include "web/model/StringHelper.h"

namespace webrules {

const JSONNode* Lookup(const JSONNode& object, const char* key, Presence presence) {
    const JSONNode* value = object.Find(key);
    // Three rules insist on the key; only Optional and OptionalUnlessNull let an absent key return
    // nullptr.
    const bool mustBePresent = presence == Presence::Required ||
                               presence == Presence::RequiredUnlessNull ||
                               presence == Presence::OnlyNonEmptyContainer;
    if (!value) {
        if (!mustBePresent) return nullptr;
        // A non-object gives NotAnObject with an empty path. The enclosing ReadRecord or ParseList
        // turns that path into its own key alone, e.g. "membership".
        if (!object.IsObject()) throw WebRecordError(WebRecordError::Kind::NotAnObject, {});
        throw WebRecordError(WebRecordError::Kind::MissingKey, key);
    }
    switch (presence) {
    case Presence::OptionalUnlessNull:
    case Presence::RequiredUnlessNull: return value->AsText() == "null" ? nullptr : value;
    // A scalar or an empty {} or [] is skipped here, even though its key was required.
    case Presence::OnlyNonEmptyContainer: return value->IsNonEmptyContainer() ? value : nullptr;
    default: return value;
    }
}

std::string ReadText(const JSONNode& value) {
    return StringHelper::GetInstance().DecodeUtf8(value.AsText());
}

platform::TDateTime ReadDateTime(const JSONNode& value, Zone zone) {
    const DateTimeHelper& dates = DateTimeHelper::GetInstance();
    const platform::TDateTime parsed = dates.ParseIsoDateTime(value.AsText());
    // AsSent returns the parsed value untouched; UtcLocal treats it as UTC and shifts it to local
    // time.
    return zone == Zone::UtcLocal ? dates.UtcToLocal(parsed) : parsed;
}

void ReadDateTimeAndInstant(const JSONNode& value, platform::TDateTime& local, platform::TDateTime& utc) {
    const DateTimeHelper& dates = DateTimeHelper::GetInstance();
    const platform::TDateTime parsed = dates.ParseIsoDateTime(value.AsText());
    utc = parsed;
    local = dates.UtcToLocal(parsed);
}

void PutNumber(JSONNode& object, const char* key, int value) {
    object.PushBack(JSONNode::Number(key, value));
}

void PutNull(JSONNode& object, const char* key) { object.PushBack(JSONNode::Null(key)); }

void PutText(JSONNode& object, const char* key, const std::string& text) {
    // Cuts at the first zero character, so "ab\0cd" is written as "ab". With no zero character,
    // find gives npos and the whole text is kept.
    object.PushBack(JSONNode::String(key, text.substr(0, text.find('\0'))));
}

void PutUtcDateTime(JSONNode& object, const char* key, platform::TDateTime local) {
    const DateTimeHelper& dates = DateTimeHelper::GetInstance();
    // The argument is taken as local time and shifted to UTC before formatting.
    object.PushBack(JSONNode::String(key, dates.FormatIsoDateTime(dates.LocalToUtc(local))));
}

void PutInstant(JSONNode& object, const char* key, platform::TDateTime utc) {
    object.PushBack(JSONNode::String(key, DateTimeHelper::GetInstance().FormatIsoDateTime(utc)));
}

void PutJsonValue(JSONNode& object, const char* key, const JSONNode& value) {
    // Scalars and empty containers are written as null.
    if (!value.IsNonEmptyContainer()) return PutNull(object, key);
    JSONNode member = value;
    // Renamed to the key, because values kept by the Json binder carry no name.
    member.SetName(key);
    object.PushBack(member);
}

}  // namespace webrules

#pragma once
// The one rule by which every web record is read from and written to JSON.
// A record describes itself by a key table (key, presence rule, how the value
// goes into which field); ReadRecord applies it, ParseList reads an array (or
// the member values of an object) into a list of records.
#include "platform/DateTime.h"
#include "web/model/JSONNode.h"
#include "web/model/WebModelError.h"

#include <functional>
#include <string>
#include <vector>

namespace webrules {

// When a key's value is taken.
enum class Presence {
    Required,               // must be present; converted whatever it holds
    Optional,               // skipped when absent
    OptionalUnlessNull,     // skipped when absent or when its text is "null"
    RequiredUnlessNull,     // must be present; skipped when its text is "null"
    OnlyNonEmptyContainer,  // must be present; converted only when a non-empty object or array
};

// Whether a date-time travels in UTC and is held in local time.
enum class Zone { AsSent, UtcLocal };

template <class R>
struct KeyRule {
    const char* key;
    Presence presence;
    std::function<void(R&, const JSONNode&)> read;
};
template <class R>
using KeyTable = std::vector<KeyRule<R>>;

// The value of `key` in `object` by the presence rule; nullptr when skipped.
// Throws WebRecordError when a key that must be present is not.
const JSONNode* Lookup(const JSONNode& object, const char* key, Presence presence);

// The field kinds' conversions.
std::string ReadText(const JSONNode& value);  // UTF-8 checked
platform::TDateTime ReadDateTime(const JSONNode& value, Zone zone);  // may throw EConvertError
// A date-time sent in UTC: its instant, and the local time it shows.
void ReadDateTimeAndInstant(const JSONNode& value, platform::TDateTime& local, platform::TDateTime& utc);

// Field binders for key tables.
template <class R>
auto Int(int R::*field) {
    return [field](R& r, const JSONNode& v) { r.*field = v.AsInt(); };
}
template <class R>
auto Double(double R::*field) {
    return [field](R& r, const JSONNode& v) { r.*field = v.AsDouble(); };
}
template <class R>
auto Bool(bool R::*field) {
    return [field](R& r, const JSONNode& v) { r.*field = v.AsBool(); };
}
template <class R>
auto Text(std::string R::*field) {
    return [field](R& r, const JSONNode& v) { r.*field = ReadText(v); };
}
template <class R>
auto DateTime(platform::TDateTime R::*field, Zone zone = Zone::AsSent) {
    return [field, zone](R& r, const JSONNode& v) { r.*field = ReadDateTime(v, zone); };
}
template <class R>
auto DateTimeAndInstant(platform::TDateTime R::*local, platform::TDateTime R::*utc) {
    return [local, utc](R& r, const JSONNode& v) { ReadDateTimeAndInstant(v, r.*local, r.*utc); };
}
template <class R>
auto Json(JSONNode R::*field) {
    return [field](R& r, const JSONNode& v) {
        r.*field = v;
        (r.*field).SetName({});  // held as a value; the writer names it by its key
    };
}
template <class R, class Nested>
auto Record(Nested R::*field) {
    return [field](R& r, const JSONNode& v) { (r.*field).FromJson(v); };
}
template <class R, class Element>
auto List(std::vector<Element> R::*field) {
    return [field](R& r, const JSONNode& v) { Element::ParseList(v, r.*field); };
}

// Reads the keys in table order into `record`. Fields of skipped keys keep
// their values; a failure stops at its key, the keys before it staying read.
template <class R>
void ReadRecord(R& record, const JSONNode& object, const KeyTable<R>& keys) {
    for (const KeyRule<R>& rule : keys) {
        const JSONNode* value = Lookup(object, rule.key, rule.presence);
        if (!value) continue;
        try {
            rule.read(record, *value);
        } catch (WebRecordError& e) {
            e.Within(rule.key);  // a nested record's fault, named from here
            throw;
        }
    }
}

// Empties the list, then appends one record per element of an array or per
// member value of an object, each read from a default record; any other value
// gives no records. Returns the element count. On a failure the records read
// before the faulty element stay in the list.
template <class R>
unsigned ParseList(const JSONNode& value, std::vector<R>& list) {
    list.clear();
    const std::size_t count = value.IsObject() || value.IsArray() ? value.Size() : 0;
    for (std::size_t i = 0; i < count; ++i) {
        R record;
        try {
            record.FromJson(value.At(i));
        } catch (WebRecordError& e) {
            e.Within("[" + std::to_string(i) + "]");
            throw;
        }
        list.push_back(record);
    }
    return static_cast<unsigned>(count);
}

// Writer conventions: each appends one member to `object`.
void PutNumber(JSONNode& object, const char* key, int value);
void PutNull(JSONNode& object, const char* key);
// The text up to its first zero character.
void PutText(JSONNode& object, const char* key, const std::string& text);
// A local date-time, turned into UTC and written as ISO text.
void PutUtcDateTime(JSONNode& object, const char* key, platform::TDateTime local);
// An instant (UTC), written as ISO text.
void PutInstant(JSONNode& object, const char* key, platform::TDateTime utc);
// The value under the key when it is a non-empty object or array, else null.
void PutJsonValue(JSONNode& object, const char* key, const JSONNode& value);

}  // namespace webrules

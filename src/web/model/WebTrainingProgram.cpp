/*
 * Reads one training programme from a JSON object through a webrules key table, where each entry
 * names a key, says how required it is and stores its value. It also reads a JSON list of
 * programmes through the shared webrules list reader.
 */
#include "web/model/WebTrainingProgram.h"

#include "web/model/WebRecordRules.h"

using namespace webrules;

void WebTrainingProgram::FromJson(const JSONNode& object) {
    using T = WebTrainingProgram;
    // Built on the first call and shared by every later read. The training_picture entry stores
    // the int the service sends as decimal text, so 17 becomes "17".
    static const KeyTable<T> keys = {
        {"id", Presence::Required, Int(&T::id)},
        {"user", Presence::Required, Int(&T::user)},
        {"facility", Presence::Required, Int(&T::facility)},
        {"name", Presence::Required, Text(&T::name)},
        {"fast_mode", Presence::Required, Bool(&T::fast_mode)},
        {"description", Presence::Required, Text(&T::description)},
        {"update_1rm_values", Presence::Required, Bool(&T::update_1rm_values)},
        {"training_category", Presence::Required, Int(&T::training_category)},
        {"training_picture", Presence::Required,
         [](T& t, const JSONNode& v) { t.training_picture = std::to_string(v.AsInt()); }},
        {"active", Presence::Required, Bool(&T::active)},
        {"current", Presence::Required, Bool(&T::current)},
        {"activities", Presence::Required, List(&T::activities)},
    };
    ReadRecord(*this, object, keys);
}

unsigned WebTrainingProgram::ParseList(const JSONNode& value,
                                       std::vector<WebTrainingProgram>& list) {
    // The qualified name is needed: unqualified, ParseList would find this member itself inside
    // the class.
    return webrules::ParseList(value, list);
}

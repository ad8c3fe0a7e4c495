#include "web/model/WebVisit.h"

#include "web/model/WebRecordRules.h"

using namespace webrules;

void WebVisit::FromJson(const JSONNode& object) {
    using V = WebVisit;
    static const KeyTable<V> keys = {
        {"id", Presence::Required, Int(&V::id)},
        {"user", Presence::Required, Int(&V::user)},
        {"visit_type", Presence::Required, Int(&V::visit_type)},
        {"facility", Presence::Required, Int(&V::facility)},
        {"training_program", Presence::Optional, Int(&V::training_program)},
        {"login", Presence::Required, DateTime(&V::login, Zone::UtcLocal)},
        {"logout", Presence::RequiredUnlessNull, DateTime(&V::logout, Zone::UtcLocal)},
        {"comments", Presence::Required, Text(&V::comments)},
        {"activities", Presence::Optional, List(&V::activities)},
    };
    ReadRecord(*this, object, keys);
}

JSONNode WebVisit::ToJson() const {
    JSONNode out = JSONNode::Object();
    if (id != -1) PutNumber(out, "id", id);
    PutNumber(out, "user", user);
    PutNumber(out, "visit_type", visit_type);
    PutNumber(out, "facility", facility);
    if (training_program != 0) PutNumber(out, "training_program", training_program);
    if (login != 0.0) PutUtcDateTime(out, "login", login);
    if (logout != 0.0) PutUtcDateTime(out, "logout", logout);
    PutText(out, "comments", comments);
    return out;
}

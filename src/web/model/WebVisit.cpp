/*
 * Reads and writes visits, keeping each check-in and check-out as a local time plus, where known,
 * its UTC instant. FromJson fills both through DateTimeAndInstant, and the instant setters store
 * both. SetLogin and SetLogout clear the instant, so the instant getters then convert the local
 * time. ToJson writes instants, never the local times.
 */
#include "web/model/WebVisit.h"

#include "web/model/DateTimeHelper.h"
#include "web/model/WebRecordRules.h"

using namespace webrules;
using platform::TDateTime;

namespace {

TDateTime InstantOf(TDateTime local, TDateTime utc) {
    // A stored instant wins. A local time of 0 means not set and gives 0. A local time set alone,
    // with utc still 0, is converted by LocalToUtc.
    if (utc != 0.0 || local == 0.0) return utc;
    return DateTimeHelper::GetInstance().LocalToUtc(local);
}

}  // namespace

TDateTime WebVisit::GetLoginInstant() const { return InstantOf(login, loginUtc); }
TDateTime WebVisit::GetLogoutInstant() const { return InstantOf(logout, logoutUtc); }

// The instant is stored as given, so it stays exact even when its local time falls in the repeated
// hour.
void WebVisit::SetLoginInstant(TDateTime utc) {
    loginUtc = utc;
    login = DateTimeHelper::GetInstance().UtcToLocal(utc);
}

void WebVisit::SetLogoutInstant(TDateTime utc) {
    logoutUtc = utc;
    logout = DateTimeHelper::GetInstance().UtcToLocal(utc);
}

void WebVisit::FromJson(const JSONNode& object) {
    using V = WebVisit;
    static const KeyTable<V> keys = {
        {"id", Presence::Required, Int(&V::id)},
        {"user", Presence::Required, Int(&V::user)},
        {"visit_type", Presence::Required, Int(&V::visit_type)},
        {"facility", Presence::Required, Int(&V::facility)},
        {"training_program", Presence::Optional, Int(&V::training_program)},
        {"login", Presence::Required, DateTimeAndInstant(&V::login, &V::loginUtc)},
        {"logout", Presence::RequiredUnlessNull, DateTimeAndInstant(&V::logout, &V::logoutUtc)},
        {"comments", Presence::Required, Text(&V::comments)},
        {"activities", Presence::Optional, List(&V::activities)},
    };
    ReadRecord(*this, object, keys);
}

// Keys meaning unset are left out: id -1 for a visit not yet on the service, training_program 0,
// and login or logout 0, so an open visit sends no logout.
JSONNode WebVisit::ToJson() const {
    JSONNode out = JSONNode::Object();
    if (id != -1) PutNumber(out, "id", id);
    PutNumber(out, "user", user);
    PutNumber(out, "visit_type", visit_type);
    PutNumber(out, "facility", facility);
    if (training_program != 0) PutNumber(out, "training_program", training_program);
    // The check is on the local time, while the value written is the instant, stored or converted.
    if (login != 0.0) PutInstant(out, "login", GetLoginInstant());
    if (logout != 0.0) PutInstant(out, "logout", GetLogoutInstant());
    PutText(out, "comments", comments);
    return out;
}

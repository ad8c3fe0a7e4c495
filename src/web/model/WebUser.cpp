/*
 * Reads a member from JSON and makes copies of a member that own a separate current visit. The
 * copy constructor copies each field and builds a fresh WebVisit from the source's visit, if any.
 * Copy assignment builds such a copy and moves it in; the defaulted moves hand the visit over.
 * FromJson fills only the keys in its table, so the current visit and the training programmes keep
 * what they held.
 */
#include "web/model/WebUser.h"

#include "web/model/WebRecordRules.h"

using namespace webrules;

// Each field is listed by hand because unique_ptr cannot be copied; a field added to the class
// must be added here too, or copies get its default.
WebUser::WebUser(const WebUser& o)
    : id(o.id), username(o.username), first_name(o.first_name), last_name(o.last_name),
      is_staff(o.is_staff), is_active(o.is_active), last_login(o.last_login),
      date_joined(o.date_joined), email(o.email), inbox_unread_count(o.inbox_unread_count),
      membership(o.membership), card(o.card), profile(o.profile), groups(o.groups),
      physical_attributes(o.physical_attributes),
      current_visit(o.current_visit ? std::make_unique<WebVisit>(*o.current_visit) : nullptr),
      training_programs(o.training_programs) {}

WebUser& WebUser::operator=(const WebUser& other) {
    if (this != &other) {
        // Copy first, then move in: if the copy throws, this member stays as it was, and the move
        // itself cannot throw.
        WebUser copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void WebUser::FromJson(const JSONNode& object) {
    using U = WebUser;
    // Date-times stay as sent: only visits and activities convert to local time.
    static const KeyTable<U> keys = {
        {"id", Presence::Required, Int(&U::id)},
        {"username", Presence::Required, Text(&U::username)},
        {"first_name", Presence::Required, Text(&U::first_name)},
        {"last_name", Presence::Required, Text(&U::last_name)},
        {"is_staff", Presence::Required, Bool(&U::is_staff)},
        {"is_active", Presence::Required, Bool(&U::is_active)},
        {"last_login", Presence::OptionalUnlessNull, DateTime(&U::last_login)},
        {"date_joined", Presence::Required, DateTime(&U::date_joined)},
        {"email", Presence::Required, Text(&U::email)},
        {"inbox_unread_count", Presence::Optional, Int(&U::inbox_unread_count)},
        {"membership", Presence::OptionalUnlessNull, Record(&U::membership)},
        {"profile", Presence::OptionalUnlessNull, Record(&U::profile)},
        {"physical_attributes", Presence::OptionalUnlessNull, Record(&U::physical_attributes)},
        {"card", Presence::Optional, List(&U::card)},
        {"groups", Presence::Optional, List(&U::groups)},
    };
    ReadRecord(*this, object, keys);
}

void WebUser::SetCurrentVisit(const WebVisit* visit) {
    // Copy before letting go, so the member's own visit may be passed in.
    current_visit = visit ? std::make_unique<WebVisit>(*visit) : nullptr;
}

// Scans in order and returns a pointer into training_programs, valid only until that vector
// changes.
const WebTrainingProgram* WebUser::GetCurrentTrainingProgram() const {
    for (const WebTrainingProgram& program : training_programs)
        if (program.GetCurrent()) return &program;
    return nullptr;
}

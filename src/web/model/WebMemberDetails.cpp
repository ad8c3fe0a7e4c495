/*
 * Fills a member's profile, body data, cards and groups from the service's JSON. Each class reads
 * through its own static key table walked by ReadRecord, and cards and groups also fill whole
 * vectors through the shared ParseList.
 */
#include "web/model/WebMemberDetails.h"

#include "web/model/WebRecordRules.h"

using namespace webrules;

void WebProfile::FromJson(const JSONNode& object) {
    using P = WebProfile;
    // "user" is the only optional key: when it is absent, user keeps its previous value, which is
    // 0 on a fresh profile. The birth date is parsed as sent, with no zone change.
    static const KeyTable<P> keys = {
        {"id", Presence::Required, Int(&P::id)},
        {"mugshot", Presence::Required, Text(&P::mugshot)},
        {"privacy", Presence::Required, Text(&P::privacy)},
        {"language", Presence::Required, Text(&P::language)},
        {"user", Presence::Optional, Int(&P::user)},
        {"welcome_name", Presence::Required, Text(&P::welcome_name)},
        {"gender", Presence::Required, Text(&P::gender)},
        {"date_of_birth", Presence::Required, DateTime(&P::date_of_birth)},
    };
    ReadRecord(*this, object, keys);
}

void WebPhysicalAttributes::FromJson(const JSONNode& object) {
    using P = WebPhysicalAttributes;
    // body_fat is the only field read as a double; every other number goes through AsInt.
    static const KeyTable<P> keys = {
        {"id", Presence::Required, Int(&P::id)},
        {"user", Presence::Optional, Int(&P::user)},
        {"updated", Presence::Required, DateTime(&P::updated)},
        {"height", Presence::Required, Int(&P::height)},
        {"weight", Presence::Required, Int(&P::weight)},
        {"max_hr", Presence::Required, Int(&P::max_hr)},
        {"rest_hr", Presence::Required, Int(&P::rest_hr)},
        {"body_fat", Presence::Required, Double(&P::body_fat)},
        {"waist", Presence::Required, Int(&P::waist)},
        {"hip", Presence::Required, Int(&P::hip)},
        {"blood_pressure_dia", Presence::Required, Int(&P::blood_pressure_dia)},
        {"blood_pressure_sys", Presence::Required, Int(&P::blood_pressure_sys)},
    };
    ReadRecord(*this, object, keys);
}

void WebCard::FromJson(const JSONNode& object) {
    using C = WebCard;
    // expiry_date's key must be present, but Lookup passes on only a non-empty object or array. A
    // plain date string therefore never reaches ReadDateTime.
    static const KeyTable<C> keys = {
        {"id", Presence::Required, Int(&C::id)},
        {"user", Presence::Required, Int(&C::user)},
        {"rfid_number", Presence::Required, Text(&C::rfid_number)},
        {"card_type", Presence::Required, Int(&C::card_type)},
        {"expiry_date", Presence::OnlyNonEmptyContainer, DateTime(&C::expiry_date)},
    };
    ReadRecord(*this, object, keys);
}

// A failure in card i is rethrown with "[i]" put before its path, so a missing user in the second
// card reads "[1].user".
unsigned WebCard::ParseList(const JSONNode& value, std::vector<WebCard>& list) {
    return webrules::ParseList(value, list);
}

void WebGroup::FromJson(const JSONNode& object) {
    using G = WebGroup;
    static const KeyTable<G> keys = {
        {"id", Presence::Required, Int(&G::id)},
        {"name", Presence::Required, Text(&G::name)},
    };
    ReadRecord(*this, object, keys);
}

unsigned WebGroup::ParseList(const JSONNode& value, std::vector<WebGroup>& list) {
    return webrules::ParseList(value, list);
}

/*
 * Fills a WebMembership from the membership object nested in a member reply, using one static key
 * table. "user" may be absent, and visits_left has its own reader that also records whether a
 * count was taken.
 */
#include "web/model/WebMembership.h"

#include "web/model/WebRecordRules.h"

using namespace webrules;

void WebMembership::FromJson(const JSONNode& object) {
    using M = WebMembership;
    // Dates and the visits left are taken only from a non-empty container, so
    // the service's scalar values leave them at 0; the keys must be present.
    static const KeyTable<M> keys = {
        {"id", Presence::Required, Int(&M::id)},
        {"user", Presence::Optional, Int(&M::user)},
        {"facility", Presence::Required, Int(&M::facility)},
        {"membership_type", Presence::Required, Int(&M::membership_type)},
        {"start_date", Presence::OnlyNonEmptyContainer, DateTime(&M::start_date)},
        {"end_date", Presence::OnlyNonEmptyContainer, DateTime(&M::end_date)},
        {"on_hold", Presence::Required, Bool(&M::on_hold)},
        {"personal_trainer", Presence::Required, Int(&M::personal_trainer)},
        {"start_time", Presence::OnlyNonEmptyContainer, DateTime(&M::start_time)},
        {"end_time", Presence::OnlyNonEmptyContainer, DateTime(&M::end_time)},
        {"visit_count", Presence::Required, Int(&M::visit_count)},
        {"visits_left", Presence::Required,
         [](M& m, const JSONNode& v) {
             // Reset on every read, so a second reply whose visits_left is a scalar clears the
             // earlier count and flag instead of keeping them.
             m.visits_left = 0;
             m.has_visits_left = false;
             // Only a non-empty object or array sets the flag; "visits_left": 5 leaves 0 and
             // false.
             if (v.IsNonEmptyContainer()) {
                 m.visits_left = v.AsInt();
                 m.has_visits_left = true;
             }
         }},
        {"price", Presence::Required, Text(&M::price)},
        {"payment_period", Presence::Required, Int(&M::payment_period)},
        {"last_payment_date", Presence::OnlyNonEmptyContainer, DateTime(&M::last_payment_date)},
    };
    ReadRecord(*this, object, keys);
}

/*
 * Reads the station's equipment description out of a JSON reply in one call. WebEquipment's table
 * passes the machine, facility and location objects to their own FromJson, and WebMachine passes
 * its manufacturer on; each class uses a function-local static key table that ReadRecord walks in
 * order. A fault deep in the tree comes out with a dotted path such as
 * "machine.manufacturer.name". Free-form parameters are stored as whole JSON nodes and queried
 * afterwards through HasParameter and GetBoolParameter.
 */
#include "web/model/WebEquipment.h"

#include "web/model/WebRecordRules.h"

using namespace webrules;

// Every key must be present; no date-time here is converted to local time.

void WebManufacturer::FromJson(const JSONNode& object) {
    using M = WebManufacturer;
    static const KeyTable<M> keys = {
        {"manufacturer_id", Presence::Required, Int(&M::manufacturer_id)},
        {"name", Presence::Required, Text(&M::name)},
        {"description", Presence::Required, Text(&M::description)},
    };
    ReadRecord(*this, object, keys);
}

void WebMachine::FromJson(const JSONNode& object) {
    using M = WebMachine;
    // parameters and modes are copied whole by Json(), which clears the copy's name, whatever kind
    // of value they hold.
    static const KeyTable<M> keys = {
        {"id", Presence::Required, Int(&M::id)},
        {"manufacturer", Presence::Required, Record(&M::manufacturer)},
        {"machine_id", Presence::Required, Int(&M::machine_id)},
        {"name", Presence::Required, Text(&M::name)},
        {"product", Presence::Required, Text(&M::product)},
        {"body", Presence::Required, Text(&M::body)},
        {"description", Presence::Required, Text(&M::description)},
        {"parameters", Presence::Required, Json(&M::parameters)},
        {"picture", Presence::Required, Text(&M::picture)},
        {"animation", Presence::Required, Text(&M::animation)},
        {"has_modes", Presence::Required, Bool(&M::has_modes)},
        {"modes", Presence::Required, Json(&M::modes)},
    };
    ReadRecord(*this, object, keys);
}

void WebFacility::FromJson(const JSONNode& object) {
    using F = WebFacility;
    // time_zone is kept as plain text, while activation_date is parsed as sent. A text the parser
    // rejects may throw EConvertError, leaving the earlier fields filled.
    static const KeyTable<F> keys = {
        {"id", Presence::Required, Int(&F::id)},
        {"slug", Presence::Required, Text(&F::slug)},
        {"name", Presence::Required, Text(&F::name)},
        {"address", Presence::Required, Text(&F::address)},
        {"web_site", Presence::Required, Text(&F::web_site)},
        {"contact_name", Presence::Required, Text(&F::contact_name)},
        {"contact_email", Presence::Required, Text(&F::contact_email)},
        {"contact_phone", Presence::Required, Text(&F::contact_phone)},
        {"time_zone", Presence::Required, Text(&F::time_zone)},
        {"activation_date", Presence::Required, DateTime(&F::activation_date)},
    };
    ReadRecord(*this, object, keys);
}

void WebLocation::FromJson(const JSONNode& object) {
    using L = WebLocation;
    // facility here is only the id of the holding facility, not a nested record.
    static const KeyTable<L> keys = {
        {"id", Presence::Required, Int(&L::id)},
        {"facility", Presence::Required, Int(&L::facility)},
        {"name", Presence::Required, Text(&L::name)},
        {"description", Presence::Required, Text(&L::description)},
        {"slug", Presence::Required, Text(&L::slug)},
    };
    ReadRecord(*this, object, keys);
}

void WebEquipment::FromJson(const JSONNode& object) {
    using E = WebEquipment;
    // A nested record whose value is no non-empty object or array keeps what
    // it held; its key must still be present.
    static const KeyTable<E> keys = {
        {"id", Presence::Required, Int(&E::id)},
        {"name", Presence::Required, Text(&E::name)},
        {"install_date", Presence::Required, DateTime(&E::install_date)},
        {"picture", Presence::Required, Text(&E::picture)},
        {"animation", Presence::Required, Text(&E::animation)},
        {"description", Presence::Required, Text(&E::description)},
        {"comments", Presence::Required, Text(&E::comments)},
        {"machine", Presence::OnlyNonEmptyContainer, Record(&E::machine)},
        {"facility", Presence::OnlyNonEmptyContainer, Record(&E::facility)},
        {"location", Presence::OnlyNonEmptyContainer, Record(&E::location)},
        {"parameters", Presence::Required, Json(&E::parameters)},
    };
    ReadRecord(*this, object, keys);
}

bool WebEquipment::HasParameter(const std::string& name) const {
    // A null parameters value holds no members, so this answers false before any search.
    if (parameters.AsText() == "null") return false;
    const JSONNode* member = parameters.Find(name);
    // A member present with a null value counts as absent: for {"x": null}, HasParameter("x") is
    // false.
    return member && member->AsText() != "null";
}

bool WebEquipment::GetBoolParameter(const std::string& name, bool& value) const {
    // Checking through HasParameter means the Find below cannot be null. It also leaves `value`
    // unchanged when the member is missing or null.
    if (!HasParameter(name)) return false;
    value = parameters.Find(name)->AsBool();
    return true;
}

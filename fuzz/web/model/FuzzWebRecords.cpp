// Feeds arbitrary bytes to the reply readers of the member, the visit and the
// equipment. Besides crashes and sanitizer reports it checks the promises the
// web link relies on: a reply either reads or fails with WebModelError (any
// other exception escapes and aborts), and what the writers produce is JSON
// that reads back to the same text.
#include "web/model/JSONNode.h"
#include "web/model/WebEquipment.h"
#include "web/model/WebModelError.h"
#include "web/model/WebUser.h"
#include "web/model/WebVisit.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// Written text must parse and come out of the writer unchanged.
void CheckRoundTrip(const JSONNode& value) {
    const std::string text = value.Write();
    Check(JSONNode::Parse(text).Write() == text);
}

template <class Record>
void TryRead(const JSONNode& reply, void (*afterwards)(Record&)) {
    Record record;
    try {
        record.FromJson(reply);
    } catch (const WebModelError&) {
        return;  // a reply it cannot read, said so
    }
    afterwards(record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    JSONNode reply;
    try {
        reply = JSONNode::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const WebModelError&) {
        return 0;
    }
    CheckRoundTrip(reply);
    const JSONNode& doc = reply;
    for (const JSONNode* node : {&doc, &doc.At(0)}) {
        TryRead<WebUser>(*node, [](WebUser& user) {
            user.SetCurrentVisit(nullptr);
            const WebUser copy = user;
            Check(copy.GetCards() == user.GetCards() && copy.GetGroups() == user.GetGroups());
        });
        TryRead<WebVisit>(*node, [](WebVisit& visit) {
            CheckRoundTrip(visit.ToJson());
            for (const WebActivity& activity : visit.GetActivities()) CheckRoundTrip(activity.ToJson());
        });
        TryRead<WebEquipment>(*node, [](WebEquipment& equipment) {
            bool allow = false;
            equipment.GetBoolParameter("allow_import_from_every_facility", allow);
        });
    }
    return 0;
}

// The station's equipment record and the activities offered on its machine.
#include "WebModelTestSupport.h"
#include "web/model/WebActivity.h"
#include "web/model/WebEquipment.h"
#include "web/model/WebMemberDetails.h"
#include "web/model/WebTrainingProgram.h"

#include <gtest/gtest.h>

namespace {

// Every key before "machine", ending in a comma. The caller adds machine, facility, location,
// parameters and the closing brace.
const std::string kEquipmentHead =
    R"({"id":17,"name":"W","install_date":"2020-03-01T12:00:00Z","picture":"","animation":"",)"
    R"("description":"","comments":"",)";

WebEquipment ReadEquipment(const std::string& rest) {
    WebEquipment equipment;
    equipment.FromJson(Json(kEquipmentHead + rest));
    return equipment;
}

}  // namespace

TEST(WebEquipment, ReadsTheStationWithMachineFacilityAndLocation) {
    WebEquipment equipment;
    // The fixture holds an array, and the station is its first element.
    equipment.FromJson(ParseFixture("equipment.json").At(0));
    EXPECT_EQ(equipment.GetId(), 17);
    EXPECT_EQ(equipment.GetDescription(), "K\xC3\xB6rperanalyse");
    // As sent: no conversion to local time.
    EXPECT_EQ(Show(equipment.GetInstallDate()), Show(At(2020, 3, 1, 12)));
    EXPECT_EQ(equipment.GetMachine().GetId(), 9);
    EXPECT_EQ(equipment.GetMachine().GetMachineId(), 810);
    EXPECT_EQ(equipment.GetMachine().GetManufacturer().GetName(), "Acme");
    EXPECT_TRUE(equipment.GetMachine().GetModes().IsArray());
    EXPECT_EQ(equipment.GetFacility().GetId(), 3);
    EXPECT_EQ(equipment.GetFacility().GetTimeZone(), "Europe/Berlin");
    EXPECT_EQ(Show(equipment.GetFacility().GetActivationDate()), Show(At(2019, 1, 1)));
    EXPECT_EQ(equipment.GetLocation().GetFacility(), 3);
    EXPECT_EQ(equipment.GetLocation().GetSlug(), "eingang");
    bool allow = false;
    // The return value says whether the parameter was found. The flag itself comes back through
    // the out argument.
    EXPECT_TRUE(equipment.GetBoolParameter("allow_import_from_every_facility", allow));
    EXPECT_TRUE(allow);
}

TEST(WebEquipment, NestedRecordsAreReadOnlyFromNonEmptyContainers) {
    // null and empty containers leave every nested record at its default.
    const WebEquipment e = ReadEquipment(R"("machine":{},"facility":null,"location":[],"parameters":null})");
    EXPECT_EQ(e.GetFacility().GetId(), 0);  // what visits and the import then use
    EXPECT_EQ(e.GetMachine().GetId(), -1);
    EXPECT_EQ(e.GetLocation().GetId(), -1);

    // The cases are a non-empty array where the machine belongs, a facility object lacking its
    // other keys, a missing "parameters" and a missing "machine". Each one fails the whole read.
    for (const char* faulty : {R"("machine":[1],"facility":null,"location":null,"parameters":null})",
                               R"("machine":null,"facility":{"id":3},"location":null,"parameters":null})",
                               R"("machine":null,"facility":null,"location":null})",
                               R"("facility":null,"location":null,"parameters":null})"}) {
        SCOPED_TRACE(faulty);
        EXPECT_THROW(ReadEquipment(faulty), WebRecordError);
    }
    // A manufacturer must be an object with its keys, even an empty one fails.
    std::string machine = ReadFixture("equipment.json");
    const std::string manufacturer = R"({"manufacturer_id": 2, "name": "Acme", "description": ""})";
    // Swaps the fixture's manufacturer object for {} in the text, before it is parsed.
    machine.replace(machine.find(manufacturer), manufacturer.size(), "{}");
    WebEquipment e2;
    try {
        e2.FromJson(Json(machine).At(0));
        FAIL();
    } catch (const WebRecordError& err) {
        // Nested keys join with dots, down to the first missing key of the manufacturer.
        EXPECT_EQ(err.GetPath(), "machine.manufacturer.manufacturer_id");
    }
}

TEST(WebEquipment, ParametersAnswerByName) {
    const struct {
        const char* parameters;
        bool has;
        bool result;
        bool value;  // the out value, preset to true
    } cases[] = {
        {R"({"allow_import_from_every_facility":true})", true, true, true},
        {R"({"allow_import_from_every_facility":false})", true, true, false},
        {R"({"allow_import_from_every_facility":0.5,"allow_import_from_every_facility":false})", true, true, true},
        {R"({"allow_import_from_every_facility":null})", false, false, true},
        {R"({"allow_import_from_every_facility":"null"})", false, false, true},
        {R"({"Allow_import_from_every_facility":true})", false, false, true},
        {R"({})", false, false, true},
        {"null", false, false, true},
        {R"("null")", false, false, true},
        {"[]", false, false, true},
        {"5", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters);
        // Nested records are left null so that only the parameters vary.
        const WebEquipment e = ReadEquipment(std::string(R"("machine":null,"facility":null,"location":null,"parameters":)") +
                                             c.parameters + "}");
        EXPECT_EQ(e.HasParameter("allow_import_from_every_facility"), c.has);
        bool value = true;
        EXPECT_EQ(e.GetBoolParameter("allow_import_from_every_facility", value), c.result);
        EXPECT_EQ(value, c.value);
    }
}

TEST(WebEquipment, BadDatesFailAndKeepLaterFieldsUnread) {
    WebEquipment e;
    // A null date raises EConvertError rather than WebRecordError. "name" comes before it and
    // stays read, while "picture" comes after it and stays empty.
    EXPECT_THROW(e.FromJson(Json(R"({"id":17,"name":"W","install_date":null,"picture":"p"})")), EConvertError);
    EXPECT_EQ(e.GetName(), "W");
    EXPECT_EQ(e.GetPicture(), "");
}

TEST(WebAvailableActivity, ReadsTheOffersOfTheMachine) {
    WebEquipment equipment;
    equipment.FromJson(ParseFixture("equipment.json").At(0));
    std::vector<WebAvailableActivity>& offers = equipment.GetMachine().GetAvailableActivities();
    // A second ParseList replaces the first result rather than appending, so the count stays at 2.
    EXPECT_EQ(WebAvailableActivity::ParseList(ParseFixture("available_activities.json"), offers), 2u);
    EXPECT_EQ(WebAvailableActivity::ParseList(ParseFixture("available_activities.json"), offers), 2u);
    ASSERT_EQ(offers.size(), 2u);
    EXPECT_EQ(offers[0].GetId(), 31);
    EXPECT_EQ(offers[0].GetName(), "Messung");
    EXPECT_EQ(offers[0].GetAllActivity().GetActivityType(), 38);
    EXPECT_EQ(offers[0].GetAllActivity().GetName(), "K\xC3\xB6rperanalyse");
    EXPECT_EQ(offers[0].GetLimitToEquipment(), 0);  // null
    EXPECT_TRUE(offers[0].GetActive());
    EXPECT_FALSE(offers[0].GetUseInTraining());     // 0.000001
    EXPECT_TRUE(offers[1].GetUseInTraining());      // -2
    EXPECT_EQ(offers[1].GetAllActivity().GetMachineMode(), 1);

    // Reading the equipment again leaves the offers alone.
    equipment.FromJson(ParseFixture("equipment.json").At(0));
    EXPECT_EQ(equipment.GetMachine().GetAvailableActivities().size(), 2u);

    // Copy construction and assignment both give offers equal to the source, nested catalogue
    // entry included.
    const WebAvailableActivity copy = offers[1];
    WebAvailableActivity assigned;
    assigned = offers[1];
    EXPECT_EQ(copy.GetAllActivity(), offers[1].GetAllActivity());
    EXPECT_EQ(assigned, offers[1]);

    // An empty array empties the vector.
    EXPECT_EQ(WebAvailableActivity::ParseList(Json("[]"), offers), 0u);
    EXPECT_TRUE(offers.empty());
}

TEST(WebAvailableActivity, AnOfferWithoutItsCatalogueEntryFails) {
    std::vector<WebAvailableActivity> offers;
    std::string text = ReadFixture("available_activities.json");
    // Removes 20 characters, the length of the quoted key plus ": 12,". The path shows that the
    // first occurrence of this text lies in the second offer.
    text.replace(text.find(R"("activity_type": 12,)"), 20, "");
    try {
        WebAvailableActivity::ParseList(Json(text), offers);
        FAIL();
    } catch (const WebRecordError& e) {
        EXPECT_EQ(e.GetPath(), "[1].all_activity.activity_type");
    }
    ASSERT_EQ(offers.size(), 1u);  // the offer before the faulty one stays
    EXPECT_EQ(offers[0].GetId(), 31);
}

TEST(WebRecords, IdentifiersThatNoReplySetStartAtMinusOne) {
    // Identifiers default to -1, so an unread record differs from one that carries 0. The facility
    // id is the exception and starts at 0, and the parameters start as an object.
    EXPECT_EQ(WebAllActivity().GetId(), -1);
    EXPECT_EQ(WebAllActivity().GetActivityType(), -1);
    EXPECT_EQ(WebAllActivity().GetMachine(), -1);
    EXPECT_EQ(WebAvailableActivity().GetId(), -1);
    EXPECT_EQ(WebCard().GetId(), -1);
    EXPECT_EQ(WebCard().GetCardType(), -1);
    EXPECT_EQ(WebGroup().GetId(), -1);
    EXPECT_EQ(WebActivity().GetActivity(), -1);
    EXPECT_EQ(WebActivity().GetVisit(), -1);
    EXPECT_EQ(WebTrainingProgram().GetId(), -1);
    EXPECT_FALSE(WebTrainingProgram().GetCurrent());
    const WebEquipment e;
    EXPECT_EQ(e.GetId(), -1);
    EXPECT_EQ(e.GetMachine().GetId(), -1);
    EXPECT_EQ(e.GetMachine().GetManufacturer().GetManufacturerId(), -1);
    EXPECT_EQ(e.GetLocation().GetFacility(), -1);
    EXPECT_EQ(e.GetFacility().GetId(), 0);  // a facility never read is 0
    EXPECT_TRUE(e.GetParameters().IsObject());
}

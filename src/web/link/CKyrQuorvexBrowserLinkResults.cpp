// The results document of a recorded test: every value as the record holds
// it (no-value marks included), then the six segments with their
// resistances and phase angles.
#include "web/link/CKyrQuorvexBrowserLink.h"

#include "model/CKyrVavovuTest.h"
#include "web/model/WebActivity.h"

namespace {

// Float fields go out as their single-precision value, not shortened.
JSONNode Float(const char* key, float value) { return JSONNode::Number(key, static_cast<double>(value)); }
// Double fields go out with the test's own double value, with no narrowing on the way.
JSONNode Double(const char* key, double value) { return JSONNode::Number(key, value); }
JSONNode Int(const char* key, int value) { return JSONNode::Number(key, value); }

// A missing resistance record still yields a node keyed "resistance", only nulled, so every
// segment object carries that key.
JSONNode ResistanceNode(const CKyrResistance* r) {
    JSONNode node = JSONNode::Object("resistance");
    if (!r) {
        node.Nullify();
        return node;
    }
    // Six r-values and then six x-values, each run rising by frequency from 1 to 1000 kHz; this
    // table's order is the order of the node's members.
    const std::pair<const char*, float> values[] = {
        {"r1", r->r1KHz}, {"r5", r->r5KHz}, {"r50", r->r50KHz}, {"r250", r->r250KHz},
        {"r500", r->r500KHz}, {"r1000", r->r1000KHz}, {"x1", r->x1KHz}, {"x5", r->x5KHz},
        {"x50", r->x50KHz}, {"x250", r->x250KHz}, {"x500", r->x500KHz}, {"x1000", r->x1000KHz}};
    // The structured binding walks the fixed array front to back, so adding or moving an entry
    // changes the document's order.
    for (const auto& [key, value] : values) node.PushBack(Float(key, value));
    return node;
}

// A missing segment becomes a null node under its key, so all six slot keys appear in "segments"
// whatever the test holds.
JSONNode SegmentNode(const char* key, const CKyrSegmentVavovuTest* segment) {
    JSONNode node = JSONNode::Object(key);
    if (!segment) {
        node.Nullify();
        return node;
    }
    // The segment's own type goes out as "part", next to the slot key that names it.
    node.PushBack(Int("part", segment->Type));
    node.PushBack(Int("impedance", segment->Impedance));
    node.PushBack(Float("fat_percent", segment->FatPercent));
    node.PushBack(Float("fat_mass", segment->FatMass));
    node.PushBack(Float("fat_free_mass", segment->FFM));
    node.PushBack(Float("muscle_mass", segment->MuscleMass));
    node.PushBack(Int("fat_percent_score", segment->FatPercentScore));
    node.PushBack(Int("muscle_mass_score", segment->MuscleMassScore));
    // Resistance is built before phase but pushed after it: the push order, not the build order,
    // sets the members' order.
    const JSONNode resistance = ResistanceNode(segment->Resistance.get());
    // Without a phase record the key is still sent, as an explicit null.
    JSONNode phase = segment->Phase ? Float("phase", segment->Phase->Phase) : JSONNode::Null("phase");
    node.PushBack(phase);
    node.PushBack(resistance);
    return node;
}

}  // namespace

// Results are added member by member: first every scalar of the test in the table's order, then
// one "segments" object last.
void CKyrQuorvexBrowserLink::BuildTestResults(WebActivity& activity, const CKyrCompleteVavovuTest& t) {
    const JSONNode members[] = {
        JSONNode::String("gender", t.Gender),
        Int("body_type", t.BodyType),
        Int("age_in_test", t.AgeInTest),
        Double("height_in_test", t.Height),
        Double("clothes_weight", t.ClothesWeight),
        Double("weight_in_test", t.Weight),
        Double("fat_percent", t.FatPercent),
        Double("fat_mass", t.FatMass),
        Double("fat_free_mass", t.FFM),
        Double("muscle_mass", t.MuscleMass),
        Int("muscle_mass_score", t.MuscleMassScore),
        Double("bone_mass", t.BoneMass),
        Double("tbw", t.TBW),
        Float("tbw_percent", t.TBWPercent),
        Double("icw", t.ICW),
        Double("ecw", t.ECW),
        Float("ecw_percent", t.ECWPercent),
        Double("bmi", t.BMI),
        Float("standard_body_weight", t.StandardBodyWeight),
        Double("obesity", t.Obesity),
        Float("standard_fat_percent", t.StandardFatPercent),
        Float("standard_muscle_mass", t.StandardMuscleMass),
        Int("visceral_score", t.VisceralScore),
        Int("leg_muscle_score", t.LegMuscleScore),
        Double("bmr", t.BMR),
        Int("basal_metabolism", t.BasalMetabolism),
        Int("metabolic_age", t.MetabolicAge),
        Int("muscle_mass_balance_arms", t.MuscleMassBalanceA),
        Int("muscle_mass_balance_legs", t.MuscleMassBalanceL),
        Int("target_body_fat_percent", t.TargetBodyFatPercent),
        Float("predicted_weight", t.PredictedWeight),
        Float("predicted_fat_mass", t.PredictedFatMass),
        Float("fat_lose_gain", t.FatLoseGain),
        Int("impedance", t.Impedance),
        JSONNode::String("model", t.Model),
        Double("hip", t.HipCircum),
        Double("waist", t.WaistCircum),
    };
    // Each node is handed to the activity separately; no enclosing object is made for the scalars.
    for (const JSONNode& member : members) activity.AddResult(member);

    // References to the test's own segment pointers, so no segment is copied; the trunk goes out
    // under the key "torso".
    const std::pair<const char*, const SegmentPtr&> slots[] = {
        {"right_leg", t.RightLegSegment}, {"left_leg", t.LeftLegSegment}, {"right_arm", t.RightArmSegment},
        {"left_arm", t.LeftArmSegment},   {"torso", t.TrunkSegment},      {"both_legs", t.BothLegsSegment}};
    JSONNode segments = JSONNode::Object("segments");
    // get() gives null for an empty pointer, which SegmentNode turns into a null node for that
    // slot.
    for (const auto& [key, segment] : slots) segments.PushBack(SegmentNode(key, segment.get()));
    activity.AddResult(segments);
}

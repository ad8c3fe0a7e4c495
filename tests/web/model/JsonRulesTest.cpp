// The common reading and writing rules: value conversions, presence rules,
// duplicate keys, the list reader, the writer's escapes, malformed replies.
#include "WebModelTestSupport.h"
#include "web/model/WebActivity.h"
#include "web/model/WebMemberDetails.h"
#include "web/model/WebRecordRules.h"

#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <gtest/gtest.h>

using namespace webrules;

namespace {

// One row per JSON value, holding what each accessor must return when that value is read as a
// member. The rows show that the bool conversion does not simply test the double for zero. Both
// 0.000001 and 0.00001 are non-zero, yet the first gives false and the second true. The string
// "true" gives true while its number values are 0.
struct Conversion {
    const char* json;  // the member's value as written in the reply
    // AsInt truncates toward zero (3.9 gives 3, -3.9 gives -3). It clamps anything beyond int's
    // range to INT_MAX or INT_MIN, so 2147483648 and 18446744073709551615 give INT_MAX and -1e300
    // gives INT_MIN.
    int asInt;
    double asDouble;
    bool asBool;
    // AsText keeps a number's text exactly as written ("12.50", "1e3"). It gives a string's
    // unescaped content, the word for a literal, and the empty text for any container.
    const char* asText;
};

// String rows read their leading number. "42abc" gives 42, "  -3.5e1x" skips the spaces and
// applies the exponent to give -35, and ".5" gives 0 as int but 0.5 as double. A string "1e999"
// gives HUGE_VAL, whereas the number 1e400 is clamped to DBL_MAX.
const Conversion kConversions[] = {
    {"null", 0, 0.0, false, "null"},
    {"true", 1, 1.0, true, "true"},
    {"false", 0, 0.0, false, "false"},
    {"3.9", 3, 3.9, true, "3.9"},
    {"-3.9", -3, -3.9, true, "-3.9"},
    {"12.50", 12, 12.5, true, "12.50"},
    {"0", 0, 0.0, false, "0"},
    {"-2", -2, -2.0, true, "-2"},
    {"0.000001", 0, 0.000001, false, "0.000001"},
    {"0.00001", 0, 0.00001, true, "0.00001"},
    {"1e3", 1000, 1000.0, true, "1e3"},
    {"2147483648", INT_MAX, 2147483648.0, true, "2147483648"},
    {"-1e300", INT_MIN, -1e300, true, "-1e300"},
    {"18446744073709551615", INT_MAX, 18446744073709551615.0, true, "18446744073709551615"},
    // Beyond the range of a double: the largest finite value of its sign; too
    // small for one: 0. The text stays as written.
    {"1e400", INT_MAX, DBL_MAX, true, "1e400"},
    {"-1e400", INT_MIN, -DBL_MAX, true, "-1e400"},
    {"0.5E+309", INT_MAX, DBL_MAX, true, "0.5E+309"},
    {"1e-400", 0, 0.0, false, "1e-400"},
    {"-0.0001e-400", 0, 0.0, false, "-0.0001e-400"},
    {R"("42abc")", 42, 42.0, true, "42abc"},
    {R"("abc")", 0, 0.0, false, "abc"},
    {R"("  -3.5e1x")", -35, -35.0, true, "  -3.5e1x"},
    {R"("+7")", 7, 7.0, true, "+7"},
    {R"(".5")", 0, 0.5, true, ".5"},
    {R"("1e999")", INT_MAX, HUGE_VAL, true, "1e999"},
    {R"("true")", 0, 0.0, true, "true"},
    {R"("")", 0, 0.0, false, ""},
    {R"("M\u00fcller")", 0, 0.0, false, "M\xC3\xBCller"},
    {R"({"a":1})", 0, 0.0, false, ""},
    {"[1,2]", 0, 0.0, false, ""},
    {"{}", 0, 0.0, false, ""},
};

// A record with one field per kind, read under a presence rule chosen per case.
struct Probe {
    // Preset to -7 so a test can tell whether "n" was ever written.
    int number = -7;
    // Preset to the same text as kSkip, so a key skipped by its rule shows up as this unchanged
    // value.
    std::string text = "unset";
    // Builds the key table on each call: "k" under the rule passed in, and "n" always Optional.
    // ReadRecord then walks the table in order and throws WebRecordError where a rule demands a
    // key that is absent.
    void Read(const JSONNode& object, Presence presence) {
        // The order "k" before "n" matters: a failure on "k" must leave "n" unread.
        const KeyTable<Probe> keys = {{"k", presence, Text(&Probe::text)},
                                      {"n", Presence::Optional, Int(&Probe::number)}};
        ReadRecord(*this, object, keys);
    }
};

}  // namespace

TEST(WebRules, ConvertsEveryKindOfValueByTheTable) {
    for (const Conversion& c : kConversions) {
        SCOPED_TRACE(c.json);
        // Each value is wrapped as the member "v" of an object, because records read member values
        // and not bare replies.
        const JSONNode object = Json(std::string(R"({"v":)") + c.json + "}");
        const JSONNode& v = *object.Find("v");
        EXPECT_EQ(v.AsInt(), c.asInt);
        EXPECT_DOUBLE_EQ(v.AsDouble(), c.asDouble);
        EXPECT_EQ(v.AsBool(), c.asBool);
        EXPECT_EQ(v.AsText(), c.asText);
        // ReadText must agree with AsText on every row.
        EXPECT_EQ(ReadText(v), c.asText);
    }
}

// Each row is read under all five rules. Required and RequiredUnlessNull throw on a missing key.
// OptionalUnlessNull and RequiredUnlessNull skip both null and the text "null", but not "NULL",
// since the comparison is case-sensitive. OnlyNonEmptyContainer reads only {"a":1} and [0], throws
// when the key is missing and skips everything else.
TEST(WebRules, PresenceRulesDecideWhetherAKeyIsRead) {
    constexpr const char* kSkip = "unset";
    // A marker, not a value: a cell holding it expects WebRecordError instead of a read.
    constexpr const char* kMissing = "<missing>";
    struct Case {
        const char* object;
        const char* required;
        const char* optional;
        const char* optionalUnlessNull;
        const char* requiredUnlessNull;
        const char* onlyNonEmptyContainer;
    };
    // A JSON null read into a text gives the word "null", and an empty or non-empty container
    // gives the empty text.
    const Case cases[] = {
        {R"({})", kMissing, kSkip, kSkip, kMissing, kMissing},
        {R"({"k":null})", "null", "null", kSkip, kSkip, kSkip},
        {R"({"k":"null"})", "null", "null", kSkip, kSkip, kSkip},
        {R"({"k":"NULL"})", "NULL", "NULL", "NULL", "NULL", kSkip},
        {R"({"k":"abc"})", "abc", "abc", "abc", "abc", kSkip},
        {R"({"k":5})", "5", "5", "5", "5", kSkip},
        {R"({"k":{}})", "", "", "", "", kSkip},
        {R"({"k":[]})", "", "", "", "", kSkip},
        {R"({"k":{"a":1}})", "", "", "", "", ""},
        {R"({"k":[0]})", "", "", "", "", ""},
        {R"({"K":1})", kMissing, kSkip, kSkip, kMissing, kMissing},  // case counts
    };
    // This order must match the columns of Case and the expected[] array built from them.
    const Presence rules[] = {Presence::Required, Presence::Optional, Presence::OptionalUnlessNull,
                              Presence::RequiredUnlessNull, Presence::OnlyNonEmptyContainer};
    for (const Case& c : cases) {
        const char* expected[] = {c.required, c.optional, c.optionalUnlessNull,
                                  c.requiredUnlessNull, c.onlyNonEmptyContainer};
        for (int r = 0; r < 5; ++r) {
            SCOPED_TRACE(std::string(c.object) + " rule " + std::to_string(r));
            // A fresh Probe each time, so a skip is seen against the preset text.
            Probe probe;
            if (std::string(expected[r]) == kMissing) {
                EXPECT_THROW(probe.Read(Json(c.object), rules[r]), WebRecordError);
            } else {
                probe.Read(Json(c.object), rules[r]);
                EXPECT_EQ(probe.text, expected[r]);
            }
        }
    }
}

TEST(WebRules, AFailureKeepsWhatWasReadBeforeItsKey) {
    Probe probe;
    // "n" comes after "k" in the table, so the missing "k" stops before it.
    EXPECT_THROW(probe.Read(Json(R"({"n":3})"), Presence::Required), WebRecordError);
    // "n":3 was present in the object, but it was never reached.
    EXPECT_EQ(probe.number, -7);

    // Reading again overwrites only what the second object carries.
    probe.Read(Json(R"({"k":"a","n":3})"), Presence::Required);
    // Records are not reset before a read. "n" is Optional and absent here, so number keeps the 3
    // from the previous read while text becomes "b".
    probe.Read(Json(R"({"k":"b"})"), Presence::Required);
    EXPECT_EQ(probe.text, "b");
    EXPECT_EQ(probe.number, 3);
}

TEST(WebRules, TheFirstOfTwoEqualKeysIsRead) {
    WebActivity activity;
    // Field lookup takes the first of two equal keys, so id 5 and status "S" win over 6 and "F".
    activity.FromJson(Json(R"({"id":5,"status":"S","id":6,"status":"F"})"));
    EXPECT_EQ(activity.GetId(), 5);
    EXPECT_EQ(activity.GetStatus(), "S");

    // Both members stay in the value: a list over the object sees two.
    std::vector<WebGroup> groups;
    // ParseList over an object visits every member, duplicates included, and returns how many
    // records it read.
    EXPECT_EQ(WebGroup::ParseList(Json(R"({"a":{"id":1,"name":"x"},"a":{"id":2,"name":"y"}})"), groups), 2u);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[1].GetId(), 2);
}

TEST(WebRules, ListReaderTakesArraysAndObjectsAndNothingElse) {
    // A group with id 99, used to prefill each list so that leftovers would show.
    const WebGroup stale = [] {
        WebGroup g;
        g.FromJson(Json(R"({"id":99,"name":"alt"})"));
        return g;
    }();
    struct Case {
        const char* value;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {R"([{"id":1,"name":"a"},{"id":2,"name":"b"},{"id":3,"name":"c"}])", {1, 2, 3}},
        {R"({"x":{"id":7,"name":"a"},"y":{"id":8,"name":"b"}})", {7, 8}},
        {"[]", {}},
        {"{}", {}},
        {"null", {}},
        {"42", {}},
        {R"("[1,2]")", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Two stale groups go in first. In every case the list ends with exactly the expected ids,
        // so ParseList replaces what the vector held. An object gives its member values in order
        // (7, 8) with the keys ignored. null, a number and a string all give 0 records.
        std::vector<WebGroup> list(2, stale);
        EXPECT_EQ(WebGroup::ParseList(Json(c.value), list), c.ids.size());
        std::vector<int> ids;
        for (const WebGroup& g : list) ids.push_back(g.GetId());
        EXPECT_EQ(ids, c.ids);
    }
}

TEST(WebRules, AListKeepsTheRecordsBeforeAFaultyElementAndNamesIt) {
    std::vector<WebGroup> list;
    try {
        // Element 1 lacks "name"; elements 0 and 2 are complete.
        WebGroup::ParseList(Json(R"([{"id":1,"name":"a"},{"id":2},{"id":3,"name":"c"}])"), list);
        FAIL() << "a group without a name was read";
    } catch (const WebRecordError& e) {
        // The path puts the element index in brackets, then a dot and the missing key.
        EXPECT_EQ(e.GetPath(), "[1].name");
        EXPECT_STREQ(e.what(), "In der Antwort des Webdienstes fehlt der Eintrag \"[1].name\".");
    }
    // The records before the faulty element stay, the faulty one is not added, and element 2 is
    // never read.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].GetId(), 1);

    // An element that is no object cannot give a record with required keys.
    try {
        // The same vector is reused. A bare number as element 0 gives the NotAnObject kind, with
        // the path "[0]" and no key.
        WebGroup::ParseList(Json(R"([5])"), list);
        FAIL();
    } catch (const WebRecordError& e) {
        EXPECT_EQ(e.GetKind(), WebRecordError::Kind::NotAnObject);
        EXPECT_STREQ(e.what(), "In der Antwort des Webdienstes ist \"[0]\" kein JSON-Objekt.");
    }
}

TEST(WebRules, WriterEscapesEveryCharacterOutsidePrintableAscii) {
    const struct {
        std::string text;
        std::string written;
    } cases[] = {
        {"M\xC3\xBCller", R"("M\u00FCller")"},
        {"\xC5\x81ukasz", R"("\u0141ukasz")"},
        {"\xE2\x82\xAC", R"("\u20AC")"},
        {"\xF0\x9F\x98\x80", R"("\uD83D\uDE00")"},
        {"a/b", R"("a\/b")"},
        {"say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {"\x01\x1F\x7F", R"("\u0001\u001F\u007F")"},
        {std::string("a\0b", 3), R"("a\u0000b")"},
        {"M\xFCller", R"("M\uFFFDller")"},  // broken UTF-8 in memory
        {" ~", R"(" ~")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        // An empty name makes Write give only the value.
        EXPECT_EQ(JSONNode::String("", c.text).Write(), c.written);
        // What the writer sends reads back as the same text (broken bytes aside).
        if (c.written.find("FFFD") == std::string::npos) {
            // The round trip goes through the parser, so the writer and the reader must agree on
            // every escape.
            EXPECT_EQ(Json(R"({"v":)" + c.written + "}").Find("v")->AsText(), c.text);
        }
    }
}

TEST(WebRules, WriterPutsMembersInOrderAndKeepsNumberTexts) {
    JSONNode object = JSONNode::Object();
    PutNumber(object, "n", -12);
    PutNull(object, "z");
    PutText(object, "t", std::string("ab\0cd", 5));  // a text ends at its zero character
    // An empty object and a scalar both come out as null. PutJsonValue only copies in containers
    // with content, as "list" shows.
    PutJsonValue(object, "empty", JSONNode::Object());
    PutJsonValue(object, "scalar", JSONNode::Number("", 5));
    // The array keeps its number text "1.50" and is not reformatted.
    PutJsonValue(object, "list", Json("[1.50,true]"));
    object.PushBack(JSONNode::Number("d", 0.1));
    // JSON has no infinity, so HUGE_VAL is written as null, while 0.1 comes out as "0.1".
    object.PushBack(JSONNode::Number("inf", HUGE_VAL));
    // Members appear in the order they were added, whichever call added them.
    EXPECT_EQ(object.Write(),
              R"({"n":-12,"z":null,"t":"ab","empty":null,"scalar":null,"list":[1.50,true],"d":0.1,"inf":null})");

    // The reply is written back byte for byte: 2.50, -0.0 and 1E+2 keep their text, and both
    // members named "a" stay.
    const std::string reply = R"({"a":{"b":[1,2.50,-0.0,1E+2,"x"],"c":null},"a":false})";
    EXPECT_EQ(Json(reply).Write(), reply);
}

TEST(WebRules, JsonValuesAreCopiedNeverShared) {
    const JSONNode original = Json(R"({"a":[1]})");
    JSONNode copy = original;
    copy.PushBack(JSONNode::Number("b", 2));
    // The result of At is taken into its own value, so the push below must not reach copy, as its
    // Write shows.
    JSONNode inner = copy.At(0);
    inner.PushBack(JSONNode::Number("", 3));
    // Appending to the copy left the original untouched.
    EXPECT_EQ(original.Write(), R"({"a":[1]})");
    EXPECT_EQ(copy.Write(), R"({"a":[1],"b":2})");

    JSONNode renamed = copy;
    renamed.SetName("x");
    // Nullify drops the value but keeps the name just set.
    renamed.Nullify();
    EXPECT_TRUE(renamed.IsNull());
    EXPECT_EQ(renamed.GetName(), "x");
    // renamed was a copy, so nulling it leaves copy an object.
    EXPECT_TRUE(copy.IsObject());
    EXPECT_TRUE(copy.At(5).IsNull());  // no such element: a null, not a crash
}

TEST(WebRules, MalformedRepliesGiveAClearErrorAndNoCrash) {
    const std::string bad[] = {
        "", "  \r\n", "{", R"({"id":1)", R"({"id":1,"user":)", R"([1,2)", R"({"a" 1})",
        "nul", R"({} x)", "{\"a\":\"\x01\"}", R"({"a":"\u12"})", R"({'a':1})", R"({"a":1,})",
        std::string(100000, '['), std::string("{\"a\":1}\0", 8),
    };
    for (const std::string& text : bad) {
        SCOPED_TRACE(text.substr(0, 40));
        try {
            JSONNode::Parse(text);
            ADD_FAILURE() << "accepted";
        } catch (const WebModelError& e) {
            // Every parse failure is a WebModelError whose message shares this common phrase.
            EXPECT_NE(std::string(e.what()).find("Antwort des Webdienstes"), std::string::npos);
        }
    }
    try {
        // The input has 15 bytes, and the message names byte 16: the first position after the end,
        // where a value was still expected.
        JSONNode::Parse(R"({"id":1,"user":)");
    } catch (const WebModelError& e) {
        EXPECT_STREQ(e.what(), "Die Antwort des Webdienstes ist kein gültiges JSON (Fehler bei Byte 16).");
    }
    EXPECT_THROW(JSONNode::Parse(""), WebModelError);
    try {
        // Empty input has its own message, separate from the one for invalid JSON.
        JSONNode::Parse("");
    } catch (const WebModelError& e) {
        EXPECT_STREQ(e.what(), "Die Antwort des Webdienstes ist leer.");
    }
}

// Out of a double's range by the order of the first significant digit, not by
// the sign of the exponent; strings and escapes that look like numbers are
// left alone, and every other number keeps its place and text.
TEST(WebRules, NumbersBeyondADoublesRangeAreReadWhateverTheirShape) {
    const std::string zeros(400, '0');
    // "big" is 1 followed by 400 zeros (1e400). "shifted" is the same digits with e-5 (1e395),
    // still beyond range. "small" is 0. followed by 400 zeros and then 1, which is below range.
    // "s" is a string holding an escaped quote between two number-like parts.
    const JSONNode object = Json(R"({"s":"-1e400\"1e400","big":1)" + zeros + R"(,"shifted":1)" + zeros +
                                 R"(e-5,"small":0.)" + zeros + R"(1,"a":[1e400,-2,1e-400,3.25],"n":-1e400})");
    EXPECT_EQ(object.Find("s")->AsText(), "-1e400\"1e400");
    EXPECT_EQ(object.Find("big")->AsDouble(), DBL_MAX);
    // The value is clamped, but the text stays as written.
    EXPECT_EQ(object.Find("big")->AsText(), "1" + zeros);
    EXPECT_EQ(object.Find("shifted")->AsDouble(), DBL_MAX);
    EXPECT_EQ(object.Find("small")->AsDouble(), 0.0);
    const JSONNode& a = *object.Find("a");
    // Inside the array, the out-of-range elements do not shift the others: -2 stays at index 1 and
    // 3.25 at index 3.
    EXPECT_EQ(a.At(0).AsDouble(), DBL_MAX);
    EXPECT_EQ(a.At(1).AsText(), "-2");
    EXPECT_EQ(a.At(2).AsDouble(), 0.0);
    EXPECT_EQ(a.At(3).AsText(), "3.25");
    EXPECT_EQ(object.Find("n")->AsDouble(), -DBL_MAX);
    EXPECT_EQ(Json("1e999").AsDouble(), DBL_MAX);  // a reply that is nothing but one
    // Writing uses the kept text, so 1e400 goes back unchanged rather than as the clamped value.
    EXPECT_EQ(Json(R"({"a":[1e400,-2]})").Write(), R"({"a":[1e400,-2]})");
}

TEST(WebRules, BrokenTextInARepliesBecomesReplacementCharacters) {
    const struct {
        std::string reply;
        std::string text;
    } cases[] = {
        {"{\"v\":\"M\xFCller\"}", "M\xEF\xBF\xBDller"},          // Latin-1 byte, not UTF-8
        {"{\"v\":\"A\x80" "B\"}", "A\xEF\xBF\xBD" "B"},          // stray continuation byte
        {"{\"v\":\"\xC3\"}", "\xEF\xBF\xBD"},                    // sequence cut short
        {R"({"v":"\ud83d\ude00"})", "\xF0\x9F\x98\x80"},         // a pair is one character
        {R"({"v":"\ud83dx"})", "\xEF\xBF\xBDx"},                 // lone high surrogate
        {R"({"v":"\ude00"})", "\xEF\xBF\xBD"},                   // lone low surrogate
        {R"({"v":"\\ud800"})", "\\ud800"},                       // an escaped backslash, no escape
        {R"({"v":"\u0141"})", "\xC5\x81"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(Json(c.reply).Find("v")->AsText(), c.text);
    }
}

TEST(WebRules, NumbersIgnoreTheUsersLocale) {
    // The name is copied, since the pointer setlocale returns may be overwritten by the next call.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
    // The parser's own number text follows the locale ("12,50"); what goes
    // back to the service must be the text that came.
    const std::string reply = R"({"a":12.50,"b":"3.5kg","c":[1.5,82.35],"d":{"target_kg":72.5},"e":-2.5E-3})";
    const JSONNode object = Json(reply);
    EXPECT_DOUBLE_EQ(object.Find("a")->AsDouble(), 12.5);
    // Both a number and the numeric start of a string read with a dot, although the German locale
    // uses a comma.
    EXPECT_DOUBLE_EQ(object.Find("b")->AsDouble(), 3.5);
    EXPECT_DOUBLE_EQ(object.Find("e")->AsDouble(), -0.0025);
    EXPECT_EQ(object.Find("c")->At(1).AsText(), "82.35");
    // The writer sends the reply exactly as received, with the number texts untouched.
    EXPECT_EQ(object.Write(), reply);
    // A number built from a double also writes with a dot under this locale.
    EXPECT_EQ(JSONNode::Number("", 0.25).Write(), "0.25");
    // Restores the saved locale so the tests that run later see the one they started with.
    std::setlocale(LC_ALL, saved.c_str());
}

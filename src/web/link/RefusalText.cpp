#include "web/link/RefusalText.h"

#include "platform/Cp1252.h"
#include "platform/StringTable.h"
#include "web/model/DateTimeHelper.h"
#include "web/model/JSONNode.h"

#include <cctype>
#include <exception>

using platform::FormatStr;
using platform::LoadStr;

namespace {

// What the statuses a service commonly answers mean, as the string table says it.
struct StatusMeaning {
    long status;
    int text;
};
constexpr StatusMeaning kMeanings[] = {
    {204, 9581}, {301, 9582}, {302, 9582}, {400, 9583}, {401, 9584}, {403, 9585}, {404, 9586},
    {408, 9587}, {409, 9588}, {413, 9589}, {422, 9590}, {429, 9591}, {500, 9592}, {502, 9593},
    {503, 9594}, {504, 9595},
};

// A reply's message is shown, not a whole page of it.
constexpr std::size_t kMessageCharacters = 300;

// Control characters and runs of blanks become one blank: the text stays on
// the line the message gives it.
std::string OneLine(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const bool blank = static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ' ';
        if (blank) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The reason phrase of a status line, printable characters only.
std::string ReasonPhrase(const std::string& statusLine) {
    const auto code = statusLine.find(' ');
    if (code == std::string::npos) return {};
    const auto reason = statusLine.find(' ', code + 1);
    if (reason == std::string::npos) return {};
    std::string phrase;
    for (const char c : statusLine.substr(reason + 1))
        if (std::isprint(static_cast<unsigned char>(c))) phrase += c;
    return OneLine(phrase.substr(0, 60));
}

// A string, or the strings of an array, joined; empty for anything else.
std::string Texts(const JSONNode& value) {
    if (value.GetType() == JSONNode::Type::String) return value.AsText();
    if (!value.IsArray()) return {};
    std::string joined;
    for (std::size_t i = 0; i < value.Size(); ++i) {
        const std::string text = Texts(value.At(i));
        if (text.empty()) continue;
        if (!joined.empty()) joined += ", ";
        joined += text;
    }
    return joined;
}

// The local time of an ISO text of the service, for the user; empty when unreadable.
std::string LocalTimeOf(const JSONNode* value) {
    if (!value || value->GetType() != JSONNode::Type::String) return {};
    try {
        const auto& helper = DateTimeHelper::GetInstance();
        return platform::FormatDateTime("dd.mm.yyyy hh:nn", helper.UtcToLocal(helper.ParseIsoDateTime(value->AsText())));
    } catch (const std::exception&) {
        return {};
    }
}

// A kept body as a record; an empty one where it does not read.
JSONNode RecordOrNone(const std::string& body) {
    try {
        return JSONNode::Parse(body);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

std::string StatusInWords(long status, const std::string& statusLine) {
    std::string words = std::to_string(status);
    if (const std::string phrase = ReasonPhrase(statusLine); !phrase.empty()) words += " " + phrase;
    for (const StatusMeaning& m : kMeanings)
        if (m.status == status) return words + " (" + LoadStr(m.text) + ")";
    return words;
}

std::string ServiceMessage(const std::string& body) {
    JSONNode reply;
    try {
        reply = JSONNode::Parse(body);
    } catch (const std::exception&) {
        return {};
    }
    std::string message;
    if (reply.IsObject()) {
        if (const JSONNode* detail = reply.Find("detail")) message = Texts(*detail);
        for (std::size_t i = 0; !reply.Find("detail") && i < reply.Size(); ++i) {
            const JSONNode& field = reply.At(i);
            const std::string text = Texts(field);
            if (text.empty()) continue;
            if (!message.empty()) message += "; ";
            message += field.GetName() == "non_field_errors" ? text : field.GetName() + ": " + text;
        }
    } else {
        message = Texts(reply);
    }
    message = OneLine(message);
    if (platform::Utf8Length(message) > kMessageCharacters)
        message = platform::Utf8Left(message, kMessageCharacters - 1) + "…";
    return message;
}

std::string DescribeRefusal(const std::string& server, long status, const std::string& statusLine,
                            const std::string& body) {
    const std::string words = StatusInWords(status, statusLine);
    const std::string message = ServiceMessage(body);
    return message.empty() ? FormatStr(LoadStr(9512), {server, words})
                           : FormatStr(LoadStr(9580), {server, words, message});
}

std::string DescribePendingWrite(const std::string& key, const std::string& body) {
    const JSONNode record = RecordOrNone(body);
    const bool visitEnd = key.rfind("end_visit:", 0) == 0;
    const std::string when = LocalTimeOf(record.Find(visitEnd ? "login" : "start_time"));
    if (visitEnd) return when.empty() ? LoadStr(9597) : FormatStr(LoadStr(9596), {when});
    return when.empty() ? LoadStr(9599) : FormatStr(LoadStr(9598), {when});
}

std::string DescribeVisit(int visit, const std::string& endBody) {
    const std::string when = LocalTimeOf(RecordOrNone(endBody).Find("login"));
    const std::string number = std::to_string(visit);
    return when.empty() ? FormatStr(LoadStr(9662), {number}) : FormatStr(LoadStr(9661), {when, number});
}

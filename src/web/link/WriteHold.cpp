#include "web/link/WriteHold.h"

#include "web/model/DateTimeHelper.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <random>

namespace {

// A moment as Write keeps it ("…ss.zzzZ"), to the millisecond. The service's
// texts are read without their fraction, which would end a hold read back up
// to a second before the moment it kept.
platform::TDateTime MomentOf(const JSONNode& value) {
    const std::string text = value.AsText();
    const platform::TDateTime moment = DateTimeHelper::GetInstance().ParseIsoDateTime(text);
    const auto point = text.find('.');
    int ms = 0;
    for (std::size_t i = point + 1, place = 100; point != std::string::npos && place > 0; ++i, place /= 10) {
        if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) break;
        ms += (text[i] - '0') * static_cast<int>(place);
    }
    return moment + ms / 86400000.0;
}

}  // namespace

std::string WriteHold::NewId() {
    std::random_device random;
    std::string id;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
        id += part;
    }
    return id;
}

bool WriteHold::SameAs(const WriteHold& other) const {
    return Id == other.Id && (!Id.empty() || SentAt == other.SentAt);
}

void WriteHold::AddTo(JSONNode& value) const {
    auto& dates = DateTimeHelper::GetInstance();
    value.PushBack(JSONNode::String("sent_at", dates.FormatIsoDateTime(SentAt)));
    if (Lost) value.PushBack(JSONNode::String("lost_at", dates.FormatIsoDateTime(LostAt)));
    value.PushBack(JSONNode::String("not_before", dates.FormatIsoDateTime(NotBefore)));
    if (!Id.empty()) value.PushBack(JSONNode::String("id", Id));
}

std::string WriteHold::Write() const {
    JSONNode value = JSONNode::Object();
    AddTo(value);
    return value.Write();
}

bool WriteHold::ReadFrom(const JSONNode& value) {
    try {
        const JSONNode* sentAt = value.Find("sent_at");
        const JSONNode* lostAt = value.Find("lost_at");
        const JSONNode* notBefore = value.Find("not_before");
        const JSONNode* id = value.Find("id");
        if ((!sentAt && !lostAt) || !notBefore) return false;
        Lost = lostAt != nullptr;
        if (Lost) LostAt = MomentOf(*lostAt);
        SentAt = sentAt ? MomentOf(*sentAt) : LostAt;
        NotBefore = MomentOf(*notBefore);
        Id = id ? id->AsText() : std::string();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool WriteHold::Read(const std::string& text) {
    try {
        return ReadFrom(JSONNode::Parse(text));
    } catch (const std::exception&) {
        return false;
    }
}

// One without the moment the program stopped waiting was on its way when
// that program ended (a kill, a crash): it stopped waiting no earlier than
// now, as far as this run can tell, unless its hold ended longer ago than
// any write stays in doubt (two answer time-outs): that program stopped
// waiting long before, and the service has answered or dropped it since. A
// clock set back before the last moment kept cannot tell how long has
// passed: the wait starts again from now. No write is in doubt for longer
// than two answer time-outs: no hold waits longer from now, and one that
// ends before the moments it names (a damaged file, a clock far off) tells
// nothing else, so it waits that long.
bool WriteHold::TakeOver(platform::TDateTime now, platform::TDateTime timeout) {
    const platform::TDateTime longest = now + 2 * timeout;
    bool changed = false;
    if (NotBefore < std::max(SentAt, LostAt)) {
        *this = WriteHold{now, now, true, longest, Id};
        changed = true;
    }
    if (!Lost && NotBefore + 2 * timeout < now) {
        Lost = true;
        LostAt = SentAt;
        return true;
    }
    if (!Lost) {
        Lost = true;
        LostAt = now;
        NotBefore = std::max(NotBefore, now + timeout);
        changed = true;
    }
    const platform::TDateTime latest = std::max(SentAt, LostAt);
    if (now < latest) {
        NotBefore = now + (NotBefore - latest);
        SentAt = std::min(SentAt, now);
        LostAt = now;
        changed = true;
    }
    if (NotBefore > longest) {
        NotBefore = longest;
        changed = true;
    }
    return changed;
}

std::string WriteHold::WallTime(platform::TDateTime utc) {
    platform::TDateTime local = DateTimeHelper::GetInstance().UtcToLocal(utc);
    const int fraction = platform::Decode(local).msec;
    if (fraction > 0) local += (1000 - fraction) / 86400000.0;
    return platform::FormatDateTime("hh:nn:ss", local);
}

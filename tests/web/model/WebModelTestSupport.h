#pragma once
// Shared by the web model tests: fixture files and short ways to build values.
// Every test of this label runs in the Central European zone (TZ=Europe/Berlin).
#include "platform/DateTime.h"
#include "web/model/JSONNode.h"
#include "web/model/WebModelError.h"

#include <string>
#include <string_view>

std::string ReadFixture(const std::string& name);
inline JSONNode ParseFixture(const std::string& name) { return JSONNode::Parse(ReadFixture(name)); }
inline JSONNode Json(std::string_view text) { return JSONNode::Parse(text); }

inline platform::TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return platform::EncodeDateTime(y, mo, d, h, mi, s, ms);
}
// "yyyy-mm-dd hh:nn:ss.zzz", to compare date-times with readable failures.
inline std::string Show(platform::TDateTime dt) {
    return platform::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", dt);
}

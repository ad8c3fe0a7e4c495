/*
 * Builds JSONNode values, answers child lookups and converts values to the text, number and
 * boolean forms that the web records read. Every factory starts from Null so that the name is set
 * in one place, then sets the type and its payload. A number keeps both its double and its written
 * text: AsDouble reads the double and AsText returns the text. AsInt and AsBool go through
 * AsDouble or LeadingNumber, so a string such as "12" converts the same way as the number 12.
 */
#include "web/model/JSONNode.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal number at the start of a text: blanks, sign, digits, fraction,
// exponent, as a C program's number reading takes it but independent of the
// locale; 0 when the text does not begin with a number.
double LeadingNumber(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // The sign is taken off before from_chars, which does not accept '+', and put back on at the
    // end.
    const std::size_t start = i;
    std::size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    }
    // A text with no digits, such as "." or "-e5", does not begin with a number and reads as 0.
    if (digits == 0) return 0.0;
    bool tinyExponent = false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        // A negative exponent marks a value that is out of range as too small rather than too
        // large.
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) tinyExponent = s[j++] == '-';
        if (j < s.size() && IsDigit(s[j])) {
            while (j < s.size() && IsDigit(s[j])) ++j;
            i = j;
        } else {
            // An 'e' with no digits after it is not part of the number, so "2e" and "2e+" read as
            // 2.
            tinyExponent = false;
        }
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(s.data() + start, s.data() + i, value);
    (void)end;
    // On out_of_range, from_chars leaves value untouched, so it is set here: "1e400" gives
    // HUGE_VAL and "1e-400" gives 0.
    if (ec == std::errc::result_out_of_range) value = tinyExponent ? 0.0 : HUGE_VAL;
    return negative ? -value : value;
}

// NaN gives 0, and anything at or beyond the int bounds is clamped to them, so 3e9 gives INT_MAX
// and -1e300 gives INT_MIN.
int ClampToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= double(INT_MAX)) return INT_MAX;
    if (v <= double(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);  // truncates toward zero
}

}  // namespace

JSONNode JSONNode::Null(std::string name) {
    JSONNode n;
    n.name_ = std::move(name);
    return n;
}

JSONNode JSONNode::String(std::string name, std::string text) {
    JSONNode n = Null(std::move(name));
    n.type_ = Type::String;
    n.text_ = std::move(text);
    return n;
}

// Goes through the long long overload, so the stored text is the plain decimal integer.
JSONNode JSONNode::Number(std::string name, int value) { return Number(std::move(name), (long long)value); }

JSONNode JSONNode::Number(std::string name, long long value) {
    JSONNode n = Null(std::move(name));
    n.type_ = Type::Number;
    n.number_ = double(value);
    // to_string keeps the exact digits even where the double rounds a value above 2^53.
    n.text_ = std::to_string(value);
    return n;
}

JSONNode JSONNode::Number(std::string name, double value) {
    JSONNode n = Null(std::move(name));
    // The node returned here is still null but keeps its name.
    if (!std::isfinite(value)) return n;
    n.type_ = Type::Number;
    n.number_ = value;
    char buf[32];
    // The longest shortest form of a double, such as "-1.7976931348623157e+308", fits easily in
    // the 32 bytes.
    const auto result = std::to_chars(buf, buf + sizeof buf, value);  // shortest exact form
    n.text_.assign(buf, result.ptr);
    return n;
}

JSONNode JSONNode::Bool(std::string name, bool value) {
    JSONNode n = Null(std::move(name));
    n.type_ = Type::Bool;
    n.bool_ = value;
    return n;
}

JSONNode JSONNode::Object(std::string name) {
    JSONNode n = Null(std::move(name));
    n.type_ = Type::Object;
    return n;
}

JSONNode JSONNode::Array(std::string name) {
    JSONNode n = Null(std::move(name));
    n.type_ = Type::Array;
    return n;
}

void JSONNode::Nullify() {
    type_ = Type::Null;
    text_.clear();
    number_ = 0;
    bool_ = false;
    children_.clear();
}

const JSONNode& JSONNode::At(std::size_t index) const {
    // One shared static null, so the returned reference stays valid for any index that is out of
    // range.
    static const JSONNode none;
    return index < children_.size() ? children_[index] : none;
}

const JSONNode* JSONNode::Find(std::string_view name) const {
    if (type_ != Type::Object) return nullptr;
    for (const JSONNode& child : children_)
        if (child.name_ == name) return &child;
    return nullptr;
}

void JSONNode::PushBack(const JSONNode& child) {
    if (type_ == Type::Object || type_ == Type::Array) children_.push_back(child);
}

std::string JSONNode::AsText() const {
    switch (type_) {
    case Type::Null: return "null";
    case Type::Bool: return bool_ ? "true" : "false";
    case Type::Number:
    case Type::String: return text_;
    case Type::Array:
    case Type::Object: break;
    }
    return {};
}

double JSONNode::AsDouble() const {
    switch (type_) {
    case Type::Bool: return bool_ ? 1.0 : 0.0;
    case Type::Number: return number_;
    case Type::String: return LeadingNumber(text_);
    default: return 0.0;
    }
}

// "-7.9" gives -7 and "12abc" gives 12.
int JSONNode::AsInt() const { return ClampToInt(std::trunc(AsDouble())); }

bool JSONNode::AsBool() const {
    switch (type_) {
    case Type::Bool: return bool_;
    case Type::Number: return std::fabs(number_) >= 0.00001;
    // The match with "true" is exact, so "TRUE" is false unless it has a leading number; "2abc" is
    // true.
    case Type::String: return text_ == "true" || std::fabs(LeadingNumber(text_)) >= 0.00001;
    default: return false;
    }
}

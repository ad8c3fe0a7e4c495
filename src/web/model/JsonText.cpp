// The text side of JSONNode: reading a reply into a tree and writing a tree
// as compact text with the escapes the web service has always been sent.
#include "web/model/JSONNode.h"

#include "platform/NumberText.h"
#include "platform/StringTable.h"
#include "web/model/StringHelper.h"
#include "web/model/WebModelError.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <map>

namespace {

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The value of "\uXXXX" at `i` (which points at the backslash), or -1.
long EscapeAt(const std::string& s, std::size_t i) {
    if (i + 6 > s.size() || s[i] != '\\' || s[i + 1] != 'u') return -1;
    for (std::size_t k = i + 2; k < i + 6; ++k)
        if (!IsHex(s[k])) return -1;
    return std::stol(s.substr(i + 2, 4), nullptr, 16);
}

// Inside strings, a surrogate escape without its partner stands for no
// character; it becomes \uFFFD instead of failing the whole reply.
std::string RepairSurrogateEscapes(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    bool inString = false;
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (!inString) {
            inString = c == '"';
            out += c, ++i;
        } else if (c == '"') {
            inString = false;
            out += c, ++i;
        } else if (c != '\\') {
            out += c, ++i;
        } else if (const long cp = EscapeAt(s, i); cp >= 0xD800 && cp <= 0xDFFF) {
            const long next = EscapeAt(s, i + 6);
            if (cp <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
                out.append(s, i, 12);
                i += 12;
            } else {
                out += "\\uFFFD";
                i += 6;
            }
        } else {
            out.append(s, i, std::min<std::size_t>(2, s.size() - i));  // any other escape
            i += 2;
        }
    }
    return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a JSON number literal that a double cannot hold is too large (not
// too small, which reads as 0): the decimal order of its first significant
// digit is positive.
bool IsBeyondLargestDouble(std::string_view literal) {
    double value = 0;
    const auto result = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    if (result.ec != std::errc::result_out_of_range) return false;
    std::size_t i = literal.starts_with('-') ? 1 : 0;
    long long order = 0;
    bool significant = false;
    for (; i < literal.size() && IsDigit(literal[i]); ++i) {
        if (significant) ++order;
        significant = significant || literal[i] != '0';
    }
    if (i < literal.size() && literal[i] == '.')
        for (++i; i < literal.size() && IsDigit(literal[i]); ++i) {
            if (!significant) --order;
            significant = significant || literal[i] != '0';
        }
    if (i < literal.size() && (literal[i] == 'e' || literal[i] == 'E')) {
        ++i;
        const bool negative = i < literal.size() && literal[i] == '-';
        if (i < literal.size() && (literal[i] == '-' || literal[i] == '+')) ++i;
        long long exponent = 0;
        for (; i < literal.size() && IsDigit(literal[i]); ++i)
            exponent = std::min(exponent * 10 + (literal[i] - '0'), 1'000'000'000LL);
        order += negative ? -exponent : exponent;
    }
    return order > 0;
}

// The parser refuses a whole reply for one number beyond the range of a
// double (1e400). Each such number is handed to it as the largest finite
// double of its sign instead, and its own text is kept by its position among
// the numbers of the document, for the builder to put back.
std::string TameHugeNumbers(const std::string& s, std::map<std::size_t, std::string>& texts) {
    std::string out;
    out.reserve(s.size());
    bool inString = false;
    std::size_t numbers = 0;
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (inString) {
            inString = c != '"';
            const std::size_t length = c == '\\' ? 2 : 1;  // an escape may be a quotation mark
            out.append(s, i, length);
            i += length;
        } else if (c == '-' || IsDigit(c)) {
            const std::size_t end = std::min(s.find_first_not_of("0123456789+-.eE", i), s.size());
            const std::string_view literal(s.data() + i, end - i);
            if (IsBeyondLargestDouble(literal)) {
                texts[numbers] = std::string(literal);
                out += c == '-' ? "-1.7976931348623157e308" : "1.7976931348623157e308";
            } else {
                out += literal;
            }
            ++numbers;
            i = end;
        } else {
            inString = c == '"';
            out += c, ++i;
        }
    }
    return out;
}

}  // namespace

// Builds the tree from the parser's events, keeping what a parsed
// nlohmann::json value would lose (duplicate members, number texts).
class JsonTreeBuilder {
public:
    using json = nlohmann::json;
    static constexpr std::size_t kMaxDepth = 256;  // keeps copies and writes off deep recursion

    explicit JsonTreeBuilder(const std::map<std::size_t, std::string>& hugeNumbers)
        : hugeNumbers_(hugeNumbers) {}

    JSONNode root;
    std::size_t errorPosition = 0;
    bool tooDeep = false;

    bool null() { return Add(JSONNode()), true; }
    bool boolean(bool v) { return Add(JSONNode::Bool({}, v)), true; }
    bool number_integer(json::number_integer_t v) { return AddNumber(double(v), std::to_string(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return AddNumber(double(v), std::to_string(v)); }
    bool number_float(json::number_float_t v, const std::string& text) {
        const std::string literal = WithPoint(text);
        return AddNumber(platform::NumberFromText(literal).value_or(v), literal);  // tiny ones: the parser's 0
    }
    bool string(std::string& v) { return Add(JSONNode::String({}, std::move(v))), true; }
    bool binary(json::binary_t&) { return true; }
    bool start_object(std::size_t) { return Open(JSONNode::Object()); }
    bool key(std::string& k) { return pendingKey_ = std::move(k), true; }
    bool end_object() { return stack_.pop_back(), true; }
    bool start_array(std::size_t) { return Open(JSONNode::Array()); }
    bool end_array() { return stack_.pop_back(), true; }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
        errorPosition = position;
        return false;
    }

private:
    JSONNode& Add(JSONNode node) {
        if (stack_.empty()) return root = std::move(node);
        JSONNode& parent = *stack_.back();
        if (parent.IsObject()) node.name_ = std::move(pendingKey_);
        parent.children_.push_back(std::move(node));
        return parent.children_.back();
    }
    bool AddNumber(double v, const std::string& text) {
        const auto huge = hugeNumbers_.find(numbers_++);
        JSONNode n;
        n.type_ = JSONNode::Type::Number;
        n.number_ = v;
        n.text_ = huge == hugeNumbers_.end() ? text : huge->second;
        Add(std::move(n));
        return true;
    }
    // The parser puts the locale's decimal separator into a number's text and
    // reads the value with it: "12,5" on a German desktop for 12.5. The text
    // goes back to the service as it came, with its point.
    static std::string WithPoint(std::string text) {
        for (char& c : text)
            if (!IsDigit(c) && c != '-' && c != '+' && c != 'e' && c != 'E') c = '.';
        return text;
    }
    bool Open(JSONNode container) {
        if (stack_.size() >= kMaxDepth) return tooDeep = true, false;
        stack_.push_back(&Add(std::move(container)));
        return true;
    }

    const std::map<std::size_t, std::string>& hugeNumbers_;  // position among numbers -> text
    std::size_t numbers_ = 0;
    std::vector<JSONNode*> stack_;
    std::string pendingKey_;
};

JSONNode JSONNode::Parse(std::string_view text) {
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
        throw WebModelError(platform::LoadStr(9402));
    // No JSON text holds a zero byte; a reply with one is cut or corrupted.
    if (const auto zero = text.find('\0'); zero != std::string_view::npos)
        throw WebModelError(platform::FormatStr(platform::LoadStr(9403), {std::to_string(zero + 1)}));
    std::map<std::size_t, std::string> hugeNumbers;
    const std::string repaired = TameHugeNumbers(
        RepairSurrogateEscapes(StringHelper::GetInstance().DecodeUtf8(text)), hugeNumbers);
    JsonTreeBuilder builder(hugeNumbers);
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(repaired, &builder);
    } catch (const std::exception&) {
        ok = false;  // reported below like any other unreadable reply
    }
    if (builder.tooDeep) throw WebModelError(platform::LoadStr(9407));
    if (!ok)
        throw WebModelError(platform::FormatStr(platform::LoadStr(9403),
                                                {std::to_string(builder.errorPosition)}));
    return std::move(builder.root);
}

namespace {

void AppendHex4(std::string& out, unsigned v) {
    static const char digits[] = "0123456789ABCDEF";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += digits[(v >> shift) & 0xF];
}

void AppendString(std::string& out, std::string_view s) {
    out += '"';
    for (std::size_t pos = 0; pos < s.size();) {
        const char32_t cp = StringHelper::NextCodePoint(s, pos);
        switch (cp) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += "\\/"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            if (cp >= 32 && cp <= 126) {
                out += char(cp);
            } else if (cp <= 0xFFFF) {
                AppendHex4(out, unsigned(cp));
            } else {
                const unsigned v = unsigned(cp) - 0x10000;
                AppendHex4(out, 0xD800 + (v >> 10));
                AppendHex4(out, 0xDC00 + (v & 0x3FF));
            }
        }
    }
    out += '"';
}

}  // namespace

static void AppendValue(std::string& out, const JSONNode& node);

std::string JSONNode::Write() const {
    std::string out;
    AppendValue(out, *this);
    return out;
}

static void AppendValue(std::string& out, const JSONNode& node) {
    switch (node.GetType()) {
    case JSONNode::Type::Null:
    case JSONNode::Type::Bool:
    case JSONNode::Type::Number: out += node.AsText(); break;
    case JSONNode::Type::String: AppendString(out, node.AsText()); break;
    case JSONNode::Type::Array:
    case JSONNode::Type::Object: {
        const bool object = node.IsObject();
        out += object ? '{' : '[';
        for (std::size_t i = 0; i < node.Size(); ++i) {
            if (i) out += ',';
            if (object) {
                AppendString(out, node.At(i).GetName());
                out += ':';
            }
            AppendValue(out, node.At(i));
        }
        out += object ? '}' : ']';
        break;
    }
    }
}

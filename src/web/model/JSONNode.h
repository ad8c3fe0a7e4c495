#pragma once
// One JSON value as the web records hold it: a value with an optional member
// name, copied by value (a copy never shares children with its source).
// Unlike a plain JSON library value it keeps what the service's replies were
// always read by: every member of an object in document order, a second member
// of the same name included (lookups find the first), and the text in which a
// number was written ("12.50" stays "12.50").
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class JSONNode {
public:
    enum class Type { Null, String, Number, Bool, Array, Object };

    JSONNode() = default;  // null without a name

    static JSONNode Null(std::string name = {});
    static JSONNode String(std::string name, std::string text);
    static JSONNode Number(std::string name, int value);
    static JSONNode Number(std::string name, long long value);
    // A value that is not finite has no JSON form and gives null.
    static JSONNode Number(std::string name, double value);
    static JSONNode Bool(std::string name, bool value);
    static JSONNode Object(std::string name = {});
    static JSONNode Array(std::string name = {});

    // Parses a reply. Invalid UTF-8 and lone surrogate escapes become U+FFFD;
    // anything that is not one complete JSON value throws WebModelError with
    // a message for the user.
    static JSONNode Parse(std::string_view text);

    // Compact JSON text. Strings escape '"', '\' and '/', use \b \t \n \f \r,
    // and write every other character outside 32..126 as \u with four
    // upper-case hex digits of its code point (a surrogate pair above U+FFFF).
    std::string Write() const;

    Type GetType() const { return type_; }
    bool IsNull() const { return type_ == Type::Null; }
    bool IsObject() const { return type_ == Type::Object; }
    bool IsArray() const { return type_ == Type::Array; }
    // An object with a member or an array with an element.
    bool IsNonEmptyContainer() const { return (IsObject() || IsArray()) && !children_.empty(); }

    const std::string& GetName() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // Becomes null, keeping its name.
    void Nullify();

    // Members of an object or elements of an array; 0 for any other value.
    std::size_t Size() const { return children_.size(); }
    // The child at `index`; a null value when there is none.
    const JSONNode& At(std::size_t index) const;
    // The first member whose name equals `name` byte for byte; none when this
    // is not an object or has no such member.
    const JSONNode* Find(std::string_view name) const;
    // Appends a copy as the last member or element; ignored unless this is an
    // object or an array.
    void PushBack(const JSONNode& child);

    // The conversions every web record reads its fields by.
    // Text: null "null", booleans "true"/"false", a number its written text,
    // a string its content, an object or array the empty text.
    std::string AsText() const;
    // Numbers truncated toward zero and held to the 32-bit range; strings by
    // their leading decimal number (0 when none); null, objects, arrays 0.
    int AsInt() const;
    double AsDouble() const;
    // A number counts as true from a magnitude of 0.00001; a string is true
    // when it reads "true" or its leading number does; null, objects, arrays false.
    bool AsBool() const;

    bool operator==(const JSONNode&) const = default;

private:
    friend class JsonTreeBuilder;

    Type type_ = Type::Null;
    std::string name_;
    std::string text_;  // a string's content, or a number's written text
    double number_ = 0;
    bool bool_ = false;
    std::vector<JSONNode> children_;
};

#pragma once
// Failures of reading the web service's replies. Each carries the text that the
// user (or the web link's error report) reads; none of them leaves a reply
// half-understood without saying so.
#include <stdexcept>
#include <string>

// Base of every failure of this library: a reply that cannot be understood.
class WebModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text that is no date-time ("'%s' is not a valid date and time").
class EConvertError : public WebModelError {
public:
    using WebModelError::WebModelError;
};

// A reply that lacks a key a record needs, or holds something other than an
// object where a record belongs. The path names the key from the outermost
// record down ("membership.end_time", "card[1].user"), so the message points
// at the faulty part of the reply.
class WebRecordError : public WebModelError {
public:
    enum class Kind { MissingKey, NotAnObject };

    WebRecordError(Kind kind, std::string path);

    // Puts the key of the enclosing record (or "[n]" of a list) before the path.
    void Within(const std::string& outer);

    Kind GetKind() const { return kind_; }
    const std::string& GetPath() const { return path_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    void Compose();

    Kind kind_;
    std::string path_;
    std::string message_;
};

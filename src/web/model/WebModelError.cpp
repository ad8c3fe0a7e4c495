/*
 * Builds each WebRecordError's user-facing message from its kind and path, and recomposes it
 * whenever Within lengthens the path.
 */
#include "web/model/WebModelError.h"

#include "platform/StringTable.h"

WebRecordError::WebRecordError(Kind kind, std::string path)
    : WebModelError(std::string()), kind_(kind), path_(std::move(path)) {
    Compose();
}

void WebRecordError::Within(const std::string& outer) {
    // An index joins without a dot: "[1].user" within "card" becomes "card[1].user".
    if (path_.empty() || path_.front() == '[')
        path_ = outer + path_;
    else
        path_ = outer + "." + path_;
    Compose();
}

void WebRecordError::Compose() {
    if (kind_ == Kind::MissingKey)
        message_ = platform::FormatStr(platform::LoadStr(9404), {path_});
    else if (path_.empty())
        message_ = platform::LoadStr(9405);
    else
        message_ = platform::FormatStr(platform::LoadStr(9406), {path_});
}

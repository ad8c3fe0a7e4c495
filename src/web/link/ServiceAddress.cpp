#include "web/link/ServiceAddress.h"

#include "platform/StringTable.h"
#include "web/link/CKyrHTTP.h"

#include <algorithm>
#include <cctype>

using platform::FormatStr;
using platform::LoadStr;

namespace {

std::string Trimmed(const std::string& text) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), blank);
    auto end = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return begin < end ? std::string(begin, end) : std::string();
}

bool StartsWithNoCase(const std::string& text, const std::string& head) {
    return text.size() >= head.size() &&
           std::equal(head.begin(), head.end(), text.begin(),
                      [](char h, char t) { return h == std::tolower(static_cast<unsigned char>(t)); });
}

// "8443" -> 8443; false for anything but 1 to 65535 in plain digits.
bool ParsePort(const std::string& text, int& port) {
    // The length check keeps std::stoi from overflowing: "999999" is refused here, and "99999"
    // fails the range test. Leading zeros pass, so "0443" gives 443.
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    port = std::stoi(text);
    return port >= 1 && port <= 65535;
}

}  // namespace

bool ServiceAddress::Parse(const std::string& typed, ServiceAddress& address, std::string& error) {
    std::string text = Trimmed(typed);
    if (text.empty()) {
        error = LoadStr(9520);
        return false;
    }
    if (StartsWithNoCase(text, "https://")) {
        text.erase(0, 8);
    } else if (text.find("://") != std::string::npos) {
        error = FormatStr(LoadStr(9521), {typed});
        return false;
    }
    // A trailing "/" is what a copied address brings along; a path is not.
    while (!text.empty() && text.back() == '/') text.pop_back();
    // After the slashes are trimmed, "host/" passes but "host/api" and "host?x=1" are refused.
    if (text.find('/') != std::string::npos || text.find('?') != std::string::npos) {
        error = FormatStr(LoadStr(9522), {typed});
        return false;
    }
    ServiceAddress parsed;
    // "[::1]:8443" and "host:8443"; a bare IPv6 address has more than one ':'.
    const auto close = text.rfind(']');
    const auto colon = text.rfind(':');
    // "host:8443" has a single ':' and gets a port. "::1" has two, so the whole text is the host.
    // In "[::1]:8443" the last ':' comes after ']', so it takes a port; in "[::1]" it does not,
    // and the host keeps its brackets.
    const bool hasPort = colon != std::string::npos && (close == std::string::npos ? text.find(':') == colon
                                                                                    : colon > close);
    parsed.Host = hasPort ? text.substr(0, colon) : text;
    // "host:" leaves an empty port text, which ParsePort refuses, so error 9523 is given rather
    // than an empty host.
    if (hasPort && !ParsePort(text.substr(colon + 1), parsed.Port)) {
        error = FormatStr(LoadStr(9523), {typed});
        return false;
    }
    // ":8443" gives an empty host with a valid port.
    if (parsed.Host.empty()) {
        error = FormatStr(LoadStr(9500), {typed});
        return false;
    }
    // `address` is written only on success, so on any refusal the caller keeps what it held. Port
    // stays 443 when none was typed.
    address = parsed;
    return true;
}

std::string ServiceAddress::ToText() const {
    // With port 8443, "[::1]" becomes "[::1]:8443", which Parse splits the same way again.
    return Port == 443 ? Host : Host + ":" + std::to_string(Port);
}

bool SetUpServiceClient(CKyrHTTP& http, const std::string& text, const std::string& user,
                        const std::string& password, const std::string& caFile, std::string& error) {
    ServiceAddress address;
    if (!ServiceAddress::Parse(text, address, error)) return false;
    http.SetServer(address.Host);
    http.SetPort(address.Port);
    http.SetUser(user);
    http.SetPassword(password);
    http.SetCAFile(caFile);
    // Every setting is applied before Open; when Open fails, `error` carries the client's own
    // reason.
    if (http.Open()) return true;
    error = http.GetOpenError();
    return false;
}

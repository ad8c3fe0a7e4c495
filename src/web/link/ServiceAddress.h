#pragma once
// The web service's address as the settings hold it ([Quorvex] Address), and
// the one set-up of an HTTPS client for it that the web link and the settings
// dialog's connection test share.
//
// People type the address in many forms: "quorvex.example.com",
// "https://quorvex.example.com/", "quorvex.example.com:8443". All of these are
// taken as host and port; anything else (another scheme, a path, a port that is
// no number) is refused with a message that says what to type instead.
#include <string>

class CKyrHTTP;

struct ServiceAddress {
    std::string Host;
    int Port = 443;

    // Reads the typed text; false with `error` set when it is not an address.
    static bool Parse(const std::string& text, ServiceAddress& address, std::string& error);
    // "host" for port 443, else "host:port"; what the settings store.
    std::string ToText() const;
};

// Sets the client up for the settings' address, account and CA file, and opens
// it. False with `error` set when the address is refused or the client cannot
// be opened.
bool SetUpServiceClient(CKyrHTTP& http, const std::string& address, const std::string& user,
                        const std::string& password, const std::string& caFile, std::string& error);

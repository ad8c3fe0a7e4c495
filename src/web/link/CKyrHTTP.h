#pragma once
// The one HTTPS client of the web link: sends one JSON request to the web
// service's host and returns the reply body as the bytes the server sent.
//
// It knows nothing of the service's paths or records. One libcurl handle is
// kept for the life of the object so the connection is reused. The server's
// certificate and host name are always verified; a request that fails for any
// reason comes back with an error text the user can read, never as a success
// with an empty reply. Not thread-safe: one request at a time (the worker's
// HTTP lock serialises the worker and the GUI thread); only Abort may be
// called from any thread at any time.
#include "web/link/CKyrWebCommunicationMessage.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

class CKyrHTTP {
public:
    explicit CKyrHTTP(std::string agent);
    virtual ~CKyrHTTP();
    CKyrHTTP(const CKyrHTTP&) = delete;
    CKyrHTTP& operator=(const CKyrHTTP&) = delete;

    // Set before Open.
    void SetServer(const std::string& server) { Server = server; }
    void SetUser(const std::string& user) { User = user; }
    void SetPassword(const std::string& password) { Password = password; }
    // A PEM file of further trusted certificates (a site's own CA), besides the
    // system's; empty for none.
    void SetCAFile(const std::string& file) { CAFile = file; }
    void SetPort(int port) { Port = port; }
    // The connect time-out, and how long sending or receiving may stall.
    void SetTimeout(std::chrono::milliseconds timeout) { Timeout = StallTimeout = timeout; }
    // Only how long sending or receiving may stall, as while the service
    // makes its answer; the connect time-out stays.
    void SetStallTimeout(std::chrono::milliseconds timeout) { StallTimeout = timeout; }

    // Makes the handle for the configured host; false when the host name is not
    // a valid one or the account holds a NUL (a later request then reports
    // why, as does GetOpenError). Ends an Abort.
    bool Open();
    const std::string& GetOpenError() const { return OpenError; }

    // Any thread: ends the request in progress at once, and fails every later
    // one at once, until Open is called again. For shutting the link down
    // without waiting out a stalled service. Such a request fails with its own
    // error text; whether the service carried it out is unknown.
    void Abort();

    // One request. Success: the error text is empty and the reply is the body
    // (cut at its first zero byte; it may be empty). Failure: the reply is empty
    // and the error text says why (a refused status in words, with the
    // service's own message where it gave one). Virtual so tests can stand in a
    // client that fails in ways a real service cannot provoke.
    virtual std::string Request(const std::string& method, const std::string& path,
                                const std::string& body, std::string& error);
    std::string Get(const std::string& path, std::string& error);
    std::string Post(const std::string& path, const std::string& body, std::string& error);
    std::string Put(const std::string& path, const std::string& body, std::string& error);

    // How the last request ended, and the status the service answered (0 for
    // none). A reply above kReplyLimit is refused while it arrives: no page or
    // record of the service comes near it, and an endless reply would
    // otherwise grow until memory runs out (the stall time-out never fires
    // while data flows).
    WebOutcome GetOutcome() const { return Outcome; }
    long GetStatus() const { return Status; }
    static constexpr std::size_t kReplyLimit = std::size_t{32} * 1024 * 1024;
    // The body as it arrives (for libcurl's write callback).
    struct ReplyBody {
        std::string Text;
        bool TooLarge = false;  // refused at kReplyLimit
    };

    static std::string FormatErrorCode(long number);

private:
    void Close();
    int Perform(bool& ran);
    void NoteOutcome(int code, bool ran);
    bool CheckStatus(const std::string& body, std::string& error);
    std::string TransportError(int code) const;

    std::string Agent;
    std::string Server;
    std::string User;
    std::string Password;
    std::string CAFile;
    int Port = 443;
    std::chrono::milliseconds Timeout{30000};
    std::chrono::milliseconds StallTimeout{30000};

    void* Multi = nullptr;            // runs the transfers; set for the object's life
    std::atomic<bool> Aborted{false};
    void* Curl = nullptr;             // the reused easy handle
    struct curl_slist* Headers = nullptr;
    std::string OpenError;            // why Open failed, reported by Request
    ReplyBody Reply;                  // body of the request in progress
    WebOutcome Outcome = WebOutcome::NotSent;
    long Status = 0;
    std::string RawHeaders;           // header block of the last response seen (its status line is read)
    char ErrorBuffer[256] = {};       // libcurl's detail of a transport error
};

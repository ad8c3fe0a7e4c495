#pragma once
// One request to the web service as the worker thread sends it: its kind (the
// web controller's request type, not interpreted here), method, path with
// query, and JSON body; the worker fills in the reply.
#include <string>
#include <utility>

// What became of a request: whether the service may have carried it out
// decides whether a write can simply be sent again.
enum class WebOutcome {
    NotSent,    // no connection was made (or it was never taken from the queue)
    Answered,   // the service answered 200 or 201
    Refused,    // the service answered with another status
    Unknown,    // sent, but no whole answer came (closed, aborted, timed out, cut
                // short), or a gateway answered 502 or 504 in the service's place
    TooLarge,   // the reply passed the size limit while it arrived
};

class CKyrWebCommunicationMessage {
public:
    CKyrWebCommunicationMessage() = default;
    CKyrWebCommunicationMessage(int type, std::string method, std::string path, std::string body)
        : Path(std::move(path)), Body(std::move(body)), Method(std::move(method)), Type(type) {}

    static CKyrWebCommunicationMessage Make(int type, const std::string& method,
                                            const std::string& path, const std::string& body) {
        return CKyrWebCommunicationMessage(type, method, path, body);
    }

    int GetType() const { return Type; }
    const std::string& GetPath() const { return Path; }
    const std::string& GetBody() const { return Body; }
    const std::string& GetMethod() const { return Method; }
    const std::string& GetResponse() const { return Response; }
    void SetResponse(const std::string& response) { Response = response; }
    // The pending-store key of a write sent again; empty for any other request.
    const std::string& GetPendingKey() const { return PendingKey; }
    void SetPendingKey(const std::string& key) { PendingKey = key; }
    // How the worker's request ended, with the status of a refused one.
    WebOutcome GetOutcome() const { return Outcome; }
    long GetStatus() const { return Status; }
    void SetOutcome(WebOutcome outcome, long status) { Outcome = outcome, Status = status; }
    // The member list a page belongs to (0: none), so that a page that points
    // back to one already read is noticed.
    int GetListId() const { return ListId; }
    void SetListId(int id) { ListId = id; }
    // The user waits for this request and is told its outcome by whoever sent
    // it: a failed write is kept as any other, but the dispatch says nothing.
    bool IsToldByCaller() const { return ToldByCaller; }
    void SetToldByCaller(bool told) { ToldByCaller = told; }

    // The owner is told (WM_WEB_SENDING) just before the request goes out and
    // has handled that before it does: a write whose moment must be kept first.
    // The owner may withhold it then: it is neither sent nor reported.
    bool IsToldBeforeSending() const { return ToldBeforeSending; }
    void SetToldBeforeSending(bool told) { ToldBeforeSending = told; }

private:
    std::string Path;      // below the host, e.g. "mach-api/version/"
    std::string Body;      // JSON sent with POST and PUT; empty for GET
    std::string Method;    // "GET", "POST" or "PUT"
    std::string Response;  // the reply, filled by the worker
    std::string PendingKey;
    int Type = 0;
    WebOutcome Outcome = WebOutcome::NotSent;
    long Status = 0;
    int ListId = 0;
    bool ToldByCaller = false;
    bool ToldBeforeSending = false;
};

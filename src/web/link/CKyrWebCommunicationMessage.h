#pragma once
// One request to the web service as the worker thread sends it: its kind (the
// web controller's request type, not interpreted here), method, path with
// query, and JSON body; the worker fills in the reply.
#include <string>
#include <utility>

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

private:
    std::string Path;      // below the host, e.g. "mach-api/version/"
    std::string Body;      // JSON sent with POST and PUT; empty for GET
    std::string Method;    // "GET", "POST" or "PUT"
    std::string Response;  // the reply, filled by the worker
    std::string PendingKey;
    int Type = 0;
};

#include "web/link/CKyrHTTP.h"

#include "platform/StringTable.h"
#include "web/link/RefusalText.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string_view>

using platform::FormatStr;
using platform::LoadStr;

namespace {

CURL* Handle(void* curl) { return static_cast<CURL*>(curl); }
CURLM* MultiHandle(void* multi) { return static_cast<CURLM*>(multi); }

// How long a wait for the service lasts at most before libcurl's own timers
// (time-outs, stalls) are looked at again.
constexpr int kPollMilliseconds = 1000;

// The result of a transfer that Abort ended; no libcurl code.
constexpr int kAborted = -1;

// libcurl's global set-up is not safe to race with the first handle.
void InitialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A path is written into the request line as it is (it is not URL-encoded), so
// blanks and control characters, which could split the request, are refused.
bool IsSafePath(const std::string& path) {
    return std::none_of(path.begin(), path.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b <= 0x20 || b == 0x7F;
    });
}

// A request that may be repeated without changing more than once. libcurl
// sends a request again by itself when a reused connection closes without an
// answer; for any other request the service may already have carried it out.
bool IsIdempotent(const std::string& method) {
    return method == "GET" || method == "HEAD" || method == "PUT" || method == "DELETE" ||
           method == "OPTIONS";
}

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

// The address of a path (with its query, "mach-api/visits/?userid=5&last=1")
// on the service's host; none when the path cannot be one.
Url MakeUrl(const std::string& server, int port, const std::string& path) {
    const auto question = path.find('?');
    const std::string pathPart = "/" + path.substr(0, question);
    const std::string query = question == std::string::npos ? "" : path.substr(question + 1);
    Url url(curl_url());
    if (!url || !IsSafePath(path) ||
        curl_url_set(url.get(), CURLUPART_SCHEME, "https", 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_HOST, server.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_PORT, std::to_string(port).c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_PATH, pathPart.c_str(), 0) != CURLUE_OK ||
        (!query.empty() && curl_url_set(url.get(), CURLUPART_QUERY, query.c_str(), 0) != CURLUE_OK))
        return nullptr;
    return url;
}

// libcurl's callbacks must not let an exception through its C frames: that
// would leave the reused handle in mid-transfer and fail every later request.
// A chunk that cannot be kept (memory exhausted) ends the transfer instead,
// with an error, and the handle stays usable.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* reply) {
    try {
        auto* body = static_cast<CKyrHTTP::ReplyBody*>(reply);
        if (body->Text.size() + size * count > CKyrHTTP::kReplyLimit) {
            body->TooLarge = true;
            return 0;
        }
        body->Text.append(data, size * count);
        return size * count;
    } catch (...) {
        return 0;
    }
}

// Collects the header block of the last response: an authentication challenge
// answered on the way starts a new block with its own status line.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* headers) {
    try {
        auto* block = static_cast<std::string*>(headers);
        const std::string_view line(data, size * count);
        if (line.starts_with("HTTP/")) block->clear();
        block->append(line);
        return size * count;
    } catch (...) {
        return 0;
    }
}

// Adds the site's own CA certificates to the trust store curl has already
// filled from the system's.
CURLcode OnSslContext(CURL*, void* sslContext, void* caFile) {
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    if (!store || X509_STORE_load_file(store, static_cast<std::string*>(caFile)->c_str()) != 1) {
        ERR_clear_error();
        return CURLE_SSL_CACERT_BADFILE;
    }
    return CURLE_OK;
}

}  // namespace

// The multi handle lives as long as the object, so that Abort from another
// thread never meets one being made or freed. It also keeps the connections
// between requests.
CKyrHTTP::CKyrHTTP(std::string agent) : Agent(std::move(agent)) {
    InitialiseCurlOnce();
    Multi = curl_multi_init();
}

CKyrHTTP::~CKyrHTTP() {
    Close();
    if (Multi) curl_multi_cleanup(MultiHandle(Multi));
}

void CKyrHTTP::Abort() {
    Aborted = true;
    if (Multi) curl_multi_wakeup(MultiHandle(Multi));
}

void CKyrHTTP::Close() {
    if (Curl) curl_easy_cleanup(Handle(Curl));
    Curl = nullptr;
    if (Headers) curl_slist_free_all(Headers);
    Headers = nullptr;
}

bool CKyrHTTP::Open() {
    Close();
    OpenError.clear();
    Aborted = false;

    // libcurl takes the account as C strings: a NUL would end it there, and
    // the service would be asked with a shorter password or name than the
    // one kept. Such an account is never sent.
    if (Password.find('\0') != std::string::npos || User.find('\0') != std::string::npos) {
        OpenError = LoadStr(Password.find('\0') != std::string::npos ? 9038 : 9039);
        return false;
    }

    // The host goes into every address through curl's URL interface, which
    // refuses anything that is not a host name (a scheme, a path, a user part).
    Url probe(curl_url());
    if (!probe || Server.empty() ||
        curl_url_set(probe.get(), CURLUPART_HOST, Server.c_str(), 0) != CURLUE_OK) {
        OpenError = FormatStr(LoadStr(9500), {Server});
        return false;
    }
    CURL* curl = Multi ? curl_easy_init() : nullptr;
    if (!curl) {
        OpenError = LoadStr(9507);
        return false;
    }
    Curl = curl;
    Headers = curl_slist_append(Headers, "Content-type: application/json");
    Headers = curl_slist_append(Headers, "Accept: application/json");
    Headers = curl_slist_append(Headers, "Expect:");  // no 100-continue round trip

    curl_easy_setopt(curl, CURLOPT_USERAGENT, Agent.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, Headers);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The account goes with every request, the first of a handle included. A
    // request that first meets the server's challenge is sent a second time
    // within its transfer, on the connection the challenge came on, and
    // libcurl sends such a request a third time by itself when that connection
    // closes unanswered: a POST would be carried out twice while its caller
    // saw one answer. Basic credentials travel only inside the verified TLS
    // connection to the configured host (no redirect is followed).
    curl_easy_setopt(curl, CURLOPT_USERNAME, User.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, Password.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    // Certificate and host name are always checked; there is no way around it.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!CAFile.empty()) {
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &OnSslContext);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &CAFile);
    }
    // Connect time-out, and how long sending or receiving may stall.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(Timeout.count()));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                     std::max(1L, static_cast<long>((StallTimeout.count() + 999) / 1000)));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &Reply);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &RawHeaders);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, ErrorBuffer);
    return true;
}

std::string CKyrHTTP::Get(const std::string& path, std::string& error) {
    return Request("GET", path, std::string(), error);
}

std::string CKyrHTTP::Post(const std::string& path, const std::string& body, std::string& error) {
    return Request("POST", path, body, error);
}

std::string CKyrHTTP::Put(const std::string& path, const std::string& body, std::string& error) {
    return Request("PUT", path, body, error);
}

std::string CKyrHTTP::Request(const std::string& method, const std::string& path,
                              const std::string& body, std::string& error) {
    Outcome = WebOutcome::NotSent;
    Status = 0;
    if (!Curl) {
        error = OpenError.empty() ? LoadStr(9507) : OpenError;
        return {};
    }
    const Url url = MakeUrl(Server, Port, path);
    if (!url) {
        error = FormatStr(LoadStr(9508), {path});
        return {};
    }

    CURL* curl = Handle(Curl);
    curl_easy_setopt(curl, CURLOPT_CURLU, url.get());
    if (method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, static_cast<char*>(nullptr));
    } else {
        // POST, PUT and the like carry the body as it is, an empty one included.
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method == "POST" ? nullptr : method.c_str());
    }
    // A fresh connection cannot be "reused and dead", so libcurl has no cause to
    // resend: a dropped answer fails the request. The option stays on the
    // handle, so it is set for every request.
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, IsIdempotent(method) ? 0L : 1L);
    Reply = {};
    RawHeaders.clear();
    ErrorBuffer[0] = '\0';
    bool ran = false;
    const int rc = Perform(ran);
    NoteOutcome(rc, ran);
    curl_easy_setopt(curl, CURLOPT_CURLU, static_cast<CURLU*>(nullptr));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, static_cast<char*>(nullptr));

    std::string reply;
    reply.swap(Reply.Text);
    if (Outcome == WebOutcome::TooLarge) {
        error = FormatStr(LoadStr(9524), {path.substr(0, path.find('?')),
                                          FormatStr(LoadStr(9529), {std::to_string(kReplyLimit >> 20)})});
        return {};
    }
    if (rc != CURLE_OK) {
        error = rc == kAborted ? FormatStr(LoadStr(9513), {Server}) : TransportError(rc);
        return {};
    }
    error.clear();
    if (!CheckStatus(reply, error)) return {};
    // The reply is text; like the original client's it ends at a zero byte.
    const auto zero = reply.find('\0');
    if (zero != std::string::npos) reply.resize(zero);
    return reply;
}

// Runs the transfer until it ends or Abort is called, waiting on the multi
// handle so that Abort's wake-up ends the wait at once. The transfer's result,
// or kAborted; `ran` once libcurl has started the transfer (an Abort may come
// before that, while the request waited for the worker's).
int CKyrHTTP::Perform(bool& ran) {
    CURLM* multi = MultiHandle(Multi);
    CURL* curl = Handle(Curl);
    ran = false;
    if (Aborted) return kAborted;
    if (curl_multi_add_handle(multi, curl) != CURLM_OK) return CURLE_FAILED_INIT;
    int result = kAborted;
    for (bool done = false; !done && !Aborted;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        ran = true;
        int left = 0;
        while (const CURLMsg* message = curl_multi_info_read(multi, &left))
            if (message->msg == CURLMSG_DONE) result = message->data.result, done = true;
        if (!done && running == 0) result = CURLE_FAILED_INIT, done = true;  // ended unreported
        if (!done) curl_multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr);
    }
    // Taking the handle out mid-transfer closes its connection; the handle
    // itself stays usable.
    curl_multi_remove_handle(multi, curl);
    return result;
}

// Whether the service may have carried the request out: a request of which
// no byte went out never reached it; one that went out without a whole answer
// coming back may have been carried out. libcurl's counts and status are
// those of the last transfer that ran on the handle: a request whose transfer
// never started sent nothing and heard nothing, whatever the one before did.
void CKyrHTTP::NoteOutcome(int code, bool ran) {
    CURL* curl = Handle(Curl);
    Status = 0;
    long sent = 0;
    if (ran) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &Status);
        curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &sent);
    }
    if (Reply.TooLarge)
        Outcome = WebOutcome::TooLarge;
    else if (code != CURLE_OK)
        Outcome = sent > 0 ? WebOutcome::Unknown : WebOutcome::NotSent;
    else
        Outcome = Status == 200 || Status == 201 ? WebOutcome::Answered : WebOutcome::Refused;
}

// Only 200 and 201 are successes; any other status, 204 included, fails with
// the status in words and the service's own message where its reply `body`
// has one: the user reads it, so never the raw header block. A 502 or 504
// comes from a gateway that passed the request on and gave up waiting for
// the service, which may still carry it out: its outcome is not known.
bool CKyrHTTP::CheckStatus(const std::string& body, std::string& error) {
    long status = 0;
    curl_easy_getinfo(Handle(Curl), CURLINFO_RESPONSE_CODE, &status);
    if (status == 200 || status == 201) return true;
    if (status == 502 || status == 504) Outcome = WebOutcome::Unknown;
    error = DescribeRefusal(Server, status, RawHeaders.substr(0, RawHeaders.find_first_of("\r\n")), body);
    return false;
}

std::string CKyrHTTP::TransportError(int code) const {
    const std::string detail =
        ErrorBuffer[0] ? ErrorBuffer : curl_easy_strerror(static_cast<CURLcode>(code));
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return FormatStr(LoadStr(9501), {Server, detail});
    case CURLE_PEER_FAILED_VERIFICATION:
        return FormatStr(LoadStr(9502), {Server, detail});
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
        return FormatStr(LoadStr(9503), {Server, detail});
    case CURLE_SSL_CACERT_BADFILE:
        return FormatStr(LoadStr(9506), {CAFile});
    case CURLE_OPERATION_TIMEDOUT:
        return FormatStr(LoadStr(9504), {Server, detail});
    case CURLE_GOT_NOTHING:
        return FormatStr(LoadStr(9514), {Server, detail});
    default:
        return FormatStr(LoadStr(9505), {Server, FormatErrorCode(code), detail});
    }
}

std::string CKyrHTTP::FormatErrorCode(long number) { return std::to_string(number); }

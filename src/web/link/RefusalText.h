#pragma once
// The words the user reads when the web service refuses a request: the
// status as the service named it with what it means, the service's own
// message where its reply carries a readable one, and what was refused. Never
// the raw response headers, never the program's internal keys.
#include <string>

// "400 Bad Request (ungültige Anfrage)": the code, the reason phrase of
// `statusLine` ("HTTP/1.1 400 Bad Request"; may be empty) and, for the
// statuses a service commonly answers, what it means.
std::string StatusInWords(long status, const std::string& statusLine);

// The service's own message in a JSON reply: its "detail", else the messages
// it gives per field ("visit: This field is required."); empty when the reply
// has none (not JSON, an HTML error page). On one line, cut to a readable length.
std::string ServiceMessage(const std::string& body);

// The error text of a refused request to `server`.
std::string DescribeRefusal(const std::string& server, long status, const std::string& statusLine,
                            const std::string& body);

// What a write of the pending store is, in words ("die Messung vom
// 01.06.2024 17:45"), from the head of its key and its stored body.
std::string DescribePendingWrite(const std::string& key, const std::string& body);

// Visit `visit` in words, by the login its kept end names ("vom 01.06.2024
// 17:45 (Nummer 9005)"), for a sentence that begins "Der Besuch".
std::string DescribeVisit(int visit, const std::string& endBody);

// A request and its answer as the service sees them: plain records, so that
// only the connection code knows the HTTP library.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace server {

struct Request {
    std::string method;  // "GET", "POST", ...
    std::string target;  // path and query, as sent
    std::string authorization;
    std::string ifNoneMatch;
    std::string lastEventId;  // a stream's spectator coming back
    // X-Former-Token: the token a player sent before tokens were per
    // server, whose names go to the one in `authorization`.
    std::string formerToken;
    std::string address;  // the client's, as the rate limit counts it
    std::string body;
};

struct Response {
    int status = 200;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // beyond the type and the security ones
    std::string reason;  // an error's words, for the server's log
};

// A JSON answer: the body and a line end, revalidated before it is used again.
Response jsonResponse(int status, std::string body);
// {"status":N,"error":"..."} and a line end, as every error is answered.
Response errorResponse(int status, std::string_view message);
// The same with a Retry-After of `seconds`.
// `what` went wrong for now: its words end with when to try again, as its
// Retry-After header says it ("...; try again in 5 seconds").
Response retryLater(int status, std::string_view what, int seconds, std::string_view again = "try again");

}  // namespace server

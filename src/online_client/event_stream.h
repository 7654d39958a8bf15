// Reading a stream of server-sent events (text/event-stream), as a browser's
// EventSource reads one: lines ending in CR LF, LF or CR (a CR at the end of
// one piece and an LF at the start of the next are one line end), a leading
// byte order mark passed by, "field: value" lines (one space after the colon
// is not part of the value; a line without a colon is a field with an empty
// value), "data" lines joined with "\n", comments (a line starting with ":"),
// unknown fields ignored, and an event ended by a blank line. What comes
// from a server is untrusted: a line, and an event's data, longer than their
// bounds end the reading.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace online_client {

struct StreamEvent {
    std::string type = "message";  // "event", when it had one
    std::string data;
    std::string id;     // the last event ID as it stands for this event
    bool ownId = false; // the event had an "id" field of its own
};

class EventStreamReader {
public:
    EventStreamReader(std::size_t maxLineBytes, std::size_t maxDataBytes)
        : maxLine_(maxLineBytes), maxData_(maxDataBytes) {}

    using OnEvent = std::function<void(const StreamEvent&)>;
    // Reads the next piece of the stream, handing over each event it ends.
    // False once a bound is passed: nothing more is read until newStream().
    bool read(std::string_view piece, const OnEvent& onEvent);
    // A new connection: what was half read goes; the last event ID stays.
    void newStream();

    // The "retry" field's milliseconds, when one came.
    std::optional<long> retryMs() const { return retry_; }

private:
    bool line(std::string_view text, const OnEvent& onEvent);

    std::size_t maxLine_, maxData_;
    std::string line_;
    bool afterCr_ = false;
    bool atStart_ = true;  // no byte read yet on this connection (a BOM may come)
    bool failed_ = false;
    std::string type_, data_, idBuffer_, lastId_;
    bool hasData_ = false, ownId_ = false;
    std::optional<long> retry_;
};

}  // namespace online_client

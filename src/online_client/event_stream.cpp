/*
 * Parses a server-sent event stream that arrives in pieces cut anywhere. read() joins the pieces
 * into lines and passes each whole one to line(), which gathers fields until a blank line hands
 * the event to onEvent. An unfinished line, a CR at the end of a piece and a half-built event are
 * kept between calls. After a line or its data grows too large, read() refuses everything until
 * newStream() is called.
 */
#include "online_client/event_stream.h"

#include <algorithm>

namespace online_client {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr long kMaxRetryMs = 24L * 60 * 60 * 1000;

}  // namespace

void EventStreamReader::newStream() {
    line_.clear();
    afterCr_ = false;
    atStart_ = true;
    failed_ = false;
    type_.clear();
    data_.clear();
    hasData_ = false;
    ownId_ = false;
    // An id from an event that the old stream never finished is dropped. `lastId_` and `retry_`
    // outlive the stream.
    idBuffer_ = lastId_;
}

bool EventStreamReader::read(std::string_view piece, const OnEvent& onEvent) {
    if (failed_) return false;
    if (atStart_) {
        // The mark may itself come in pieces.
        std::string sofar = line_;
        sofar += piece;
        // A lone "\xEF" waits in `line_` for the next piece, while "da" cannot begin the mark and
        // is read at once.
        if (sofar.size() < kByteOrderMark.size() && kByteOrderMark.starts_with(sofar)) {
            line_ = std::move(sofar);
            return true;
        }
        atStart_ = false;
        line_.clear();
        std::string_view rest(sofar);
        if (rest.starts_with(kByteOrderMark)) rest.remove_prefix(kByteOrderMark.size());
        return read(rest, onEvent);
    }
    while (!piece.empty()) {
        // A CR LF split between pieces is one line end: "a\r" and then "\nb" must not give a blank
        // line, which would end the event early.
        if (afterCr_ && piece.front() == '\n') piece.remove_prefix(1);
        afterCr_ = false;
        const std::size_t end = piece.find_first_of("\r\n");
        const std::string_view part = piece.substr(0, end);
        // Checked before the line's end is found, so an endless line cannot grow the buffer past
        // maxLine_.
        if (line_.size() + part.size() > maxLine_) {
            failed_ = true;
            return false;
        }
        if (end == std::string_view::npos) {
            line_ += part;
            return true;
        }
        afterCr_ = piece[end] == '\r';
        piece.remove_prefix(end + 1);
        bool good;
        if (line_.empty()) {
            good = line(part, onEvent);
        } else {
            line_ += part;
            good = line(line_, onEvent);
            line_.clear();
        }
        if (!good) {
            failed_ = true;
            return false;
        }
    }
    return true;
}

bool EventStreamReader::line(std::string_view text, const OnEvent& onEvent) {
    if (text.empty()) {
        // Taken over even when the event has no data and is not handed on.
        lastId_ = idBuffer_;
        if (hasData_) {
            StreamEvent event;
            if (!type_.empty()) event.type = type_;
            event.data = data_;
            if (!event.data.empty() && event.data.back() == '\n') event.data.pop_back();
            event.id = lastId_;
            event.ownId = ownId_;
            onEvent(event);
        }
        type_.clear();
        data_.clear();
        hasData_ = false;
        ownId_ = false;
        return true;
    }
    if (text.front() == ':') return true;  // a comment
    const std::size_t colon = text.find(':');
    const std::string_view field = text.substr(0, colon);
    std::string_view value = colon == std::string_view::npos ? std::string_view{} : text.substr(colon + 1);
    // Only one space goes: "data:  x" keeps " x".
    if (value.starts_with(' ')) value.remove_prefix(1);
    if (field == "data") {
        // The data handed over drops its last "\n".
        if (data_.size() + value.size() > maxData_) return false;
        data_ += value;
        // Lines "a" and "b" become "a\nb\n", handed over as "a\nb". A lone "data" adds an empty
        // line and still makes an event.
        data_ += '\n';
        hasData_ = true;
    } else if (field == "event") {
        type_ = value;
    } else if (field == "id") {
        // An id holding a NUL is ignored whole, and the one before it stays.
        if (value.find('\0') == std::string_view::npos) {
            idBuffer_ = value;
            ownId_ = true;
        }
    } else if (field == "retry") {
        long ms = 0;
        bool digits = !value.empty();
        for (char c : value) {
            // Digits stop counting once `ms` is over the limit, so it never exceeds 864000009 and
            // cannot overflow. A value such as "1e3" leaves `retry_` unchanged.
            if (c < '0' || c > '9') digits = false;
            else if (ms <= kMaxRetryMs) ms = ms * 10 + (c - '0');
        }
        if (digits) retry_ = std::min(ms, kMaxRetryMs);
    }
    return true;
}

}  // namespace online_client

/*
 * Rebuilds a recording by parsing it line by line and writing each accepted line anew from its
 * parsed value, not from its text. One KeyScript gathers the values, and what has just been added
 * to it shows which line to write.
 */
#include "server/kept_recording.h"

#include "key_files/key_script.h"
#include "key_files/run_end.h"

namespace server {

std::string keptRecording(std::string_view recording) {
    std::string kept;
    key_files::LinesSoFar sofar;
    key_files::KeyScript held;
    bool first = true;
    std::size_t start = 0;
    while (start < recording.size()) {
        std::size_t end = recording.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? recording.size() : end + 1;
        if (end == std::string_view::npos) end = recording.size();
        if (end > start && recording[end - 1] == '\r') --end;
        const std::string_view line = recording.substr(start, end - start);
        start = next;
        // The header's first line says which program wrote it, and when.
        if (first && line.starts_with("#")) {
            kept.append(line).push_back('\n');
            first = false;
            continue;
        }
        first = false;
        // One line adds at most one thing to `held`, so comparing its counts before and after
        // tells the line's kind. With 7 events before and 8 after, it was a key, and the last
        // event is written out. A blank or a later comment changes none of them and leaves no
        // trace.
        const std::size_t events = held.events.size(), checks = held.checks.size();
        const bool seeded = held.seed.has_value(), ended = held.end.has_value();
        if (!key_files::readNextLine(sofar, line, &held).empty()) break;  // not one the replay accepted
        if (held.events.size() > events)
            kept += key_files::keyLine(held.events.back().read, held.events.back().code);
        else if (held.checks.size() > checks)
            kept += key_files::checkLine(held.checks.back().tick, held.checks.back().digest);
        else if (!seeded && held.seed)
            kept += key_files::seedLine(*held.seed);
        else if (!ended && held.end)
            kept += key_files::endLine(held.end->read, held.end->how);
    }
    return kept;
}

}  // namespace server

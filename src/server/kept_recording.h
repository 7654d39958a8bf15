// What the server keeps of a recording: the lines its game needs, each as
// the game's own writer writes it (the header's first line, naming the
// program and when the run started, the seed, the keys, the check lines and
// the end), and nothing a client put around them: other comments, blank
// lines, blanks within lines, carriage returns and leading zeros are dropped.
// It replays as the recording sent did, and it is what the tables give back.
#pragma once

#include <string>
#include <string_view>

namespace server {

// `recording` is one its replay accepted.
std::string keptRecording(std::string_view recording);

}  // namespace server

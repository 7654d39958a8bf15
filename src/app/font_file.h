// A font file the player named (--font), opened for reading at once: a
// regular file, not through a link, and without waiting (a FIFO never holds
// the program up). The descriptor is the caller's, for the window to read.
#pragma once

#include <string>

namespace app {

struct FontFile {
    int fd = -1;
    std::string problem;  // why it cannot be used, without the file's name
};
FontFile openFontFile(const std::string& path);

}  // namespace app

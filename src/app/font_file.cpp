// The font file the player names, opened once before anything is shown and
// held for the window: a name that leads to a FIFO, a device or a link must
// neither hold the program up nor be read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "app/font_file.h"

namespace app {

FontFile openFontFile(const std::string& path) {
    FontFile font;
    struct stat named {};
    // Looked at before it is opened, so that a device is never opened at all.
    if (lstat(path.c_str(), &named) != 0) {
        font.problem = std::strerror(errno);
        return font;
    }
    if (S_ISLNK(named.st_mode)) {
        font.problem = "it is a link; name the font file itself";
        return font;
    }
    if (!S_ISREG(named.st_mode)) {
        font.problem = "it is not a regular file";
        return font;
    }
    // Without waiting and without following a link, in case the name was
    // changed after the look: what is opened is checked again.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        font.problem = errno == ELOOP ? "it is a link; name the font file itself" : std::strerror(errno);
        return font;
    }
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        font.problem = "it is not a regular file";
        close(fd);
        return font;
    }
    // A regular file's reads never wait; the font is read in blocking mode
    // like any other file.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    font.fd = fd;
    return font;
}

}  // namespace app

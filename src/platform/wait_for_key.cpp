/*
 * Waits through the seam's own calls, leaving no-delay on whatever it was before.
 */
#include "platform/terminal.h"

namespace platform {

void waitForKey() {
    setNoDelay(false);
    readKey();
    setNoDelay(true);
}

}  // namespace platform

#include "sim/frames.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/headless/headless.h"
#include "platform/terminal.h"

namespace sim {

namespace headless = platform::headless;
using platform::kScreenCols;
using platform::kScreenRows;

FramePrinter::FramePrinter(std::FILE* out) : out_(out) {}

void FramePrinter::print(std::int64_t tick, long read) {
    ++frames_;
    // The whole frame goes into one buffer and out in one write: the header,
    // then every row straight from the screen.
    char* at = buffer_.data();
    const auto text = [&at](std::string_view s) {
        std::memcpy(at, s.data(), s.size());
        at += s.size();
    };
    const auto number = [&at, this](auto n) { at = std::to_chars(at, buffer_.data() + kHeaderRoom, n).ptr; };
    text("frame ");
    number(frames_);
    text(" tick ");
    number(tick);
    text(" read ");
    number(read);
    *at++ = '\n';
    for (int r = 0; r < kScreenRows; ++r, at += kScreenCols + 1) {
        headless::writeRowText(r, at);
        at[kScreenCols] = '\n';
    }
    for (int r = 0; r < kScreenRows; ++r, at += kScreenCols + 1) {
        headless::writeRowAttributes(r, at);
        at[kScreenCols] = '\n';
    }
    std::fwrite(buffer_.data(), 1, static_cast<std::size_t>(at - buffer_.data()), out_);
}

}  // namespace sim

#include "sim/frames.h"

#include "platform/headless/headless.h"
#include "platform/terminal.h"

namespace sim {

namespace headless = platform::headless;
using platform::kScreenCols;
using platform::kScreenRows;

FramePrinter::FramePrinter(std::FILE* out) : out_(out) {
    text_.reserve(64 + 2 * kScreenRows * (kScreenCols + 1));
}

void FramePrinter::print(std::int64_t tick, long read) {
    ++frames_;
    text_.clear();  // keeps the reserved room
    text_ += "frame ";
    text_ += std::to_string(frames_);
    text_ += " tick ";
    text_ += std::to_string(tick);
    text_ += " read ";
    text_ += std::to_string(read);
    text_ += '\n';
    for (int r = 0; r < kScreenRows; ++r) {
        text_ += headless::rowText(r);
        text_ += '\n';
    }
    for (int r = 0; r < kScreenRows; ++r) {
        text_ += headless::rowAttributes(r);
        text_ += '\n';
    }
    std::fwrite(text_.data(), 1, text_.size(), out_);
}

}  // namespace sim

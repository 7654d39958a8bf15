/*
 * Formats pictures straight into one large buffer and hands them to stdio in blocks. print() makes
 * room, writes the header and both grids through one moving pointer, then records the new fill
 * level in used_; flush() writes that many bytes and starts again. Frames still in the buffer go
 * out only by a flush() after the last print().
 */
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

namespace {

// Room for the header line: three numbers of at most 20 digits and words.
constexpr std::size_t kHeaderRoom = 96;
// The most one frame can take: with 25 rows of 80 columns, 96 + 2 * 25 * 81 = 4146 bytes.
constexpr std::size_t kFrameRoom = kHeaderRoom + 2 * kScreenRows * (kScreenCols + 1);
constexpr std::size_t kFramesPerWrite = 256;

}  // namespace

FramePrinter::FramePrinter(std::FILE* out) : out_(out), buffer_(kFramesPerWrite * kFrameRoom) {}

void FramePrinter::print(std::int64_t tick, long read) {
    ++frames_;
    // Room for a whole frame is secured here, because the copies below do not check the buffer's
    // end.
    if (buffer_.size() - used_ < kFrameRoom) flush();
    char* at = buffer_.data() + used_;
    char* const headerEnd = at + kHeaderRoom;
    const auto text = [&at](std::string_view s) {
        std::memcpy(at, s.data(), s.size());
        at += s.size();
    };
    const auto number = [&at, headerEnd](auto n) { at = std::to_chars(at, headerEnd, n).ptr; };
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
    used_ = static_cast<std::size_t>(at - buffer_.data());
}

void FramePrinter::flush() {
    std::fwrite(buffer_.data(), 1, used_, out_);
    used_ = 0;
}

}  // namespace sim

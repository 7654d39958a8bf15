// Screenshots as PNG files, through libpng's simplified interface.
#include <png.h>

#include <string>

#include "platform/window/window.h"

namespace platform::window {

bool writePng(const Readback& shot, const std::string& path) {
    if (shot.pixels.empty()) return false;
    // Three bytes a pixel, red first, whatever the machine's byte order.
    std::string rgb;
    rgb.reserve(shot.pixels.size() * 3);
    for (std::uint32_t p : shot.pixels) {
        rgb.push_back(static_cast<char>(p >> 16));
        rgb.push_back(static_cast<char>(p >> 8));
        rgb.push_back(static_cast<char>(p));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(shot.width);
    image.height = static_cast<png_uint_32>(shot.height);
    image.format = PNG_FORMAT_RGB;
    const bool ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

}  // namespace platform::window

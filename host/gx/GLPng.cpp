// libpng through its simplified API, which has no longjmp error paths to get wrong.
#include "host/gx/GLPng.h"

#include <png.h>

#include <cstring>

#include "host/os/HostFile.h"

namespace host::gx {

bool WritePng(const std::string& path, const std::vector<uint32_t>& rgba, int width, int height,
              std::string& error) {
    if (width <= 0 || height <= 0 || rgba.size() < std::size_t(width) * std::size_t(height)) {
        error = "no picture to write";
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    // Whole or not at all: a failed write leaves an older picture of the same name as it was.
    host::os::HostFileWriter out;
    if (!out.Open(path, error)) return false;
    if (!png_image_write_to_stdio(&image, out.File(), 0, rgba.data(), 0, nullptr)) {
        error = "cannot write " + path + ": " + image.message;
        return false;
    }
    return out.Commit(error);
}

bool ReadPng(const std::string& path, std::vector<uint32_t>& rgba, int& width, int& height,
             std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = "cannot read " + path + ": " + image.message;
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    rgba.assign(std::size_t(image.width) * image.height, 0);
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        error = "cannot decode " + path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    width = int(image.width);
    height = int(image.height);
    return true;
}

} // namespace host::gx

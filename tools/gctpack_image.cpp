// PNG reading and writing for the asset writers (libpng), and the mip-level box filter.
#include "tools/gctpack_image.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/os/HostFile.h"

namespace gctpack {

namespace {

// Moves pictures between PNG files and memory by two routes: RGBA pictures go through libpng's
// png_image calls, grey samples through its row calls, which keep 16-bit depth. Both readers take
// the size from the header and refuse a large picture before allocating its pixels. The grey row
// helpers run under setjmp and return a plain result, while their callers own the file handle and
// row buffer and word the errors. Both writers write through a HostFileWriter and call Commit only
// after libpng has succeeded. HalveBox works purely in memory.
struct File {
    std::FILE* f = nullptr;
    ~File() {
        if (f) std::fclose(f);
    }
};

bool TooLarge(const std::string& path, uint32_t width, uint32_t height, std::string& error) {
    // The product is taken in 64 bits because 65536 x 65536 would wrap to 0 in 32 and pass. A
    // picture of exactly kMaxPicturePixels is accepted.
    if (uint64_t(width) * height <= kMaxPicturePixels) return false;
    error = "\"" + path + "\" is " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels; a picture may have at most " + std::to_string(kMaxPicturePixels);
    return true;
}

} // namespace

bool ReadPng(const std::string& path, Image& image, std::string& error) {
    png_image png;
    // libpng requires the structure cleared and its version set before the first call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = "cannot read PNG \"" + path + "\": " + png.message;
        return false;
    }
    if (TooLarge(path, png.width, png.height, error)) {
        // A successful begin leaves read state allocated inside png until the finish call, so
        // leaving early has to free it.
        png_image_free(&png);
        return false;
    }
    // The begin call filled in the file's own format. Replacing it makes the finish call convert
    // to RGBA, and it must come before PNG_IMAGE_SIZE, which computes the buffer size from it.
    png.format = PNG_FORMAT_RGBA;
    image.width = png.width;
    image.height = png.height;
    image.rgba.assign(PNG_IMAGE_SIZE(png), 0);
    // A row stride of 0 means tightly packed rows, the layout Image::At indexes. On failure the
    // image already has its new size, so callers must go by the result.
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
        error = "cannot read PNG \"" + path + "\": " + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

// The libpng parts, apart from anything with a destructor: libpng reports errors by longjmp.
namespace {

// 0 on success, 1 when the file is not an 8- or 16-bit grey PNG, 2 when it cannot be read, 3 when
// its header gives more than kMaxPicturePixels (width and height are then the header's).
int ReadGreyRows(std::FILE* f, uint32_t& width, uint32_t& height, std::vector<uint16_t>& samples) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return 2;
    }
    // The row memory is libpng's, freed by hand on either path (a jump skips destructors).
    png_bytep volatile buffer = nullptr;
    // Both pointers are volatile because they change after setjmp; otherwise their values would be
    // indeterminate after a jump. They start null, which png_free ignores, so an error before the
    // allocations is handled too.
    png_bytepp volatile rows = nullptr;
    // Every libpng error below returns here with a nonzero value.
    if (setjmp(png_jmpbuf(png))) {
        png_free(png, rows);
        png_free(png, buffer);
        png_destroy_read_struct(&png, &info, nullptr);
        return 2;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    if (uint64_t(width) * height > kMaxPicturePixels) {
        png_destroy_read_struct(&png, &info, nullptr);
        return 3;
    }
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    // Palette and colour pictures are refused, and so are grey ones of 1, 2 or 4 bits.
    if ((type != PNG_COLOR_TYPE_GRAY && type != PNG_COLOR_TYPE_GRAY_ALPHA) || (depth != 8 && depth != 16)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return 1;
    }
    // Dropping alpha leaves one sample per pixel, which the indexing below relies on. The
    // transforms must be set before png_read_update_info, so that the row size it yields accounts
    // for them.
    png_set_strip_alpha(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The rows are made only now that their size is known to be bounded.
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    buffer = static_cast<png_bytep>(png_malloc(png, rowBytes * height));
    rows = static_cast<png_bytepp>(png_malloc(png, sizeof(png_bytep) * height));
    for (uint32_t y = 0; y < height; ++y) rows[y] = buffer + y * rowBytes;
    png_read_image(png, rows);
    samples.resize(std::size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // PNG stores 16-bit samples high byte first: 0x12, 0x34 gives 0x1234. Multiplying by
            // 257 repeats the byte, so 255 becomes 65535 and 128 becomes 0x8080.
            samples[std::size_t(y) * width + x] = depth == 16
                                                      ? uint16_t((rows[y][2 * x] << 8) | rows[y][2 * x + 1])
                                                      : uint16_t(rows[y][x] * 257);
        }
    }
    png_free(png, rows);
    png_free(png, buffer);
    png_destroy_read_struct(&png, &info, nullptr);
    return 0;
}

// Expects bits to be 8 or 16 and row to hold 2 * width bytes. The caller supplies the row since a
// jump out of libpng would skip a vector's destructor here.
bool WriteGreyRows(std::FILE* f, uint32_t width, uint32_t height, const uint16_t* samples, int bits,
                   uint8_t* row) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, bits, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint16_t v = samples[std::size_t(y) * width + x];
            if (bits == 16) {
                row[2 * x] = uint8_t(v >> 8);
                row[2 * x + 1] = uint8_t(v);
            } else {
                // The high byte undoes the reader's widening exactly: 0x8080 gives 0x80 again.
                row[x] = uint8_t(v >> 8);
            }
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool ReadGreyPng(const std::string& path, uint32_t& width, uint32_t& height, std::vector<uint16_t>& samples,
                 std::string& error) {
    File in;
    in.f = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened shares result 2 with one libpng cannot decode.
    const int result = in.f ? ReadGreyRows(in.f, width, height, samples) : 2;
    if (result == 3) TooLarge(path, width, height, error);
    if (result == 1) error = "\"" + path + "\" is not an 8- or 16-bit grey PNG";
    if (result == 2) error = "cannot read PNG \"" + path + "\"";
    return result == 0;
}

bool WritePng(const std::string& path, const Image& image, std::string& error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    host::os::HostFileWriter out;
    if (!out.Open(path, error)) return false;
    if (!png_image_write_to_stdio(&png, out.File(), 0, image.rgba.data(), 0, nullptr)) {
        error = "cannot write PNG \"" + path + "\": " + png.message;
        return false;
    }
    return out.Commit(error);
}

bool WriteGreyPng(const std::string& path, uint32_t width, uint32_t height,
                  const std::vector<uint16_t>& samples, int bits, std::string& error) {
    host::os::HostFileWriter out;
    // Two bytes per pixel are enough for either depth.
    std::vector<uint8_t> row(std::size_t(width) * 2);
    if ((bits != 8 && bits != 16) || samples.size() < std::size_t(width) * height) {
        error = "cannot write PNG \"" + path + "\": no grey picture of " + std::to_string(bits) + " bits";
        return false;
    }
    if (!out.Open(path, error)) return false;
    if (!WriteGreyRows(out.File(), width, height, samples.data(), bits, row.data())) {
        error = "cannot write PNG \"" + path + "\"";
        return false;
    }
    return out.Commit(error);
}

Image HalveBox(const Image& image) {
    Image out;
    out.width = image.width > 1 ? image.width / 2 : 1;
    out.height = image.height > 1 ? image.height / 2 : 1;
    out.rgba.resize(std::size_t(out.width) * out.height * 4);
    for (uint32_t y = 0; y < out.height; ++y) {
        for (uint32_t x = 0; x < out.width; ++x) {
            // Clamping matters for a side of 1, where both picks are texel 0. An odd side above 1
            // loses its last line: width 5 gives 2, reading columns 0 to 3.
            const uint32_t x0 = std::min(2 * x, image.width - 1), x1 = std::min(2 * x + 1, image.width - 1);
            const uint32_t y0 = std::min(2 * y, image.height - 1), y1 = std::min(2 * y + 1, image.height - 1);
            for (int c = 0; c < 4; ++c) {
                const uint32_t sum =
                    image.At(x0, y0)[c] + image.At(x1, y0)[c] + image.At(x0, y1)[c] + image.At(x1, y1)[c];
                // Adding 2 rounds to nearest: 1, 2, 2, 2 sum to 7 and give 2. The largest sum,
                // 1020, gives 255, so the byte cannot overflow. Alpha is averaged like the colours
                // and does not weight them.
                out.At(x, y)[c] = uint8_t((sum + 2) / 4);
            }
        }
    }
    return out;
}

} // namespace gctpack

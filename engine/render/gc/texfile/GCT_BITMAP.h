// The ".gct" row of the surface-loader table: size and image bytes of a console texture file. The
// file starts with a 32-byte header of big-endian words (width, height, mip level count, colour
// format, alpha format); the images follow in the console's tiled layout.
#pragma once

struct KedoPixelFormat;

struct GCT_BITMAP {
    static constexpr int kHeaderBytes = 32;

    // Width and height from the header, true; 0, 0 and false when the file cannot be opened or is
    // shorter than its header.
    static bool GetDimension(const char* name, int& width, int& height);
    // Copies everything after the header, as it lies, into buffer, which must hold it; true, or
    // false when the file cannot be opened. Sets none of its other outputs.
    static bool Load(const char* name, unsigned char* buffer, int pitch, int& width, int& height,
                     KedoPixelFormat& format, bool& mipMapped);
};

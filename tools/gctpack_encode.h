// Encoders of the console's texture formats for the texture, terrain and texture-palette writers:
// images into the tiled layouts (I8, IA8, RGB565, RGB5A3, RGBA8, CMPR, and C8 with its shared
// palette), mip chains in the texture file's rule, and whole ".gct" files. The tiled layouts themselves are
// the graphics stand-in's; this is their only encoder-side walk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/gx/TexFormat.h"
#include "tools/gctpack_image.h"

namespace gctpack {

// The formats the writers encode, by their names on the command line ("CMPR", "RGBA8", "RGB565",
// "I8", "IA8"); false for any other name.
bool ParseFormat(const std::string& name, host::gx::TexFormat& format);
bool CanEncode(host::gx::TexFormat format);

// One level in the tiled layout: whole tiles, texels past the image's edges repeating the edge.
// I8 takes the intensity (77 R + 150 G + 29 B) / 256 rounded; IA8 adds the alpha; RGB5A3 keeps an
// opaque texel (alpha rounding to 7 of 3 bits) in 5-5-5 and a translucent one in 3-4-4-4; CMPR chooses its
// two end colours along the block's principal axis and each texel's index as the nearest colour of
// the decoded palette, and uses the three-colour mode with the transparent index for texels whose
// alpha is below 128.
std::vector<uint8_t> EncodeLevel(const Image& image, host::gx::TexFormat format);

// A texel as RGB5A3, rounded to the nearest value of each field (the encoding above).
uint16_t ToRgb5A3(const uint8_t* rgba);

// One palette of at most kC8PaletteEntries RGB5A3 colours for all the images: their colours
// exactly (as RGB5A3) when they have that few, sorted by their codes; otherwise the weighted means
// of a median cut of them.
std::vector<uint16_t> MakeC8Palette(const std::vector<const Image*>& images);
// One level of C8 indices into the palette (at least one entry): each texel the palette's colour
// nearest to its RGB5A3 colour, tiles and edges as EncodeLevel.
std::vector<uint8_t> EncodeC8Level(const Image& image, const std::vector<uint16_t>& palette);

// `levels` levels of an image in the texture file's rule, top first: each level is the box
// filter of the one above, padded or cut to the file's level size.
std::vector<uint8_t> EncodeChain(const Image& top, host::gx::TexFormat format, uint32_t levels);

struct GctOptions {
    host::gx::TexFormat format = host::gx::TexFormat::CMPR;
    // Levels written to the header; the file holds the whole chain when it is above 1 or when
    // the file is not an exact-levels ("nm_") one.
    uint32_t mips = 1;
    bool exactLevels = false;
    bool hasAlpha = false;
    host::gx::TexFormat alphaFormat = host::gx::TexFormat::I8;
};

// A whole ".gct" file. The alpha picture's intensity becomes the alpha image; it must be as large
// as the colour picture. False with a message when the sizes or formats cannot be written.
bool BuildGct(const Image& color, const Image* alpha, const GctOptions& options, std::vector<uint8_t>& file,
              std::string& error);

} // namespace gctpack

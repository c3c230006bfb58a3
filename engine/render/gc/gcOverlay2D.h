// 2D drawing over the frame for the code outside the renderer that draws pictures of its own: the
// loading bar, the movie player's frame, the reset screen and the ROM font. The set-up of screen
// coordinates, vertex layout and shading is made here, and afterwards the renderer's filters and
// render states take what they last sent as unknown (gcForgetHardwareState), so that its next draw
// sets the hardware again rather than trusting a record the overlay made stale.
#pragma once

#include <cstdint>

#include "engine/core/KedoColor.h"
#include "host/gx/GX.h"

// A texture an overlay draws from: pixels in main memory in a console texture format.
using gcOverlayTexture = host::gx::TexObj;

class gcOverlay2D {
public:
    // What each vertex carries.
    enum class Layout : uint8_t {
        kColourTexture, // x, y as floats (z 0), a colour, u, v as floats
        kColour,        // x, y as floats (z 0), a colour
        kFixedTexture,  // x, y, z as 16-bit integers in sixteenths, s, t as 16-bit texels
    };
    // How a pixel's colour is made.
    enum class Shading : uint8_t {
        // The texture as it is; a second stage, when used, passes the first stage's result on.
        kTexture,
        // The texture times the vertex colour.
        kTextureTimesVertex,
        // The texture, its coordinates scaled by ScaleTexels, times opaque white.
        kTexelsTimesWhite,
        // The vertex colour alone, no texture.
        kVertexColour,
    };
    enum class Primitive : uint8_t { kQuads, kTriangles, kTriangleStrip };
    enum class Format : uint8_t { kRGBA8, kRGB5A3, kRGB565, kI4 };

    struct Vertex {
        float x, y;
        KedoColor colour;
        float u, v;
    };
    struct FixedVertex {
        int16_t x, y;
        uint16_t s, t;
    };

    // The viewport over the frame's top-left width x height pixels, depth 0 to 1.
    static void Viewport(float width, float height);
    // Screen coordinates: an orthographic view from (0, 0) at the top left to (right, bottom), depth 0
    // to 1, through the identity position matrix.
    static void Screen(float right, float bottom);
    // Drawn over whatever the frame holds: no fog, alpha blending, both faces and, unless
    // `keepDepthMode`, no depth test or write (a movie frame keeps the depth mode it finds).
    static void OverFrame(bool keepDepthMode = false);
    static void Vertices(Layout layout);
    static void Shade(Shading shading);
    // With kTexture: whether the second stage (texture map 1) is used as well.
    static void SecondStage(bool on);

    static void Draw(Primitive primitive, const Vertex* vertices, int count, Layout layout);
    static void Draw(Primitive primitive, const FixedVertex* vertices, int count, int16_t z);

    // Bytes of a texture's pixels.
    static uint32_t TextureSize(uint16_t width, uint16_t height, Format format);
    // A clamped texture over `pixels`; `nearest` samples the nearest texel without mipmaps.
    static void InitTexture(gcOverlayTexture& texture, const void* pixels, uint16_t width, uint16_t height,
                            Format format, bool nearest);
    static void LoadTexture(gcOverlayTexture& texture, uint32_t map);
    // Texture coordinates for kTexelsTimesWhite are texels: this scales them to the texture's size.
    static void ScaleTexels(float width, float height);

    // The renderer's depth and blend modes again, both colour and alpha written, and the drawing
    // waited for (after a movie frame).
    static void Finish();
    // Waits until the graphics processor has drawn everything sent to it.
    static void WaitDrawn();
};

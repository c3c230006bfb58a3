// The embedded frame buffer as a framebuffer object, frame-buffer copies that stay on the GPU
// (textures for the texture cache, pictures of external frame buffers) and read-back.
#pragma once

#include "host/gx/GLApi.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace host::gx {

// Invariants: the EFB is RGBA8 with a 24-bit depth buffer; every picture is keyed by the address
// of its external frame buffer and counts its display copies in `generation`.
class GLFrameBuffer {
public:
    struct Picture {
        GLuint texture = 0;
        int width = 0;
        int height = 0;
        uint64_t generation = 0;
    };

    bool Create(int width, int height);
    void Destroy();
    // Re-creates the buffers when the size changes (PAL modes); the content is lost then.
    void Resize(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    GLuint Fbo() const { return fbo_; }
    // Binds the EFB for drawing or reading, with any clear still waiting done first.
    void Bind() const;

    // Clears the rectangle's colour and depth (depth in 0..1) with the given write masks ignored.
    // The clear waits for the EFB's next use (every entry point here does it first), so that a
    // software rasteriser does it with the next frame's drawing rather than in a pass of its own.
    void ClearRect(int x, int y, int w, int h, const float rgba[4], float depth, bool keepAlphaOpaque);
    // Before a draw that may write the rectangle, after Bind.
    void Writing(int x, int y, int w, int h);
    // Before the EFB is read back other than by the copies here (they say it themselves).
    void Reading(int x, int y, int w, int h) const;

    // How a texture copy stores the EFB's colour: what sampling the copied format gives back.
    enum class CopyMode : int {
        Rgba = 0,
        RgbOpaque = 1,
        Intensity = 2,      // (Y, Y, Y, Y)
        IntensityAlpha = 3, // (Y, Y, Y, A)
        Red = 4,
        Green = 5,
        Blue = 6,
        Alpha = 7,
        RedAlpha = 8,   // (R, R, R, A)
        RedGreen = 9,   // (R, R, R, G)
        GreenBlue = 10, // (G, G, G, B)
        Depth = 11,     // depth's top byte as intensity
    };
    // Copies the source rectangle (EFB coordinates, top-left origin) into `dst` of dstW x dstH;
    // with `boxFilter` each destination texel averages the 2x2 source block it covers; `bits`
    // quantises each channel as the destination format stores it. The destination is a new or
    // resized RGBA8 texture.
    void CopyToTexture(int srcX, int srcY, int srcW, int srcH, bool boxFilter, CopyMode mode,
                       const int bits[4], GLuint& dst, int& dstW, int& dstH);

    // The display copy: source rectangle scaled vertically to dstHeight lines, the vertical
    // filter (seven coefficients in 64ths: lines above, this line, below) and gamma applied.
    // Without `draw` the picture is only numbered as a copy: its texture (none before its first
    // drawn copy) and size are left as they were, since nobody will look at them.
    void CopyToPicture(const void* address, int srcX, int srcY, int srcW, int srcH, int dstHeight,
                       const uint8_t vfilter[7], float gamma, bool draw = true);
    const Picture* FindPicture(const void* address) const;
    // The address of the picture copied last (null when there is none).
    const void* LatestPicture() const;
    // Copies the width x height texels at the origin of texture `src` into `dst` (as big).
    void CopyTexels(GLuint src, GLuint dst, int width, int height);
    // Reads a picture back as RGBA bytes, top row first.
    void ReadPicture(const Picture& picture, std::vector<uint32_t>& rgba) const;

    // One EFB pixel as A,R,G,B packed 0xAARRGGBB (top-left origin); 0 outside the buffer.
    uint32_t Peek(int x, int y) const;
    void Poke(int x, int y, uint32_t argb);

    // Draws a texture as a full-screen quad (into the bound framebuffer and viewport).
    void DrawTexture(GLuint texture) const;

private:
    // Each copy program is built at its first use, the display copy's too (a headless run draws
    // its pictures only for screenshots), since each costs a software driver milliseconds of
    // start-up. Zero, reported, when it does not build.
    GLuint CopyProgram(GLuint& program, const char* fragment) const;
    // Does the clear that ClearRect left waiting, if any.
    void Settle() const;

    // A rectangle of the EFB, [x0, x1) x [y0, y1).
    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool Empty() const { return x0 >= x1 || y0 >= y1; }
    };
    // The values a clear leaves: colour with the alpha it stores, and depth.
    struct Cleared {
        float rgba[4] = {};
        float depth = 1.0f;
        bool operator==(const Cleared&) const = default;
    };
    Box Clamped(int x, int y, int w, int h) const;
    static bool Inside(const Box& inner, const Box& outer);
    static Box Union(const Box& a, const Box& b);
    // Gives the pixels outside touched_ the first clear's values back, if a whole-buffer clear
    // has left them others.
    void RestoreOutside() const;
    void ClearBox(const Box& box, const Cleared& values) const;

    struct PendingClear {
        bool waiting = false;
        int x = 0, y = 0, w = 0, h = 0;
        float rgba[4] = {};
        float depth = 1.0f;
        bool keepAlphaOpaque = false;
    };

    int width_ = 0;
    int height_ = 0;
    GLuint fbo_ = 0;
    GLuint color_ = 0;
    GLuint depth_ = 0;
    GLuint copyFbo_ = 0;
    GLuint vao_ = 0;
    mutable GLuint blitProgram_ = 0;
    mutable GLuint boxProgram_ = 0;
    GLuint dispProgram_ = 0;  // gamma 1
    GLuint gammaProgram_ = 0; // any other gamma
    mutable GLuint texelProgram_ = 0;
    mutable PendingClear clear_;
    // A software rasteriser clears the whole buffer tile by tile, but a part of it only by shading
    // a quad over that part. A clear that covers every pixel whose content differs from the first
    // clear's is therefore done over the whole buffer; the pixels it should have left are given the
    // first clear's values back before anything draws into them or reads them.
    // Invariant: outside touched_ the EFB's content is first_ as its users see it; what the buffer
    // physically holds there is outside_. Inside touched_ the two agree.
    mutable Box touched_;
    Cleared first_;
    mutable Cleared outside_;
    std::unordered_map<const void*, Picture> pictures_;
    uint64_t nextGeneration_ = 1;
};

} // namespace host::gx

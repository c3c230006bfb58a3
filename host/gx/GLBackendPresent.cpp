// The OpenGL back end's copies and presentation: display copies into the external frame buffers'
// pictures (with the vertical filter and gamma), texture copies into the texture cache, EFB peeks
// and pokes, and presenting a picture in the window or for a screenshot. A display copy the game
// makes over the picture on screen keeps that picture apart first.
#include "host/gx/GLBackendImpl.h"

#include "host/gx/GLContext.h"
#include "host/gx/GLDrawState.h"
#include "host/gx/GLPng.h"
#include "host/os/OS.h"

#include <cmath>

namespace host::gx::glbackend {

namespace {

// What sampling a copy in `format` gives back, and the bits each channel keeps.
GLFrameBuffer::CopyMode CopyModeOf(TexFormat format, int bits[4]) {
    using M = GLFrameBuffer::CopyMode;
    // Eight bits a channel is the starting point, so bits is filled on every path and a case calls
    // set again only where the format keeps fewer.
    auto set = [&](int r, int g, int b, int a) { bits[0] = r, bits[1] = g, bits[2] = b, bits[3] = a; };
    set(8, 8, 8, 8);
    switch (format) {
    // The mode makes the result opaque, so the 8 given for alpha takes nothing away.
    case TexFormat::RGB565:
        set(5, 6, 5, 8);
        return M::RgbOpaque;
    case TexFormat::RGB5A3:
        set(5, 5, 5, 8);
        return M::Rgba;
    case TexFormat::I4:
        set(4, 4, 4, 4);
        return M::Intensity;
    case TexFormat::I8:
        return M::Intensity;
    case TexFormat::IA4:
        set(4, 4, 4, 4);
        return M::IntensityAlpha;
    case TexFormat::IA8:
        return M::IntensityAlpha;
    case TexFormat::CopyR4:
        set(4, 4, 4, 4);
        return M::Red;
    case TexFormat::CopyR8:
        return M::Red;
    case TexFormat::CopyG8:
        return M::Green;
    case TexFormat::CopyB8:
        return M::Blue;
    case TexFormat::CopyA8:
        return M::Alpha;
    case TexFormat::CopyRA4:
        set(4, 4, 4, 4);
        return M::RedAlpha;
    case TexFormat::CopyRA8:
        return M::RedAlpha;
    case TexFormat::CopyRG8:
        return M::RedGreen;
    case TexFormat::CopyGB8:
        return M::GreenBlue;
    // All depth formats share one mode and leave bits at 8; what tells them apart later is the
    // format itself, which CopyTex still passes to TexBufferSize.
    case TexFormat::Z8:
    case TexFormat::Z16:
    case TexFormat::Z24X8:
    case TexFormat::CopyZ4:
    case TexFormat::CopyZ8M:
    case TexFormat::CopyZ8L:
    case TexFormat::CopyZ16L:
        return M::Depth;
    default:
        return M::Rgba;
    }
}

// Any value other than the two named ones counts as 1.0, which is also what numbered-only copies
// pass.
float GammaValue(Gamma g) {
    if (g == GM_1_7) return 1.7f;
    if (g == GM_2_2) return 2.2f;
    return 1.0f;
}

} // namespace

void GLBackendImpl::ClearSource(const uint16_t rect[4], const State& state) {
    const float rgba[4] = {state.copyClearColor.r / 255.0f, state.copyClearColor.g / 255.0f,
                           state.copyClearColor.b / 255.0f, state.copyClearColor.a / 255.0f};
    // The clear depth is a 24-bit integer scaled to 0..1, so 0xFFFFFF gives 1.0; bits above the 24
    // are masked off. The last argument is true when the pixel format has no alpha, the same
    // condition the waiting path stores as keepAlphaOpaque.
    fb_.ClearRect(rect[0], rect[1], rect[2], rect[3], rgba,
                  float(state.copyClearZ & 0xFFFFFF) / float(0xFFFFFF), !FormatHasAlpha(state.pixelFmt));
    // The clear changed the EFB, so the next peek must read it again.
    peekValid_ = false;
}

void GLBackendImpl::CopyDisp(void* dest, bool clear, const State& state) {
    // Batched primitives belong to the picture being copied, so they go out before anything is
    // read or cleared.
    FlushBatch();
    if (!dest) return;
    // The weights add up to 64 and the outer four are zero. They serve when the state has the
    // vertical filter off, and as a filler for copies that are only numbered.
    static const uint8_t kNoFilter[7] = {0, 0, 21, 22, 21, 0, 0};
    const uint16_t* src = state.dispCopySrc;
    if (life_ == Life::Failed) return;
    // With drawing off the copy still gets a number, so Present sees a new frame and counts it,
    // but no texels are made and the source is not cleared.
    if (!g_display.drawing) {
        fb_.CopyToPicture(dest, 0, 0, 0, 0, 0, kNoFilter, 1.0f, false);
        return;
    }
    if (life_ == Life::Waiting) {
        // Only a clearing copy can discard the held draws: without the clear, their pixels would
        // stay in the EFB and show in later pictures. If DropFrame refuses, control falls through
        // to GoLive and the copy is made for real.
        if (clear && !PictureWanted()) {
            GLHeldFrames::Clear c;
            std::copy(src, src + 4, c.rect);
            const Color& colour = state.copyClearColor;
            c.rgba[0] = colour.r / 255.0f;
            c.rgba[1] = colour.g / 255.0f;
            c.rgba[2] = colour.b / 255.0f;
            c.rgba[3] = colour.a / 255.0f;
            c.depth = float(state.copyClearZ & 0xFFFFFF) / float(0xFFFFFF);
            c.keepAlphaOpaque = !FormatHasAlpha(state.pixelFmt);
            if (held_.DropFrame(c)) {
                fb_.CopyToPicture(dest, 0, 0, 0, 0, 0, kNoFilter, 1.0f, false);
                return;
            }
        }
        if (!GoLive()) return;
    }
    float scale = state.dispCopyYScale > 0.0f ? state.dispCopyYScale : 1.0f;
    // The source height times the scale gives the line count, capped by the destination height
    // when that is not zero. For example, 240 lines at scale 2.0 make 480, and a destination
    // height of 400 cuts them to 400. A result below 1 is raised to 1 in the call.
    int lines = int(std::lround(src[3] * scale));
    if (state.dispCopyDstHeight) lines = std::min<int>(lines, state.dispCopyDstHeight);
    const bool draw = PictureWanted();
    // Must run before CopyToPicture replaces the texels on screen. The shownKept_ test stops a
    // second copy into the same buffer from overwriting the kept picture with one that was never
    // presented.
    if (draw && dest == shown_ && !shownKept_) KeepShown();
    fb_.CopyToPicture(dest, src[0], src[1], src[2], src[3], std::max(lines, 1),
                      state.verticalFilter ? state.vfilter : kNoFilter, GammaValue(state.dispCopyGamma),
                      draw);
    // Last, because the copy reads the same rectangle that the clear wipes.
    if (clear) ClearSource(src, state);
}

void GLBackendImpl::CopyTex(void* dest, bool clear, const State& state) {
    FlushBatch();
    // Drawing is tested before Usable, so a run with drawing off does not take the context for a
    // copy it drops.
    if (!dest || !g_display.drawing || !Usable(true)) return;
    const uint16_t* src = state.texCopySrc;
    int bits[4];
    GLFrameBuffer::CopyMode mode = CopyModeOf(state.texCopyFormat, bits);
    GLuint texture = 0;
    int w = 0, h = 0;
    // TakeCopy comes first and PutCopy last: the texture filed under dest is the one the copy was
    // drawn into, with the byte count of that size in the copy's format. A 64 by 32 RGB565 copy
    // covers 64 * 32 * 2 = 4096 bytes.
    textures_.TakeCopy(dest, texture, w, h);
    fb_.CopyToTexture(src[0], src[1], src[2], src[3], state.texCopyMipmap, mode, bits, texture, w, h);
    uint32_t bytes = TexBufferSize(uint16_t(w), uint16_t(h), state.texCopyFormat, false, 0);
    textures_.PutCopy(dest, bytes, texture, w, h);
    if (clear) ClearSource(src, state);
}

uint32_t GLBackendImpl::PeekARGB(uint16_t x, uint16_t y) {
    if (!Usable(true)) return 0xFF000000u; // as the null back end: opaque black
    FlushBatch();
    if (x >= fb_.Width() || y >= fb_.Height()) return 0;
    // The first peek reads the whole EFB, and later ones only index that copy until peekValid_ is
    // cleared, so a run of peeks costs one read-back.
    if (!peekValid_) {
        peekCopy_.assign(std::size_t(fb_.Width()) * fb_.Height(), 0);
        fb_.Bind();
        fb_.Reading(0, 0, fb_.Width(), fb_.Height());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, fb_.Width(), fb_.Height(), GL_RGBA, GL_UNSIGNED_BYTE, peekCopy_.data());
        peekValid_ = true;
    }
    uint32_t rgba = peekCopy_[std::size_t(y) * fb_.Width() + x];
    const auto* p = reinterpret_cast<const uint8_t*>(&rgba);
    // The read-back holds bytes in the order R, G, B, A; taking them one by one gives the same
    // result on any byte order. Bytes 10 20 30 FF (hex) become 0xFF102030.
    return uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

void GLBackendImpl::PokeARGB(uint16_t x, uint16_t y, uint32_t argb) {
    if (!Usable(true)) return;
    // Primitives issued before the poke must land first, or they would later draw over the poked
    // pixel.
    FlushBatch();
    fb_.Poke(x, y, argb);
    peekValid_ = false;
}

void GLBackendImpl::Present(const void* frameBuffer) {
    FlushBatch();
    const GLFrameBuffer::Picture* picture = frameBuffer ? fb_.FindPicture(frameBuffer) : nullptr;
    // A picture is a new frame when it was copied after the one shown last (copies are numbered in
    // order); showing an older buffer again is not.
    bool fresh = picture && picture->generation > lastGeneration_;
    // The shown picture is updated before the screenshot loop because Grab reads it through shown_
    // and shownKept_.
    if (fresh) {
        lastGeneration_ = picture->generation;
        shown_ = frameBuffer;
        shownKept_ = false;
        havePicture_ = true;
        int frame = ++g_display.presentedFrames;
        auto& pending = g_display.screenshots;
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->first <= frame) {
                std::vector<uint32_t> rgba;
                int w = 0, h = 0;
                std::string error;
                if (!Grab(rgba, w, h))
                    host::os::Report("gx: no screenshot %s: nothing to grab\n", it->second.c_str());
                else if (!WritePng(it->second, rgba, w, h, error))
                    host::os::Report("gx: screenshot: %s\n", error.c_str());
                else
                    g_display.written.push_back(it->second);
                // The entry goes whether or not its file was written, so a failed screenshot is
                // reported once and not tried again.
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Runs at every call, fresh picture or not; with no picture for the buffer the window is just
    // cleared to black.
    if (GLContext::CurrentKind() == GLContext::Kind::Window) {
        int ww = 0, wh = 0;
        GLContext::DrawableSize(ww, wh);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Scissor and colour mask both limit glClear, so they are reset to let the clear reach the
        // whole window, bars included.
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, ww, wh);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        if (picture && ww > 0 && wh > 0) {
            // 4:3 at the largest size the window holds, centred.
            int vw = ww, vh = wh;
            // Cross-multiplying compares the shapes without fractions. At 1920 by 1080, 5760 >
            // 4320, so the width becomes 1440 with bars of 240 at each side; at 800 by 800 the
            // height becomes 600 with bars of 100 above and below.
            if (ww * 3 > wh * 4)
                vw = wh * 4 / 3;
            else
                vh = ww * 3 / 4;
            glViewport((ww - vw) / 2, (wh - vh) / 2, vw, vh);
            fb_.DrawTexture(picture->texture);
        }
        GLContext::Swap();
        GLContext::PumpEvents();
    }
}

void GLBackendImpl::PresentLast() {
    FlushBatch();
    const void* latest = fb_.LatestPicture();
    const GLFrameBuffer::Picture* picture = latest ? fb_.FindPicture(latest) : nullptr;
    // Goes through Present so that the frame is counted and due screenshots are written; a picture
    // already shown fails the generation test and is not counted twice.
    if (picture && picture->generation > lastGeneration_) Present(latest);
}

void GLBackendImpl::KeepShown() {
    const GLFrameBuffer::Picture* picture = fb_.FindPicture(shown_);
    // A picture that was only numbered has no texture to keep; shownKept_ then stays false.
    if (!picture || !picture->texture) return;
    // The texture is reused from one call to the next and made again only when the picture size
    // changes.
    if (!presented_ || presentedW_ != picture->width || presentedH_ != picture->height) {
        if (presented_) glDeleteTextures(1, &presented_);
        glGenTextures(1, &presented_);
        glBindTexture(GL_TEXTURE_2D, presented_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture->width, picture->height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        // The texture has a single level, and OpenGL's default minifying filter expects mipmaps,
        // so without this it would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        presentedW_ = picture->width;
        presentedH_ = picture->height;
    }
    fb_.CopyTexels(picture->texture, presented_, picture->width, picture->height);
    // From here Grab reads presented_ until Present shows a newer picture and resets the flag.
    shownKept_ = true;
}

bool GLBackendImpl::Grab(std::vector<uint32_t>& rgba, int& width, int& height) {
    if (!havePicture_ || life_ != Life::Live) return false;
    GLFrameBuffer::Picture p;
    // The kept copy comes first, since the buffer's own picture may already be a later one that
    // was not presented. On a false return the output arguments are left untouched.
    if (shownKept_) {
        p.texture = presented_;
        p.width = presentedW_;
        p.height = presentedH_;
    } else if (const GLFrameBuffer::Picture* picture = fb_.FindPicture(shown_)) {
        p = *picture;
    } else {
        return false;
    }
    // A picture never drawn (numbered only, for a headless run's screenshots) has no texels.
    if (!p.texture) return false;
    fb_.ReadPicture(p, rgba);
    width = p.width;
    height = p.height;
    return true;
}

void PresentThunk(void* context, const void* frameBuffer, uint16_t, uint16_t) {
    // The context must be the GLBackendImpl pointer itself, since the cast checks nothing.
    static_cast<GLBackendImpl*>(context)->Present(frameBuffer);
}

} // namespace host::gx::glbackend

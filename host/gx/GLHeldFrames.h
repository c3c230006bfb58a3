// What the OpenGL back end keeps of the frames drawn while its offscreen context is still being
// made: enough to give the embedded frame buffer exactly the content those frames would have left
// in it, without drawing the pictures nobody will see.
//
// Invariants: held draws are the current frame's, in order, each a full copy of its vertices,
// state and program key, sampling texture memory as it lies (they are replayed within the frame,
// as the console's processor would execute them after the game issued them). Kept operations are
// those of frames already dropped, in order: each display copy's clear, and the part of each of
// its draws that the clear does not cover, sampling a private copy of its texels (the game may
// rewrite its own memory once a frame is done). Replaying the kept operations and then the held
// draws on the frame buffer as first created gives the content the frames would have left.
#pragma once

#include "host/gx/GXBackend.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace host::gx {

class GLHeldFrames {
public:
    // A rectangle of the embedded frame buffer, [x0, x1) x [y0, y1), rows counted from the top
    // as the scissor and the copies count them.
    struct Box {
        int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool Empty() const { return x0 >= x1 || y0 >= y1; }
        bool Inside(const Box& o) const {
            return Empty() || (x0 >= o.x0 && y0 >= o.y0 && x1 <= o.x1 && y1 <= o.y1);
        }
    };
    struct Clear {
        uint16_t rect[4] = {}; // left, top, width, height as the copy gave it
        float rgba[4] = {};
        float depth = 1.0f;
        bool keepAlphaOpaque = false;
    };

    // The frame buffer's size, as the back end will create it.
    void SetBuffer(int width, int height);

    // The pixels a draw can write: its scissor box, narrowed for triangles in front of the eye to
    // the box of their vertices through the vertex program's transform.
    Box Reach(const DrawCall& call) const;

    // Holds a draw of the current frame; false (nothing held) when the frame holds too many.
    bool Hold(const DrawCall& call);
    bool Empty() const { return held_.empty() && kept_.empty(); }
    bool HoldsDraws() const { return !held_.empty(); }
    // Whether a held draw samples texture memory in [addr, addr + bytes).
    bool HeldSample(const void* addr, uint32_t bytes) const;

    // The current frame ends in a display copy that nobody will see and that clears `clear.rect`:
    // keeps what of the frame's draws the clear leaves, then the clear, and starts a new frame.
    // False (nothing changed) when that cannot be kept: too much kept already, or a texture whose
    // memory cannot be copied as the texture cache would read it.
    bool DropFrame(const Clear& clear);

    // Hands the kept operations, then the held draws, in order to `clear` and `draw` (a kept
    // draw's state narrowed to the scissor boxes it still reaches), and empties everything.
    // `forget` is given each private texel copy after the draws that read it, before it is freed.
    void Replay(const std::function<void(const Clear&)>& clear,
                const std::function<void(const DrawCall&)>& draw,
                const std::function<void(const void*, uint32_t)>& forget);
    void Reset();

private:
    struct Draw {
        DrawCall call;
        std::vector<HostVertex> vertices;
        std::unique_ptr<State> state;
        ShaderKey key;
        Box reach;
    };
    struct Texels {
        const void* address = nullptr;
        std::vector<uint8_t> bytes;
    };
    struct Kept {
        bool isClear = false;
        Clear clear;
        std::shared_ptr<Draw> draw;
        std::vector<Box> parts; // where the kept draw may still write
        std::vector<std::shared_ptr<Texels>> texels;
    };
    template <typename T>
    Box InBuffer(const T rect[4]) const;
    std::shared_ptr<Texels> CopyTexels(const void* image, uint32_t bytes);

    int width_ = 0, height_ = 0;
    std::vector<std::shared_ptr<Draw>> held_;
    std::vector<Kept> kept_;
    std::vector<std::shared_ptr<Texels>> texels_; // private copies, one per content and address
    // A frame of the loading screen holds a backdrop and a bar; a frame with far more is the
    // game's, which is better drawn as it comes.
    static constexpr std::size_t kMaxHeld = 32;
    static constexpr std::size_t kMaxKept = 512;
    static constexpr std::size_t kMaxTexelBytes = 16u << 20;
};

} // namespace host::gx

#include "host/gx/GLHeldFrames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace host::gx {
namespace {

using Box = GLHeldFrames::Box;

// A state whose transform maps eye (x, y) straight to clip space, over a 640 x 480 viewport.
State PixelState() {
    State s;
    std::memset(s.posTexMtx, 0, sizeof s.posTexMtx);
    for (int r = 0; r < 3; ++r) s.posTexMtx[r][r] = 1.0f;
    std::memset(s.projection, 0, sizeof s.projection);
    for (int r = 0; r < 4; ++r) s.projection[r][r] = 1.0f;
    return s;
}

// A quad with corners at pixel positions (x0, y0) and (x1, y1), through PixelState's transform.
std::vector<HostVertex> Quad(float x0, float y0, float x1, float y1) {
    std::vector<HostVertex> v(4);
    const float xs[4] = {x0, x0, x1, x1}, ys[4] = {y0, y1, y1, y0};
    for (int i = 0; i < 4; ++i) {
        std::memset(&v[std::size_t(i)], 0, sizeof(HostVertex));
        v[std::size_t(i)].position[0] = xs[i] / 320.0f - 1.0f;
        v[std::size_t(i)].position[1] = 1.0f - ys[i] / 240.0f;
    }
    return v;
}

struct Draw {
    std::vector<HostVertex> vertices;
    State state = PixelState();
    ShaderKey key{};
    DrawCall Call(Primitive primitive = QUADS) {
        DrawCall c;
        c.primitive = primitive;
        c.vertices = vertices.data();
        c.count = uint32_t(vertices.size());
        c.state = &state;
        c.key = &key;
        c.serial = 7;
        return c;
    }
};

GLHeldFrames::Clear ClearOf(uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
    GLHeldFrames::Clear c;
    c.rect[0] = x, c.rect[1] = y, c.rect[2] = w, c.rect[3] = h;
    return c;
}

// What a replay hands over, in order: "clear WxH" or "draw x0,y0 WxH" (the draw's scissor).
std::vector<std::string> Replay(GLHeldFrames& frames, std::vector<const void*>* forgotten = nullptr,
                                std::vector<const void*>* images = nullptr,
                                std::vector<uint8_t>* firstTexels = nullptr) {
    std::vector<std::string> ops;
    frames.Replay(
        [&](const GLHeldFrames::Clear& c) {
            ops.push_back("clear " + std::to_string(c.rect[2]) + "x" + std::to_string(c.rect[3]));
        },
        [&](const DrawCall& d) {
            const uint32_t* s = d.state->scissor;
            ops.push_back("draw " + std::to_string(s[0]) + "," + std::to_string(s[1]) + " " +
                          std::to_string(s[2]) + "x" + std::to_string(s[3]));
            if (images) images->push_back(d.state->texMaps[0].obj.image);
            if (firstTexels) {
                const auto* t = static_cast<const uint8_t*>(d.state->texMaps[0].obj.image);
                firstTexels->assign(t, t + 256);
            }
        },
        [&](const void* texels, uint32_t) {
            if (forgotten) forgotten->push_back(texels);
        });
    return ops;
}

TEST(GLHeldFramesTest, ReachIsThePixelsWhoseCentresTheTrianglesCover) {
    GLHeldFrames frames;
    frames.SetBuffer(640, 480);
    struct Case {
        const char* what;
        float x0, y0, x1, y1;
        float w; // the clip-space w the projection gives every vertex
        Primitive primitive;
        Box expected;
    } cases[] = {
        {"pixel edges", 10, 30, 20, 40, 1, QUADS, {10, 30, 20, 40}},
        // Centres at 10.5 .. 20.5 lie inside: eleven columns.
        {"through centres", 10.5f, 30, 20.5f, 40, 1, QUADS, {10, 30, 21, 40}},
        {"the backdrop's overhang", 0, 0, 640, 448.917f, 1, TRIANGLESTRIP, {0, 0, 640, 449}},
        {"past the scissor", -50, 470, 700, 900, 1, QUADS, {0, 470, 640, 480}},
        {"behind the eye", 10, 30, 20, 40, -1, QUADS, {0, 0, 640, 480}},
        {"lines", 10, 30, 20, 40, 1, LINES, {0, 0, 640, 480}},
    };
    for (const Case& c : cases) {
        Draw d;
        d.vertices = Quad(c.x0, c.y0, c.x1, c.y1);
        d.state.projection[3][3] = c.w;
        const Box b = frames.Reach(d.Call(c.primitive));
        EXPECT_EQ(b.x0, c.expected.x0) << c.what;
        EXPECT_EQ(b.y0, c.expected.y0) << c.what;
        EXPECT_EQ(b.x1, c.expected.x1) << c.what;
        EXPECT_EQ(b.y1, c.expected.y1) << c.what;
    }
}

TEST(GLHeldFramesTest, AFrameKeepsOnlyWhatItsClearLeaves) {
    GLHeldFrames frames;
    frames.SetBuffer(640, 480);
    Draw inside, overhang;
    inside.vertices = Quad(10, 10, 100, 100);
    overhang.vertices = Quad(0, 400, 640, 449);
    ASSERT_TRUE(frames.Hold(inside.Call()));
    ASSERT_TRUE(frames.Hold(overhang.Call()));
    ASSERT_TRUE(frames.DropFrame(ClearOf(0, 0, 640, 448)));
    EXPECT_FALSE(frames.HoldsDraws());
    // The next frame is still being drawn when the context comes: it is replayed whole.
    ASSERT_TRUE(frames.Hold(inside.Call()));
    const std::vector<std::string> expected = {"draw 0,448 640x1", "clear 640x448", "draw 0,0 640x480"};
    EXPECT_EQ(Replay(frames), expected);
    EXPECT_TRUE(frames.Empty());
}

TEST(GLHeldFramesTest, AClearOverAnEarlierFramesLeftoversForgetsThem) {
    GLHeldFrames frames;
    frames.SetBuffer(640, 480);
    Draw overhang;
    overhang.vertices = Quad(0, 400, 640, 449);
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(frames.Hold(overhang.Call()));
        ASSERT_TRUE(frames.DropFrame(ClearOf(0, 0, 640, 448)));
    }
    // Each frame's line 448 is kept in order (a blended draw would depend on the one before);
    // each clear hides the one before it.
    EXPECT_EQ(Replay(frames), (std::vector<std::string>{"draw 0,448 640x1", "draw 0,448 640x1",
                                                        "draw 0,448 640x1", "clear 640x448"}));
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(frames.Hold(overhang.Call()));
        ASSERT_TRUE(frames.DropFrame(ClearOf(0, 0, 640, 448)));
    }
    ASSERT_TRUE(frames.DropFrame(ClearOf(0, 0, 640, 480)));
    EXPECT_EQ(Replay(frames), (std::vector<std::string>{"clear 640x480"}));
}

TEST(GLHeldFramesTest, AKeptDrawSamplesTheTexelsOfItsOwnFrame) {
    GLHeldFrames frames;
    frames.SetBuffer(640, 480);
    // An 8 x 8 RGBA8 texture: one 4 x 4 tile of 64 bytes a block.
    std::vector<uint8_t> image(8 * 8 * 4, 0x11);
    Draw overhang;
    overhang.vertices = Quad(0, 400, 640, 449);
    InitTexObj(&overhang.state.texMaps[0].obj, image.data(), 8, 8, TexFormat::RGBA8, CLAMP, CLAMP, false);
    overhang.state.texMaps[0].loaded = true;
    ASSERT_TRUE(frames.Hold(overhang.Call()));
    EXPECT_TRUE(frames.HeldSample(image.data() + 100, 4));
    EXPECT_FALSE(frames.HeldSample(image.data() + image.size(), 4));
    ASSERT_TRUE(frames.DropFrame(ClearOf(0, 0, 640, 448)));
    // The game reuses its memory once the frame is done.
    std::fill(image.begin(), image.end(), uint8_t(0x99));
    std::vector<const void*> forgotten, images;
    std::vector<uint8_t> texels;
    Replay(frames, &forgotten, &images, &texels);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_NE(images[0], image.data());
    EXPECT_EQ(texels, std::vector<uint8_t>(image.size(), 0x11));
    // The copy's address is forgotten by the texture cache before it is freed.
    EXPECT_EQ(forgotten, std::vector<const void*>{images[0]});
}

TEST(GLHeldFramesTest, AFrameTooLargeToHoldIsRefused) {
    GLHeldFrames frames;
    frames.SetBuffer(640, 480);
    Draw d;
    d.vertices = Quad(10, 10, 20, 20);
    int held = 0;
    while (frames.Hold(d.Call()) && held < 10000) ++held;
    EXPECT_GT(held, 2);
    EXPECT_LT(held, 10000);
    // What was held stays, to be replayed.
    EXPECT_TRUE(frames.HoldsDraws());
}

} // namespace
} // namespace host::gx

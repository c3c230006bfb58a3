// Test helper: a back end that keeps every primitive and request it receives, and a fixture that
// starts each test from the power-on state with it installed.
#pragma once

#include "host/gx/GX.h"
#include "host/gx/GXBackend.h"
#include "host/os/OS.h"
#include <gtest/gtest.h>
#include <vector>

namespace host::gx::test {

// An owned snapshot of one draw. The DrawCall holds only pointers to its vertices, key and state,
// so RecordingBackend copies what tests inspect, and later setter calls cannot alter it. Only the
// blend factors and the scissor are taken from the state; a test that needs another state field
// has to add it here and in Draw.
struct RecordedDraw {
    Primitive primitive;
    std::vector<HostVertex> vertices;
    uint32_t attributes;
    ShaderKey key;
    uint64_t serial;
    BlendFactor blendSrc;
    BlendFactor blendDst;
    uint32_t scissor[4]; // left, top, width, height
};

class RecordingBackend final : public Backend {
public:
    void Draw(const DrawCall& call) override {
        draws.push_back(RecordedDraw{call.primitive,
                                     std::vector<HostVertex>(call.vertices, call.vertices + call.count),
                                     call.attributes,
                                     *call.key,
                                     call.serial,
                                     call.state->blendSrc,
                                     call.state->blendDst,
                                     {call.state->scissor[0], call.state->scissor[1], call.state->scissor[2],
                                      call.state->scissor[3]}});
    }
    void CopyDisp(void* dest, bool clear, const State&) override { copies.push_back({dest, clear, false}); }
    // Display and texture copies share one list, so a test can check their relative order; the
    // last field tells them apart.
    void CopyTex(void* dest, bool clear, const State&) override { copies.push_back({dest, clear, true}); }
    // The result encodes the coordinates so that a test can see they arrived: x = 2, y = 3 gives
    // 0xFF000203.
    uint32_t PeekARGB(uint16_t x, uint16_t y) override { return 0xFF000000u | (uint32_t{x} << 8) | y; }
    void PokeARGB(uint16_t, uint16_t, uint32_t) override { ++pokes; }
    void DrawSync(uint16_t token) override { tokens.push_back(token); }
    void DrawDone() override { ++drawDones; }
    void InvalidateTexAll() override { ++invalidateAll; }
    void InvalidateTexRange(const void* addr, uint32_t bytes) override { ranges.push_back({addr, bytes}); }

    struct Copy {
        void* dest;
        bool clear;
        bool texture;
    };
    struct Range {
        const void* addr;
        uint32_t bytes;
    };
    std::vector<RecordedDraw> draws;
    std::vector<Copy> copies;
    std::vector<uint16_t> tokens;
    std::vector<Range> ranges;
    int pokes = 0;
    int drawDones = 0;
    int invalidateAll = 0;
};

class GxTest : public ::testing::Test {
protected:
    void SetUp() override {
        os::ResetForTests();
        Init(fifo_, sizeof(fifo_));
        SetBackend(&backend);
        // Clears whatever setup itself recorded. Assigning in place keeps the address of the
        // member, so the installed pointer stays valid.
        backend = RecordingBackend{};
    }
    // The back end is a member of the fixture and dies with it, so the global pointer is withdrawn
    // first.
    void TearDown() override { SetBackend(nullptr); }

    RecordingBackend backend;

private:
    alignas(32) uint8_t fifo_[256];
};

} // namespace host::gx::test

// Test fixture of the console renderer: the engine started, the graphics stand-in at its power-on
// state with a recording back end, the driver's render states at their defaults, and a console
// camera of 640 x 480.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/core/KedoStartup.h"
#include "engine/render/KedoVideo.h"
#include "engine/render/gc/gcCamera.h"
#include "engine/render/gc/gcLight.h"
#include "engine/render/gc/gcRenderState.h"
#include "host/gx/GXState.h"
#include "host/gx/GXTestBackend.h"
#include "host/os/OS.h"

[[noreturn]] inline void ConsoleThrowingPanic(const char* file, int line, const char* message) {
    throw std::runtime_error(std::string(file) + ":" + std::to_string(line) + ":" + message);
}

// Turns drawing off for a scope, as a run without a graphics device does.
struct DrawingOff {
    DrawingOff() { KedoVideo::SetDrawing(false); }
    ~DrawingOff() { KedoVideo::SetDrawing(true); }
    DrawingOff(const DrawingOff&) = delete;
    DrawingOff& operator=(const DrawingOff&) = delete;
};

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        KedoStartup::InitEngine();
        host::gx::Init(fifo, sizeof fifo);
        backend = host::gx::test::RecordingBackend{};
        host::gx::SetBackend(&backend);
        gcResetRenderStates();
        gcLight::ResetForTests();
        oldPanic = host::os::SetPanicHandler(ConsoleThrowingPanic);
        camera = new (false) gcCamera(640, 480, 1.0f, 1000.0f, 1.0f, 1.0f);
        for (KedoSurface*& s : gcCamera::tex_stage) s = nullptr;
    }
    void TearDown() override {
        camera->Release();
        host::gx::SetBackend(nullptr);
        host::os::SetPanicHandler(oldPanic);
        gMaterialColorMultiplier = KedoColorValue{1.0f, 1.0f, 1.0f, 1.0f};
    }
    // A stand-in surface pointer for a bound texture stage (never dereferenced by the draws).
    static KedoSurface* BoundSurface() {
        static int dummy;
        return reinterpret_cast<KedoSurface*>(&dummy);
    }

    host::gx::test::RecordingBackend backend;
    gcCamera* camera = nullptr;
    host::os::PanicHandler oldPanic = nullptr;

private:
    alignas(32) uint8_t fifo[256];
};

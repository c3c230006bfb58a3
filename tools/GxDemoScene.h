// The demonstration scene of the graphics stand-in: a checkered ground, striped balls, a sun and
// a circling spot light, linear fog. Drawn with GX calls only; the picture depends on the frame
// number alone.
#pragma once

#include "host/gx/GX.h"

#include <cstdint>
#include <vector>

class GxDemoScene {
public:
    // Makes the textures; GX must be initialised.
    GxDemoScene();
    // Draws frame `frame` into the EFB (the caller copies it out).
    void Draw(int frame);

    static constexpr host::gx::Color kFogColor{150, 170, 200, 255};

private:
    void SetupFrame(int frame);
    void DrawGround();
    void DrawBall(float x, float z, float radius, float spin);

    std::vector<uint8_t> ground_;
    std::vector<uint8_t> ball_;
    host::gx::TexObj groundTex_{}, ballTex_{};
    host::mtx::Mtx view_{};
};

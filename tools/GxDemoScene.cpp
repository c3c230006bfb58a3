// The demonstration scene (see GxDemoScene.h).
#include "GxDemoScene.h"

#include "host/mtx/MTX.h"
#include "host/os/OS.h"

#include <cmath>

namespace gx = host::gx;
namespace mtx = host::mtx;

namespace {

constexpr float kPi = 3.14159265f;

// RGB565 images: 4 x 4 tiles, big-endian texels.
std::vector<uint8_t> EncodeRGB565(int w, int h, uint32_t (*texel)(int x, int y)) {
    // Tiles are written row by row, and so are the texels in a tile, two bytes each: 64 x 64
    // texels give 8192 bytes. Width and height must be multiples of 4, or texel is asked for
    // points outside the image.
    std::vector<uint8_t> out;
    for (int ty = 0; ty < h; ty += 4) {
        for (int tx = 0; tx < w; tx += 4) {
            for (int i = 0; i < 16; ++i) {
                uint32_t c = texel(tx + i % 4, ty + i / 4);
                // Keeps the top 5, 6 and 5 bits of 0xRRGGBB: 0xF04030 gives 30, 16 and 6, packed
                // as 0xF206 and stored as F2 06.
                uint16_t v = uint16_t(((c >> 19) & 0x1F) << 11 | ((c >> 10) & 0x3F) << 5 | ((c >> 3) & 0x1F));
                out.push_back(uint8_t(v >> 8));
                out.push_back(uint8_t(v));
            }
        }
    }
    return out;
}

uint32_t Checker(int x, int y) {
    return ((x / 8 + y / 8) % 2) ? 0xD8D0C0u : 0x506878u;
}
uint32_t Stripes(int x, int y) {
    (void)y;
    static const uint32_t colours[4] = {0xF04030u, 0xF0C040u, 0x40B0F0u, 0xF0F0F0u};
    return colours[(x / 8) % 4];
}

void LoadModel(const mtx::Mtx view, const mtx::Mtx model) {
    mtx::Mtx mv, nrm;
    mtx::Concat(view, model, mv);
    gx::LoadPosMtxImm(mv, gx::PNMTX0);
    // Normals take the inverse transpose of the model-view matrix, which keeps them perpendicular
    // to the surface when the model is scaled.
    mtx::InvXpose(mv, nrm);
    gx::LoadNrmMtxImm(nrm, gx::PNMTX0);
    gx::SetCurrentMtx(gx::PNMTX0);
}

} // namespace

GxDemoScene::GxDemoScene() : ground_(EncodeRGB565(64, 64, Checker)), ball_(EncodeRGB565(32, 32, Stripes)) {
    gx::InitTexObj(&groundTex_, ground_.data(), 64, 64, gx::TexFormat::RGB565, gx::REPEAT, gx::REPEAT, false);
    gx::InitTexObj(&ballTex_, ball_.data(), 32, 32, gx::TexFormat::RGB565, gx::REPEAT, gx::REPEAT, false);
    // The images were written through the CPU cache; on the console the flush puts them in main
    // memory, where the graphics chip reads them.
    host::os::DCFlushRange(ground_.data(), uint32_t(ground_.size()));
    host::os::DCFlushRange(ball_.data(), uint32_t(ball_.size()));
}

// Must run before the draw methods: it sets view_, which they and the lights use, and the vertex
// layout they send.
void GxDemoScene::SetupFrame(int frame) {
    gx::SetViewport(0, 0, 640, 480, 0, 1);
    gx::SetScissor(0, 0, 640, 480);
    mtx::Mtx44 proj;
    mtx::Perspective(proj, 60.0f, 4.0f / 3.0f, 1.0f, 200.0f);
    gx::SetProjection(proj, gx::PERSPECTIVE);
    // 0.01 radians a frame, so an orbit of radius 18 takes about 628 frames; frame 0 looks from
    // (0, 7, 18).
    float angle = float(frame) * 0.01f;
    mtx::Vec eye{std::sin(angle) * 18.0f, 7.0f, std::cos(angle) * 18.0f}, up{0, 1, 0}, at{0, 1.5f, 0};
    mtx::LookAt(view_, &eye, &up, &at);

    gx::SetZMode(true, gx::LEQUAL, true);
    gx::SetCullMode(gx::CULL_BACK);
    gx::SetBlendMode(gx::BM_NONE, gx::BL_ONE, gx::BL_ZERO, gx::LO_COPY);
    // The near and far planes must be those given to Perspective, for fog works out the distance
    // from the depth. Fog starts at 14 and is full at 70.
    gx::SetFog(gx::FOG_PERSP_LIN, 14.0f, 70.0f, 1.0f, 200.0f, kFogColor);

    // Light 0: the sun (far away, a directional light); light 1: a spot circling the ball.
    mtx::Vec sunWorld{-300.0f, 500.0f, 200.0f}, sun;
    // GX lights in view space, so both lights are moved there anew as the camera turns.
    mtx::MultVec(view_, &sunWorld, &sun);
    gx::LightObj light;
    gx::InitLightPos(&light, sun.x, sun.y, sun.z);
    gx::InitLightColor(&light, gx::Color{230, 220, 200, 255});
    // Constant factors of 1: AF_SPOT below applies to both lights, and these leave the sun
    // undimmed by angle or distance.
    gx::InitLightAttn(&light, 1, 0, 0, 1, 0, 0);
    gx::LoadLightObjImm(&light, gx::LIGHT0);
    float spotAngle = float(frame) * 0.05f;
    mtx::Vec spotWorld{std::cos(spotAngle) * 6.0f, 6.0f, std::sin(spotAngle) * 6.0f}, spotPos;
    mtx::Vec targetWorld{0, 1.5f, 0}, target;
    mtx::MultVec(view_, &spotWorld, &spotPos);
    mtx::MultVec(view_, &targetWorld, &target);
    // A difference of two points, so the view's translation cancels out; MultVec on a direction
    // would add it.
    mtx::Vec dir{target.x - spotPos.x, target.y - spotPos.y, target.z - spotPos.z};
    mtx::VECNormalize(&dir, &dir);
    gx::LightObj spot;
    gx::InitLightPos(&spot, spotPos.x, spotPos.y, spotPos.z);
    gx::InitLightDir(&spot, dir.x, dir.y, dir.z);
    gx::InitLightColor(&spot, gx::Color{255, 120, 60, 255});
    gx::InitLightSpot(&spot, 25.0f, gx::SP_COS2);
    gx::InitLightDistAttn(&spot, 10.0f, 0.6f, gx::DA_GENTLE);
    gx::LoadLightObjImm(&spot, gx::LIGHT1);

    gx::SetNumChans(1);
    gx::SetChanAmbColor(gx::COLOR0A0, gx::Color{60, 60, 70, 255});
    gx::SetChanMatColor(gx::COLOR0A0, gx::Color{255, 255, 255, 255});
    // Both colours come from registers, as the vertices carry none.
    gx::SetChanCtrl(gx::COLOR0A0, true, gx::SRC_REG, gx::SRC_REG, gx::LIGHT0 | gx::LIGHT1, gx::DF_CLAMP,
                    gx::AF_SPOT);

    gx::SetNumTexGens(1);
    gx::SetTexCoordGen(gx::TEXCOORD0, gx::TG_MTX2x4, gx::TG_TEX0, gx::IDENTITY);
    gx::SetNumTevStages(1);
    gx::SetTevOrder(gx::TEVSTAGE0, gx::TEXCOORD0, gx::TEXMAP0, gx::COLOR0A0);
    gx::SetTevOp(gx::TEVSTAGE0, gx::MODULATE);

    gx::ClearVtxDesc();
    gx::SetVtxDesc(gx::VA_POS, gx::DIRECT);
    gx::SetVtxDesc(gx::VA_NRM, gx::DIRECT);
    gx::SetVtxDesc(gx::VA_TEX0, gx::DIRECT);
    gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_POS, gx::POS_XYZ, gx::F32, 0);
    gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_NRM, gx::NRM_XYZ, gx::F32, 0);
    gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_TEX0, gx::TEX_ST, gx::F32, 0);
}

// The ground: a grid of quads so that per-vertex lighting and fog vary across it.
void GxDemoScene::DrawGround() {
    mtx::Mtx model;
    mtx::Identity(model);
    LoadModel(view_, model);
    gx::LoadTexObj(&groundTex_, gx::TEXMAP0);
    const int n = 24;
    const float size = 80.0f, step = size / n;
    for (int z = 0; z < n; ++z) {
        // The count must match the vertices sent before End: 24 quads of 4 are 96.
        gx::Begin(gx::QUADS, gx::VTXFMT0, uint16_t(n * 4));
        for (int x = 0; x < n; ++x) {
            const float x0 = -size / 2 + float(x) * step, z0 = -size / 2 + float(z) * step;
            // Clockwise seen from above: the console's front faces wind clockwise on the screen.
            const float xs[4] = {x0, x0 + step, x0 + step, x0}, zs[4] = {z0, z0, z0 + step, z0 + step};
            for (int i = 0; i < 4; ++i) {
                gx::Position3f32(xs[i], 0.0f, zs[i]);
                gx::Normal3f32(0.0f, 1.0f, 0.0f);
                // Taken from the world position, so neighbouring quads join up. The image spans 8
                // units, one unit a square, and coordinates run from -5 to 5, which needs REPEAT.
                gx::TexCoord2f32(xs[i] / 8.0f, zs[i] / 8.0f);
            }
        }
        gx::End();
    }
}

void GxDemoScene::DrawBall(float x, float z, float radius, float spin) {
    // Scaled, spun about y, standing on the ground at (x, z).
    const float c = std::cos(spin) * radius, s2 = std::sin(spin) * radius;
    // The mesh is a unit sphere, so radius scales it and also lifts its centre, bringing the
    // lowest point to y = 0.
    mtx::Mtx model = {{c, 0, s2, x}, {0, radius, 0, radius}, {-s2, 0, c, z}};
    LoadModel(view_, model);
    gx::LoadTexObj(&ballTex_, gx::TEXMAP0);
    const int rings = 16, segments = 24;
    for (int r = 0; r < rings; ++r) {
        gx::Begin(gx::TRIANGLESTRIP, gx::VTXFMT0, uint16_t((segments + 1) * 2));
        // Runs to segments inclusive: the last column lies on the first but has texture coordinate
        // 2 instead of 0, which makes 25 pairs, 50 vertices.
        for (int seg = 0; seg <= segments; ++seg) {
            for (int k = 1; k >= 0; --k) { // the lower ring first: front faces wind clockwise
                float theta = kPi * float(r + k) / rings, phi = 2 * kPi * float(seg) / segments;
                float nx = std::sin(theta) * std::cos(phi), ny = std::cos(theta),
                      nz = -std::sin(theta) * std::sin(phi);
                // On a unit sphere the position is also the normal.
                gx::Position3f32(nx, ny, nz);
                gx::Normal3f32(nx, ny, nz);
                gx::TexCoord2f32(float(seg) / segments * 2.0f, float(r + k) / rings);
            }
        }
        gx::End();
    }
}

void GxDemoScene::Draw(int frame) {
    SetupFrame(frame);
    DrawGround();
    DrawBall(0.0f, 0.0f, 2.5f, float(frame) * 0.03f);
    // A row of balls running into the fog.
    for (int i = 0; i < 6; ++i) DrawBall(-12.0f + float(i) * 5.0f, -10.0f - float(i) * 9.0f, 1.5f, float(i));
}

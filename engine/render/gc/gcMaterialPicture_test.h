// Test fixture of material pictures: the console video device on the offscreen OpenGL back end,
// one mesh drawn through the scene manager and a console camera under one white directional light,
// with a material made by the device's factory from a kind key, an attribute word and small
// procedural textures. The presented picture is compared with tests/golden/<name>.png, or written
// there when KEDO_UPDATE_GOLDEN=1. Time stands still unless a test sets it, so moving materials
// draw the same picture every run. Tests skip when no offscreen context can be made.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/KedoColor.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoStartup.h"
#include "engine/core/KedoTime.h"
#include "engine/render/EngineSteps.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/PresentFrame.h"
#include "engine/render/gc/gcMaterialRecorder_test.h"
#include "engine/render/gc/gcPictureRenderStates_test.h"
#include "engine/render/gc/gcSurface.h"
#include "engine/render/gc/gcVideo.h"
#include "engine/scene/mesh/KedoEntity.h"
#include "engine/scene/mesh/KedoMeshContext.h"
#include "engine/scene/objects/KedoMeshGeometry.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/objects/KedoSegment.h"
#include "engine/scene/scenemanager/KedoSceneManager.h"
#include "engine/scene/surfaces/KedoLight.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "host/gx/GLBackend.h"
#include "host/gx/GLPng.h"
#include "host/gx/PictureCompare_test.h"
#include "host/os/OS.h"
#include "host/vi/VI.h"

#ifndef KEDO_GOLDEN_DIR
#error "KEDO_GOLDEN_DIR must name the folder of the golden pictures"
#endif

class MaterialPictureTest : public ::testing::Test {
public:
    // Quad: a 10 x 10 square facing the camera at view depth 10, filling most of the picture.
    // Slope: a plane rising away from the camera from view depth 20 at the bottom of the picture to
    // view depth 100 at the top. Sphere: radius 4 at view depth 12.
    // Texture coordinate set 0 runs over 0..2 across the mesh (textures repeat twice), set 1 over
    // 0..1 (a map covers the mesh once); on the sphere set 0 runs over 0.5..2.5 around it. Set 0's u
    // grows to the right of the picture, v downwards.
    enum class Shape { Quad, Slope, Sphere };

    // Attribute word with parameters A (bits 16-23) and B (bits 24-31) and the low flags.
    static uint32_t Attributes(int a, int b = 0, uint32_t flags = 0) { return MaterialParams(a, b, flags); }

protected:
    static void SetUpTestSuite() {
        host::os::Init();
        // Retraces come as soon as they are waited for and the frame clock stays where it is set.
        host::os::SetDeterministic(true);
        std::string error;
        sStarted = host::gx::StartDisplay(host::gx::Display::Headless, error);
        if (!sStarted) sNoContext = "no offscreen OpenGL context: " + error;
        RegisterEngineSteps();
        KedoStartup::InitEngine();
    }
    static void TearDownTestSuite() {
        if (sStarted) host::gx::StopDisplay();
        sStarted = false;
        host::os::SetDeterministic(false);
    }

    void SetUp() override {
        ASSERT_TRUE(sStarted) << sNoContext;
        video = new (false) gcVideo();
        SetDefaultRenderStates();
        gcVideo::SetClearColor(KedoColor(48, 56, 72, 255));
        light = MakeLight(KedoVector3(0.35f, -0.45f, 1.0f));
        camera = video->CreateCamera(1.0f, 200.0f, kFov, 1.0f);
        SetTime(0.0f);
    }
    void TearDown() override {
        if (!video) return;
        for (KedoMaterial* m : materials) m->Release();
        materials.clear();
        for (KedoSurface* s : surfaces) s->Release();
        surfaces.clear();
        GrayRampSurface::Release();
        if (camera) camera->Release();
        if (light) {
            light->SetActive(false);
            light->SetEnable(false);
            light->Release();
        }
        video->Release();
        video = nullptr;
        KedoTime::fTime = 0.0f;
    }

    // The frame clock in seconds, as the materials read it.
    static void SetTime(float seconds) { KedoTime::fTime = seconds; }

    // A texture of w x h filled by `texel(x, y)`, owned by the fixture.
    KedoSurface* MakeTexture(int w, int h, const std::function<KedoColor(int, int)>& texel) {
        SURFACE_CONTEXT context{};
        KedoSurface* s = video->MakeSurface(w, h, context);
        if (!s) return nullptr;
        s->Lock(0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) s->SetPixel(x, y, texel(x, y));
        s->Unlock(0);
        surfaces.push_back(s);
        return s;
    }
    // cells x cells squares alternating a and b, opaque unless the colours say otherwise.
    KedoSurface* Checker(KedoColor a, KedoColor b, int size = 64, int cells = 4) {
        const int cell = size / cells;
        return MakeTexture(size, size, [=](int x, int y) { return ((x / cell + y / cell) % 2) ? b : a; });
    }
    // From `from` at the left edge (or top) to `to` at the right edge (or bottom), every channel.
    KedoSurface* Gradient(KedoColor from, KedoColor to, bool vertical = false, int size = 64) {
        return MakeTexture(size, size, [=](int x, int y) {
            const float f = float(vertical ? y : x) / float(size - 1);
            auto mix = [f](uint8_t p, uint8_t q) { return uint8_t(std::lround(p + (q - p) * f)); };
            return KedoColor(mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), mix(from.a, to.a));
        });
    }
    // `color` with alpha rising from 0 at the left edge to 255 at the right edge.
    KedoSurface* AlphaRamp(KedoColor color, int size = 64) {
        return Gradient(KedoColor(color.r, color.g, color.b, 0), KedoColor(color.r, color.g, color.b, 255),
                        false, size);
    }
    KedoSurface* Solid(KedoColor color, int size = 8) {
        return MakeTexture(size, size, [=](int, int) { return color; });
    }

    // A material of the kind `key` through the device's factory, owned by the fixture.
    KedoMaterial* MakeMaterial(uint32_t key, uint32_t attributes, std::initializer_list<KedoSurface*> given) {
        KedoMaterialDesc desc{};
        desc.kind = key;
        desc.attributes = attributes;
        for (KedoSurface* s : given)
            if (desc.surfaceCount < 8) desc.surfaces[desc.surfaceCount++] = s;
        KedoMaterial* m = video->CreateMaterial(desc);
        if (m) materials.push_back(m);
        return m;
    }

    // Draws the shape with the material through the scene manager, presents it and keeps the
    // picture. False when nothing was presented.
    bool Draw(KedoMaterial* material, Shape shape = Shape::Quad) {
        MeshData mesh = BuildMesh(shape);
        // The object stands at the centre of the mesh's box, its dimensions the box's half sizes,
        // so that the scene's visibility test sees it.
        KedoVector3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
        for (size_t i = 0; i < mesh.positions.size(); i += 3) {
            lo = KedoVector3(std::min(lo.x, mesh.positions[i]), std::min(lo.y, mesh.positions[i + 1]),
                             std::min(lo.z, mesh.positions[i + 2]));
            hi = KedoVector3(std::max(hi.x, mesh.positions[i]), std::max(hi.y, mesh.positions[i + 1]),
                             std::max(hi.z, mesh.positions[i + 2]));
        }
        const KedoVector3 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
        for (size_t i = 0; i < mesh.positions.size(); i += 3) {
            mesh.positions[i] -= centre.x;
            mesh.positions[i + 1] -= centre.y;
            mesh.positions[i + 2] -= centre.z;
        }
        KedoSegmenData data{};
        data.material = material;
        data.primitive = KEDO_PRIM_TRIANGLE_LIST;
        data.vertexCount = int(mesh.positions.size() / 3);
        data.indexCount = int(mesh.indices.size());
        data.indices = mesh.indices.data();
        KedoVertexRecord& r = data.vertices;
        r.vertexSize = 3 + 3 + 2 + 2;
        r.format = KEDO_FORMAT_NORMAL | (2u << KEDO_FORMAT_TEXCOUNT_SHIFT) | (tangents ? 0x4000u : 0u);
        r.streams[KEDO_STREAM_POSITION] = {mesh.positions.data(), 3, 3, data.vertexCount};
        r.streams[KEDO_STREAM_NORMAL] = {mesh.normals.data(), 3, 3, data.vertexCount};
        r.streams[KEDO_STREAM_UV0] = {mesh.uv0.data(), 2, 2, data.vertexCount};
        r.streams[KEDO_STREAM_UV0 + 1] = {mesh.uv1.data(), 2, 2, data.vertexCount};
        KedoSegment* segment = video->CreateSegment(data);
        if (!segment) return false;
        KedoMeshGeometry* geometry = new (false) KedoMeshGeometry("picture");
        geometry->AddSegment(segment);
        segment->Release();
        geometry->SetSphere();
        KedoEntity* object = new (false) KedoEntity();
        object->AttachGeometry(geometry);
        geometry->Release();
        object->SetPosition(centre);
        object->SetDimensions(KedoVector4(half.x, half.y, half.z, 1.0f));

        camera->SetObjectMatrix(
            DirectionMatrix(KedoVector3(0.0f, 0.0f, 1.0f), KedoVector3(0.0f, 1.0f, 0.0f), KedoVector3()));
        camera->UpdatePosition(0.0f);
        {
            KedoSceneManager scene;
            scene.Add(object);
            // The first frames settle the display buffers; the last one presented is the picture.
            for (int frame = 0; frame < 3; ++frame) DrawFrame(scene);
            scene.RemoveAll();
        }
        object->Release();
        picture.clear();
        width = height = 0;
        return host::gx::GrabPicture(picture, width, height);
    }

    // The picture's pixel as bytes R, G, B, A in memory order.
    uint32_t Pixel(int x, int y) const { return picture[size_t(y) * size_t(width) + size_t(x)]; }
    static int Red(uint32_t p) { return int(p & 0xFF); }
    static int Green(uint32_t p) { return int((p >> 8) & 0xFF); }
    static int Blue(uint32_t p) { return int((p >> 16) & 0xFF); }
    // Mean of red, green and blue over a square of 2r + 1 pixels about (x, y).
    double Brightness(int x, int y, int r = 2) const {
        double sum = 0;
        int n = 0;
        for (int j = y - r; j <= y + r; ++j)
            for (int i = x - r; i <= x + r; ++i) {
                const uint32_t p = Pixel(i, j);
                sum += Red(p) + Green(p) + Blue(p);
                n += 3;
            }
        return sum / n;
    }

    // Compares the last picture with the golden one of that name, or writes it when
    // KEDO_UPDATE_GOLDEN=1.
    void ExpectGolden(const std::string& name) {
        ASSERT_FALSE(picture.empty()) << "nothing was drawn";
        std::string error;
        const std::string golden = std::string(KEDO_GOLDEN_DIR) + "/" + name + ".png";
        const char* update = std::getenv("KEDO_UPDATE_GOLDEN");
        if (update && std::string(update) == "1") {
            ASSERT_TRUE(host::gx::WritePng(golden, picture, width, height, error)) << error;
            return;
        }
        const std::string shot = ::testing::TempDir() + name + ".png";
        ASSERT_TRUE(host::gx::WritePng(shot, picture, width, height, error)) << error;
        EXPECT_TRUE(picturetest::MatchesGolden(shot, golden)) << "this run's picture: " << shot;
    }

    // Binormals and tangents are sent with the normals (the bump-mapped kinds read them).
    bool tangents = true;
    gcVideo* video = nullptr;
    KedoCamera* camera = nullptr;
    KedoLight* light = nullptr;
    std::vector<uint32_t> picture;
    int width = 0;
    int height = 0;

    // Mean absolute difference of two pictures' colour channels.
    static double Difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        double sum = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            for (int c = 0; c < 3; ++c)
                sum += std::abs(int((a[i] >> (8 * c)) & 0xFF) - int((b[i] >> (8 * c)) & 0xFF));
        return sum / (3.0 * double(a.size()));
    }

    // One frame of the scene through the console video device, presented.
    void DrawFrame(KedoSceneManager& scene) {
        DrawPresentedFrame(video, camera, [&] { scene.Render(camera, video); });
    }

private:
    static constexpr float kFov = 1.0471976f; // 60 degrees

    struct MeshData {
        std::vector<float> positions, normals, uv0, uv1;
        std::vector<uint16_t> indices;
    };

    // A grid of (n + 1) x (n + 1) vertices over corner + s * across + t * down, s and t in 0..1.
    static void Grid(MeshData& m, int n, const KedoVector3& corner, const KedoVector3& across,
                     const KedoVector3& down, const KedoVector3& normal) {
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                const float s = float(i) / float(n), t = float(j) / float(n);
                const KedoVector3 p = corner + across * s + down * t;
                m.positions.insert(m.positions.end(), {p.x, p.y, p.z});
                m.normals.insert(m.normals.end(), {normal.x, normal.y, normal.z});
                m.uv0.insert(m.uv0.end(), {2.0f * s, 2.0f * t});
                m.uv1.insert(m.uv1.end(), {s, t});
            }
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const uint16_t a = uint16_t(j * (n + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + n + 1),
                               d = uint16_t(c + 1);
                m.indices.insert(m.indices.end(), {a, b, c, b, d, c});
            }
    }

    // The camera stands at the origin looking along +z with +y up.
    static MeshData BuildMesh(Shape shape) {
        MeshData m;
        switch (shape) {
        case Shape::Quad:
            Grid(m, 8, KedoVector3(-5.0f, 5.0f, 10.0f), KedoVector3(10.0f, 0.0f, 0.0f),
                 KedoVector3(0.0f, -10.0f, 0.0f), KedoVector3(0.0f, 0.0f, -1.0f));
            break;
        case Shape::Slope: {
            // Bottom edge at depth 20 on the lower edge of the view, top edge at depth 100 on the
            // upper one (tan 30 degrees = 0.577).
            const KedoVector3 bottom(-60.0f, -0.577f * 20.0f, 20.0f), top(-60.0f, 0.577f * 100.0f, 100.0f);
            const KedoVector3 rise = top - bottom;
            KedoVector3 normal(0.0f, rise.z, -rise.y);
            normal = normal * (1.0f / std::sqrt(DotProduct(normal, normal)));
            Grid(m, 16, top, KedoVector3(120.0f, 0.0f, 0.0f), bottom - top, normal);
            break;
        }
        case Shape::Sphere: {
            const int rings = 16, segments = 24;
            const float radius = 4.0f;
            const KedoVector3 centre(0.0f, 0.0f, 12.0f);
            for (int j = 0; j <= rings; ++j)
                for (int i = 0; i <= segments; ++i) {
                    const float s = float(i) / float(segments), t = float(j) / float(rings);
                    const float theta = 3.14159265f * t, phi = 2.0f * 3.14159265f * (s - 0.5f);
                    // The middle of the texture faces the camera, the seam is at the back.
                    const KedoVector3 n(std::sin(theta) * std::sin(phi), std::cos(theta),
                                        -std::sin(theta) * std::cos(phi));
                    const KedoVector3 p = centre + n * radius;
                    m.positions.insert(m.positions.end(), {p.x, p.y, p.z});
                    m.normals.insert(m.normals.end(), {n.x, n.y, n.z});
                    // Set 0's repeats meet at the sides, not in front.
                    m.uv0.insert(m.uv0.end(), {2.0f * s + 0.5f, 2.0f * t});
                    m.uv1.insert(m.uv1.end(), {s, t});
                }
            for (int j = 0; j < rings; ++j)
                for (int i = 0; i < segments; ++i) {
                    const uint16_t a = uint16_t(j * (segments + 1) + i), b = uint16_t(a + 1),
                                   c = uint16_t(a + segments + 1), d = uint16_t(c + 1);
                    m.indices.insert(m.indices.end(), {a, b, c, b, d, c});
                }
            break;
        }
        }
        return m;
    }

    // The game's default render states with fog off, a grey ambient and no face culling.
    void SetDefaultRenderStates() { video->SetRenderStates(PictureRenderStates()); }

    // A white directional light shining along `direction`.
    KedoLight* MakeLight(const KedoVector3& direction) {
        KedoLightDescriptor desc{};
        desc.type = KEDO_LIGHT_DIRECTIONAL;
        for (float& c : desc.color) c = 1.0f;
        KedoLight* l = video->CreateLight(desc);
        if (!l) return nullptr;
        l->SetObjectMatrix(DirectionMatrix(direction, KedoVector3(0.0f, 1.0f, 0.0f), KedoVector3()));
        l->SetEnable(true);
        l->SetActive(true);
        return l;
    }

    std::vector<KedoMaterial*> materials;
    std::vector<KedoSurface*> surfaces;
    static inline bool sStarted = false;
    static inline std::string sNoContext;
};

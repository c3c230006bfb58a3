// Skinning and cloth on the CPU: blending 2,000 vertices of four influences each through a palette
// of 32 bones, and one step of a 20 x 20 cloth sheet hanging from two corners over a sphere, drawn
// through the headless device's procedural segment.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/core/KedoStartup.h"
#include "engine/render/EngineSteps.h"
#include "engine/render/NullVideo.h"
#include "engine/scene/cloth/ClothSheet_test.h"
#include "engine/scene/cloth/KedoClothGeometry.h"
#include "engine/scene/cloth/KedoClothPhysics.h"
#include "engine/scene/cloth/KedoSkinGeometry.h"
#include "engine/scene/objects/KedoMeshGeometry.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/objects/KedoSegment.h"

namespace {

constexpr int kVertices = 2000;
constexpr int kBones = 32;
constexpr int kSide = 20;

void StartEngine() {
    static bool started = false;
    if (started) return;
    started = true;
    RegisterEngineSteps();
    KedoStartup::InitEngine();
}

void BM_SkinPositions(benchmark::State& state) {
    std::vector<KedoMatrix> palette(kBones);
    for (int b = 0; b < kBones; ++b) {
        const float a = 0.1f * float(b);
        palette[size_t(b)] = KedoMatrix(KedoQuaternion(0.0f, std::sin(a), 0.0f, std::cos(a)),
                                        KedoVector3(float(b), 0.5f * float(b), -float(b)));
    }
    std::vector<float> positions(3 * kVertices);
    std::vector<KedoWeight> blends(kVertices);
    for (int v = 0; v < kVertices; ++v) {
        positions[size_t(3 * v)] = float(v % 37) * 0.1f;
        positions[size_t(3 * v + 1)] = float(v % 53) * 0.05f;
        positions[size_t(3 * v + 2)] = float(v % 29) * 0.07f;
        blends[size_t(v)] = {{0.4f, 0.3f, 0.2f},
                             {uint8_t(v % kBones), uint8_t((v + 5) % kBones), uint8_t((v + 11) % kBones),
                              uint8_t((v + 17) % kBones)}};
    }
    KedoVertexRecord record{};
    record.streams[KEDO_STREAM_POSITION] = {positions.data(), 3, 3, kVertices};
    record.streams[KEDO_STREAM_WEIGHTS] = {blends.data(), 4, 4, kVertices};
    std::vector<KedoVector3> out(kVertices);
    for (auto _ : state) {
        KedoSkinGeometry::SkinPositions(palette.data(), kBones, record, kVertices, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}
BENCHMARK(BM_SkinPositions);

// The cloth as the reader and an object copy build it: a segment of the null device, the shared
// physics, a tree with the sphere's bone, and the copy that is drawn.
struct ClothScene {
    NullVideo* video;
    KedoObject* root;
    KedoObject* copy;
    KedoClothGeometry* cloth;

    ClothScene() {
        StartEngine();
        video = new (false) NullVideo();
        clothtest::ClothSheet sheet = clothtest::MakeSheet(kSide, kSide, 0.25f);
        sheet.fixed = {sheet.Particle(0, 0), sheet.Particle(kSide - 1, 0)};
        sheet.AddSphere(2, 0.75f, 2.375f, -1.5f, 1.25f);

        std::vector<float> positions = sheet.positions;
        std::vector<uint16_t> indices(sheet.triangles.begin(), sheet.triangles.end());
        KedoSegmenData segment{};
        segment.primitive = KEDO_PRIM_TRIANGLE_LIST;
        segment.vertexCount = kSide * kSide;
        segment.indexCount = int(indices.size());
        segment.indices = indices.data();
        segment.vertices.vertexSize = 3;
        segment.vertices.streams[KEDO_STREAM_POSITION] = {positions.data(), 3, 3, kSide * kSide};
        KedoSegment* s = video->CreateSegment(segment);
        KedoMeshGeometry* mesh = new (false) KedoMeshGeometry("sheet");
        mesh->AddSegment(s);
        s->Release();
        const KedoClothData data = sheet.Data();
        KedoClothGeometry* loaded =
            new (false) KedoClothGeometry({KEDO_MODEL_CLOTH, 0, nullptr, &data, mesh});
        mesh->Release();

        root = new (false) KedoObject("root");
        KedoObject* node = new (false) KedoObject("cloth");
        KedoObject* bone = new (false) KedoObject("bone");
        node->Attach(root);
        bone->Attach(root);
        node->AttachGeometry(loaded);
        loaded->Release();
        if (!loaded->RemapCollisions(node)) std::abort();
        node->Release();
        bone->Release();
        copy = root->Duplicate(false);
        cloth = static_cast<KedoClothGeometry*>(copy->GetChild()->GetGeometry());
    }
    void Step() { cloth->GetPhysics()->Update(nullptr, *cloth, identityMatrix, KedoClothGeometry::kStep); }
    // Back to the flat sheet at rest, as the copy starts.
    void Restart() {
        cloth->GetPhysics()->RestorePosition(*cloth);
        for (int i = 0; i < kSide * kSide; ++i)
            cloth->GetVelocities()[i] = KedoVector4(0.0f, 0.0f, 0.0f, 1.0f);
    }
};

ClothScene& Scene() {
    static ClothScene scene;
    return scene;
}

// The first half second of the drop, before the sheet reaches the sphere: few fibres overstretch.
void BM_ClothStep20x20Falling(benchmark::State& state) {
    ClothScene& scene = Scene();
    scene.Restart();
    int step = 0;
    for (auto _ : state) {
        if (++step == 30) {
            state.PauseTiming();
            scene.Restart();
            step = 0;
            state.ResumeTiming();
        }
        scene.Step();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_ClothStep20x20Falling);

// Hanging from its two corners over the sphere after two seconds, the state a cloth spends its life
// in: gravity overstretches the fibres that carry the sheet in every step, and some 1,500
// projections a step pull them back.
void BM_ClothStep20x20Hanging(benchmark::State& state) {
    ClothScene& scene = Scene();
    scene.Restart();
    for (int step = 0; step < 120; ++step) scene.Step();
    for (auto _ : state) {
        scene.Step();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_ClothStep20x20Hanging);

} // namespace

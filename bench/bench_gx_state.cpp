// Submitting lit, textured triangles through the state layer to the null back end: direct
// vertex writes and a replayed display list; building and hashing the shader key.
#include "host/gx/GX.h"
#include "host/gx/GXBackend.h"
#include "host/gx/GXShaderKey.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace gx = host::gx;

namespace {

// A multiple of kBatch, because SubmitTriangles divides the two: 100000 / 1000 gives 100 batches,
// and a remainder would be dropped from the work but still counted in the items processed.
constexpr int kTriangles = 100000;
constexpr int kBatch = 1000; // triangles per Begin

// Shared starting state for the benchmarks here. It puts the null back end back and describes a
// vertex as direct position, normal, colour and texture coordinate, so callers make their own
// changes after it.
void SetUpLitTextured() {
    static uint8_t fifo[256];
    gx::Init(fifo, sizeof(fifo));
    gx::SetBackend(nullptr);
    gx::ClearVtxDesc();
    gx::SetVtxDesc(gx::VA_POS, gx::DIRECT);
    gx::SetVtxDesc(gx::VA_NRM, gx::DIRECT);
    gx::SetVtxDesc(gx::VA_CLR0, gx::DIRECT);
    gx::SetVtxDesc(gx::VA_TEX0, gx::DIRECT);
    gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_POS, gx::POS_XYZ, gx::F32, 0);
    gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_NRM, gx::NRM_XYZ, gx::F32, 0);
    gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_CLR0, gx::CLR_RGBA, gx::RGBA8, 0);
    gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_TEX0, gx::TEX_ST, gx::F32, 0);
    gx::SetNumChans(1);
    gx::SetChanCtrl(gx::COLOR0A0, true, gx::SRC_REG, gx::SRC_VTX, gx::LIGHT0 | gx::LIGHT1, gx::DF_CLAMP,
                    gx::AF_SPOT);
    gx::SetNumTexGens(1);
    gx::SetTexCoordGen(gx::TEXCOORD0, gx::TG_MTX2x4, gx::TG_TEX0, gx::IDENTITY);
    gx::SetNumTevStages(1);
    gx::SetTevOrder(gx::TEVSTAGE0, gx::TEXCOORD0, gx::TEXMAP0, gx::COLOR0A0);
    gx::SetTevOp(gx::TEVSTAGE0, gx::MODULATE);
}

// Used both for timed direct submission and, between BeginDisplayList and EndDisplayList, to
// record the same stream.
void SubmitTriangles() {
    for (int b = 0; b < kTriangles / kBatch; ++b) {
        gx::Begin(gx::TRIANGLES, gx::VTXFMT0, 3 * kBatch);
        for (int t = 0; t < kBatch; ++t) {
            for (int v = 0; v < 3; ++v) {
                // Runs from 0 to 2999 within a batch and repeats in the next one; triangle 2,
                // vertex 1 gives 7 and the position (7, 3.5, -7). The points lie on one line,
                // which does not matter when only submission is timed.
                const float f = static_cast<float>(t * 3 + v);
                // The attributes follow the order of the vertex descriptor: position, normal,
                // colour, texture coordinate.
                gx::Position3f32(f, f * 0.5f, -f);
                gx::Normal3f32(0.0f, 1.0f, 0.0f);
                gx::Color1u32(0xFF8040FFu);
                gx::TexCoord2f32(f * 0.01f, 0.5f);
            }
        }
    }
}

void BM_DirectTriangles(benchmark::State& state) {
    SetUpLitTextured();
    for (auto _ : state) SubmitTriangles();
    state.SetItemsProcessed(state.iterations() * kTriangles);
}
BENCHMARK(BM_DirectTriangles)->Unit(benchmark::kMillisecond);

void BM_DisplayListTriangles(benchmark::State& state) {
    SetUpLitTextured();
    // Three vertices of 36 bytes per triangle plus headers.
    std::vector<uint8_t> list(kTriangles * 3 * 36 + 4096);
    // A vertex takes 12 + 12 + 4 + 8 = 36 bytes, so the vertices need 10,800,000 bytes and the
    // extra 4096 hold the 100 Begin headers.
    gx::BeginDisplayList(list.data(), static_cast<uint32_t>(list.size()));
    SubmitTriangles();
    const uint32_t size = gx::EndDisplayList();
    // No return is needed: once the state is skipped, the loop below runs no iterations.
    if (size == 0) state.SkipWithError("display list overflowed");
    for (auto _ : state) gx::CallDisplayList(list.data(), size);
    state.SetItemsProcessed(state.iterations() * kTriangles);
    state.counters["list_bytes"] = size;
}
BENCHMARK(BM_DisplayListTriangles)->Unit(benchmark::kMillisecond);

void BM_ShaderKeyBuildAndHash(benchmark::State& state) {
    SetUpLitTextured();
    // Has to follow the setup, which leaves one stage active; eight make the key cover a longer
    // stage chain.
    gx::SetNumTevStages(8);
    for (int s = 0; s < 8; ++s) gx::SetTevOp(static_cast<gx::TevStageID>(s), gx::MODULATE);
    for (auto _ : state) {
        const gx::ShaderKey key = gx::BuildShaderKey(gx::GetState());
        benchmark::DoNotOptimize(gx::HashShaderKey(key));
    }
}
BENCHMARK(BM_ShaderKeyBuildAndHash);

// A back end that takes every primitive and keeps nothing: the state layer's whole share of a
// draw (vertex assembly, shader key) without a renderer.
class TakingBackend final : public gx::Backend {
public:
    void Draw(const gx::DrawCall& call) override {
        vertices += call.count;
        // Reading the last vertex keeps the assembled data observable to the compiler. The index
        // relies on a count of at least 1.
        benchmark::DoNotOptimize(call.vertices[call.count - 1]);
    }
    void CopyDisp(void*, bool, const gx::State&) override {}
    void CopyTex(void*, bool, const gx::State&) override {}
    uint32_t PeekARGB(uint16_t, uint16_t) override { return 0; }
    void PokeARGB(uint16_t, uint16_t, uint32_t) override {}
    void InvalidateTexAll() override {}
    void InvalidateTexRange(const void*, uint32_t) override {}
    uint64_t vertices = 0;
};

// Many models of small primitives from display lists of indexed positions, normals and texture
// coordinates, each model loading its own matrix first (a grid of the same mesh): 4,000 draws of
// 36 vertices.
void BM_IndexedModelDraws(benchmark::State& state) {
    constexpr int kModels = 500, kDrawsPerModel = 8, kVertices = 36, kPoints = 64;
    SetUpLitTextured();
    TakingBackend backend;
    gx::SetBackend(&backend);
    std::vector<float> positions(kPoints * 3), normals(kPoints * 3), uvs(kPoints * 2);
    for (int i = 0; i < kPoints; ++i) {
        // The vectors start zeroed, so z, the other normal components and v stay 0. Point 32 gets
        // u = 32 / 64 = 0.5.
        positions[size_t(i) * 3] = float(i);
        positions[size_t(i) * 3 + 1] = std::sin(float(i));
        normals[size_t(i) * 3 + 1] = 1.0f;
        uvs[size_t(i) * 2] = float(i) / kPoints;
    }
    // Replaces the direct descriptor but keeps the setup's float formats, hence the strides of 12,
    // 12 and 8 bytes below.
    gx::SetVtxDesc(gx::VA_POS, gx::INDEX16);
    gx::SetVtxDesc(gx::VA_NRM, gx::INDEX16);
    gx::SetVtxDesc(gx::VA_CLR0, gx::NONE);
    gx::SetVtxDesc(gx::VA_TEX0, gx::INDEX16);
    gx::SetArray(gx::VA_POS, positions.data(), 12);
    gx::SetArray(gx::VA_NRM, normals.data(), 12);
    gx::SetArray(gx::VA_TEX0, uvs.data(), 8);
    // Three 16-bit indices make 6 bytes a vertex, and each Begin adds a 3-byte header: 36 * 6 + 3
    // = 219 bytes a draw, 1752 for the eight.
    std::vector<uint8_t> list(kDrawsPerModel * (kVertices * 6 + 3) + 4096);
    gx::BeginDisplayList(list.data(), static_cast<uint32_t>(list.size()));
    for (int d = 0; d < kDrawsPerModel; ++d) {
        gx::Begin(gx::TRIANGLES, gx::VTXFMT0, kVertices);
        for (int v = 0; v < kVertices; ++v) {
            // Each draw starts 7 points further on and wraps at 64: draw 7, vertex 20 gives 69 %
            // 64 = 5.
            const auto i = static_cast<uint16_t>((d * 7 + v) % kPoints);
            gx::Position1x16(i);
            gx::Normal1x16(i);
            gx::TexCoord1x16(i);
        }
    }
    const uint32_t size = gx::EndDisplayList();
    if (size == 0) state.SkipWithError("display list overflowed");
    gx::Mtx m = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    for (auto _ : state) {
        for (int model = 0; model < kModels; ++model) {
            // Only the x translation changes. The matrix is loaded outside the list, so one
            // recording serves all 500 models.
            m[0][3] = float(model);
            gx::LoadPosMtxImm(m, gx::PNMTX0);
            gx::LoadNrmMtxImm(m, gx::PNMTX0);
            gx::CallDisplayList(list.data(), size);
        }
    }
    // Items are draws here, 500 * 8 = 4000 an iteration, not triangles.
    state.SetItemsProcessed(state.iterations() * kModels * kDrawsPerModel);
    state.counters["vertices_per_draw"] = kVertices;
    // The back end is a local object, so it must be detached before it goes out of scope.
    gx::SetBackend(nullptr);
}
BENCHMARK(BM_IndexedModelDraws)->Unit(benchmark::kMillisecond);

} // namespace

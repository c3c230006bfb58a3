// The console draw path: one frame of 1,000 instances of a 500-triangle textured mesh whose static
// driver data is built once (a compressed display list), drawn through the console camera into the
// null graphics back end: per instance the world matrix, the material, the per-draw state and the
// display-list call.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/KedoStartup.h"
#include "engine/render/gc/gcCamera.h"
#include "engine/render/gc/gcMaterial.h"
#include "engine/render/gc/gcRenderDescriptor.h"
#include "engine/render/gc/gcRenderState.h"
#include "engine/render/gc/gcSurface.h"
#include "host/gx/GX.h"

namespace {

constexpr int kInstances = 1000;
constexpr int kColumns = 26; // a 26 x 11 grid of vertices in strips: 25 x 2 x 10 = 500 triangles
constexpr int kRows = 11;

struct Scene {
    Scene() {
        KedoStartup::InitEngine();
        host::gx::Init(fifo, sizeof fifo);
        gcResetRenderStates();
        camera = new (false) gcCamera(640, 480, 1.0f, 1000.0f, 1.0f, 1.0f);
        camera->UpdatePosition(0.0f);
        surface = new (false) gcSurface(64, 64, nullptr);
        KedoMaterialDesc desc{};
        desc.surfaceCount = 1;
        desc.surfaces[0] = surface;
        material = gcMaterials::CreateMaterial(desc);

        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kColumns; ++x) {
                const float fx = float(x) - 12.5f, fy = float(y) - 5.0f;
                positions.insert(positions.end(), {fx, fy, std::sin(fx * 0.3f) * 2.0f});
                normals.insert(normals.end(), {0.0f, 0.0f, 1.0f});
                uvs.insert(uvs.end(), {float(x) / 25.0f, float(y) / 10.0f});
            }
        for (int y = 0; y + 1 < kRows; ++y)
            for (int x = 0; x < kColumns; ++x)
                for (int k = 0; k < 2; ++k)
                    indices.push_back(uint16_t(((y + k) * kColumns + x) | (x == 0 ? kKedoStripMarker : 0)));

        mesh = new KedoRenderDescriptor(camera);
        mesh->format = KEDO_FORMAT_NORMAL | KEDO_FORMAT_TEX1;
        mesh->primitive = KedoRenderDescriptor::kTriangleStrip;
        mesh->material = material;
        mesh->vertexCount = kColumns * kRows;
        mesh->vertexRecord.streams[KEDO_STREAM_POSITION] = {positions.data(), 3, 3, mesh->vertexCount};
        mesh->vertexRecord.streams[KEDO_STREAM_NORMAL] = {normals.data(), 3, 3, mesh->vertexCount};
        mesh->vertexRecord.streams[KEDO_STREAM_UV0] = {uvs.data(), 2, 2, mesh->vertexCount};
        mesh->indices = indices.data();
        mesh->indexCount = int(indices.size());
        gcInitRenderDescriptor(*mesh, false);
        // The same draw without geometry: a batch with no vertices records an empty list.
        empty = new KedoRenderDescriptor(camera);
        empty->format = mesh->format;
        empty->primitive = mesh->primitive;
        empty->material = material;
        gcInitRenderDescriptor(*empty, false);

        for (int i = 0; i < kInstances; ++i) {
            KedoMatrix m{};
            m.position =
                KedoVector4(float(i % 40) * 30.0f - 600.0f, float(i / 40) * 12.0f - 150.0f, 400.0f, 1.0f);
            worlds.push_back(m);
        }
    }
    ~Scene() {
        delete mesh;
        delete empty;
        if (material) material->Release();
        surface->Release();
        camera->Release();
    }

    void Frame(const KedoRenderDescriptor& d) {
        camera->BeginScene();
        for (const KedoMatrix& m : worlds) {
            const KedoMatrix* p = &m;
            camera->SetWorldMatrix(1, &p);
            camera->Render(d);
        }
        camera->EndScene();
    }

    alignas(32) uint8_t fifo[256];
    gcCamera* camera = nullptr;
    gcSurface* surface = nullptr;
    KedoMaterial* material = nullptr;
    KedoRenderDescriptor* mesh = nullptr;
    KedoRenderDescriptor* empty = nullptr;
    std::vector<float> positions, normals, uvs;
    std::vector<uint16_t> indices;
    std::vector<KedoMatrix> worlds;
};

void BM_DrawInstances(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) scene.Frame(*scene.mesh);
    state.counters["triangles"] = double(kInstances) * 500.0;
}
BENCHMARK(BM_DrawInstances)->Unit(benchmark::kMillisecond);

// The engine's share of the same frame: every per-draw step, the display-list call of an empty list.
void BM_DrawInstancesSetupOnly(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) scene.Frame(*scene.empty);
}
BENCHMARK(BM_DrawInstancesSetupOnly)->Unit(benchmark::kMillisecond);

} // namespace

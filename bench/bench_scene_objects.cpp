// World and local queries of a scene object at the end of a six-deep chain (a unit's turret barrel
// under its hull, body and mounts is about that deep), relative to the world and to an ancestor.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/scene/objects/KedoObject.h"

namespace {

constexpr int kDepth = 6;

// A chain of kDepth objects with fixed, unremarkable placements; returns the leaf.
KedoObject* Chain() {
    KedoObject* parent = nullptr;
    KedoObject* node = nullptr;
    for (int i = 0; i < kDepth; ++i) {
        node = new (false) KedoObject("link");
        const float a = 0.3f + 0.1f * float(i);
        const float s = std::sin(a * 0.5f), c = std::cos(a * 0.5f);
        node->SetRotation(KedoQuaternion(s * 0.6f, s * 0.8f, 0.0f, c));
        node->SetPosition(KedoVector3(float(i), 1.0f, -0.5f * float(i)));
        if (parent) {
            node->Attach(parent);
            node->Release();
        }
        parent = node;
    }
    return node;
}

void BM_GetWorldMatrix(benchmark::State& state) {
    KedoObject* leaf = Chain();
    for (auto _ : state) {
        KedoMatrix m = leaf->GetWorldMatrix(nullptr);
        benchmark::DoNotOptimize(m);
    }
    static_cast<KedoObject*>(leaf->GetRoot())->Release();
}
BENCHMARK(BM_GetWorldMatrix);

void BM_GetWorldMatrixRelativeToParent(benchmark::State& state) {
    KedoObject* leaf = Chain();
    const KedoObject* parent = leaf->GetParent();
    for (auto _ : state) {
        KedoMatrix m = leaf->GetWorldMatrix(parent);
        benchmark::DoNotOptimize(m);
    }
    static_cast<KedoObject*>(leaf->GetRoot())->Release();
}
BENCHMARK(BM_GetWorldMatrixRelativeToParent);

void BM_GetWorldPosition(benchmark::State& state) {
    KedoObject* leaf = Chain();
    const KedoVector3 p(1.0f, 2.0f, 3.0f);
    for (auto _ : state) {
        KedoVector3 w = leaf->GetWorldPosition(p, nullptr);
        benchmark::DoNotOptimize(w);
    }
    static_cast<KedoObject*>(leaf->GetRoot())->Release();
}
BENCHMARK(BM_GetWorldPosition);

void BM_GetLocalPosition(benchmark::State& state) {
    KedoObject* leaf = Chain();
    const KedoVector3 p(1.0f, 2.0f, 3.0f);
    for (auto _ : state) {
        KedoVector3 l = leaf->GetLocalPosition(p, nullptr);
        benchmark::DoNotOptimize(l);
    }
    static_cast<KedoObject*>(leaf->GetRoot())->Release();
}
BENCHMARK(BM_GetLocalPosition);

} // namespace

// Collision queries on a 20,000-triangle tree: a ground of 100 x 100 cells, two triangles each, over
// rolling heights. Segments as the game asks them (ground probes and shots of a few metres, and one
// long sight line across the ground) and boxes about a vehicle's size; the tree build for scale.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/scene/collision/KedoAABB.h"

namespace {

// 100 cells of 2 m make a ground 200 m wide, from -100 to 100 on both axes. The query ranges below
// are written for that extent, so a change here must be carried over to them.
constexpr int kCells = 100;
constexpr float kCellSize = 2.0f;
constexpr int kQueries = 1024;

KedoPolySoupBuilder Ground() {
    KedoPolySoupBuilder b;
    for (int z = 0; z <= kCells; ++z)
        for (int x = 0; x <= kCells; ++x) {
            const float px = (float(x) - kCells / 2.0f) * kCellSize,
                        pz = (float(z) - kCells / 2.0f) * kCellSize;
            b.vertices.push_back({px, 6.0f * std::sin(px * 0.05f) * std::cos(pz * 0.07f), pz});
        }
    for (int z = 0; z < kCells; ++z)
        for (int x = 0; x < kCells; ++x) {
            // `a` is the cell's corner in this row of vertices and `c` the same corner one row on;
            // a row has kCells + 1 vertices. The first cell has a = 0 and c = 101, giving the
            // triangles 0, 101, 102 and 0, 102, 1, both wound the same way.
            const int a = z * (kCells + 1) + x, c = a + kCells + 1;
            const int faces[2][3] = {{a, c, c + 1}, {a, c + 1, a + 1}};
            for (const auto& f : faces) {
                b.faceWords.push_back(4);
                // Each face takes four ints: its number, then three vertex indices. The number is
                // the size after the push above, so it counts from 1; pushing later would shift
                // every number down by one.
                b.indices.insert(b.indices.end(), {int(b.faceWords.size()), f[0], f[1], f[2]});
            }
        }
    b.faceCount = int(b.faceWords.size());
    b.vertexCount = int(b.vertices.size());
    b.indexCount = int(b.indices.size());
    return b;
}

const KedoAABB& Soup() {
    // Built on the first call and shared by the query benchmarks, which call Soup() before their
    // loops so that the build stays out of their timing.
    static KedoAABB* soup = [] {
        auto* s = new (false) KedoAABB();
        s->Create___(Ground(), nullptr);
        return s;
    }();
    return *soup;
}

struct Segment {
    KedoVector3 p0, p1;
};

// Segments of `length` starting above the ground, pointing down at random.
std::vector<Segment> Segments(float length, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> across(-95.0f, 95.0f), unit(-1.0f, 1.0f);
    std::vector<Segment> out;
    for (int i = 0; i < kQueries; ++i) {
        // Starts lie 4 to 12 m high while the ground ranges from -6 to 6, so a 12 m segment may
        // end before reaching it. RayHit therefore reports the share that hit.
        const KedoVector3 p0(across(random), 8.0f + 4.0f * unit(random), across(random));
        // The downward part is at least 1 before normalising, so the vector can't be zero and no
        // segment runs level or upwards.
        KedoVector3 d(unit(random), -1.0f - std::fabs(unit(random)), unit(random));
        d = Normalize(d);
        out.push_back({p0, p0 + d * length});
    }
    return out;
}

void RayHit(benchmark::State& state, float length) {
    const KedoAABB& soup = Soup();
    const std::vector<Segment> segments = Segments(length, 7);
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        const Segment& s = segments[i++ % segments.size()];
        KedoVector3 normal;
        hits += soup.RayHit(s.p0, s.p1, normal) < 1.1f;
    }
    state.counters["hit share"] = double(hits) / double(i);
}

void BM_SegmentRayHitShort(benchmark::State& state) {
    RayHit(state, 12.0f);
}
BENCHMARK(BM_SegmentRayHitShort);

void BM_SegmentRayTestShort(benchmark::State& state) {
    const KedoAABB& soup = Soup();
    const std::vector<Segment> segments = Segments(12.0f, 9);
    size_t i = 0;
    for (auto _ : state) {
        const Segment& s = segments[i++ % segments.size()];
        benchmark::DoNotOptimize(soup.RayTest(s.p0, s.p1));
    }
}
BENCHMARK(BM_SegmentRayTestShort);

void BM_SegmentRayHitLong(benchmark::State& state) {
    // Sight lines across the whole ground, just above it.
    const KedoAABB& soup = Soup();
    std::mt19937 random(5);
    std::uniform_real_distribution<float> across(-95.0f, 95.0f);
    std::vector<Segment> segments;
    // Each line sinks from 7 to 5 across the ground. At x = 31.4 it is about 5.7 high, below the
    // tallest crests of 6, so some lines can strike the ground and others pass over.
    for (int i = 0; i < kQueries; ++i)
        segments.push_back({{-100.0f, 7.0f, across(random)}, {100.0f, 5.0f, across(random)}});
    size_t i = 0;
    for (auto _ : state) {
        const Segment& s = segments[i++ % segments.size()];
        KedoVector3 normal;
        benchmark::DoNotOptimize(soup.RayHit(s.p0, s.p1, normal));
    }
}
BENCHMARK(BM_SegmentRayHitLong);

KedoIntersectStatus CountPolygon(void* context, const int*, int, const float*, int) {
    ++*static_cast<int*>(context);
    return 1;
}

void BM_BoxQuery(benchmark::State& state) {
    // A vehicle's box, 4 x 3 x 6, resting on the ground.
    const KedoAABB& soup = Soup();
    std::mt19937 random(3);
    std::uniform_real_distribution<float> across(-95.0f, 95.0f);
    std::vector<KedoVector3> centres;
    for (int i = 0; i < kQueries; ++i) centres.push_back({across(random), 0.0f, across(random)});
    // The extra 6 m covers the height of the hills: around a centre at y = 0 the box spans -7.5 to
    // 7.5, so it meets the ground wherever it stands. Centres stop at 95, which keeps even the 3 m
    // half length inside the edge at 100.
    const KedoVector3 half(2.0f, 1.5f + 6.0f, 3.0f);
    size_t i = 0;
    int polygons = 0;
    for (auto _ : state) {
        const KedoVector3& c = centres[i++ % centres.size()];
        soup.ForAllSectors(c - half, c + half, CountPolygon, &polygons);
    }
    state.counters["polygons per query"] = double(polygons) / double(i);
}
BENCHMARK(BM_BoxQuery);

void BM_Build(benchmark::State& state) {
    const KedoPolySoupBuilder ground = Ground();
    for (auto _ : state) {
        // Made inside the loop, so each pass times construction, build and destruction together;
        // the source triangles are prepared once outside.
        KedoAABB soup;
        soup.Create___(ground, nullptr);
        benchmark::DoNotOptimize(soup.GetNodes());
    }
}
BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond);

} // namespace

// Collision trees: the build, the node tests, and the walks and ray queries against brute force over
// random soups.
#include "engine/scene/collision/KedoAABB.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "engine/core/CountingAllocator_test.h"
#include "engine/core/KedoIntersect.h"
#include "engine/scene/collision/KedoAABBBlock_test.h"

using aabbtest::MakeBuilder;
using aabbtest::Polygon;

namespace {

// ---- Random soups ----------------------------------------------------------------------------

class Random {
public:
    explicit Random(unsigned seed) : mEngine(seed) {}
    // 24 random bits scaled: the same numbers on every standard library.
    float Uniform(float lo, float hi) {
        // The top 24 of the engine's 32 bits convert to float exactly, and the division by 2^24
        // gives a fraction from 0 up to but not including 1. Rounding in the final sum may still
        // yield hi itself.
        return lo + (hi - lo) * float(mEngine() >> 8) * (1.0f / 16777216.0f);
    }
    // Gives 0 to n - 1. The remainder is taken unsigned, so it cannot come out negative; n must be
    // above 0.
    int Below(int n) { return int(mEngine() % unsigned(n)); }

private:
    // The standard fixes this engine's sequence, unlike the results of its distributions, which is
    // why Uniform and Below scale the raw numbers themselves.
    std::mt19937 mEngine;
};

// The source data, kept beside the tree built from it. Polygons name vertices by their place in
// this array, while the build renumbers its own copy, so a polygon and its leaf are matched by id
// and not by vertex numbers.
struct Soup {
    std::vector<KedoVector3> vertices;
    std::vector<Polygon> polygons;
};

// Ids are kept apart from polygon numbers, so that mixing up the two shows: polygon 0 has id -1000
// and polygon 143 has id 1.
int IdOf(int polygon) {
    return polygon * 7 - 1000; // distinct, some negative
}

// A convex polygon of 3 to 8 vertices on a circle in a random plane, front facing a random way.
void AddRandomPolygon(Soup& s, Random& r, const KedoVector3& centre, float radius) {
    const int n = 3 + r.Below(6);
    KedoVector3 a(r.Uniform(-1, 1), r.Uniform(-1, 1), r.Uniform(-1, 1));
    KedoVector3 b(r.Uniform(-1, 1), r.Uniform(-1, 1), r.Uniform(-1, 1));
    a = Normalize(a);
    // Taking away the part of b that lies along a leaves the two at right angles, and both have
    // length 1. The points below therefore lie on a true circle, which makes the polygon flat and
    // convex.
    b = Normalize(b - a * DotProduct(a, b));
    Polygon p{IdOf(int(s.polygons.size())), {}};
    for (int i = 0; i < n; ++i) {
        const float angle = 6.2831853f * float(i) / float(n);
        p.vertices.push_back(int(s.vertices.size()));
        s.vertices.push_back(centre + a * (radius * std::cos(angle)) + b * (radius * std::sin(angle)));
    }
    s.polygons.push_back(p);
}

Soup Scattered(unsigned seed, int count) {
    Random r(seed);
    Soup s;
    for (int i = 0; i < count; ++i) {
        // With radii up to 6, the soup stays within 66 of the origin on x and z and within 36 on
        // y.
        const KedoVector3 c(r.Uniform(-60, 60), r.Uniform(-30, 30), r.Uniform(-60, 60));
        AddRandomPolygon(s, r, c, r.Uniform(0.5f, 6.0f));
    }
    return s;
}

// A height field of shared vertices, two triangles a cell facing up, with some loose polygons above;
// heights are flat (all 0) when `flat`, so that the tree's y scale is 0.
Soup Terrain(unsigned seed, int cells, bool flat) {
    Random r(seed);
    Soup s;
    const float size = 4.0f;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            s.vertices.push_back({(float(x) - cells / 2.0f) * size, flat ? 0.0f : r.Uniform(-3.0f, 8.0f),
                                  (float(z) - cells / 2.0f) * size});
    // Must match the order of the pushes above, z outside and x inside. With 6 cells a row has 7
    // vertices, so at(2, 1) is 9.
    auto at = [&](int x, int z) { return z * (cells + 1) + x; };
    for (int z = 0; z < cells; ++z) {
        for (int x = 0; x < cells; ++x) {
            // The two triangles of a cell share the diagonal from (x, z) to (x + 1, z + 1). Inner
            // vertices belong to several triangles, so the build's renumbering also meets vertices
            // that already have their new number.
            s.polygons.push_back({IdOf(int(s.polygons.size())), {at(x, z), at(x, z + 1), at(x + 1, z + 1)}});
            s.polygons.push_back({IdOf(int(s.polygons.size())), {at(x, z), at(x + 1, z + 1), at(x + 1, z)}});
        }
    }
    // In a flat soup the y scale is 0, and the build divides the grown bounds -0.25 and 0.25 by
    // it. The infinities clamp to cells -128 and 127, which times 0 give a box of no height at y =
    // 0. Loose polygons would give y a scale again.
    if (!flat)
        for (int i = 0; i < cells; ++i)
            AddRandomPolygon(s, r, {r.Uniform(-40, 40), r.Uniform(5, 20), r.Uniform(-40, 40)},
                             r.Uniform(1, 4));
    return s;
}

// A refused build leaves the new soup empty instead of giving a null pointer, so a test that needs
// the tree checks for nodes itself.
std::unique_ptr<KedoAABB, void (*)(KedoAABB*)> Build(const Soup& s) {
    // The soup is given up through Release and not by delete, so the pointer carries its own
    // deleter.
    auto soup = std::unique_ptr<KedoAABB, void (*)(KedoAABB*)>(new (false) KedoAABB(),
                                                               [](KedoAABB* p) { p->Release(); });
    soup->Create___(MakeBuilder(s.vertices, s.polygons), nullptr);
    return soup;
}

// ---- Walk recorders --------------------------------------------------------------------------

// The ids of the polygons handed over, in order, checking each call's arguments on the way.
struct Recorder {
    // Points at the soup being walked, which must outlive the recorder: the callback compares the
    // vertex pointer with this soup's and asks it for the ids.
    const KedoAABB* soup;
    std::vector<int> ids;
    int badCalls = 0;

    static KedoIntersectStatus Record(void* context, const int* indices, int count, const float* vertices,
                                      int stride) {
        auto* r = static_cast<Recorder*>(context);
        // Bad calls are counted here and checked once after the walk. A stride of 12 bytes means
        // three packed floats a vertex.
        if (vertices != r->soup->GetVertices() || stride != 12 || count < 0) ++r->badCalls;
        // The run handed over starts behind the id, so the id is looked up from the run's address
        // and not from its contents.
        r->ids.push_back(r->soup->GetPolygonId(indices));
        return 1;
    }
};

// Keeps the ids in the order they were handed over, repeats included; callers compare orders and
// look for repeats.
std::vector<int> BoxWalk(const KedoAABB& soup, const KedoVector3& lo, const KedoVector3& hi) {
    Recorder r{&soup, {}, 0};
    soup.ForAllSectors(lo, hi, Recorder::Record, &r);
    EXPECT_EQ(r.badCalls, 0);
    return r.ids;
}

std::vector<int> SegmentWalk(const KedoAABB& soup, const KedoVector3& p0, const KedoVector3& p1) {
    Recorder r{&soup, {}, 0};
    soup.ForAllSectorsRayHit(p0, p1, Recorder::Record, &r);
    EXPECT_EQ(r.badCalls, 0);
    return r.ids;
}

// The exact bounds, without the 0.25 that the build adds. Starts from the first vertex, so the
// polygon must have one.
void Bounds(const Soup& s, const Polygon& p, KedoVector3& lo, KedoVector3& hi) {
    lo = hi = s.vertices[size_t(p.vertices[0])];
    for (int v : p.vertices) {
        const KedoVector3& q = s.vertices[size_t(v)];
        lo = KedoVector3(std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z));
        hi = KedoVector3(std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z));
    }
}

// Touching counts as meeting, and a box may be a single point with lo equal to hi, which is how
// the build test asks whether a vertex lies in a node.
bool BoxesMeet(const KedoVector3& alo, const KedoVector3& ahi, const KedoVector3& blo,
               const KedoVector3& bhi) {
    return alo.x <= bhi.x && blo.x <= ahi.x && alo.y <= bhi.y && blo.y <= ahi.y && alo.z <= bhi.z &&
           blo.z <= ahi.z;
}

// The time and normal mean something only when hit is set.
struct BruteHit {
    bool hit;
    float t;
    KedoVector3 normal;
};

BruteHit IntersectPolygon(const Soup& s, const Polygon& p, const KedoVector3& p0, const KedoVector3& p1) {
    BruteHit h{false, 0.0f, {}};
    // Passes the soup's own vertices as floats 12 bytes apart, the layout the walks give their
    // callbacks, with the polygon's original vertex numbers.
    h.hit = KedoRayPolygonIntersect(p0, p1, -0.001f, p.vertices.data(), int(p.vertices.size()),
                                    &s.vertices[0].x, 12, h.t, h.normal);
    return h;
}

void ExpectNoRepeats(const std::vector<int>& ids) {
    std::set<int> seen(ids.begin(), ids.end());
    // The polygons of these soups have distinct ids, so a set smaller than the list means that
    // some polygon came twice.
    EXPECT_EQ(seen.size(), ids.size()) << "a polygon was handed over twice";
}

// Every query of the soup against every polygon, one by one.
void CheckAgainstBruteForce(const Soup& s, const KedoAABB& soup, unsigned seed, int queries) {
    Random r(seed);
    const KedoVector3 scale = soup.GetScale();
    // From a polygon's id to the node that holds its leaf. The soup must have a tree here, since
    // with a single face there would be no nodes to go through.
    std::map<int, const KedoAABBTree*> parentOf;
    for (int n = 0; n < soup.GetNodeArrayCount(); ++n)
        for (KedoAABBTree::TreeNode w : soup.GetNodes()[n].child)
            if (KedoAABBTree::IsLeafNode(w))
                parentOf[soup.GetPolygonId(soup.GetIndices() + KedoAABBTree::GetFaceIndices(w))] =
                    soup.GetNodes() + n;
    int boxHits = 0, segmentHits = 0;
    // Queries fall around the soup's bounds.
    KedoVector3 from = s.vertices[0], to = s.vertices[0];
    for (const KedoVector3& v : s.vertices) {
        from = KedoVector3(std::min(from.x, v.x), std::min(from.y, v.y), std::min(from.z, v.z));
        to = KedoVector3(std::max(to.x, v.x), std::max(to.y, v.y), std::max(to.z, v.z));
    }
    // The margin of 8 on each side lets some queries start or lie outside the soup.
    auto somewhere = [&] {
        return KedoVector3(r.Uniform(from.x - 8, to.x + 8), r.Uniform(from.y - 8, to.y + 8),
                           r.Uniform(from.z - 8, to.z + 8));
    };

    for (int q = 0; q < queries; ++q) {
        // Boxes: points, small and large, sometimes flat.
        const KedoVector3 c = somewhere();
        // Every fourth query is a single point, as k = 0 makes lo and hi equal; every seventh has
        // no height.
        const float k = q % 4 == 0 ? 0.0f : r.Uniform(0.0f, 15.0f);
        const KedoVector3 half(k * r.Uniform(0, 1), q % 7 == 0 ? 0.0f : k * r.Uniform(0, 1),
                               k * r.Uniform(0, 1));
        const KedoVector3 lo = c - half, hi = c + half;
        const std::vector<int> walked = BoxWalk(soup, lo, hi);
        ExpectNoRepeats(walked);
        const std::set<int> got(walked.begin(), walked.end());
        // One direction only: a polygon whose exact bounds meet the query must have been handed
        // over. Extra polygons are allowed, because the walk tests quantised boxes that are larger
        // than the polygons; the next loop limits those.
        for (const Polygon& p : s.polygons) {
            KedoVector3 plo, phi;
            Bounds(s, p, plo, phi);
            if (BoxesMeet(plo, phi, lo, hi)) {
                ++boxHits;
                EXPECT_TRUE(got.count(p.id)) << "box query " << q << " missed polygon " << p.id;
            }
        }
        // Leaves have no box of their own: a polygon is handed over when its parent's box meets.
        for (int id : got) {
            // This must stop the function on failure: operator[] below would insert a null node
            // for an unknown id, and the call would go through it.
            ASSERT_TRUE(parentOf.count(id)) << "unknown id " << id;
            EXPECT_TRUE(parentOf[id]->Overlaps(scale, lo, hi)) << "box query " << q << " polygon " << id;
        }

        // Segments: short and long, some straight down, some along an axis.
        const KedoVector3 p0 = somewhere();
        // Mostly downwards: ground is hit from above.
        KedoVector3 d(r.Uniform(-1, 1), r.Uniform(-1, q % 3 ? 0.2f : 1.0f), r.Uniform(-1, 1));
        // Directions with zero components are set outright, since random numbers would hardly ever
        // give them, and a test that divides by the segment's extent has to cope with them.
        if (q % 5 == 1) d = KedoVector3(0.0f, -1.0f, 0.0f);
        if (q % 5 == 2) d = KedoVector3(q % 2 ? 1.0f : -1.0f, 0.0f, 0.0f);
        // Every third segment is long, 60 to 150 times d, to cross many nodes; the others are at
        // most 12 times d, so that many end before they reach anything.
        const KedoVector3 p1 = p0 + d * (q % 3 == 0 ? r.Uniform(60, 150) : r.Uniform(0.5f, 12.0f));
        const std::vector<int> crossed = SegmentWalk(soup, p0, p1);
        ExpectNoRepeats(crossed);
        const std::set<int> met(crossed.begin(), crossed.end());
        // Starts as the answer RayHit gives for no hit, time 1.1 and normal (0, 1, 0), so the
        // comparison of times below needs no separate case for a miss.
        BruteHit nearest{false, 1.1f, {0.0f, 1.0f, 0.0f}};
        std::set<float> hitTimes;
        for (const Polygon& p : s.polygons) {
            const BruteHit h = IntersectPolygon(s, p, p0, p1);
            if (!h.hit) continue;
            ++segmentHits;
            hitTimes.insert(h.t);
            EXPECT_TRUE(met.count(p.id)) << "segment " << q << " missed polygon " << p.id;
            if (h.t < nearest.t) nearest = h;
        }
        KedoVector3 normal;
        const float t = soup.RayHit(p0, p1, normal);
        // Compared exactly: pruning by boxes may change which polygons are tried, but not the time
        // computed for the nearest one.
        EXPECT_EQ(t, nearest.t) << "segment " << q;
        if (hitTimes.empty()) {
            EXPECT_EQ(normal.y, 1.0f);
        } else if (hitTimes.count(t) == 1) {
            // The normal is the nearest polygon's; ties of t may pick either, so compare one of them.
            bool found = false;
            // Goes through the polygons again, because `nearest` kept only the first of several
            // with the same time, while the walk may have met another of them first.
            for (const Polygon& p : s.polygons) {
                const BruteHit h = IntersectPolygon(s, p, p0, p1);
                if (h.hit && h.t == t && h.normal.x == normal.x && h.normal.y == normal.y &&
                    h.normal.z == normal.z)
                    found = true;
            }
            EXPECT_TRUE(found) << "segment " << q;
        }
        // The first hit in walk order: some polygon's t, or 1.1 for none.
        const float first = soup.RayTest(p0, p1);
        // Which hit comes first depends on the shape of the tree, so the check is that the time
        // belongs to some polygon that the segment really hits.
        if (hitTimes.empty())
            EXPECT_EQ(first, 1.1f);
        else
            EXPECT_TRUE(hitTimes.count(first)) << "segment " << q << " first hit " << first;
    }
    // The queries did meet things.
    EXPECT_GT(boxHits, queries / 4);
    // Both counters count pairs of query and polygon. With 2000 queries, more than 500 box pairs
    // and 100 segment pairs must meet; otherwise the loops above would pass while checking next to
    // nothing.
    EXPECT_GT(segmentHits, queries / 20);
}

// Levels of nodes below and including `node`.
int Levels(const KedoAABB& soup, const KedoAABBTree& node) {
    // Leaves add nothing, so a node with two leaves counts 1, and a chain of n nodes counts n.
    int deepest = 0;
    for (KedoAABBTree::TreeNode w : node.child)
        if (!KedoAABBTree::IsLeafNode(w))
            deepest = std::max(deepest, Levels(soup, soup.GetNodes()[KedoAABBTree::GetNodeIndex(w)]));
    return deepest + 1;
}

} // namespace

// ---- Random soups against brute force ------------------------------------------------------------

TEST(KedoAABB, RandomSoupsWalkAndAnswerAsBruteForce) {
    struct Case {
        const char* name;
        Soup soup;
    };
    const Case cases[] = {
        {"scattered", Scattered(11, 700)},
        {"terrain", Terrain(23, 18, false)},
        {"flat terrain", Terrain(37, 14, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto soup = Build(c.soup);
        // Has to end the test when it fails, as the next line dereferences the first node.
        ASSERT_NE(soup->GetNodes(), nullptr);
        EXPECT_LE(Levels(*soup, soup->GetNodes()[0]), KedoAABB::kMaxLevels);
        CheckAgainstBruteForce(c.soup, *soup, 101, 2000);
    }
}

TEST(KedoAABB, LoadedBlockWalksAsTheTreeItWasWrittenFrom) {
    const Soup s = Scattered(5, 400);
    const auto built = Build(s);
    KedoAABB loaded;
    ASSERT_TRUE(aabbtest::Load(loaded, aabbtest::Write(aabbtest::PartsOf(*built))));
    ASSERT_EQ(loaded.GetNodeArrayCount(), built->GetNodeArrayCount());
    EXPECT_EQ(loaded.CalcNodeCount(), built->CalcNodeCount());
    Random r(77);
    for (int q = 0; q < 300; ++q) {
        const KedoVector3 a(r.Uniform(-70, 70), r.Uniform(-35, 35), r.Uniform(-70, 70));
        const KedoVector3 b(r.Uniform(-70, 70), r.Uniform(-35, 35), r.Uniform(-70, 70));
        // A box query needs its lower corner below its upper one on each axis, so a and b are
        // sorted per axis here; the segment uses them as they are.
        const KedoVector3 lo(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
        const KedoVector3 hi(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
        // Compares whole lists, so the loaded tree must hand over the same polygons in the same
        // order and not merely the same set.
        EXPECT_EQ(BoxWalk(loaded, lo, hi), BoxWalk(*built, lo, hi));
        EXPECT_EQ(SegmentWalk(loaded, a, b), SegmentWalk(*built, a, b));
    }
}

// ---- The build -----------------------------------------------------------------------------------

TEST(KedoAABB, BuildPutsEachFaceInOneLeafWithItsIdAndVertices) {
    const Soup s = Terrain(3, 6, false);
    const auto soup = Build(s);
    const int faces = int(s.polygons.size());
    // A tree with two children at each node and one face in each leaf has one node fewer than it
    // has faces: 2 * 36 triangles and 6 loose polygons make 78 faces and 77 nodes.
    ASSERT_EQ(soup->GetNodeArrayCount(), faces - 1);
    EXPECT_EQ(soup->CalcNodeCount(), faces - 1);
    EXPECT_EQ(soup->GetVertexCount(), int(s.vertices.size()));

    // Scale: the largest coordinate on each axis over 128 cells.
    float largest[3] = {0, 0, 0};
    for (const KedoVector3& v : s.vertices) {
        largest[0] = std::max(largest[0], std::fabs(v.x));
        largest[1] = std::max(largest[1], std::fabs(v.y));
        largest[2] = std::max(largest[2], std::fabs(v.z));
    }
    // Exact equality is fair: 1/128 is a power of two, so the build's multiplication by 0.0078125
    // gives the same float as this division.
    EXPECT_EQ(soup->GetScale().x, largest[0] / 128.0f);
    EXPECT_EQ(soup->GetScale().y, largest[1] / 128.0f);
    EXPECT_EQ(soup->GetScale().z, largest[2] / 128.0f);

    // Depth-first, back child first: every leaf once, its polygon's corners unchanged, every node's box
    // around everything below it, and vertices numbered in the order the leaves first use them.
    std::map<int, int> polygonOf;
    for (size_t i = 0; i < s.polygons.size(); ++i) polygonOf[s.polygons[i].id] = int(i);
    std::set<int> leaves;
    // The number that the next vertex not seen before must have. A larger index would mean a
    // number was skipped, a smaller one is a vertex used again, and an equal one is a first use
    // and moves the counter on.
    int nextNew = 0;
    // A std::function, so that the lambda can call itself. The path is passed by value, so each
    // branch has its own list of the nodes above it and nothing needs taking off on return.
    std::function<void(const KedoAABBTree&, std::vector<const KedoAABBTree*>)> visit =
        [&](const KedoAABBTree& node, std::vector<const KedoAABBTree*> path) {
            path.push_back(&node);
            for (KedoAABBTree::TreeNode w : node.child) {
                if (!KedoAABBTree::IsLeafNode(w)) {
                    visit(soup->GetNodes()[KedoAABBTree::GetNodeIndex(w)], path);
                    continue;
                }
                const int* run = soup->GetIndices() + KedoAABBTree::GetFaceIndices(w);
                const int id = soup->GetPolygonId(run);
                ASSERT_TRUE(polygonOf.count(id));
                // insert reports false for an id already in the set, so this fails when a face
                // sits in two leaves.
                EXPECT_TRUE(leaves.insert(id).second);
                const Polygon& p = s.polygons[size_t(polygonOf[id])];
                ASSERT_EQ(KedoAABBTree::GetIndexCount(w), int(p.vertices.size()));
                for (size_t j = 0; j < p.vertices.size(); ++j) {
                    // Corners are compared by position, as their numbers changed in the build;
                    // their order within the polygon must be the same.
                    const KedoVector3 v = soup->GetVertex(run[j]);
                    const KedoVector3& want = s.vertices[size_t(p.vertices[j])];
                    EXPECT_EQ(v.x, want.x);
                    EXPECT_EQ(v.y, want.y);
                    EXPECT_EQ(v.z, want.z);
                    EXPECT_LE(run[j], nextNew);
                    if (run[j] == nextNew) ++nextNew;
                    for (const KedoAABBTree* n : path) {
                        KedoVector3 lo, hi;
                        n->GetBox(soup->GetScale(), lo, hi);
                        EXPECT_TRUE(BoxesMeet(v, v, lo, hi));
                    }
                }
            }
        };
    visit(soup->GetNodes()[0], {});
    EXPECT_EQ(int(leaves.size()), faces);
    // Each vertex of this soup belongs to some polygon, so the new numbers run through the whole
    // array without a gap.
    EXPECT_EQ(nextNew, int(s.vertices.size()));
}

TEST(KedoAABB, BuildReportsProgress) {
    // Static, so that the progress lambda can reach it without a capture. The clear keeps apart
    // several runs of the test in one process.
    static std::vector<std::pair<int, int>> reports;
    reports.clear();
    const Soup s = Scattered(9, 10);
    KedoAABB soup;
    soup.Create___(MakeBuilder(s.vertices, s.polygons), [](int kind, int total) {
        reports.push_back({kind, total});
    });
    ASSERT_FALSE(reports.empty());
    // Kind 0 announces the total of 3 * 10 = 30 before any work. The reports that follow number
    // 29, because ten faces need only nine nodes.
    EXPECT_EQ(reports[0], std::make_pair(0, 30));
    // One report per face, per node and per leaf.
    EXPECT_EQ(int(reports.size()) - 1, 10 + 9 + 10);
    for (size_t i = 1; i < reports.size(); ++i) EXPECT_EQ(reports[i], std::make_pair(1, 0));
}

TEST(KedoAABB, BoxesBeyondTheOutermostCellsAreClamped) {
    // Everything within [-1, 1]: one cell is 1/128, and the growth by 0.25 would reach 32 cells past.
    const std::vector<KedoVector3> v = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0},
                                        {-1, 1, 0},  {0, 0, 1},  {0, 0, -1}};
    // On each axis the soup reaches from -1 to 1, and the grown bounds -1.25 and 1.25 divided by
    // 1/128 give -160 and 160. The lower cell is clamped to -128; the upper one would be 160 - 1 =
    // 159 and becomes 127.
    const auto soup = Build({v, {{1, {0, 1, 2}}, {2, {0, 2, 3}}, {3, {4, 0, 5}}}});
    const KedoAABBTree& root = soup->GetNodes()[0];
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(root.cellMin[k], -128);
        EXPECT_EQ(root.cellMax[k], 127);
    }
    KedoVector3 lo, hi;
    root.GetBox(soup->GetScale(), lo, hi);
    // -128/128 is -1 and (127 + 1)/128 is 1. The clamping cuts off only the growth, because the
    // scale is taken from the largest coordinate and so the vertices themselves stay inside.
    EXPECT_EQ(lo.x, -1.0f);
    EXPECT_EQ(hi.x, 1.0f);
}

TEST(KedoAABB, EvenlyStraddlingFacesAreSplitInHalves) {
    // Four faces on top of each other straddle every middle: no split point separates them, so each
    // node takes half.
    const std::vector<KedoVector3> v = {{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}};
    // On x the root's cells run from -128 to 127, so its middle is 0, while each grown box spans
    // -1.25 to 1.25. No box lies wholly below, none is moved, and the split falls back to 4 / 2 =
    // 2.
    const auto soup = Build({v, {{1, {0, 1, 2}}, {2, {0, 1, 2}}, {3, {0, 1, 2}}, {4, {0, 1, 2}}}});
    ASSERT_EQ(soup->GetNodeArrayCount(), 3);
    const KedoAABBTree* nodes = soup->GetNodes();
    EXPECT_EQ(nodes[0].child[0], KedoAABBTree::NodeWord(1));
    EXPECT_EQ(nodes[0].child[1], KedoAABBTree::NodeWord(2));
    // Ids in face order, leaves in box order.
    const int* idx = soup->GetIndices();
    // Nothing was swapped on the way down, so the boxes are still in the order of the faces.
    EXPECT_EQ(soup->GetPolygonId(idx + KedoAABBTree::GetFaceIndices(nodes[1].child[0])), 1);
    EXPECT_EQ(soup->GetPolygonId(idx + KedoAABBTree::GetFaceIndices(nodes[1].child[1])), 2);
    EXPECT_EQ(soup->GetPolygonId(idx + KedoAABBTree::GetFaceIndices(nodes[2].child[0])), 3);
    EXPECT_EQ(soup->GetPolygonId(idx + KedoAABBTree::GetFaceIndices(nodes[2].child[1])), 4);
}

TEST(KedoAABB, LopsidedSplitsStayWithinTheWalkStack) {
    // Faces that the middle split peels off one at a time: face j spans x from j + 0.5 to
    // 63.5 + j/2, so that at each node exactly one face lies wholly below the middle, and a long
    // face keeps the box's far end at the last cell. Unchecked this makes a tree one level deeper
    // per face.
    auto chain = [](int count) {
        Soup s;
        // Adds a triangle squashed to a line on the x axis. It has no area, but the build looks at
        // bounds alone, and these are exactly a to b before the growth.
        auto edge = [&](float a, float b, int id) {
            const int first = int(s.vertices.size());
            s.vertices.push_back({a, 0.0f, 0.0f});
            s.vertices.push_back({b, 0.0f, 0.0f});
            s.vertices.push_back({b, 0.0f, 0.0f});
            s.polygons.push_back({id, {first, first + 1, first + 2}});
        };
        // The scale on x is 1, as the largest coordinate is 128. Once j faces are gone, the node
        // spans cells j to 127 and its middle is 64 + j/2. Face j ends at 63.75 + j/2 with its
        // growth, just below; face j + 1 ends at 64.25 + j/2, just above.
        for (int j = 0; j < count; ++j) edge(float(j) + 0.5f, 63.5f + float(j) / 2.0f, j);
        // This face starts above each of those middles and so stays in the front part to the last
        // node. On x one face lies on each side, which costs less than y and z, where all of them
        // straddle.
        edge(100.0f, 128.0f, 1000);
        return s;
    };
    // Short chains come out as they are split, one level per face peeled...
    const Soup few = chain(20);
    const auto shallow = Build(few);
    // 21 faces make 20 nodes, and with one face peeled off at each they form a single chain.
    EXPECT_EQ(Levels(*shallow, shallow->GetNodes()[0]), 20);
    // ...long ones are halved where the levels would run out, and every face is still found.
    const Soup many = chain(60);
    const auto deep = Build(many);
    // Peeled one at a time, 61 faces would need 60 levels.
    EXPECT_EQ(Levels(*deep, deep->GetNodes()[0]), KedoAABB::kMaxLevels);
    EXPECT_EQ(BoxWalk(*deep, {-200, -1, -1}, {200, 1, 1}).size(), many.polygons.size());
    KedoAABB loaded;
    // The reader refuses trees that are too deep, so a built tree must also stay within its limit
    // to be loadable again.
    EXPECT_TRUE(aabbtest::Load(loaded, aabbtest::Write(aabbtest::PartsOf(*deep))));
}

TEST(KedoAABB, OneFaceHasNoTreeAndIsHandedOverWhole) {
    const std::vector<KedoVector3> v = {{0, 0, 0}, {0, 0, 2}, {2, 0, 0}, {2, 0, 2}};
    const auto soup = Build({v, {{42, {0, 1, 3, 2}}}});
    EXPECT_EQ(soup->GetNodes(), nullptr);
    EXPECT_EQ(soup->CalcNodeCount(), 0);
    // The walks hand the whole index array to the callback, so it holds the vertex indices only.
    ASSERT_EQ(soup->GetIndexCount(), 4);
    // Both queries are far from the square, yet each hands it over. The run starts at the very
    // beginning of the index array, where no id word precedes it; the id reported is then 0, not
    // 42.
    for (const std::vector<int>& ids :
         {BoxWalk(*soup, {50, 50, 50}, {60, 60, 60}), SegmentWalk(*soup, {9, 9, 9}, {9, 8, 9})})
        EXPECT_EQ(ids, std::vector<int>{0});
    struct Whole {
        const KedoAABB* soup;
        int calls = 0;
        static KedoIntersectStatus Check(void* c, const int* indices, int count, const float*, int) {
            auto* w = static_cast<Whole*>(c);
            ++w->calls;
            EXPECT_EQ(indices, w->soup->GetIndices());
            EXPECT_EQ(count, 4);
            return 1;
        }
    } whole{soup.get()};
    soup->ForAllSectors({0, 0, 0}, {1, 1, 1}, Whole::Check, &whole);
    soup->ForAllSectorsRayHit({0, 0, 0}, {1, 1, 1}, Whole::Check, &whole);
    EXPECT_EQ(whole.calls, 2);
    KedoVector3 n;
    EXPECT_FLOAT_EQ(soup->RayHit({1, 1, 1}, {1, -1, 1}, n), 0.5f);
    EXPECT_GT(n.y, 0.0f);
}

TEST(KedoAABB, BuilderRefusesFacesItCannotEncode) {
    std::vector<KedoVector3> ring;
    // 127 * 0.049 is about 6.22, less than a full turn of 6.28, so the 128 points are distinct and
    // go round once.
    for (int i = 0; i < 128; ++i)
        ring.push_back({std::cos(float(i) * 0.049f), 0.0f, std::sin(float(i) * 0.049f)});
    std::vector<int> all127(127), all128(128);
    for (int i = 0; i < 128; ++i) {
        all128[size_t(i)] = i;
        if (i < 127) all127[size_t(i)] = i;
    }
    const std::vector<KedoVector3> tri = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};

    struct Case {
        const char* name;
        KedoPolySoupBuilder builder;
        bool accepted;
    };
    KedoPolySoupBuilder shortIndices = MakeBuilder(tri, {{1, {0, 1, 2}}, {2, {0, 2, 1}}});
    // Two triangles take 2 * (1 + 3) = 8 words, so the second face, starting at word 4, needs one
    // more than the 7 claimed.
    shortIndices.indexCount = 7; // the second face runs past the words given
    KedoPolySoupBuilder shortVertices = MakeBuilder(tri, {{1, {0, 1, 2}}, {2, {0, 2, 1}}});
    // The array holds only three vertices. This fails the check of counts against arrays, before
    // any face is looked at.
    shortVertices.vertexCount = 4;
    const Case cases[] = {
        {"127 indices", MakeBuilder(ring, {{1, all127}, {2, {0, 1, 2}}}), true},
        {"128 indices", MakeBuilder(ring, {{1, all128}, {2, {0, 1, 2}}}), false},
        {"vertex past the end", MakeBuilder(tri, {{1, {0, 1, 3}}, {2, {0, 1, 2}}}), false},
        {"negative vertex", MakeBuilder(tri, {{1, {0, -1, 2}}, {2, {0, 1, 2}}}), false},
        {"index words missing", shortIndices, false},
        {"vertices missing", shortVertices, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A soup already holding something keeps it when the build is refused.
        const auto soup = Build({tri, {{9, {0, 1, 2}}, {8, {2, 1, 0}}}});
        testing::internal::CaptureStderr();
        soup->Create___(c.builder, nullptr);
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.accepted) {
            // The count includes one id word a face: 1 + 127 + 1 + 3 = 132 for the longest polygon
            // accepted.
            EXPECT_EQ(soup->GetIndexCount(), c.builder.indexCount);
            EXPECT_EQ(err, "");
        } else {
            // Still the two triangles from before, 2 * (1 + 3) words: a refused build returns
            // before anything in the soup is replaced.
            EXPECT_EQ(soup->GetIndexCount(), 8);
            EXPECT_NE(err.find("KedoAABB"), std::string::npos);
        }
    }
}

TEST(KedoAABB, ArraysGoBackToTheAllocatorThatMadeThem) {
    CountingAllocator counting;
    // The allocator pointer is global, so it has to be put back for the tests that follow.
    KedoAllocator* const saved = clsnAlloc;
    clsnAlloc = &counting;
    {
        const auto soup = Build(Scattered(1, 5));
        // The two are the vertex and the index array. The nodes and the scratch arrays of the
        // build come from plain new and do not show here.
        EXPECT_EQ(counting.live, 2);
        // Changing the pointer while the soup still lives is the point of the test: its arrays
        // must go back to the allocator they came from, not to the one current at the time. If
        // they went elsewhere, the count below would stay at 2.
        clsnAlloc = saved; // the game points it elsewhere before the soup goes
    }
    EXPECT_EQ(counting.live, 0);
    clsnAlloc = saved;
}

// ---- Node tests ----------------------------------------------------------------------------------

TEST(KedoAABBTree, SegmentTestClipsSidesAndSpansHeights) {
    // Cells 0 to 1 at scale 1: the box [0, 2] on every axis.
    KedoAABBTree node{{0, 0, 0}, {1, 1, 1}, {1u, 1u}};
    const KedoVector3 scale(1, 1, 1);
    struct Case {
        const char* name;
        KedoVector3 p0, p1;
        bool meets;
    };
    // The diagonals are told apart at x = 0. The first gets there at t = 2/3 with z = 1.5 + 2.5 *
    // 2/3, about 3.17 and outside; the second at t = 0.4 with z = 0.5 + 2.5 * 0.4 = 1.5 and
    // inside. Touching the top or bottom counts as meeting, but running along the min x plane, or
    // leaving from the max x plane, does not.
    const Case cases[] = {
        {"through", {-1, 1, 1}, {3, 1, 1}, true},
        {"inside", {0.5f, 0.5f, 0.5f}, {1, 1, 1}, true},
        {"beside in x", {-3, 1, 1}, {-1, 1, 1}, false},
        {"beside in z", {1, 1, 2.5f}, {1, 1, 5}, false},
        {"diagonal past the corner", {-1, 1, 1.5f}, {0.5f, 1, 4}, false},
        {"diagonal through the corner", {-1, 1, 0.5f}, {1.5f, 1, 3}, true},
        {"straight down through", {1, 5, 1}, {1, -5, 1}, true},
        {"wholly above", {1, 3, 1}, {1, 4, 1}, false},
        {"wholly below", {1, -3, 1}, {1, -1, 1}, false},
        {"ends at the top", {1, 2, 1}, {1, 3, 1}, true},
        {"lying on the bottom", {0.5f, 0, 1}, {1.5f, 0, 1}, true},
        {"dips under the box outside it", {-2, 5, 1}, {-1, -5, 1}, false},
        {"starts on the max x plane going out", {2, 1, 1}, {3, 1, 1}, false},
        {"ends on the max x plane", {1, 1, 1}, {2, 1, 1}, true},
        {"along the min x plane", {0, 1, 0.5f}, {0, 1, 1.5f}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(node.RayIntersect(scale, c.p0, c.p1), c.meets) << c.name;
}

TEST(KedoAABBTree, BoxTestCountsTouchingAsMeeting) {
    // The upper cell is the last one inside, so a box ends at (cellMax + 1) * scale: on x at (1 +
    // 1) * 0.5 = 1, on y at (0 + 1) * 2 = 2.
    KedoAABBTree node{{-2, 0, 4}, {1, 0, 5}, {1u, 1u}};
    const KedoVector3 scale(0.5f, 2.0f, 1.0f); // box x [-1, 1], y [0, 2], z [4, 6]
    struct Case {
        KedoVector3 lo, hi;
        bool meets;
    };
    // The second case touches the box at its corner (1, 2, 6) alone. The six misses each stay 0.01
    // away from a different face of the box and overlap it on the other two axes.
    const Case cases[] = {
        {{0, 1, 5}, {0, 1, 5}, true},      {{1, 2, 6}, {3, 3, 7}, true},
        {{1.01f, 0, 4}, {2, 1, 5}, false}, {{-3, 0, 4}, {-1.01f, 1, 5}, false},
        {{0, 2.01f, 4}, {0, 3, 5}, false}, {{0, -1, 4}, {0, -0.01f, 5}, false},
        {{0, 0, 6.01f}, {0, 1, 7}, false}, {{0, 0, 2}, {0, 1, 3.99f}, false},
        {{-9, -9, -9}, {9, 9, 9}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(node.Overlaps(scale, c.lo, c.hi), c.meets) << c.lo.x << " " << c.lo.y << " " << c.lo.z;
}

// ---- Walk control ----------------------------------------------------------------------------------

TEST(KedoAABB, CallbackAnsweringZeroEndsTheWalk) {
    const auto soup = Build(Scattered(2, 50));
    struct Stop {
        int calls = 0;
        static KedoIntersectStatus Once(void* c, const int*, int, const float*, int) {
            ++static_cast<Stop*>(c)->calls;
            return 0;
        }
    };
    Stop box, segment;
    soup->ForAllSectors({-100, -100, -100}, {100, 100, 100}, Stop::Once, &box);
    soup->ForAllSectorsRayHit({-100, 0, -100}, {100, 0, 100}, Stop::Once, &segment);
    // Exactly one call shows both that the walk reached a leaf and that the 0 stopped it, also out
    // of the nodes still waiting.
    EXPECT_EQ(box.calls, 1);
    EXPECT_EQ(segment.calls, 1);
}

TEST(KedoAABB, ChildOnesSubtreeIsWalkedBeforeChildZeros) {
    const Soup s = Terrain(4, 4, false);
    const auto soup = Build(s);
    // The expected order from the tree itself: at each node, leaf children in order, then the inner
    // children, the later one first.
    std::vector<int> expected;
    // A stack, so the child pushed last is taken first: child 1's subtree is finished before child
    // 0's begins. Leaves are handed over at once when their node is visited, ahead of any deeper
    // ones.
    std::vector<const KedoAABBTree*> pending{soup->GetNodes()};
    while (!pending.empty()) {
        const KedoAABBTree* n = pending.back();
        pending.pop_back();
        for (KedoAABBTree::TreeNode w : n->child) {
            if (KedoAABBTree::IsLeafNode(w))
                expected.push_back(soup->GetPolygonId(soup->GetIndices() + KedoAABBTree::GetFaceIndices(w)));
            else
                pending.push_back(soup->GetNodes() + KedoAABBTree::GetNodeIndex(w));
        }
    }
    // The query contains the whole soup, so no node is rejected and the order depends on the tree
    // alone.
    EXPECT_EQ(BoxWalk(*soup, {-1000, -1000, -1000}, {1000, 1000, 1000}), expected);
}

TEST(KedoAABB, CallbackMayWalkAnotherTree) {
    const Soup outerSoup = Scattered(3, 60), innerSoup = Terrain(8, 8, false);
    const auto outer = Build(outerSoup), inner = Build(innerSoup);
    const KedoVector3 p0(1, 30, 1), p1(1.5f, -30, 0.5f);
    KedoVector3 normal;
    // Both reference answers are taken with no other walk under way, to compare with those found
    // in the nested walks.
    const float alone = inner->RayHit(p0, p1, normal);
    const std::vector<int> outerAlone = BoxWalk(*outer, {-40, -40, -40}, {40, 40, 40});

    // Starts a ray query on the inner soup from within each callback of the outer walk. If walks
    // shared one stack, the inner query would overwrite the nodes that the outer one has still to
    // visit.
    struct Nested {
        const KedoAABB* outer;
        const KedoAABB* inner;
        KedoVector3 p0, p1;
        std::vector<int> ids;
        std::vector<float> innerHits;
        static KedoIntersectStatus Visit(void* c, const int* indices, int, const float*, int) {
            auto* n = static_cast<Nested*>(c);
            n->ids.push_back(n->outer->GetPolygonId(indices));
            KedoVector3 normal;
            n->innerHits.push_back(n->inner->RayHit(n->p0, n->p1, normal));
            return 1;
        }
    } nested{outer.get(), inner.get(), p0, p1, {}, {}};
    outer->ForAllSectors({-40, -40, -40}, {40, 40, 40}, Nested::Visit, &nested);
    EXPECT_EQ(nested.ids, outerAlone);
    // Without a single visit the loop below would compare nothing and still pass.
    ASSERT_FALSE(nested.innerHits.empty());
    for (float t : nested.innerHits) EXPECT_EQ(t, alone);
    // A miss would give 1.1, so this makes sure that the ray does hit the terrain and the
    // comparison means something.
    EXPECT_LT(alone, 1.0f);
}

TEST(KedoAABB, RayTestTakesTheFirstPolygonInWalkOrderAndRayHitTheNearest) {
    // Two squares facing +y at heights 1 and 3; the lower one lies below the split and is the back
    // child, handed over first.
    const std::vector<KedoVector3> v = {{0, 1, 0}, {0, 1, 2}, {2, 1, 2}, {2, 1, 0},
                                        {0, 3, 0}, {0, 3, 2}, {2, 3, 2}, {2, 3, 0}};
    // On y the scale is 3/128 and the root's cells run from 32 to 127, so the middle is (0.75 + 3)
    // / 2 = 1.875. The lower box ends at 1.25 and the upper one starts at 2.75: one on each side,
    // cost 0. On x and z both boxes straddle, cost 2, so y is chosen.
    const auto soup = Build({v, {{10, {0, 1, 2, 3}}, {30, {4, 5, 6, 7}}}});
    EXPECT_EQ(
        soup->GetPolygonId(soup->GetIndices() + KedoAABBTree::GetFaceIndices(soup->GetNodes()[0].child[0])),
        10);
    const KedoVector3 p0(1, 4, 1), p1(1, 0, 1);
    // The segment drops from y = 4 to y = 0, so the square at height 1 is met at 3/4 and the one
    // at height 3 at 1/4.
    EXPECT_FLOAT_EQ(soup->RayTest(p0, p1), 0.75f);
    KedoVector3 normal;
    EXPECT_FLOAT_EQ(soup->RayHit(p0, p1, normal), 0.25f);
    EXPECT_EQ(normal.x, 0.0f);
    EXPECT_GT(normal.y, 0.0f);
    EXPECT_EQ(normal.z, 0.0f);
    // Nothing met: 1.1, and (0, 1, 0) as the normal.
    normal = KedoVector3(5, 5, 5);
    // The segment passes beside both squares. The fives put into the normal beforehand show that a
    // miss writes the normal too and does not leave the caller's value.
    EXPECT_EQ(soup->RayHit({5, 4, 5}, {5, 0, 5}, normal), 1.1f);
    EXPECT_EQ(soup->RayTest({5, 4, 5}, {5, 0, 5}), 1.1f);
    EXPECT_EQ(normal.x, 0.0f);
    EXPECT_EQ(normal.y, 1.0f);
    EXPECT_EQ(normal.z, 0.0f);
}

TEST(KedoAABB, PolygonsWithoutAPlaneAreNeverHit) {
    // Leaves of one and two vertices can be encoded, but have no plane to meet.
    const std::vector<KedoVector3> v = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    // The third face has no vertices, so its box stays inside out, with its minimum far above its
    // maximum. Such a box does not widen the nodes above it, and the face still gets a leaf, with
    // a count of 0.
    const auto soup = Build({v, {{1, {0}}, {2, {0, 1}}, {3, {}}}});
    KedoVector3 normal;
    EXPECT_EQ(soup->RayHit({0.2f, 1, 0.2f}, {0.2f, -1, 0.2f}, normal), 1.1f);
    EXPECT_EQ(soup->RayTest({0.2f, 1, 0.2f}, {0.2f, -1, 0.2f}), 1.1f);
}

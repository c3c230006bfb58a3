// The terrain renderer through the recording graphics back end: which patches are drawn near or far,
// in which order and with which culling, the vertex cache, the shared strip, the layer limits and
// the texture maps, and the shadow pass's volume.
#include "engine/render/gc/terrainfile/gcTerrainRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/render/KedoTextureOverlay.h"
#include "engine/render/NullVideo.h"
#include "engine/render/gc/gcConsoleFixture_test.h"
#include "engine/render/gc/gcLight.h"
#include "engine/render/gc/gcNativeSurface.h"
#include "engine/render/gc/gcShadowCamera.h"
#include "engine/render/gc/terrainfile/TerrainFileBuilder_test.h"
#include "engine/render/gc/terrainfile/gcTerrainObj.h"
#include "engine/scene/objects/KedoObject.h"

namespace {

using terraintest::TerrainFile;

// A 31 x 31 grid of 2-metre cells covered by four 16 x 16 leaves under one root: the terrain spans
// -30 to 30 in x and z, its mirrored copies reach 90.
// The child bits name the quadrants about the reference point: 0x1 x and z less, 0x2 x less and z
// greater, 0x4 x greater and z less, 0x8 both greater.
TerrainFile FourLeaves(std::vector<uint8_t> layers = {0}) {
    TerrainFile f;
    f.extents[0] = -15, f.extents[1] = 15, f.extents[2] = -15, f.extents[3] = 15;
    f.Node(0, 30, 0, 30, 0xF);
    f.Leaf(0, 0, layers);
    f.Leaf(0, 15, layers);
    f.Leaf(15, 0, layers);
    f.Leaf(15, 15, layers);
    return f;
}

struct Visit {
    int copy;
    const _QTreeNode* node;
    bool nearPatch;
    host::gx::CullMode cull;
};

void Record(void* user, int copy, const _QTreeNode* node, bool nearPatch) {
    static_cast<std::vector<Visit>*>(user)->push_back(
        Visit{copy, node, nearPatch, host::gx::GetState().cullMode});
}

// A scene object with a box of its own.
class BoxObject : public KedoObject {
public:
    explicit BoxObject(const KedoVector4& half) : KedoObject("box"), mHalf(half) {}
    const KedoVector4& GetDimensions() const override { return mHalf; }

private:
    KedoVector4 mHalf;
};

class TerrainRenderTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        gcTerrainObj::SetLodIndices(false);
        terrainrender::SetPatchObserver(Record, &visits);
        camera->SetViewport(0, 0, 639, 479);
    }
    void TearDown() override {
        terrainrender::SetPatchObserver(nullptr, nullptr);
        gcTerrainObj::SetLodIndices(false);
        if (terrain) terrain->Release();
        if (video) video->Release();
        ConsoleTest::TearDown();
    }
    gcTerrainObj& Load(const TerrainFile& f, KedoVideo* from = nullptr) {
        if (terrain) terrain->Release();
        const std::vector<uint8_t> bytes = f.Bytes();
        terrain = new (false) gcTerrainObj(from, bytes.data(), bytes.size());
        EXPECT_TRUE(terrain->Ok()) << terrain->GetError();
        return *terrain;
    }
    // The same with a tile and a detail texture named for each of the first eight tiles.
    gcTerrainObj& LoadTextured(TerrainFile f) {
        if (!video) video = new (false) NullVideo();
        for (int i = 0; i < 8; ++i) {
            f.tiles[i] = "tile" + std::to_string(i);
            f.details[i] = "detail" + std::to_string(i);
        }
        return Load(f, video);
    }
    // The camera at eye looking along front.
    void Place(const KedoVector3& eye, const KedoVector3& front) {
        const KedoVector3 hint = std::fabs(front.y) > 0.9f ? KedoVector3(0, 0, 1) : KedoVector3(0, 1, 0);
        camera->SetObjectMatrix(DirectionMatrix(front, hint, eye));
        camera->UpdatePosition(0.0f);
    }
    void Draw() {
        visits.clear();
        backend.draws.clear();
        terrain->Render(camera, identityMatrix, 0);
    }

    gcTerrainObj* terrain = nullptr;
    NullVideo* video = nullptr;
    std::vector<Visit> visits;
    alignas(32) uint8_t fifo2[256];
};

// Distance from a point to a leaf's box placed by a copy's mirror (x, z only).
float PlacedDistance(const gcTerrainObj& t, int copy, const _QTreeNode* n, const KedoVector3& p) {
    auto mirror = [](float v, int k, float lo, float hi) {
        return k == 0 ? 2 * lo - v : (k == 2 ? 2 * hi - v : v);
    };
    const float cx = mirror(n->centre.x, copy % 3, t.GetExtentMin().x, t.GetExtentMax().x);
    const float cz = mirror(n->centre.z, copy / 3, t.GetExtentMin().z, t.GetExtentMax().z);
    const float dx = std::max(0.0f, std::fabs(p.x - cx) - n->half.x);
    const float dz = std::max(0.0f, std::fabs(p.z - cz) - n->half.z);
    return std::sqrt(dx * dx + dz * dz);
}

// Seen from high above, every copy is drawn once, each with the culling of its mirroring: a copy
// mirrored in one axis turns its triangles round.
TEST_F(TerrainRenderTest, NineCopiesWithTheirCullModes) {
    Load(FourLeaves());
    Place(KedoVector3(0, 300, 0), KedoVector3(0, -1, 0));
    Draw();
    int perCopy[9] = {};
    for (const Visit& v : visits) {
        ASSERT_GE(v.copy, 0);
        ASSERT_LT(v.copy, 9);
        ++perCopy[v.copy];
        EXPECT_EQ(v.cull, v.copy % 2 == 0 ? host::gx::CULL_FRONT : host::gx::CULL_BACK) << "copy " << v.copy;
        EXPECT_FALSE(v.nearPatch) << "300 m up every patch is far";
    }
    for (int c = 0; c < 9; ++c) EXPECT_EQ(perCopy[c], 4) << "copy " << c;
    // One draw per far patch, each counting the shared strip's primitives.
    EXPECT_EQ(backend.draws.size(), visits.size());
    for (const auto& d : backend.draws) {
        EXPECT_EQ(d.primitive, host::gx::TRIANGLESTRIP);
        EXPECT_EQ(d.vertices.size(), std::size_t(terrainrender::kStripIndices));
    }
    // The quadrant bits are the terrain's own again after the copies.
    EXPECT_EQ(terrainrender::RENDER_QUADRANT_LL, 1u);
    EXPECT_EQ(terrainrender::RENDER_QUADRANT_GG, 8u);
}

// In every copy, mirrored or not, the patch under the camera comes first and the farthest last.
TEST_F(TerrainRenderTest, CopiesAreDrawnFrontToBack) {
    const gcTerrainObj& t = Load(FourLeaves());
    const KedoVector3 eyes[] = {{-20, 120, -20}, {20, 120, -20}, {-20, 120, 20}, {20, 120, 20}};
    for (const KedoVector3& eye : eyes) {
        Place(eye, KedoVector3(0, -1, 0));
        Draw();
        for (int copy = 0; copy < 9; ++copy) {
            std::vector<float> d;
            for (const Visit& v : visits)
                if (v.copy == copy) d.push_back(PlacedDistance(t, copy, v.node, eye));
            if (d.size() < 2) continue;
            for (float x : d) {
                EXPECT_LE(d.front(), x) << "copy " << copy << " eye " << eye.x << "," << eye.z;
                EXPECT_GE(d.back(), x) << "copy " << copy << " eye " << eye.x << "," << eye.z;
            }
        }
    }
}

// Near or far by the distance from the camera to the patch's box: only the axes in which the camera
// is outside count, and height only above the box.
TEST_F(TerrainRenderTest, NearDistanceMeasuresToTheBox) {
    TerrainFile f = FourLeaves();
    f.height = [](int32_t, int32_t) { return int16_t(100); }; // every patch at 50 m (granularity 0.5)
    gcTerrainObj& t = Load(f);
    gcTerrainObj::VBuffer_Init();
    host::mtx::Identity(terrainrender::flip_mirror);
    _QTreeNode* leaf = t.GetQuadTree()->children[0]; // x and z from -30 to 0, y 50
    struct Case {
        KedoVector3 eye;
        bool nearPatch;
    };
    const Case cases[] = {
        {{-15, 50 + 199, -15}, true},     // above, inside x and z: the height above counts
        {{-15, 50 + 201, -15}, false},    //
        {{-15, -500, -15}, true},         // below the box: height does not count
        {{150, 50, -15}, true},           // 150 m beside in x
        {{150, 50, 150}, false},          // 150 m in x and in z: 212 m
        {{-15 + 0.0f, 60, 199.0f}, true}, // in front in z only
        {{-15, 60, 201.0f}, false},
    };
    for (const Case& c : cases) {
        terrainrender::vpos = c.eye;
        visits.clear();
        EXPECT_EQ(t.RenderPatch(leaf), c.nearPatch) << c.eye.x << " " << c.eye.y << " " << c.eye.z;
        ASSERT_EQ(visits.size(), 1u);
    }
    // With detail off nothing is near.
    t.EnableDetail(false);
    terrainrender::vpos = KedoVector3(-15, 55, -15);
    EXPECT_FALSE(t.RenderPatch(leaf));
}

// Close above the terrain the visible patches are near patches, their two layers in one draw; with
// detail disabled the same patches are all far, one draw each.
TEST_F(TerrainRenderTest, DetailDisabledMakesEveryPatchFar) {
    LoadTextured(FourLeaves({0, 1}));
    Place(KedoVector3(-10, 100, -10), KedoVector3(0, -1, 0));
    Draw();
    ASSERT_FALSE(visits.empty());
    const std::size_t patches = visits.size();
    for (const Visit& v : visits) EXPECT_TRUE(v.nearPatch);
    EXPECT_EQ(backend.draws.size(), patches);
    for (const auto& d : backend.draws) EXPECT_EQ(d.key.numTevStages, 12);
    terrain->EnableDetail(false);
    Draw();
    EXPECT_EQ(visits.size(), patches);
    for (const Visit& v : visits) EXPECT_FALSE(v.nearPatch);
    EXPECT_EQ(backend.draws.size(), patches);
}

// A far patch blends at most six layers (twelve stages); a near one draws all of its layers, two to a
// pass, but never a layer of the first five with one that fades with distance.
TEST_F(TerrainRenderTest, EightLayersAreDrawnFarWithSix) {
    Load(FourLeaves({0, 1, 2, 3, 4, 5, 6, 7}));
    Place(KedoVector3(0, 300, 0), KedoVector3(0, -1, 0));
    Draw();
    ASSERT_FALSE(backend.draws.empty());
    for (const auto& d : backend.draws) EXPECT_EQ(d.key.numTevStages, 12);
    EXPECT_EQ(terrainrender::lastlayers, 6);

    // Fewer layers: the set-up shrinks to two stages a layer.
    Load(FourLeaves({0, 1, 2}));
    Draw();
    ASSERT_FALSE(backend.draws.empty());
    for (const auto& d : backend.draws) EXPECT_EQ(d.key.numTevStages, 6);
    EXPECT_EQ(terrainrender::lastlayers, 3);

    LoadTextured(FourLeaves({0, 1, 2, 3, 4, 5, 6, 7}));
    Place(KedoVector3(-10, 100, -10), KedoVector3(0, -1, 0));
    Draw();
    ASSERT_FALSE(visits.empty());
    ASSERT_EQ(backend.draws.size(), 5 * visits.size());
    const int stages[5] = {12, 12, 5, 12, 5}; // layers 0 and 1, 2 and 3, 4, 5 and 6, 7
    for (std::size_t i = 0; i < backend.draws.size(); ++i)
        EXPECT_EQ(backend.draws[i].key.numTevStages, stages[i % 5]) << i;
}

// Two layers in one pass lay themselves over what is behind as a premultiplied colour; a layer drawn
// alone is blended by its weight; afterwards the blending is the terrain's again. Layers whose tile
// textures are unknown (none of their own, nothing loaded before them) keep a pass each, each with
// whatever its maps hold.
TEST_F(TerrainRenderTest, LayerPairsBlendPremultiplied) {
    for (bool textured : {true, false}) {
        SCOPED_TRACE(textured);
        if (textured)
            LoadTextured(FourLeaves({0, 1, 2}));
        else
            Load(FourLeaves({0, 1, 2}));
        Place(KedoVector3(-10, 100, -10), KedoVector3(0, -1, 0));
        Draw();
        ASSERT_FALSE(visits.empty());
        const std::vector<bool> pairs =
            textured ? std::vector<bool>{true, false} : std::vector<bool>{false, false, false};
        ASSERT_EQ(backend.draws.size(), pairs.size() * visits.size());
        for (std::size_t i = 0; i < backend.draws.size(); ++i) {
            const bool pair = pairs[i % pairs.size()];
            EXPECT_EQ(backend.draws[i].key.numTevStages, pair ? 12 : 5) << i;
            EXPECT_EQ(backend.draws[i].blendSrc, pair ? host::gx::BL_ONE : host::gx::BL_SRCALPHA) << i;
            EXPECT_EQ(backend.draws[i].blendDst, host::gx::BL_INVSRCALPHA) << i;
        }
        EXPECT_EQ(host::gx::GetState().blendSrc, host::gx::BL_SRCALPHA);
        EXPECT_EQ(host::gx::GetState().blendDst, host::gx::BL_INVSRCALPHA);
    }
}

// With one alpha map, map 2 is never loaded, even for a tile whose weight would lie in a second map.
TEST_F(TerrainRenderTest, OneAlphaMapNeverLoadsMapTwo) {
    for (bool nearPatches : {false, true}) {
        TerrainFile f = FourLeaves({0, 3});
        for (int i = 0; i < 4; ++i) f.tiles[i] = "t" + std::to_string(i);
        f.alphaMaps = 1;
        gcTerrainObj& t = Load(f);
        EXPECT_EQ(t.GetAlphaMapOfTile(3), 2);
        // Every map unloaded again.
        host::gx::Init(fifo2, sizeof fifo2);
        gcResetRenderStates();
        Place(nearPatches ? KedoVector3(-10, 100, -10) : KedoVector3(0, 300, 0), KedoVector3(0, -1, 0));
        Draw();
        ASSERT_FALSE(visits.empty());
        EXPECT_TRUE(host::gx::GetState().texMaps[1].loaded);
        EXPECT_FALSE(host::gx::GetState().texMaps[2].loaded) << (nearPatches ? "near" : "far");
    }
}

// The shared strip: 508 indices over the 16 x 16 grid, rows joined by two repeated indices, read
// from the patch's buffer: x and z in metres from the patch's corner, raw heights.
TEST_F(TerrainRenderTest, SharedStripAndPatchVertices) {
    TerrainFile f = FourLeaves();
    f.height = [](int32_t x, int32_t z) { return int16_t(x * 10 + z); };
    gcTerrainObj& t = Load(f);
    gcTerrainObj::VBuffer_Init();
    _QTreeNode* leaf = t.GetQuadTree()->children[3]; // x0 = 15, z0 = 15: from (0, 0) metres
    ASSERT_EQ(leaf->x0, 15);
    t.VBuffer_GetBuffer(leaf);

    backend.draws.clear();
    const int before = KedoCamera::primitivesDrawn;
    terrainrender::DrawPatch(leaf);
    EXPECT_EQ(KedoCamera::primitivesDrawn - before, terrainrender::kStripPrimitives);
    ASSERT_EQ(backend.draws.size(), 1u);
    const auto& v = backend.draws[0].vertices;
    ASSERT_EQ(v.size(), 508u);
    // Index k of the strip and the grid vertex it names.
    auto expectVertex = [&](std::size_t k, int index) {
        const int col = index % 16, row = index / 16;
        EXPECT_FLOAT_EQ(v[k].position[0], float(2 * col)) << k;
        EXPECT_FLOAT_EQ(v[k].position[1], float((15 + col) * 10 + 15 + row)) << k;
        EXPECT_FLOAT_EQ(v[k].position[2], float(2 * row)) << k;
    };
    expectVertex(0, 16);
    expectVertex(1, 0);
    expectVertex(2, 17);
    expectVertex(31, 15);
    expectVertex(32, 15); // the join: the row's last index again
    expectVertex(33, 32); // and the next row's first
    expectVertex(34, 32);
    expectVertex(507, 14 * 16 + 15);
}

// The vertex cache: 560 buffers reused least recently drawn first; a patch drawn again keeps its
// buffer and moves to the back of the queue.
TEST_F(TerrainRenderTest, TheFiveHundredAndSixtyFirstPatchTakesTheLeastRecentBuffer) {
    gcTerrainObj& t = Load(FourLeaves());
    gcTerrainObj::VBuffer_Init();
    const _QTreeNode* model = t.GetQuadTree()->children[0];
    struct Case {
        bool touchFirstAgain;
        int loser; // which of the first nodes loses its buffer
    };
    for (const Case c : {Case{false, 0}, Case{true, 1}}) {
        std::vector<_QTreeNode> nodes(terrainrender::kVertexBuffers + 1);
        for (_QTreeNode& n : nodes) {
            n.centre = model->centre, n.half = model->half;
            n.x0 = model->x0, n.x1 = model->x1, n.z0 = model->z0, n.z1 = model->z1;
        }
        for (int i = 0; i < terrainrender::kVertexBuffers; ++i) t.VBuffer_GetBuffer(&nodes[std::size_t(i)]);
        std::vector<int> slots;
        for (int i = 0; i < terrainrender::kVertexBuffers; ++i)
            slots.push_back(nodes[std::size_t(i)].vertexBuffer);
        std::vector<int> sorted = slots;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::unique(sorted.begin(), sorted.end()) - sorted.begin(), terrainrender::kVertexBuffers);
        EXPECT_GE(sorted.front(), 0);
        if (c.touchFirstAgain) {
            t.VBuffer_GetBuffer(&nodes[0]);
            EXPECT_EQ(nodes[0].vertexBuffer, slots[0]) << "a cached patch keeps its buffer";
        }
        _QTreeNode& last = nodes.back();
        t.VBuffer_GetBuffer(&last);
        EXPECT_EQ(last.vertexBuffer, slots[std::size_t(c.loser)]);
        EXPECT_EQ(nodes[std::size_t(c.loser)].vertexBuffer, -1);
        EXPECT_EQ(terrainrender::tvbtail->owner, &last);
        for (int i = 0; i < terrainrender::kVertexBuffers; ++i) {
            if (i == c.loser) continue;
            EXPECT_EQ(nodes[std::size_t(i)].vertexBuffer, slots[std::size_t(i)]) << i;
        }
        // The buffers forget these nodes before they go.
        for (TerrainVertexBuffer& b : terrainrender::tvb)
            if (b.owner >= &nodes.front() && b.owner <= &nodes.back()) b.owner = nullptr;
    }
}

// Quadrants to visit and their order: the view bounds drop the quadrants they cannot meet, and the
// eye's quadrant comes first.
TEST_F(TerrainRenderTest, QuadrantVisitOrders) {
    terrainrender::minvv = KedoVector3(-10, -10, -10);
    terrainrender::maxvv = KedoVector3(10, 10, 10);
    struct Case {
        KedoVector3 eye, r;
        std::vector<uint32_t> order;
    };
    const Case cases[] = {
        {{-1, 0, -1}, {0, 0, 0}, {1, 2, 4, 8}}, {{-1, 0, 1}, {0, 0, 0}, {2, 1, 8, 4}},
        {{1, 0, -1}, {0, 0, 0}, {4, 1, 8, 2}},  {{1, 0, 1}, {0, 0, 0}, {8, 4, 2, 1}},
        {{0, 0, 0}, {0, 0, 0}, {1, 2, 4, 8}}, // on the point: the less sides
        {{-1, 0, -1}, {0, 0, 20}, {1, 4}},    // r beyond the view in z: only z-less quadrants
        {{-1, 0, -1}, {0, 0, -20}, {2, 8}},   // r before it
        {{-1, 0, -1}, {20, 0, 0}, {1, 2}},    // r beyond in x
        {{-1, 0, -1}, {-20, 0, 0}, {4, 8}},     {{-1, 0, -1}, {20, 0, 20}, {1}},
        {{-1, 0, -1}, {-20, 0, -20}, {8}},
    };
    for (const Case& c : cases) {
        terrainrender::vpos = c.eye;
        uint32_t order[4];
        const int n = terrainrender::QuadrantOrder(c.r, order);
        EXPECT_EQ(std::vector<uint32_t>(order, order + n), c.order)
            << "eye " << c.eye.x << "," << c.eye.z << " r " << c.r.x << "," << c.r.z;
    }
}

// Level-of-detail leaves draw their own triangle lists and count their triangles.
TEST_F(TerrainRenderTest, LevelOfDetailLeavesDrawTheirIndexLists) {
    gcTerrainObj::SetLodIndices(true);
    TerrainFile f;
    f.extents[0] = -15, f.extents[1] = 15, f.extents[2] = -15, f.extents[3] = 15;
    const std::vector<uint8_t> indices = {0, 1, 16, 1, 17, 16, 2}; // two triangles and a stray index
    f.Node(0, 30, 0, 30, 0x1);
    f.Leaf(0, 0, {0}, 16, 16, &indices);
    gcTerrainObj& t = Load(f);
    gcTerrainObj::VBuffer_Init();
    _QTreeNode* leaf = t.GetQuadTree()->children[0];
    ASSERT_NE(leaf, nullptr);
    t.VBuffer_GetBuffer(leaf);
    backend.draws.clear();
    const int before = KedoCamera::primitivesDrawn;
    terrainrender::DrawPatch(leaf);
    EXPECT_EQ(KedoCamera::primitivesDrawn - before, 2);
    ASSERT_EQ(backend.draws.size(), 1u);
    EXPECT_EQ(backend.draws[0].primitive, host::gx::TRIANGLES);
    EXPECT_EQ(backend.draws[0].vertices.size(), 6u);
}

// Specular tiles draw their near layers alone with the four glint stages (nine in all); an empty mask
// name leaves a tile without; switched off, no layer has them and the two share a pass.
TEST_F(TerrainRenderTest, SpecularTilesAddTheGlintStages) {
    gcTerrainObj& t = LoadTextured(FourLeaves({0, 1}));
    char empty[] = "", mask[] = "mask1";
    char* masks[] = {empty, mask};
    t.SetSpecularInfo(video, true, "glint", 2, masks);
    EXPECT_NE(t.GetSpecularTexture(), nullptr);
    EXPECT_EQ(t.GetSpecularMask(0), nullptr);
    EXPECT_NE(t.GetSpecularMask(1), nullptr);
    Place(KedoVector3(-10, 100, -10), KedoVector3(0, -1, 0));
    struct Case {
        bool on;
        std::vector<int> stages; // of each draw of a patch
    };
    for (const Case& c : {Case{true, {5, 9}}, Case{false, {12}}}) {
        t.SetSpecularInfo(video, c.on, "glint", 2, masks);
        Draw();
        const std::size_t n = c.stages.size();
        ASSERT_EQ(backend.draws.size(), n * visits.size());
        for (std::size_t i = 0; i < backend.draws.size(); ++i)
            EXPECT_EQ(backend.draws[i].key.numTevStages, c.stages[i % n]) << i;
    }
}

// An environment map index makes a 128 x 128 RGB565 picture for it; none, or switching off, drops it.
TEST_F(TerrainRenderTest, EnvironmentMapSurface) {
    gcTerrainObj& t = Load(FourLeaves());
    auto callback = [](KedoCamera*, int) {};
    t.SetEnvMapInfo(nullptr, true, 3, callback);
    auto* surface = KedoCast<gcNativeSurface>(t.GetEnvMapSurface());
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->GetWidth(), 128);
    EXPECT_EQ(surface->GetHeight(), 128);
    EXPECT_EQ(surface->GetFormat(), host::gx::TexFormat::RGB565);
    EXPECT_EQ(t.GetEnvMapIndex(), 3);
    t.SetEnvMapInfo(nullptr, true, -1, callback);
    EXPECT_EQ(t.GetEnvMapSurface(), nullptr);
    t.SetEnvMapInfo(nullptr, true, 0, callback);
    EXPECT_NE(t.GetEnvMapSurface(), nullptr);
    t.SetEnvMapInfo(nullptr, false, 0, callback);
    EXPECT_EQ(t.GetEnvMapSurface(), nullptr);
    EXPECT_EQ(t.GetEnvMapCallback(), nullptr);
}

// With the texture overlay on, every patch is drawn once more with one multiplying stage; near
// patches then take at most three layers before the ramp's alpha fades the rest (of five layers: the
// first two in a pass, the third alone, the two that fade in a pass). Afterwards the blending is the
// terrain's again.
TEST_F(TerrainRenderTest, OverlayPassMultipliesEveryPatch) {
    SURFACE_CONTEXT context;
    auto* overlay = new (false) gcNativeSurface(8, 8, &context, host::gx::TexFormat::I8, false);
    overlay->Lock(0);
    overlay->Unlock(0);
    KedoTextureOverlay::m_Surface = overlay;
    KedoTextureOverlay::m_Enabled = true;
    LoadTextured(FourLeaves({0, 1, 2, 3, 4}));
    struct Case {
        KedoVector3 eye;
        std::size_t drawsPerPatch;
    };
    for (const Case& c : {Case{{0, 300, 0}, 2}, Case{{-10, 100, -10}, 4}}) {
        Place(c.eye, KedoVector3(0, -1, 0));
        Draw();
        ASSERT_FALSE(visits.empty());
        ASSERT_EQ(backend.draws.size(), c.drawsPerPatch * visits.size()) << c.eye.y;
        for (std::size_t i = 0; i < backend.draws.size(); ++i) {
            const bool overlayDraw = i % c.drawsPerPatch == c.drawsPerPatch - 1;
            EXPECT_EQ(backend.draws[i].key.numTevStages == 1, overlayDraw) << i;
        }
        EXPECT_EQ(host::gx::GetState().blendSrc, host::gx::BL_SRCALPHA);
        EXPECT_EQ(host::gx::GetState().blendDst, host::gx::BL_INVSRCALPHA);
    }
    KedoTextureOverlay::m_Enabled = false;
    KedoTextureOverlay::m_Surface = nullptr;
    overlay->Release();
}

// ---- Shadow pass ---------------------------------------------------------------------------------

// The light frame's side axis: x or y only where the light is strictly smallest along it; a light
// straight down has equal x and z and takes z.
TEST(TerrainShadowFrame, SideAxisIsTheStrictlySmallestComponent) {
    struct Case {
        KedoVector3 d, axis;
    };
    const Case cases[] = {
        {{0, -1, 0}, {0, 0, 1}},         {{0.1f, -1, 0.5f}, {1, 0, 0}},   {{1, 0.1f, 0.5f}, {0, 1, 0}},
        {{0.5f, 0.5f, 0.1f}, {0, 0, 1}}, {{0.3f, 0.3f, 0.9f}, {0, 0, 1}}, // x and y tie
    };
    for (const Case& c : cases) {
        const KedoVector3 a = terrainrender::ShadowFrameAxis(c.d);
        EXPECT_EQ(a.x, c.axis.x);
        EXPECT_EQ(a.y, c.axis.y);
        EXPECT_EQ(a.z, c.axis.z);
    }
}

// The spread of the box stays finite when corners lie at or behind the eye.
TEST(TerrainShadowFrame, SpreadStaysFiniteForCornersBehindTheEye) {
    const KedoVector3 eye(0, 100, 0), s(1, 0, 0), u(0, 0, 1), d(0, -1, 0);
    float hx = -1, hy = -1;
    terrainrender::ShadowSpread(eye, s, u, d, KedoVector3(-1, -1, -1), KedoVector3(1, 1, 1), hx, hy);
    EXPECT_NEAR(hx, 1.0f / 99.0f, 1e-6f); // nearest corner depth 99
    EXPECT_NEAR(hy, 1.0f / 99.0f, 1e-6f);
    // A box reaching past the eye: depths at or below 0 count as the near plane's.
    terrainrender::ShadowSpread(eye, s, u, d, KedoVector3(-5, 90, -5), KedoVector3(5, 110, 5), hx, hy);
    EXPECT_TRUE(std::isfinite(hx));
    EXPECT_TRUE(std::isfinite(hy));
    EXPECT_FLOAT_EQ(hx, 5.0f);
}

class TerrainShadowTest : public TerrainRenderTest {
protected:
    // Draws the pass for a 2 x 2 x 2 box at height y lit along dir; returns the patches drawn.
    std::size_t Shadow(float y, const KedoVector3& dir, const KedoVector4& half = KedoVector4(1, 1, 1, 0),
                       KedoCamera* map = nullptr) {
        KedoLightDescriptor desc{};
        desc.type = KEDO_LIGHT_DIRECTIONAL;
        auto* light = new (false) gcLight(desc);
        const KedoVector3 hint = std::fabs(dir.y) > 0.9f ? KedoVector3(0, 0, 1) : KedoVector3(0, 1, 0);
        light->SetObjectMatrix(DirectionMatrix(dir, hint, KedoVector3()));
        auto* box = new (false) BoxObject(half);
        box->SetPosition(KedoVector3(-15, y, -15));
        visits.clear();
        backend.draws.clear();
        terrain->ShadowRenderHack(camera, map, box, light);
        box->Release();
        light->Release();
        if (!map) EXPECT_EQ(backend.draws.size(), visits.size());
        return visits.size();
    }
};

// Patches behind the eye (100 m behind the object against the light) or beyond 2000 m along the
// light are not drawn; a box flat in one axis casts nothing.
TEST_F(TerrainShadowTest, OnlyPatchesInsideTheLightVolume) {
    Load(FourLeaves());
    Place(KedoVector3(0, 50, -80), KedoVector3(0, -0.5f, 1));
    struct Case {
        float y;
        KedoVector3 dir;
        bool drawn;
    };
    const Case cases[] = {
        {10, {0, -1, 0}, true},       // above the ground, light down
        {1000, {0, -1, 0}, true},     // 1000 m up: the ground is inside 2000 m
        {2500, {0, -1, 0}, false},    // beyond the far end
        {-200, {0, -1, 0}, false},    // the ground lies behind the eye
        {-200, {0, 1, 0}, true},      // lit from below: the ground is ahead
        {10, {0.3f, -1, 0.2f}, true}, // a slanting light
    };
    for (const Case& c : cases) {
        const std::size_t drawn = Shadow(c.y, Normalize(c.dir));
        if (c.drawn) {
            EXPECT_GE(drawn, 1u) << c.y;
            for (const Visit& v : visits) EXPECT_EQ(v.copy, -1);
        } else {
            EXPECT_EQ(drawn, 0u) << c.y;
        }
    }
    // Flat boxes.
    for (const KedoVector4& half :
         {KedoVector4(1, 0, 1, 0), KedoVector4(0, 1, 1, 0), KedoVector4(1, 1, 0, 0)})
        EXPECT_EQ(Shadow(10, KedoVector3(0, -1, 0), half), 0u);
}

// With the light's map, each patch draws only inside the screen box of the ground the map can
// reach, and a patch the map cannot reach is not drawn: every ground point that projects inside
// the map lands inside its patch's scissor, on hilly ground, and no scissor is the whole pane.
TEST_F(TerrainShadowTest, PatchesDrawOnlyWhereTheMapReaches) {
    TerrainFile f = FourLeaves();
    f.height = [](int32_t x, int32_t z) { return int16_t(((x + 15) * 7 + (z + 15) * 3) % 40); };
    Load(f);
    Place(KedoVector3(0, 50, -80), KedoVector3(0, -0.5f, 1));
    auto* map = new (false) gcShadowCamera(127, 128);
    map->SetViewport(0, 0, 127, 127);
    map->SetObjectMatrix(
        DirectionMatrix(KedoVector3(0, -1, 0), KedoVector3(0, 0, 1), KedoVector3(-15, 40, -15)));
    map->UpdatePosition(0.0f);
    map->SetZoom(0.3f, 0.5f, 100.0f, 1.0f);
    map->SetViewMatrix();
    map->BeginScene();
    map->EndScene();
    camera->SetViewport(0, 0, 639, 479);
    const host::gx::State& st = host::gx::GetState();
    const uint32_t pane[4] = {st.scissor[0], st.scissor[1], st.scissor[2], st.scissor[3]};

    // A wide box: its volume covers every patch, the map only ground of the first.
    const KedoVector3 light(0, -1, 0);
    const KedoVector4 wide(14, 1, 14, 0);
    ASSERT_GE(Shadow(10, light, wide), 2u);
    const std::vector<host::gx::test::RecordedDraw> all = backend.draws;
    const std::size_t patches = Shadow(10, light, wide, map);
    const std::vector<host::gx::test::RecordedDraw> cut = backend.draws;
    ASSERT_EQ(all.size(), patches);
    EXPECT_LT(cut.size(), all.size());
    ASSERT_FALSE(cut.empty());
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(st.scissor[i], pane[i]) << "the scissor is restored";

    const host::mtx::Mtx& m = map->GetMapMatrix();
    const float hg = f.granularity;
    int reached = 0;
    for (const auto& patch : all) {
        // The same patch in the pass with the map: the one whose buffer starts at the same corner.
        const host::gx::test::RecordedDraw* drawn = nullptr;
        for (const auto& d : cut)
            if (d.vertices[0].position[0] == patch.vertices[0].position[0] &&
                d.vertices[0].position[2] == patch.vertices[0].position[2])
                drawn = &d;
        if (drawn) {
            EXPECT_LT(uint64_t(drawn->scissor[2]) * drawn->scissor[3], uint64_t(pane[2]) * pane[3]);
            EXPECT_GE(drawn->scissor[0], pane[0]);
            EXPECT_LE(drawn->scissor[0] + drawn->scissor[2], pane[0] + pane[2]);
        }
        for (const host::gx::HostVertex& v : patch.vertices) {
            const float w[3] = {v.position[0], v.position[1] * hg, v.position[2]};
            float stq[3];
            for (int r = 0; r < 3; ++r) stq[r] = m[r][0] * w[0] + m[r][1] * w[1] + m[r][2] * w[2] + m[r][3];
            if (!(stq[2] > 0.0f)) continue;
            const float s = stq[0] / stq[2], t = stq[1] / stq[2];
            if (s < 0.0f || s > 1.0f || t < 0.0f || t > 1.0f) continue;
            ++reached;
            ASSERT_NE(drawn, nullptr) << "a patch the map reaches is drawn";
            // Where the point lands on the screen, through the pass's view and projection.
            float view[3], clip[4];
            for (int r = 0; r < 3; ++r)
                view[r] = st.posTexMtx[r][0] * v.position[0] + st.posTexMtx[r][1] * v.position[1] +
                          st.posTexMtx[r][2] * v.position[2] + st.posTexMtx[r][3];
            for (int r = 0; r < 4; ++r)
                clip[r] = st.projection[r][0] * view[0] + st.projection[r][1] * view[1] +
                          st.projection[r][2] * view[2] + st.projection[r][3];
            ASSERT_GT(clip[3], 0.0f);
            const float x = st.viewport[0] + 0.5f * (clip[0] / clip[3] + 1.0f) * st.viewport[2];
            const float y = st.viewport[1] + 0.5f * (1.0f - clip[1] / clip[3]) * st.viewport[3];
            EXPECT_GE(x, float(drawn->scissor[0]));
            EXPECT_LE(x, float(drawn->scissor[0] + drawn->scissor[2]));
            EXPECT_GE(y, float(drawn->scissor[1]));
            EXPECT_LE(y, float(drawn->scissor[1] + drawn->scissor[3]));
        }
    }
    EXPECT_GT(reached, 0);
    map->Release();
}

} // namespace

// Prop clusters, grass and mesh props: what is drawn at which distance, grass that the ground
// rejects, and props going back to their pools.
#include "game/environment/terrain/props/PropCluster.h"

#include "game/environment/terrain/props/PropFixture_test.h"
#include "game/environment/terrain/props/PropModelGrass.h"
#include "game/environment/terrain/props/PropModelMesh.h"
#include "game/environment/terrain/props/PropObjectGrass.h"
#include "game/environment/terrain/props/PropObjectMesh.h"

#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/KedoVideo.h"
#include "engine/render/NullVideo.h"
#include "engine/scene/collision/KedoCollision.h"
#include "game/environment/terrain/props/PropCollisionObject.h"

#include <algorithm>
#include <cmath>
#include <vector>

using proptest::PropTest;

namespace {

// Keeps the positions, colours and indices of every batch drawn through it.
class ShellCamera : public KedoCamera {
public:
    ShellCamera() : KedoCamera(640, 480, 1.0f, 1000.0f, 1.5707964f, 1.0f) {}
    struct Vertex {
        float x, y, z;
        KedoColor colour;
    };
    void Lock(KedoRenderDescriptor& d, bool) override {
        sActive = this;
        d.vertexRecord.Clear();
        d.vertexRecord.writers.position3 = [](KedoRenderVertexRecord&, float x, float y, float z) {
            sActive->vertices.push_back({x, y, z, KedoColor(0, 0, 0, 0)});
        };
        d.vertexRecord.writers.color = [](KedoRenderVertexRecord&, KedoColor c) {
            sActive->vertices.back().colour = c;
        };
        indices.assign(size_t(d.indexCount), 0);
        d.indices = indices.data();
    }
    void Render(const KedoRenderDescriptor& d) override {
        ++draws;
        drawnVertices = d.vertexCount;
    }
    static inline ShellCamera* sActive = nullptr;
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    int draws = 0, drawnVertices = 0;
};

} // namespace

TEST(PropGrassTest, ShellsThinAndFadeWithDistance) {
    struct Case {
        float depth;
        bool drawn;
        int alpha, shells;
    } cases[] = {
        {100.0f, false, 0, 0},  // at the maximum distance: t = 1 still draws nothing past it below
        {100.01f, false, 0, 0}, // beyond it
        {95.0f, true, 127, 2},  // the last tenth fades: 10 x 0.05 = half alpha, 2 shells
        {0.0f, true, 255, 6},   // at the camera: full alpha, 6 shells
        {50.0f, true, 255, 4},  // halfway: 4 x 0.5 + 2
        {80.0f, true, 255, 2},  // f = 0.2: 4 x 0.2 truncates to 0
    };
    for (const Case& c : cases) {
        int alpha = 0, shells = 0;
        const bool drawn = PropObjectGrass::ShellLayout(c.depth, 100.0f, alpha, shells);
        if (c.depth == 100.0f) {
            // Exactly at its maximum distance a prop is turned away before the shells are laid out.
            EXPECT_TRUE(drawn);
            EXPECT_EQ(alpha, 0);
            continue;
        }
        EXPECT_EQ(drawn, c.drawn) << c.depth;
        if (!c.drawn) continue;
        EXPECT_EQ(alpha, c.alpha) << c.depth;
        EXPECT_EQ(shells, c.shells) << c.depth;
    }
}

TEST(PropGrassTest, ShellGreysRiseFromTwentyToTheTop) {
    const int two[] = {20, 255};
    const int six[] = {20, 67, 114, 161, 208, 255};
    for (int i = 0; i < 2; ++i) EXPECT_EQ(PropObjectGrass::ShellGrey(i, 2), two[i]);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(PropObjectGrass::ShellGrey(i, 6), six[i]);
}

TEST_F(PropTest, GrassOnSteepOrSteppedGroundIsNeverDrawn) {
    Start("");
    // Heights in steps of 0.1 m per 8 m grid cell.
    struct Case {
        const char* what;
        std::function<int(int, int)> height;
        float size, yaw;
        bool laid;
    } cases[] = {
        {"flat ground", [](int, int) { return 0; }, 2.0f, 0.3f, true},
        {"a gentle slope (normal y 0.99)", [](int x, int) { return x * 12; }, 2.0f, 0.3f, true},
        {"a slope with normal y below 0.95", [](int x, int) { return x * 28; }, 2.0f, 0.3f, false},
        // Corners on flat ground either side of a cliff between x = 96 and 104 m.
        {"a 10 m step under a 10 m square", [](int x, int) { return x >= 13 ? 100 : 0; }, 10.0f, 0.0f, false},
        {"a 4 m step under a 10 m square", [](int x, int) { return x >= 13 ? 40 : 0; }, 10.0f, 0.0f, true},
    };
    for (const Case& c : cases) {
        terrain->height = c.height;
        PropModelGrass model;
        model.mSize = c.size;
        PropObjectGrass* prop = PropObjectGrass::Take(&model, 100.0f, 100.0f, c.yaw);
        ASSERT_NE(prop, nullptr);
        EXPECT_EQ(prop->Setup(), c.laid) << c.what;
        if (c.laid) {
            EXPECT_FALSE(prop->NeedsSetup()) << c.what;
        }
        prop->Release();
    }
}

TEST_F(PropTest, GrassIsDrawnAsStackedShellsAboveItsSquare) {
    Start("");
    terrain->height = [](int, int) { return 30; }; // 3 m everywhere
    auto* video = new (false) NullVideo;
    KedoMaterialDesc desc{};
    auto* material = new (false) NullMaterial(desc);
    struct Case {
        const char* what;
        float cameraZ;
        bool textured;
        int shells, alpha;
    } cases[] = {
        {"20 m away: f = 0.8, 4 x 0.8 + 2 shells", 80.0f, true, 5, 255},
        {"96 m away: 2 shells fading to 40 %", 4.0f, true, 2, 102},
        {"a model whose textures did not load", 80.0f, false, 0, 0},
    };
    for (const Case& c : cases) {
        PropModelGrass model;
        model.mSize = 2.0f;
        model.mMaxDist = 100.0f;
        model.mMaterial = c.textured ? material : nullptr;
        ShellCamera* camera = new (false) ShellCamera;
        camera->SetPosition(KedoVector3(100.0f, 3.0f, c.cameraZ));
        camera->UpdatePosition(0.0f);
        PropObjectGrass* prop = PropObjectGrass::Take(&model, 100.0f, 100.0f, 0.0f);
        ASSERT_NE(prop, nullptr);
        // The prop queues its segment; the shells are drawn when the camera reaches it.
        camera->BeginScene();
        prop->Render(camera, 10.0f);
        EXPECT_EQ(camera->draws, 0) << c.what;
        EXPECT_EQ(KedoCamera::QueuedCount(), c.shells > 0 ? 1 : 0) << c.what;
        camera->Flush();
        EXPECT_EQ(camera->draws, c.shells > 0 ? 1 : 0) << c.what;
        if (c.shells > 0) {
            ASSERT_EQ(int(camera->vertices.size()), 4 * c.shells) << c.what;
            ASSERT_EQ(int(camera->indices.size()), 6 * c.shells) << c.what;
            for (int i = 0; i < c.shells; ++i) {
                for (int k = 0; k < 4; ++k) {
                    const ShellCamera::Vertex& v = camera->vertices[size_t(4 * i + k)];
                    EXPECT_NEAR(v.y, 3.0f + 0.25f + float(i) * 0.6f / float(c.shells), 1e-4f) << c.what;
                    EXPECT_NEAR(std::fabs(v.x - 100.0f), 1.0f, 1e-4f) << c.what;
                    EXPECT_NEAR(std::fabs(v.z - 100.0f), 1.0f, 1e-4f) << c.what;
                    EXPECT_EQ(v.colour.r, PropObjectGrass::ShellGrey(i, c.shells)) << c.what;
                    EXPECT_EQ(v.colour.a, c.alpha) << c.what;
                }
                const int b = 4 * i;
                const int tri[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
                for (int t = 0; t < 6; ++t) EXPECT_EQ(camera->indices[size_t(6 * i + t)], tri[t]) << c.what;
            }
        }
        prop->Release();
        camera->Release();
        model.mMaterial = nullptr;
    }
    material->Release();
    video->Release();
}

TEST(PropGrassTest, PoolsGiveOutTheirSizeAndTakeBack) {
    PropObject::ClearObjectCaches();
    PropModelGrass grass;
    std::vector<PropObjectGrass*> taken;
    while (PropObjectGrass* p = PropObjectGrass::Take(&grass, 0, 0, 0)) taken.push_back(p);
    EXPECT_EQ(int(taken.size()), PropObjectGrass::kPoolSize);
    EXPECT_EQ(PropObjectGrass::FreeCount(), 0);
    taken.back()->Release();
    EXPECT_EQ(PropObjectGrass::Take(&grass, 1, 1, 0), taken.back()); // the slot given back
    for (PropObjectGrass* p : taken) p->Release();
    EXPECT_EQ(PropObjectGrass::FreeCount(), PropObjectGrass::kPoolSize);
}

TEST(PropMeshTest, SpriteAndMeshCrossFade) {
    PropModelMesh model; // mesh distance 100, sprite distance 400
    model.mMeshDist = 100.0f;
    model.mSpriteDist = 400.0f;
    struct Case {
        float d;
        bool sprite;
        float spriteAlpha;
        bool mesh;
        float meshAlpha;
    } cases[] = {
        {50.0f, false, 0, true, 1.0f},    // near: mesh only
        {60.0f, false, 0, true, 1.0f},    // the sprite starts just past 0.6 x
        {80.0f, true, 0.5f, true, 1.0f},  // fading in
        {100.0f, true, 1.0f, true, 1.0f}, // both full at the mesh distance
        {122.5f, true, 1.0f, true, 0.5f}, // the mesh half gone
        {145.0f, true, 1.0f, true, 0.0f}, // the mesh's last distance
        {146.0f, true, 1.0f, false, 0},   // sprite only
        {320.0f, true, 0.5f, false, 0},   // the sprite fading over its last 40 %
        {400.0f, false, 0, false, 0},
    };
    for (const Case& c : cases) {
        float a = -1.0f;
        EXPECT_EQ(PropObjectMesh::SpriteAlpha(model, c.d, a), c.sprite) << c.d;
        if (c.sprite) {
            EXPECT_NEAR(a, c.spriteAlpha, 1e-5f) << c.d;
        }
        EXPECT_EQ(PropObjectMesh::MeshAlpha(model, c.d, a), c.mesh) << c.d;
        if (c.mesh) {
            EXPECT_NEAR(a, c.meshAlpha, 1e-5f) << c.d;
        }
    }
}

TEST(PropMeshTest, ASpriteWithoutAMeshShowsFromTheCamera) {
    PropModelMesh model;
    model.mMeshDist = -1.0f;
    model.mSpriteDist = 100.0f;
    const float expected[][2] = {{0.01f, 1.0f}, {60.0f, 1.0f}, {80.0f, 0.5f}, {99.0f, 0.025f}};
    for (const auto& e : expected) {
        float a = 0.0f;
        ASSERT_TRUE(PropObjectMesh::SpriteAlpha(model, e[0], a)) << e[0];
        EXPECT_NEAR(a, e[1], 1e-5f) << e[0];
    }
    float a = 0.0f;
    EXPECT_FALSE(PropObjectMesh::SpriteAlpha(model, 100.0f, a));
}

TEST_F(PropTest, AClusterKeepsItsPropsInTheMarginAndDropsThemBeyond) {
    SetClusterFoliage(32, 32, 1);
    Start("Layer(0) { Grass() { MaxDist(200); } }");
    PropObject::ClearObjectCaches();
    PropGenerator::UpdateView(LookingNorth(64, 64));
    PropCluster* cluster = PropGenerator::GetCluster(PropGenerator::GetBinding(32 * 64 + 32) - 1);
    ASSERT_NE(cluster, nullptr);
    const float d = PropGenerator::GetLayerMaxDist(0), r = cluster->GetRadius();
    ASSERT_FLOAT_EQ(d, 200.0f);
    struct Step {
        float depth;
        int props;
        bool inUse;
    } steps[] = {
        {-r - 1.0f, 0, false},             // behind the camera: nothing happens
        {d + r - 1.0f, 64, true},          // within reach: filled and drawn
        {d + r + 1.0f, 64, false},         // in the margin: kept, not drawn
        {1.05f * d + r - 0.5f, 64, false}, // still in the margin
        {1.05f * d + r + 0.5f, 0, false},  // beyond: dropped
        {d + r - 1.0f, 64, true},          // back again: filled anew from the pool
    };
    for (const Step& s : steps) {
        cluster->SetInUse(false);
        cluster->RenderAtDepth(nullptr, s.depth);
        EXPECT_EQ(cluster->GetPropCount(0), s.props) << s.depth;
        EXPECT_EQ(cluster->IsInUse(), s.inUse) << s.depth;
        EXPECT_EQ(PropObjectGrass::FreeCount(), PropObjectGrass::kPoolSize - s.props) << s.depth;
    }
    cluster->DeleteObjects();
    EXPECT_EQ(PropObjectGrass::FreeCount(), PropObjectGrass::kPoolSize);
}

// A run that draws nothing hands the camera nothing, yet it must place the props, and so the
// collision proxies that physics sees, exactly as a drawn run does.
TEST_F(PropTest, PropsArePlacedAlikeDrawnOrNot) {
    struct DrawingRestored {
        ~DrawingRestored() { KedoVideo::SetDrawing(true); }
    } restore;
    auto* shape = new (false) KedoSphereCollision(nullptr);
    const KedoMatrix eye = LookingNorth(64, 0);
    PropCluster* cluster = StartShapedCluster(shape, eye);
    ASSERT_NE(cluster, nullptr);
    std::vector<KedoVector3> placed[2];
    for (int drawn = 1; drawn >= 0; --drawn) {
        KedoVideo::SetDrawing(drawn != 0);
        ShellCamera* camera = new (false) ShellCamera;
        camera->SetPosition(KedoVector3(64.0f, 10.0f, 0.0f));
        camera->UpdatePosition(0.0f);
        camera->BeginScene();
        cluster->RenderAtDepth(camera, 64.0f);
        camera->Flush();
        camera->Release();
        ASSERT_EQ(cluster->GetPropCount(0), 64) << drawn;
        EXPECT_TRUE(cluster->IsInUse()) << drawn;
        PropGenerator::UpdateView(eye);
        ASSERT_EQ(PropGenerator::ActiveCollisionObjects(), PropGenerator::kCollisionObjects) << drawn;
        for (int i = 0; i < PropGenerator::kCollisionObjects; ++i) {
            PropCollisionObject* proxy = PropGenerator::GetCollisionObject(i);
            EXPECT_EQ(proxy->GetCollision(), shape) << drawn;
            placed[drawn].push_back(proxy->GetPosition());
        }
        // Far beyond its reach the cluster gives its props back, to be filled anew.
        cluster->RenderAtDepth(nullptr, 1.0e6f);
        ASSERT_EQ(cluster->GetPropCount(0), 0) << drawn;
    }
    cluster->DeleteObjects();
    for (int i = 0; i < PropGenerator::kCollisionObjects; ++i) {
        EXPECT_EQ(placed[0][size_t(i)].x, placed[1][size_t(i)].x) << i;
        EXPECT_EQ(placed[0][size_t(i)].y, placed[1][size_t(i)].y) << i;
        EXPECT_EQ(placed[0][size_t(i)].z, placed[1][size_t(i)].z) << i;
    }
}

// Without drawing, a layer is not visited again at a depth it was already visited at, but it is
// once the camera comes nearer, setting up the props whose reach was too short before; a layer
// filled anew is visited from the start. The proxies sit on the 15 props nearest the camera among
// those set up, the newly set up ones included.
TEST_F(PropTest, PropsFarthestFromTheirReachAreSetUpWhenNearedWithoutDrawing) {
    struct DrawingRestored {
        ~DrawingRestored() { KedoVideo::SetDrawing(true); }
    } restore;
    KedoVideo::SetDrawing(false);
    auto* shape = new (false) KedoSphereCollision(nullptr);
    const KedoMatrix eye = LookingNorth(64, 0);
    PropCluster* cluster = StartShapedCluster(shape, eye);
    ASSERT_NE(cluster, nullptr);
    auto* nearShape = new (false) KedoSphereCollision(nullptr);
    auto* near = proptest::ShapedModel(nearShape); // set up only within 50 m
    near->mMaxDist = 50.0f;
    PropGenerator::GetLayer(0).AddModel(near);
    PropGenerator::GetLayer(0).NormaliseFrequencies();
    const float r = cluster->GetRadius();

    struct Step {
        const char* what;
        float depth;
        bool nearSetUp;
    } steps[] = {
        {"filled, the near model out of its reach", r + 100.0f, false},
        {"visited again at that depth", r + 100.0f, false},
        {"neared", r + 10.0f, true},
        {"visited again once all are set up", r + 10.0f, true},
        {"dropped far beyond", 1.0e6f, true},
        {"filled anew near", r + 10.0f, true},
    };
    for (const Step& s : steps) {
        cluster->RenderAtDepth(nullptr, s.depth);
        if (s.depth > 1.0e5f) {
            EXPECT_EQ(cluster->GetPropCount(0), 0) << s.what;
            continue;
        }
        int shaped = 0, nearCount = 0;
        auto fromEye = [](const KedoVector3& p) { return (p.x - 64) * (p.x - 64) + p.z * p.z; };
        std::vector<float> setUp;
        for (auto it = KedoVisList<PropObject*>::Iterator(cluster->GetProps(0)); it; it++) {
            const auto* prop = static_cast<const PropObjectMesh*>(*it);
            if (prop->GetModel() == near) {
                ++nearCount;
                EXPECT_EQ(prop->IsSetUp(), s.nearSetUp) << s.what;
            } else {
                ++shaped;
                EXPECT_TRUE(prop->IsSetUp()) << s.what;
            }
            if (prop->IsSetUp()) setUp.push_back(fromEye(prop->GetPos()));
        }
        ASSERT_GT(nearCount, 0) << s.what;
        ASSERT_GT(shaped, PropGenerator::kCollisionObjects) << s.what;
        std::sort(setUp.begin(), setUp.end());
        setUp.resize(PropGenerator::kCollisionObjects);
        PropGenerator::UpdateView(eye);
        ASSERT_EQ(PropGenerator::ActiveCollisionObjects(), PropGenerator::kCollisionObjects) << s.what;
        std::vector<float> proxies;
        int onNear = 0;
        for (int i = 0; i < PropGenerator::kCollisionObjects; ++i) {
            const PropCollisionObject* proxy = PropGenerator::GetCollisionObject(i);
            proxies.push_back(fromEye(proxy->GetPosition()));
            onNear += proxy->GetCollision() == nearShape;
        }
        std::sort(proxies.begin(), proxies.end());
        EXPECT_EQ(proxies, setUp) << s.what;
        if (!s.nearSetUp)
            EXPECT_EQ(onNear, 0) << s.what;
        else
            EXPECT_GT(onNear, 0) << s.what; // about half the props are of the near model
    }
    cluster->DeleteObjects();
}

// The outline drawing shared by polygon soups, through a recording renderer.
#include "engine/scene/collision/KedoPolySoup.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/render/KedoCamera.h"
#include "engine/scene/collision/KedoAABB.h"
#include "engine/scene/collision/KedoAABBBlock_test.h"
#include "engine/scene/surfaces/KedoRenderState.h"

namespace {

struct Drawn {
    std::vector<std::vector<KedoPolySoupLineVertex>> batches;
    std::vector<KedoRenderState> states;
    KedoMatrix world;
    KedoVector3 boxMin{0, 0, 0}, boxMax{0, 0, 0};
};
Drawn* sDrawn = nullptr;

class OutlineTest : public testing::Test {
protected:
    void SetUp() override {
        sDrawn = &drawn;
        KedoPolySoup::DrawHooks hooks;
        hooks.worldBox = [](const KedoCamera*, KedoVector3& min, KedoVector3& max) {
            min = sDrawn->boxMin;
            max = sDrawn->boxMax;
            return true;
        };
        hooks.drawLines = [](const KedoCamera*, const KedoMatrix& world, const KedoRenderState* states,
                             const KedoPolySoupLineVertex* vertices, int lines) {
            sDrawn->world = world;
            sDrawn->states.clear();
            for (const KedoRenderState* s = states;; ++s) {
                sDrawn->states.push_back(*s);
                if (s->kind == 0) break;
            }
            sDrawn->batches.emplace_back(vertices, vertices + 2 * lines);
        };
        KedoPolySoup::SetDrawHooks(hooks);
    }
    void TearDown() override {
        KedoPolySoup::SetDrawHooks({});
        sDrawn = nullptr;
    }

    Drawn drawn;
};

// `count` unit squares in a row along x, facing up.
KedoAABB* Squares(int count) {
    std::vector<KedoVector3> v;
    std::vector<aabbtest::Polygon> polygons;
    for (int i = 0; i < count; ++i) {
        const float x = float(i) * 2.0f;
        const int first = int(v.size());
        v.insert(v.end(), {{x, 0, 0}, {x, 0, 1}, {x + 1, 0, 1}, {x + 1, 0, 0}});
        polygons.push_back({i, {first, first + 1, first + 2, first + 3}});
    }
    KedoAABB* soup = new (false) KedoAABB();
    soup->Create___(aabbtest::MakeBuilder(v, polygons), nullptr);
    return soup;
}

bool Same(const KedoPolySoupLineVertex& a, const KedoPolySoupLineVertex& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace

TEST_F(OutlineTest, OutlinesGoOutInBatchesOfAtMost1024Lines) {
    KedoAABB* soup = Squares(300); // 1200 edges
    drawn.boxMin = KedoVector3(0, 0, 0);
    drawn.boxMax = KedoVector3(600, 1, 1);
    soup->DebugRender(nullptr, identityMatrix, KedoColor(1, 2, 3, 4));
    ASSERT_EQ(drawn.batches.size(), 2u);
    EXPECT_EQ(drawn.batches[0].size(), 2u * 1024);
    EXPECT_EQ(drawn.batches[1].size(), 2u * 176);
    const std::vector<KedoRenderState> states = {{17u, 0}, {41u, 1}, {38u, 0}, {16u, 0}, {}};
    ASSERT_EQ(drawn.states.size(), states.size());
    for (size_t i = 0; i < states.size(); ++i) {
        EXPECT_EQ(drawn.states[i].kind, states[i].kind);
        EXPECT_EQ(drawn.states[i].value, states[i].value);
    }
    for (const auto& batch : drawn.batches) {
        // Every outline is closed and starts with the edge from the last corner to the first.
        for (size_t q = 0; q + 8 <= batch.size(); q += 8) {
            const KedoPolySoupLineVertex* e = &batch[q];
            EXPECT_TRUE(Same(e[1], e[2]) && Same(e[3], e[4]) && Same(e[5], e[6]) && Same(e[7], e[0]));
            EXPECT_EQ(e[0].z, 0.0f); // the last corner, (x + 1, 0, 0)
            EXPECT_EQ(e[1].z, 0.0f); // the first, (x, 0, 0)
            EXPECT_EQ(e[0].x, e[1].x + 1.0f);
        }
        // Always translucent red, whatever colour was asked for.
        for (const KedoPolySoupLineVertex& v : batch) {
            EXPECT_EQ(v.color.r, 255);
            EXPECT_EQ(v.color.g, 0);
            EXPECT_EQ(v.color.b, 0);
            EXPECT_EQ(v.color.a, 128);
        }
    }
    soup->Release();
}

TEST_F(OutlineTest, OnlyPolygonsNearTheCameraAreDrawn) {
    KedoAABB* soup = Squares(2);
    // The camera's box lies 100 beyond the squares in world space...
    drawn.boxMin = KedoVector3(100, 0, 0);
    drawn.boxMax = KedoVector3(105, 1, 1);
    soup->DebugRender(nullptr, identityMatrix, KedoColor(0, 0, 0, 0));
    EXPECT_TRUE(drawn.batches.empty());
    // ...but the soup placed at x = 100 has them under the camera, and its matrix goes to the renderer.
    KedoMatrix placed;
    placed.position = KedoVector4(100, 0, 0, 1);
    soup->DebugRender(nullptr, placed, KedoColor(0, 0, 0, 0));
    ASSERT_EQ(drawn.batches.size(), 1u);
    EXPECT_EQ(drawn.batches[0].size(), 2u * 8);
    EXPECT_EQ(drawn.world.position.x, 100.0f);
    soup->Release();
}

TEST_F(OutlineTest, PolygonWithoutIndicesAddsNothing) {
    KedoPolySoupLineVertex buffer[4];
    KedoPolySoupRenderContext context;
    context.buffer = buffer;
    const float vertices[3] = {1, 2, 3};
    EXPECT_EQ(KedoPolySoupRenderContext::Render(&context, nullptr, 0, vertices, 12), 1);
    EXPECT_EQ(context.count, 0);
}

// Counts every call a drawing makes on a camera.
class CountingCamera : public KedoCamera {
public:
    CountingCamera() : KedoCamera(640, 480, 1.0f, 1000.0f, 1.0f, 1.0f) {}
    void SetWorldMatrix(int, const KedoMatrix**) override { ++calls; }
    void Lock(KedoRenderDescriptor&, bool) override { ++calls; }
    void Unlock(KedoRenderDescriptor&) override { ++calls; }
    void Render(const KedoRenderDescriptor&) override { ++calls; }
    void SetRenderStates(KedoRenderState*) override { ++calls; }
    void SetTextureStages(int, KedoSurface*, KedoSurfaceStage*, bool) override { ++calls; }
    int calls = 0;
};

// Without the renderer's hooks, or with the box but not the line drawing, the outline drawing
// touches no camera and asks for no lines.
TEST(KedoPolySoup, WithoutARendererNothingIsDrawn) {
    KedoAABB* soup = Squares(3);
    CountingCamera camera;
    KedoPolySoup::SetDrawHooks({});
    soup->DebugRender(&camera, identityMatrix, KedoColor(0, 0, 0, 0));
    EXPECT_EQ(camera.calls, 0);

    static int boxAsked = 0;
    boxAsked = 0;
    KedoPolySoup::DrawHooks boxOnly;
    boxOnly.worldBox = [](const KedoCamera*, KedoVector3& min, KedoVector3& max) {
        ++boxAsked;
        min = KedoVector3(-10, -10, -10);
        max = KedoVector3(10, 10, 10);
        return true;
    };
    KedoPolySoup::SetDrawHooks(boxOnly);
    soup->DebugRender(&camera, identityMatrix, KedoColor(0, 0, 0, 0));
    KedoPolySoup::SetDrawHooks({});
    EXPECT_EQ(boxAsked, 1);
    EXPECT_EQ(camera.calls, 0);
    soup->Release();
}

// The scene manager driven through the null video device.
#include "engine/scene/scenemanager/KedoSceneManager.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/core/KedoCRC.h"
#include "engine/render/KedoCameraSphere.h"
#include "engine/render/KedoVideo.h"
#include "engine/render/NullVideo.h"
#include "engine/scene/objects/KedoGeometry.h"
#include "engine/scene/objects/KedoMeshGeometry.h"
#include "engine/scene/objects/KedoSegment.h"
#include "engine/scene/objects/SceneFakes_test.h"
#include "engine/scene/scenemanager/SceneHooks.h"
#include "engine/scene/scenemanager/SceneVisibilityTester.h"

namespace {

// Everything the scene, its objects, the camera and the hooks did, in order.
std::vector<std::string> gLog;

std::string Hex(unsigned int v) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", v);
    return text;
}

constexpr unsigned int kSolid = 0x80000000u;

// Turns drawing back on when a test that switched it off ends, however it ends.
struct DrawingRestored {
    ~DrawingRestored() { KedoVideo::SetDrawing(true); }
};

// A small fixed random sequence: next(n) is in [0, n).
struct Lcg {
    uint32_t seed;
    uint32_t operator()(uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    }
};

// Draws one item by telling the log whose it is, with the flags it was queued with.
class RecordingSegment : public KedoSegment {
public:
    explicit RecordingSegment(std::string label) : mLabel(std::move(label)) {}
    void Render(KedoCamera*, const KedoRenderItem& item) override {
        gLog.push_back("draw " + mLabel + " " + Hex(item.flags));
    }

private:
    std::string mLabel;
};

// Queues one item of its segment under a fixed key, and notes whether the transparent pass was on.
class RecordingGeometry : public KedoGeometry {
public:
    RecordingGeometry(const std::string& label, unsigned int key) : mSegment(label), mKey(key) {}
    void Render(const KedoObject* object, KedoCamera* camera, const KedoMatrix& world,
                unsigned int flags) const override {
        gLog.push_back("queue " + std::string(object->GetName()) +
                       (KedoSceneManager::sRenderTransparentState ? " transparent" : " opaque"));
        KedoRenderItem* item = camera->GetRenderItem(mKey);
        item->segment = const_cast<RecordingSegment*>(&mSegment);
        item->object = object;
        item->matrix = world;
        item->flags = flags;
        matrices.push_back(world);
    }
    mutable std::vector<KedoMatrix> matrices;

private:
    RecordingSegment mSegment;
    unsigned int mKey;
};

// A top-level object with dimensions that says whether it moves.
class Thing : public KedoObject {
public:
    Thing(const char* name, KedoVector3 position, KedoVector4 dims, bool procedural = false)
        : KedoObject(name), mDims(dims), mProcedural(procedural) {
        SetPosition(position);
    }
    ~Thing() override {
        if (destroyed) *destroyed = true;
    }
    const KedoVector4& GetDimensions() const override { return mDims; }
    bool IsProcedural() const override { return mProcedural; }
    void SetProcedural(bool procedural) { mProcedural = procedural; }

    // Gives the object a recording geometry queuing under key; returns it.
    RecordingGeometry* Draws(unsigned int key) {
        auto* g = new (false) RecordingGeometry(GetName(), key);
        AttachGeometry(g);
        g->Release();
        return g;
    }

    bool* destroyed = nullptr;

private:
    KedoVector4 mDims;
    bool mProcedural;
};

// The game's particle emitter as the scene sees it: its type id, and it draws only in the
// transparent pass and never while shadows are collected.
class ParticleEmitterObject : public Thing {
public:
    KEDO_TYPE(ParticleEmitterObject, Thing)
    using Thing::Thing;
    void RenderAll(KedoCamera* camera, const KedoMatrix& world, unsigned int flags) const override {
        if (KedoSceneManager::sRenderTransparentState && !KedoSceneManager::sRenderShadowState)
            Thing::RenderAll(camera, world, flags);
    }
    // As the game's: a stopped emitter keeps nothing of its walk.
    bool OnlyDraws() const override { return stopped; }
    void Stop() {
        stopped = true;
        KindChanged();
    }

private:
    bool stopped = false;
};
KEDO_TYPE_DEFINE(ParticleEmitterObject);

// A camera with a 90-degree frustum whose queue draws largest key first: FlushSolid the keys with
// the solid bit, Flush all.
class RecordingCamera : public FakeCamera {
public:
    explicit RecordingCamera(float farPlane, float frustumFar = 0.0f) {
        mFar = farPlane;
        SetSquareFrustum(1.0f, frustumFar > 0.0f ? frustumFar : farPlane);
    }
    void Place(const KedoQuaternion& rotation, const KedoVector3& position) {
        SetRotation(rotation);
        SetPosition(position);
        SetView(GetWorldMatrix(nullptr).Inverse());
    }

    KedoRenderItem* GetRenderItem(unsigned int key) override {
        mQueue.push_back({key, KedoRenderItem{}});
        mQueue.back().item.color = mRenderColor;
        return &mQueue.back().item;
    }
    void RenderItem(const KedoRenderItem& item, unsigned int) override {
        if (item.segment) item.segment->Render(this, item);
    }
    void FlushSolid() override {
        gLog.push_back("flush solid");
        Draw(true);
    }
    void Flush() override {
        gLog.push_back("flush");
        Draw(false);
    }
    void BeginScene() override { gLog.push_back("begin scene"); }
    void EndScene() override {
        gLog.push_back("end scene");
        KedoCamera::EndScene();
    }
    bool NeedScreenCapture() override { return capture; }

    bool capture = false;

private:
    struct Queued {
        unsigned int key;
        KedoRenderItem item;
    };
    void Draw(bool solidOnly) {
        std::stable_sort(mQueue.begin(), mQueue.end(),
                         [](const Queued& a, const Queued& b) { return a.key > b.key; });
        while (!mQueue.empty() && (!solidOnly || (mQueue.front().key & kSolid))) {
            const Queued q = mQueue.front();
            mQueue.pop_front();
            RenderItem(q.item, q.key);
        }
    }
    std::deque<Queued> mQueue;
};

class RecordingVideo : public NullVideo {
public:
    void SetActiveLights(const KedoSphere& sphere) override { lit.push_back(sphere); }
    std::vector<KedoSphere> lit;
};

// The renderer's and the game's side, answering from tables the tests fill.
class RecordingHooks : public SceneRenderHooks, public SceneGameHooks {
public:
    void SpriteCacheRenderAll(KedoCamera*) override { gLog.push_back("sprites"); }
    void DriverCaptureScreen(KedoCamera*, int frame, bool flag) override {
        gLog.push_back("capture " + std::to_string(frame) + (flag ? " true" : " false"));
    }
    void AddObjectRenderProfile(KedoObject* object) override {
        gLog.push_back(std::string("profile ") + object->GetName());
    }
    int GetCurrentView() override { return view; }
    void PropGeneratorUpdate() override { gLog.push_back("props"); }
    void PropSoldierManagerRender(KedoCamera*) override { gLog.push_back("soldiers"); }
    bool IsTerrain(const KedoObject* o) override { return o == terrain; }
    bool ReceiveTerrainLight(const KedoObject* o) override {
        return Has(o, KEDO_RENDERFLAG_RCV_TERRAIN_LIGHT);
    }
    bool ReceiveTerrainShadow(const KedoObject* o) override {
        return Has(o, KEDO_RENDERFLAG_RCV_TERRAIN_SHADOW);
    }
    bool ReceiveStaticShadows(const KedoObject* o) override {
        return Has(o, KEDO_RENDERFLAG_RCV_STATIC_SHADOWS);
    }
    bool ReceiveDynamicShadows(const KedoObject* o) override {
        return Has(o, KEDO_RENDERFLAG_RCV_DYN_SHADOWS);
    }
    int GetNumShadows(ShadowCollector*) override { return wanted; }
    void Collect(ShadowCollector*, KedoCamera*, KedoObject* o) override { collected.push_back(o); }
    bool ResetList() override {
        current = 0;
        return !shadows.empty();
    }
    bool NextShadow() override { return ++current < shadows.size(); }
    SceneShadow GetShadow() override { return shadows[current]; }
    void ShadowRenderHack(KedoCamera*, KedoCamera*, KedoObject* object, KedoLight*) override {
        gLog.push_back(std::string("shadow of ") + object->GetName());
    }

    int view = 0;
    const KedoObject* terrain = nullptr;
    std::map<const KedoObject*, unsigned int> receives;
    int wanted = 0;
    std::vector<KedoObject*> collected;
    std::vector<SceneShadow> shadows;
    size_t current = 0;

private:
    bool Has(const KedoObject* o, unsigned int flag) const {
        auto it = receives.find(o);
        return it != receives.end() && (it->second & flag);
    }
};

class SceneManagerTest : public testing::Test {
protected:
    SceneManagerTest() {
        gLog.clear();
        SetSceneRenderHooks(&hooks);
        SetSceneGameHooks(&hooks);
    }
    ~SceneManagerTest() override {
        SetSceneRenderHooks(nullptr);
        SetSceneGameHooks(nullptr);
        for (KedoObject* o : made) o->Release();
    }

    template <class T = Thing>
    T* Make(const char* name, KedoVector3 position, KedoVector4 dims = {1, 1, 1, 0},
            bool procedural = false) {
        T* o = new (false) T(name, position, dims, procedural);
        made.push_back(o);
        return o;
    }
    // The objects the manager's grid holds, counted over a query of the whole area and beyond.
    int FiledCount() const {
        int count = 0;
        manager.GetGrid().Get(
            KedoVector3(-1e9f, 0, -1e9f), KedoVector3(1e9f, 0, 1e9f),
            [](const TreeGridObject*, void* c) { return ++*static_cast<int*>(c), true; }, &count);
        return count;
    }

    RecordingHooks hooks;
    KedoSceneManager manager{false, 32, 8192};
    std::vector<KedoObject*> made;
};

TEST_F(SceneManagerTest, AddFilesAnObjectOnceAndRemoveTakesItOut) {
    Thing* a = Make("a", KedoVector3(10, 0, 10));
    EXPECT_FALSE(manager.Add(nullptr));
    ASSERT_TRUE(manager.Add(a));
    EXPECT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(a->GetRefCount(), 2);
    const SceneManagerObject* entry = manager.Find(a);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetObject(), a);
    EXPECT_FALSE(entry->IsTransparent());
    EXPECT_GE(entry->GetId(), 0);
    EXPECT_TRUE(entry->IsFiled());

    // A second Add keeps the one entry: nothing filed that Remove could not find again.
    EXPECT_TRUE(manager.Add(a));
    EXPECT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(manager.Find(a), entry);
    EXPECT_EQ(a->GetRefCount(), 2);
    EXPECT_EQ(FiledCount(), 1);

    EXPECT_TRUE(manager.Remove(a));
    EXPECT_EQ(manager.GetCount(), 0);
    EXPECT_EQ(FiledCount(), 0);
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(manager.GetGrid().GetFirstFreeId(), 0);
    EXPECT_FALSE(manager.Remove(a));
    EXPECT_FALSE(manager.SetObjectTransparent(a, true));
}

TEST_F(SceneManagerTest, FilesByVisTestPositionAndTheLargerOfXAndZ) {
    // The scene grid: 7 levels over 8000 units, level k starting at 0, 1, 5, 21, 85, 341, 1365.
    struct Case {
        KedoVector3 position;
        KedoVector4 dims;
        int32_t cell;
    };
    const Case cases[] = {
        // Radius 10: finest level (cells of 125), column 40, row 24.
        {{1000, 0, -1000}, {10, 1, 2, 0}, 1365 + 24 * 64 + 40},
        // Radius 300 from X (Y is larger and ignored): level 4, column 10, row 6.
        {{1000, 50, -1000}, {300, 5000, 20, 0}, 85 + 6 * 16 + 10},
        // The same from Z.
        {{1000, 0, -1000}, {20, 0, 300, 0}, 85 + 6 * 16 + 10},
        // Beyond the area: the top cell, still met by every query.
        {{4500, 0, 0}, {1, 1, 1, 0}, 0},
    };
    for (const Case& c : cases) {
        Thing* o = Make("o", c.position, c.dims);
        ASSERT_TRUE(manager.Add(o));
        EXPECT_EQ(manager.Find(o)->GetCell(), c.cell);
        EXPECT_TRUE(manager.Remove(o));
    }
}

TEST_F(SceneManagerTest, KeysTellApartAddressesThatAgreeInTheirLow32Bits) {
    // Two objects exactly 2^32 bytes apart: a 32-bit key would take them for the same one.
    const size_t page = 4096, span = (size_t(1) << 32) + page;
    void* region = mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(region, MAP_FAILED);
    char* low = static_cast<char*>(region);
    char* high = low + (size_t(1) << 32);
    ASSERT_EQ(mprotect(low, page, PROT_READ | PROT_WRITE), 0);
    ASSERT_EQ(mprotect(high, page, PROT_READ | PROT_WRITE), 0);
    static_assert(sizeof(Thing) <= 4096);
    // Built in place; they never reach a count of 0, so no allocator is asked to take them back.
    Thing* a = ::new (low) Thing("a", KedoVector3(0, 0, 0), {1, 1, 1, 0});
    Thing* b = ::new (high) Thing("b", KedoVector3(0, 0, 0), {1, 1, 1, 0});
    ASSERT_EQ(uint32_t(reinterpret_cast<uintptr_t>(a)), uint32_t(reinterpret_cast<uintptr_t>(b)));

    EXPECT_TRUE(manager.Add(a));
    EXPECT_TRUE(manager.Add(b));
    EXPECT_EQ(manager.GetCount(), 2);
    EXPECT_TRUE(manager.Remove(a));
    const SceneManagerObject* entry = manager.Find(b);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetObject(), b);
    EXPECT_TRUE(manager.Remove(b));

    a->~Thing();
    b->~Thing();
    munmap(region, span);
}

TEST_F(SceneManagerTest, A5001stObjectIsRefusedUntilAnIdIsFree) {
    std::vector<Thing*> things;
    for (int i = 0; i < KedoSceneManager::kGridIds; ++i) {
        things.push_back(Make("t", KedoVector3(float(i % 100) * 50.0f - 2500.0f, 0, float(i / 100) * 50.0f)));
        ASSERT_TRUE(manager.Add(things.back()));
    }
    Thing* extra = Make("extra", KedoVector3(0, 0, 0));
    EXPECT_FALSE(manager.Add(extra));
    EXPECT_EQ(manager.Find(extra), nullptr);
    EXPECT_EQ(manager.GetCount(), KedoSceneManager::kGridIds);
    EXPECT_EQ(extra->GetRefCount(), 1);

    EXPECT_TRUE(manager.Remove(things[17]));
    EXPECT_TRUE(manager.Add(extra));
    EXPECT_EQ(FiledCount(), KedoSceneManager::kGridIds);
    manager.RemoveAll();
    EXPECT_EQ(manager.GetCount(), 0);
    EXPECT_EQ(FiledCount(), 0);
    EXPECT_EQ(extra->GetRefCount(), 1);
}

TEST_F(SceneManagerTest, UpdateRefilesOnlyObjectsThatMove) {
    Thing* moving = Make("moving", KedoVector3(0, 0, 0), {10, 1, 10, 0}, true);
    Thing* still = Make("still", KedoVector3(0, 0, 0), {10, 1, 10, 0}, false);
    ASSERT_TRUE(manager.Add(moving));
    ASSERT_TRUE(manager.Add(still));
    const int32_t before = manager.Find(still)->GetCell();
    moving->SetPosition(KedoVector3(1000, 0, -1000));
    still->SetPosition(KedoVector3(1000, 0, -1000));
    manager.Update(0.016f);
    EXPECT_EQ(manager.Find(moving)->GetCell(), 1365 + 24 * 64 + 40);
    EXPECT_EQ(manager.Find(still)->GetCell(), before);
    EXPECT_EQ(manager.GetCount(), 2);
}

TEST_F(SceneManagerTest, AKilledObjectIsDrawnUntilTheNextUpdateDropsIt) {
    RecordingCamera camera(1000);
    bool destroyed = false;
    Thing* a = new (false) Thing("a", KedoVector3(0, 0, 200), {1, 1, 1, 0});
    a->destroyed = &destroyed;
    a->Draws(kSolid);
    ASSERT_TRUE(manager.Add(a));
    a->Release();
    a->Kill();

    manager.Render(&camera, nullptr);
    EXPECT_NE(std::find(gLog.begin(), gLog.end(), "draw a 0"), gLog.end());
    EXPECT_FALSE(destroyed);
    manager.Update(0.016f);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(manager.GetCount(), 0);
    EXPECT_EQ(FiledCount(), 0);
}

TEST_F(SceneManagerTest, RenderDrawsAViewInAnOpaqueAndATransparentPass) {
    // Camera at the origin looking along +z; everything but `far` lies in the query's box, which
    // reaches 1.1 x 1000 ahead. The frustum reaches further than the box, so `far` is visible but
    // never met.
    RecordingCamera camera(1000, 5000);
    camera.Place(KedoQuaternion(), KedoVector3(0, 0, 0));
    camera.capture = true;
    RecordingVideo video;

    // The query meets the terrain first (it is filed high up, being large), then the finest cells
    // row by row: z 200, 300, 400, 500.
    Thing* terrain = Make("terrain", KedoVector3(0, 0, 100), {2000, 10, 2000, 0});
    Thing* a = Make("a", KedoVector3(0, 0, 200));
    auto* emitter = Make<ParticleEmitterObject>("emitter", KedoVector3(0, 0, 300));
    Thing* b = Make("b", KedoVector3(400, 0, 400), {10, 10, 10, 0}); // crosses the right plane
    Thing* glass = Make("glass", KedoVector3(-100, 0, 500));
    Thing* behind = Make("behind", KedoVector3(0, 0, -100));
    Thing* far = Make("far", KedoVector3(0, 0, 3000));
    terrain->Draws(kSolid | 5);
    a->Draws(kSolid | 2);
    emitter->Draws(3);
    b->Draws(kSolid | 1);
    glass->Draws(4);
    behind->Draws(kSolid);
    far->Draws(kSolid);
    for (KedoObject* o : made) ASSERT_TRUE(manager.Add(o));
    EXPECT_TRUE(manager.Find(emitter)->IsTransparent());
    EXPECT_TRUE(manager.SetObjectTransparent(glass, true));

    hooks.terrain = terrain;
    hooks.receives[a] = KEDO_RENDERFLAG_RCV_STATIC_SHADOWS | KEDO_RENDERFLAG_RCV_TERRAIN_LIGHT;
    hooks.receives[b] = KEDO_RENDERFLAG_RCV_DYN_SHADOWS | KEDO_RENDERFLAG_RCV_TERRAIN_SHADOW;
    hooks.receives[terrain] = KEDO_RENDERFLAG_RCV_TERRAIN_LIGHT;
    hooks.receives[glass] = KEDO_RENDERFLAG_RCV_STATIC_SHADOWS; // not for the transparent pass
    hooks.shadows = {{nullptr, a, nullptr}, {nullptr, b, nullptr}};

    EXPECT_TRUE(manager.Render(&camera, &video));
    EXPECT_TRUE(KedoSceneManager::sRenderTransparentState);
    camera.EndScene();

    const std::vector<std::string> expected{
        "props",
        // Opaque pass: the terrain is only noted; transparent objects are only listed.
        "profile terrain",
        "queue a opaque",
        "profile a",
        "queue b opaque",
        "profile b",
        "soldiers",
        "flush solid",
        "draw a 28",
        "draw b 51",
        "queue terrain opaque",
        "sprites",
        "capture 1 false",
        "flush",
        "draw terrain 21",
        "shadow of a",
        "shadow of b",
        "end scene",
        "flush",
        "begin scene",
        // Transparent pass, in the order met, drawn at the view's end.
        "queue emitter transparent",
        "queue glass transparent",
        "end scene",
        "flush",
        "draw glass 1",
        "draw emitter 1",
    };
    EXPECT_EQ(gLog, expected);

    // Lights are chosen for each opaque object by its own box.
    ASSERT_EQ(video.lit.size(), 3u);
    const KedoObject* lit[] = {terrain, a, b};
    for (size_t i = 0; i < 3; ++i) {
        const KedoVector4& d = lit[i]->GetDimensions();
        EXPECT_EQ(video.lit[i].position.x, lit[i]->GetPosition().x);
        EXPECT_EQ(video.lit[i].position.z, lit[i]->GetPosition().z);
        EXPECT_EQ(video.lit[i].size.x, d.x);
        EXPECT_EQ(video.lit[i].size.y, d.y);
        EXPECT_EQ(video.lit[i].size.z, d.z);
        EXPECT_FLOAT_EQ(video.lit[i].radius, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
    }
    EXPECT_EQ(manager.GetCount(), 7);
}

TEST_F(SceneManagerTest, ShadowsAndTheSceneBreakDependOnTheView) {
    struct Case {
        int view;
        size_t shadows;
        bool capture;
        std::vector<std::string> tail; // after "soldiers"
    };
    const std::vector<std::string> none{"flush solid", "draw a 0", "sprites", "flush"};
    auto with = [&](std::vector<std::string> rest) {
        std::vector<std::string> all = none;
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    const Case cases[] = {
        {0, 0, false, with({"end scene", "flush", "begin scene"})},
        {0, 1, false, with({"shadow of a", "end scene", "flush", "begin scene"})},
        {3, 2, false, with({"shadow of a", "shadow of a", "end scene", "flush", "begin scene"})},
        {KedoSceneManager::kViewWithoutShadows, 2, false, none},
        {KedoSceneManager::kViewWithoutShadows,
         0,
         true,
         {"flush solid", "draw a 0", "sprites", "capture 1 false", "flush"}},
    };
    Thing* a = Make("a", KedoVector3(0, 0, 200));
    a->Draws(kSolid);
    ASSERT_TRUE(manager.Add(a));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        RecordingCamera camera(1000);
        camera.capture = c.capture;
        hooks.view = c.view;
        hooks.shadows.assign(c.shadows, SceneShadow{nullptr, a, nullptr});
        gLog.clear();
        manager.Render(&camera, nullptr);
        auto soldiers = std::find(gLog.begin(), gLog.end(), "soldiers");
        ASSERT_NE(soldiers, gLog.end());
        EXPECT_EQ(std::vector<std::string>(soldiers + 1, gLog.end()), c.tail);
    }
}

TEST_F(SceneManagerTest, AnEmitterMadeOpaqueDrawsNothing) {
    RecordingCamera camera(1000);
    auto* emitter = Make<ParticleEmitterObject>("emitter", KedoVector3(0, 0, 300));
    emitter->Draws(3);
    ASSERT_TRUE(manager.Add(emitter));
    EXPECT_TRUE(manager.SetObjectTransparent(emitter, false));
    manager.Render(&camera, nullptr);
    camera.EndScene();
    // Met and counted as drawn in the opaque pass, but nothing queued or drawn.
    EXPECT_NE(std::find(gLog.begin(), gLog.end(), "profile emitter"), gLog.end());
    for (const std::string& line : gLog) {
        EXPECT_NE(line.rfind("queue ", 0), 0u) << line;
        EXPECT_NE(line.rfind("draw ", 0), 0u) << line;
    }
}

// Without drawing, an opaque object whose every node only draws is passed over whole, while an
// object with something deeper that does more is walked to it with the matrix it gets when drawn,
// and the terrain is still held back and walked last.
TEST_F(SceneManagerTest, WithoutDrawingObjectsThatOnlyDrawArePassedOverWhole) {
    DrawingRestored restore;
    auto plain = [&](const char* name, KedoVector3 position, KedoObject* parent) {
        KedoObject* o = new (false) KedoObject(name);
        o->SetPosition(position);
        o->SetRotation(KedoQuaternion(0.0f, 0.6f, 0.0f, 0.8f));
        if (parent) {
            o->Attach(parent);
            o->Release();
        } else {
            made.push_back(o);
        }
        return o;
    };
    KedoObject* meshes = plain("meshes", KedoVector3(0, 0, 200), nullptr);
    auto* mesh = new (false) KedoMeshGeometry;
    plain("mesh", KedoVector3(1, 0, 0), meshes)->AttachGeometry(mesh);
    mesh->Release();
    KedoObject* carrier = plain("carrier", KedoVector3(0, 0, 300), nullptr);
    KedoObject* arm = plain("arm", KedoVector3(0, 2, 1), carrier);
    Thing* inner = new (false) Thing("inner", KedoVector3(3, 0, 0), {1, 1, 1, 0});
    RecordingGeometry* recording = inner->Draws(kSolid);
    inner->Attach(arm);
    inner->Release();
    KedoObject* ground = plain("ground", KedoVector3(0, 0, 400), nullptr);
    for (KedoObject* o : {meshes, carrier, ground}) ASSERT_TRUE(manager.Add(o));
    hooks.terrain = ground;
    hooks.view = KedoSceneManager::kViewWithoutShadows;

    std::vector<std::string> logs[2];
    for (int drawn = 1; drawn >= 0; --drawn) {
        KedoVideo::SetDrawing(drawn != 0);
        RecordingCamera camera(1000);
        gLog.clear();
        manager.Render(&camera, nullptr);
        logs[drawn] = gLog;
    }
    const std::vector<std::string> drawnLog{
        "props",    "profile meshes", "queue inner opaque", "profile carrier", "profile ground",
        "soldiers", "flush solid",    "draw inner 0",       "sprites",         "flush"};
    EXPECT_EQ(logs[1], drawnLog);
    const std::vector<std::string> undrawnLog{
        "props",       "queue inner opaque", "profile carrier", "profile ground", "soldiers",
        "flush solid", "draw inner 0",       "sprites",         "flush"};
    EXPECT_EQ(logs[0], undrawnLog);
    ASSERT_EQ(recording->matrices.size(), 2u);
    EXPECT_EQ(std::memcmp(&recording->matrices[0], &recording->matrices[1], sizeof(KedoMatrix)), 0);
    const KedoVector3 at = inner->GetWorldPosition(nullptr);
    EXPECT_NEAR(recording->matrices[0].position.x, at.x, 1e-4f);
    EXPECT_NEAR(recording->matrices[0].position.y, at.y, 1e-4f);
    EXPECT_NEAR(recording->matrices[0].position.z, at.z, 1e-4f);
}

TEST_F(SceneManagerTest, WithoutDrawingAStoppedEmitterIsPassedOver) {
    DrawingRestored restore;
    auto* running = Make<ParticleEmitterObject>("running", KedoVector3(0, 0, 200));
    auto* stopped = Make<ParticleEmitterObject>("stopped", KedoVector3(0, 0, 300));
    running->Draws(1);
    stopped->Draws(2);
    stopped->Stop();
    ASSERT_TRUE(manager.Add(running));
    ASSERT_TRUE(manager.Add(stopped));
    hooks.view = KedoSceneManager::kViewWithoutShadows;
    for (int drawn = 1; drawn >= 0; --drawn) {
        KedoVideo::SetDrawing(drawn != 0);
        RecordingCamera camera(1000);
        gLog.clear();
        manager.Render(&camera, nullptr);
        const bool walked = std::find(gLog.begin(), gLog.end(), "queue stopped transparent") != gLog.end();
        EXPECT_EQ(walked, drawn != 0);
        EXPECT_NE(std::find(gLog.begin(), gLog.end(), "queue running transparent"), gLog.end()) << drawn;
    }
}

// The walk's order, drawn or not: every object but the emitters and those that only draw in the
// same order in the same cells, and each emitter in the same cell, over frames of objects moving,
// turning procedural and back, being added, dying and changing cell.
TEST_F(SceneManagerTest, WithoutDrawingEmittersStayInTheirCellsAndTheRestKeepTheirOrder) {
    DrawingRestored restore;
    KedoSceneManager undrawn{false, 32, 8192};
    Lcg next{12345u};
    // Positions crowd a few cells of 125 near the origin, so that lists are long and moves cross
    // cell edges.
    auto somewhere = [&] { return KedoVector3(float(next(400)) - 200.0f, 0.0f, float(next(400)) - 200.0f); };
    std::vector<Thing*> live;
    auto add = [&] {
        const bool emitter = next(2) == 0;
        const KedoVector4 dims{float(1 + next(5)), 1, 1, 0};
        Thing* o = emitter ? Make<ParticleEmitterObject>("e", somewhere(), dims, true)
                           : Make("t", somewhere(), dims, next(4) != 0);
        // Half of the rest do more than draw; those that only draw may be out of the grid undrawn.
        if (!emitter && next(2) == 0) o->Draws(3);
        ASSERT_TRUE(manager.Add(o));
        ASSERT_TRUE(undrawn.Add(o));
        live.push_back(o);
    };
    // The walk of the whole area: each object with its cell.
    auto walk = [](const KedoSceneManager& m, bool emitters) {
        std::vector<std::pair<const KedoObject*, int32_t>> met;
        m.GetGrid().Walk(
            KedoVector3(-1e9f, 0, -1e9f), KedoVector3(1e9f, 0, 1e9f), [&](const TreeGridObject* o) {
                const auto* entry = static_cast<const SceneManagerObject*>(o);
                if (entry->IsOrderFree() == emitters && (emitters || !entry->GetObject()->SubtreeOnlyDraws()))
                    met.push_back({entry->GetObject(), entry->GetCell()});
                return true;
            });
        if (emitters) std::sort(met.begin(), met.end());
        return met;
    };
    for (int i = 0; i < 60; ++i) add();
    for (int frame = 0; frame < 40; ++frame) {
        for (Thing* o : live) {
            if (!o->IsLive()) continue;
            const uint32_t roll = next(10);
            if (roll < 6)
                o->SetPosition(o->GetPosition() +
                               KedoVector3(float(next(21)) - 10.0f, 0, float(next(21)) - 10.0f));
            if (roll == 6) o->SetProcedural(!o->IsProcedural());
            if (roll == 7 && next(8) == 0) o->Kill();
        }
        for (int i = 0; i < 3; ++i) add();
        KedoVideo::SetDrawing(true);
        manager.Update(0.016f);
        KedoVideo::SetDrawing(false);
        undrawn.Update(0.016f);
        ASSERT_EQ(walk(manager, false), walk(undrawn, false)) << "frame " << frame;
        ASSERT_EQ(walk(manager, true), walk(undrawn, true)) << "frame " << frame;
    }
    undrawn.RemoveAll();
}

// A moving object whose walk may or may not keep anything, as a unit with or without an effect
// attached.
class Unit : public Thing {
public:
    using Thing::Thing;
    bool OnlyDraws() const override { return only; }
    void SetOnlyDraws(bool draws) {
        only = draws;
        KindChanged();
    }

private:
    bool only = true;
};

// Without drawing, moving objects that only draw leave the grid; what a render walks must still be
// what it walks when drawing: every object it does not pass over, in the same order in the same
// cells. Objects move, die, are added, and start or stop doing more than drawing, some between an
// update and the render; emitters stop. A render that draws again walks everything as before, with
// every emitter in its cell.
TEST_F(SceneManagerTest, WithoutDrawingParkedObjectsLeaveTheWalkUnchanged) {
    DrawingRestored restore;
    hooks.view = KedoSceneManager::kViewWithoutShadows;
    KedoSceneManager undrawn{false, 32, 8192};
    Lcg next{777u};
    auto somewhere = [&] { return KedoVector3(float(next(400)) - 200.0f, 0.0f, float(next(400)) - 200.0f); };
    std::vector<Thing*> live;
    std::vector<Unit*> units;
    std::vector<ParticleEmitterObject*> emitters;
    auto add = [&] {
        const uint32_t kind = next(4);
        const KedoVector4 dims{float(1 + next(5)), 1, 1, 0};
        Thing* o;
        if (kind == 0) {
            auto* e = Make<ParticleEmitterObject>("e", somewhere(), dims, true);
            emitters.push_back(e);
            o = e;
        } else if (kind == 1) {
            o = Make("t", somewhere(), dims, next(2) != 0);
        } else {
            Unit* u = Make<Unit>("u", somewhere(), dims, true);
            if (next(3) == 0) u->SetOnlyDraws(false);
            units.push_back(u);
            o = u;
        }
        ASSERT_TRUE(manager.Add(o));
        ASSERT_TRUE(undrawn.Add(o));
        live.push_back(o);
    };
    // What a render walks of the whole area: each object it does not pass over, with its cell.
    auto walked = [](const KedoSceneManager& m, bool all) {
        std::vector<std::pair<const KedoObject*, int32_t>> met;
        m.GetGrid().Walk(KedoVector3(-1e9f, 0, -1e9f), KedoVector3(1e9f, 0, 1e9f),
                         [&](const TreeGridObject* o) {
                             const auto* entry = static_cast<const SceneManagerObject*>(o);
                             if (!entry->IsOrderFree() && (all || !entry->GetObject()->SubtreeOnlyDraws()))
                                 met.push_back({entry->GetObject(), entry->GetCell()});
                             return true;
                         });
        return met;
    };
    auto render = [&](KedoSceneManager& m, bool drawing) {
        KedoVideo::SetDrawing(drawing);
        RecordingCamera camera(1000);
        m.Render(&camera, nullptr);
    };
    for (int i = 0; i < 60; ++i) add();
    int parkedSeen = 0;
    for (int frame = 0; frame < 60; ++frame) {
        for (Thing* o : live) {
            if (!o->IsLive()) continue;
            const uint32_t roll = next(10);
            if (roll < 6)
                o->SetPosition(o->GetPosition() +
                               KedoVector3(float(next(41)) - 20.0f, 0, float(next(41)) - 20.0f));
            if (roll == 7 && next(8) == 0) o->Kill();
        }
        for (Unit* u : units)
            if (u->IsLive() && next(6) == 0) u->SetOnlyDraws(!u->OnlyDraws());
        for (ParticleEmitterObject* e : emitters)
            if (e->IsLive() && next(12) == 0) e->Stop();
        for (int i = 0; i < 2; ++i) add();
        KedoVideo::SetDrawing(true);
        manager.Update(0.016f);
        KedoVideo::SetDrawing(false);
        undrawn.Update(0.016f);
        for (const Unit* u : units) parkedSeen += undrawn.Find(u) && undrawn.Find(u)->IsParked();
        for (const ParticleEmitterObject* e : emitters)
            parkedSeen += undrawn.Find(e) && undrawn.Find(e)->IsParked();
        // Between the update and the render: a few wake or fall asleep, and one more comes.
        if (frame % 3 == 0)
            for (Unit* u : units)
                if (u->IsLive() && next(10) == 0) u->SetOnlyDraws(!u->OnlyDraws());
        if (frame % 4 == 0) add();
        render(manager, true);
        render(undrawn, false);
        ASSERT_EQ(walked(manager, false), walked(undrawn, false)) << "frame " << frame;
    }
    EXPECT_GT(parkedSeen, 100);
    render(undrawn, true);
    EXPECT_EQ(walked(manager, true), walked(undrawn, true));
    // Every emitter, stopped or not, is back in the cell the last update filed it in.
    for (const ParticleEmitterObject* e : emitters) {
        const SceneManagerObject* drawnEntry = manager.Find(e);
        const SceneManagerObject* undrawnEntry = undrawn.Find(e);
        ASSERT_EQ(drawnEntry != nullptr, undrawnEntry != nullptr);
        if (drawnEntry) {
            EXPECT_EQ(drawnEntry->GetCell(), undrawnEntry->GetCell());
        }
    }
    undrawn.RemoveAll();
}

// The walk's visibility test against the box's own, bit for bit in effect: every answer the same
// over cameras turned and placed anywhere, and boxes upright or turned, of every size (zero and
// negative zero included), placed on a coarse lattice so that many touch a plane exactly.
TEST(SceneVisibilityTester, AnswersAsTheBoxesOwnTest) {
    const KedoQuaternion turns[] = {
        KedoQuaternion(0.0f, 0.0f, 0.0f, 1.0f),  KedoQuaternion(0.0f, 0.6f, 0.0f, 0.8f),
        KedoQuaternion(0.0f, -1.0f, 0.0f, 0.0f), KedoQuaternion(0.6f, 0.0f, 0.0f, 0.8f),
        KedoQuaternion(0.5f, 0.5f, -0.5f, 0.5f), KedoQuaternion(0.1f, 0.7f, 0.1f, 0.7f)};
    const KedoVector3 eyes[] = {KedoVector3(0, 0, 0), KedoVector3(25, 10, -50), KedoVector3(-0.0f, 0, 100)};
    const float sizes[] = {0.0f, -0.0f, 0.5f, 10.0f, 300.0f};
    Lcg next{99u};
    int answers[3] = {0, 0, 0};
    for (const KedoQuaternion& turn : turns) {
        for (const KedoVector3& eye : eyes) {
            RecordingCamera camera(1000.0f, 600.0f);
            camera.Place(turn, eye);
            const SceneVisibilityTester tester(&camera);
            for (int i = 0; i < 400; ++i) {
                KedoSphere box;
                box.position =
                    KedoVector4(25.0f * float(int(next(81)) - 40), 25.0f * float(int(next(17)) - 8),
                                25.0f * float(int(next(81)) - 40), 1.0f);
                box.size = KedoVector3(sizes[next(5)], sizes[next(5)], sizes[next(5)]);
                if (next(4) == 0) box = KedoMatrix(turns[next(6)], KedoVector3(box.position));
                const int expected = KedoCameraSphere(box).VisibilityTest(&camera);
                ASSERT_EQ(tester.Test(box), expected) << i;
                ++answers[expected + 1];
            }
        }
    }
    for (int n : answers) EXPECT_GT(n, 100);
}

TEST(SceneManagerGrid, CellsAreWorkedOutAsTheGridFilesThem) {
    // The scene's grid and a small one of three levels; positions on and off cell edges, on and
    // off the area's edge, not numbers; radii on and off level sizes.
    TreeGrid scene(KedoVector3(-KedoSceneManager::kGridExtent, 0, -KedoSceneManager::kGridExtent),
                   KedoVector3(KedoSceneManager::kGridExtent, 0, KedoSceneManager::kGridExtent),
                   KedoSceneManager::kGridMinCellSize, 4);
    TreeGrid small(KedoVector3(-10, 0, -30), KedoVector3(30, 0, 10), 8.0f, 4);
    const float nan = std::nanf("");
    const float edges[] = {-4000.0f, -3999.99f, -125.0f, -0.0f,  0.0f,  1e-30f, 62.5f, 125.0f, 3999.99f,
                           4000.0f,  4000.01f,  -30.0f,  -10.0f, 10.0f, 29.99f, 30.0f, nan};
    const float radii[] = {0.0f,   1.0f,    9.99f,   10.0f, 124.99f, 125.0f,
                           250.0f, 1000.0f, 5000.0f, 1e9f,  -1.0f,   nan};
    TreeGridObject probe;
    for (TreeGrid* grid : {&scene, &small}) {
        ASSERT_TRUE(grid->SetId(&probe));
        int cases = 0;
        for (float x : edges)
            for (float z : edges)
                for (float r : radii) {
                    const KedoVector3 p(x, 0, z);
                    grid->Add(&probe, p, r);
                    ASSERT_EQ(grid->CellOf(p, r), probe.GetCell()) << x << " " << z << " " << r;
                    ++cases;
                }
        uint32_t seed = 7;
        for (int i = 0; i < 20000; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const float x = float(int32_t(seed >> 4) % 90000) * 0.1f - 4500.0f;
            seed = seed * 1664525u + 1013904223u;
            const float z = float(int32_t(seed >> 4) % 90000) * 0.1f - 4500.0f;
            const float r = float(i % 300);
            const KedoVector3 p(x, 0, z);
            grid->Add(&probe, p, r);
            ASSERT_EQ(grid->CellOf(p, r), probe.GetCell()) << x << " " << z << " " << r;
        }
        grid->ReleaseId(&probe);
        EXPECT_GT(cases, 0);
    }
}

TEST_F(SceneManagerTest, CollectShadowsOffersEveryObjectInTheShadowBox) {
    RecordingCamera camera(1000);
    Thing* ahead = Make("ahead", KedoVector3(0, 0, 200));
    Thing* behind = Make("behind", KedoVector3(0, 0, -100)); // out of view, but in the box's cells
    auto* emitter = Make<ParticleEmitterObject>("emitter", KedoVector3(100, 0, 900));
    Thing* far = Make("far", KedoVector3(3000, 0, 3000));
    for (KedoObject* o : made) ASSERT_TRUE(manager.Add(o));
    behind->Kill();

    // A collector that wants no shadows is offered nothing.
    hooks.wanted = 0;
    EXPECT_TRUE(manager.CollectShadows(&camera, nullptr, nullptr));
    EXPECT_TRUE(hooks.collected.empty());

    hooks.wanted = 3;
    EXPECT_TRUE(manager.CollectShadows(&camera, nullptr, nullptr));
    std::vector<KedoObject*> got = hooks.collected;
    std::sort(got.begin(), got.end());
    std::vector<KedoObject*> want{ahead, behind, emitter};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    EXPECT_EQ(std::count(hooks.collected.begin(), hooks.collected.end(), far), 0);
}

// Row i of the object matrix is axis i turned by the rotation.
Ref3 Axis(const KedoQuaternion& q, int i) {
    return RefRotate(q, {i == 0 ? 1.0 : 0.0, i == 1 ? 1.0 : 0.0, i == 2 ? 1.0 : 0.0});
}

TEST(SceneManagerBoxes, CoverTheViewOnTheGroundPlane) {
    const double h = std::sqrt(0.5);
    struct Case {
        KedoQuaternion rotation;
        KedoVector3 position;
    };
    const Case cases[] = {
        {KedoQuaternion(), KedoVector3(0, 0, 0)},
        {KedoQuaternion(0, float(h), 0, float(h)), KedoVector3(100, 20, -300)}, // turned a quarter
        {KedoQuaternion(float(std::sin(0.3)), 0, 0, float(std::cos(0.3))), KedoVector3(5, 50, 5)}, // pitched
        {KedoQuaternion(0.1f, 0.5f, 0.2f, float(std::sqrt(1.0 - 0.3))), KedoVector3(-2000, 0, 1000)},
    };
    const float farPlane = 800.0f;
    for (const Case& c : cases) {
        RecordingCamera camera(farPlane);
        camera.Place(c.rotation, c.position);
        const Ref3 r0 = Axis(c.rotation, 0), r1 = Axis(c.rotation, 1), r2 = Axis(c.rotation, 2);
        const Ref3 p{c.position.x, c.position.y, c.position.z};
        // Points A and B up and down the view, C and D ahead to either side; margin for drawing.
        struct Shape {
            double ahead, aside, margin;
            bool render;
        };
        for (const Shape& s : {Shape{1.1, 0.6, 50.0, true}, Shape{1.0, 0.5, 0.0, false}}) {
            SCOPED_TRACE(s.render ? "render" : "shadow");
            const double f = farPlane;
            const double xs[] = {p.x + r1.x * f / 2, p.x - r1.x * f / 2,
                                 p.x + r2.x * s.ahead * f + r0.x * s.aside * f,
                                 p.x + r2.x * s.ahead * f - r0.x * s.aside * f};
            const double zs[] = {p.z + r1.z * f / 2, p.z - r1.z * f / 2,
                                 p.z + r2.z * s.ahead * f + r0.z * s.aside * f,
                                 p.z + r2.z * s.ahead * f - r0.z * s.aside * f};
            KedoVector3 min, max;
            if (s.render)
                KedoSceneManager::GetRenderBox(camera, min, max);
            else
                KedoSceneManager::GetShadowBox(camera, min, max);
            EXPECT_NEAR(min.x, *std::min_element(xs, xs + 4) - s.margin, 1e-3);
            EXPECT_NEAR(max.x, *std::max_element(xs, xs + 4) + s.margin, 1e-3);
            EXPECT_NEAR(min.z, *std::min_element(zs, zs + 4) - s.margin, 1e-3);
            EXPECT_NEAR(max.z, *std::max_element(zs, zs + 4) + s.margin, 1e-3);
        }
    }
}

TEST(SceneManagerLifetime, DestroyingTheManagerReleasesEveryObject) {
    KedoObject* a = new (false) KedoObject("a");
    {
        KedoSceneManager manager;
        ASSERT_TRUE(manager.Add(a));
        EXPECT_EQ(a->GetRefCount(), 2);
    }
    EXPECT_EQ(a->GetRefCount(), 1);
    a->Release();
}

TEST(SceneManagerObject, TypeIdentity) {
    KedoObject* a = new (false) KedoObject("a");
    SceneManagerObject* entry = new (false) SceneManagerObject(a, true);
    EXPECT_EQ(SceneManagerObject::rtti, CalcLowerCRC("scenemanagerobject", 0));
    EXPECT_TRUE(entry->IsTypeID(SceneManagerObject::rtti));
    EXPECT_TRUE(entry->IsTypeID(TreeGridObject::rtti));
    EXPECT_TRUE(entry->IsTypeID(KedoRef::rtti));
    EXPECT_FALSE(entry->IsTypeID(KedoUnknown::rtti));
    EXPECT_STREQ(entry->GetTypeName(), "<Unknown>");
    EXPECT_EQ(a->GetRefCount(), 2);
    entry->Release();
    EXPECT_EQ(a->GetRefCount(), 1);
    a->Release();

    KedoSceneManager manager;
    EXPECT_EQ(manager.GetTypeID(), KedoUnknown::rtti);
    EXPECT_EQ(manager.CreateClone(false), nullptr);
}

} // namespace

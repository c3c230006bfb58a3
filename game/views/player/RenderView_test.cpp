#include "game/views/player/RenderView.h"

#include "engine/render/KedoParticleCache.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/KedoSpriteCache.h"
#include "engine/render/NullVideo.h"
#include "engine/scene/scenemanager/SceneHooks.h"
#include "game/app/GameFeature.h"
#include "game/environment/particles/ParticleGeometryMeshCache.h"
#include "game/environment/particles/ParticleLightCache.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/views/player/ViewsFixture_test.h"
#include "game/views/player/cinematic/ViewFactory.h"
#include "game/views/player/cinematic/ViewSchematic.h"

#include <gtest/gtest.h>

#include <string>

using namespace viewstest;

namespace {

std::string& Trail() {
    static std::string trail;
    return trail;
}

// A particle batch that records its flushes, with the mesh particles still queued at the time.
class RecordingParticleCache : public KedoParticleCache {
public:
    using KedoParticleCache::KedoParticleCache;
    void Render(KedoCamera*) override {
        Trail() += "particles(" + std::to_string(ParticleGeometryMeshCache::GetNumSlots()) + ") ";
    }
};

// A device that records what the frame asks of it.
class RecordingVideo : public NullVideo {
public:
    void SetRenderStates(KedoRenderState* list) override {
        Trail() += list && list->kind == 17 ? (list->value ? "fogon " : "fogoff ") : "states ";
    }
    void Blit() override { Trail() += "blit "; }
    void ClearZBuffer() override { Trail() += "clearz "; }
    void BlitFill(KedoColor c) override {
        Trail() += c.r == 0 && c.g == 0 && c.b == 0 && c.a == 255 ? "black " : "fill ";
    }
    KedoParticleCache* CreateParticleCache(const char* texture, KedoRenderBlendMode mode) override {
        return new (false) RecordingParticleCache(this, texture, mode);
    }
};

// The scene's game side, recording when the scene's shadow casters are collected.
class ShadowHooks : public SceneGameHooks {
public:
    int GetNumShadows(ShadowCollector*) override {
        Trail() += "collect ";
        return 0;
    }
};

// A camera that records its scene passes.
class RecordingCamera : public KedoCamera {
public:
    RecordingCamera() : KedoCamera(640, 480, 1.0f, 1000.0f, 1.0f, 1.0f) {}
    void SetViewMatrix() override { Trail() += "view "; }
    void BeginScene() override {
        Trail() += "begin ";
        KedoCamera::BeginScene();
    }
    void EndScene() override {
        Trail() += "end ";
        KedoCamera::EndScene();
    }
    // Screen rectangles (the safe frame's edges) are counted.
    void Render(const KedoRenderDescriptor& d) override {
        if (d.primitive == KedoRenderDescriptor::kTriangleFan && d.vertexCount == 4) ++rectangles;
    }
    int rectangles = 0;
};

void Hud(KedoCamera*) {
    Trail() += "hud ";
}

bool gInterfaceOn = true;
bool InterfaceOn() {
    return gInterfaceOn;
}

// The overlay view carries no hooks of the game's own, so only the test's HUD hook runs.
constexpr VIEW_ID kView = VIEW_OVERLAY;
constexpr int kHudKey = 4242;

class RenderViewTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        saved = KedoCamera::mVideo;
        video = new (false) RecordingVideo;
        KedoCamera::SetVideo(video);
        rec = new (false) RecordingCamera;
        GameFeature::RenderAdd(kView, kHudKey, Hud);
        ViewManager::SetCurrentView(kView);
        RenderViewLinks::interfaceOn = InterfaceOn;
        gInterfaceOn = true;
        Trail().clear();
    }
    void TearDown() override {
        GameFeature::RenderDel(kView, kHudKey);
        RenderViewLinks::interfaceOn = nullptr;
        ViewManager::SetInterfaceVisible(true);
        gameVisWorld->running = true;
        rec->Release();
        video->Release();
        KedoCamera::SetVideo(saved);
        ViewsTest::TearDown();
    }
    KedoVideo* saved = nullptr;
    RecordingVideo* video = nullptr;
    RecordingCamera* rec = nullptr;
};

} // namespace

// Three scene passes: sky, scene (in which the scene manager ends its opaque part and begins again)
// and the effects with the interface; then the sky's fog states are set again ("states").
TEST_F(RenderViewTest, ExternalViewPassesInOrder) {
    struct Case {
        const char* what;
        int newFrame;
        bool interfaceVisible, interfaceOn;
        const char* trail;
        int frames;
    } cases[] = {
        {"first viewport", 1, true, true,
         "blit clearz view begin end begin end begin end begin hud end states ", 1},
        {"second viewport of the frame", 0, true, true,
         "view begin end begin end begin end begin hud end states ", 0},
        {"interface hidden by the view manager", 1, false, true,
         "blit clearz view begin end begin end begin end begin end states ", 1},
        {"game.interfaceon off", 1, true, false,
         "blit clearz view begin end begin end begin end begin end states ", 1},
    };
    for (const Case& c : cases) {
        Trail().clear();
        ViewManager::SetInterfaceVisible(c.interfaceVisible);
        gInterfaceOn = c.interfaceOn;
        const int before = gameVisWorld->renderedFrames;
        RenderExternalView(rec, c.newFrame, true);
        EXPECT_EQ(Trail(), c.trail) << c.what;
        EXPECT_EQ(gameVisWorld->renderedFrames - before, c.frames) << c.what;
    }
}

TEST_F(RenderViewTest, InterfaceViewIsBlackUnderTheHud) {
    const int before = gameVisWorld->renderedFrames;
    RenderInterfaceView(rec);
    EXPECT_EQ(Trail(), "fogoff blit clearz black view begin hud end fogon ");
    EXPECT_EQ(gameVisWorld->renderedFrames, before + 1);
    Trail().clear();
    ViewManager::SetInterfaceVisible(false);
    RenderInterfaceView(rec);
    EXPECT_EQ(Trail(), "fogoff blit clearz black view begin end fogon ");
}

// The factory and schematic views show their cursor screens over black: the interface, no scene.
TEST_F(RenderViewTest, CursorViewsDrawTheInterfaceOnly) {
    struct Case {
        VIEW_ID view;
        void (*process)();
    } cases[] = {{VIEW_ID(6), ViewFactory::Process}, {VIEW_ID(8), ViewSchematic::Process}};
    ViewManager::SetActiveCamera(rec);
    for (const Case& c : cases) {
        Trail().clear();
        GameFeature::RenderAdd(c.view, kHudKey, Hud);
        ViewManager::SetCurrentView(c.view);
        c.process();
        EXPECT_EQ(Trail(), "fogoff blit clearz black view begin hud end fogon ") << c.view;
        GameFeature::RenderDel(c.view, kHudKey);
    }
    ViewManager::SetActiveCamera(nullptr);
}

TEST_F(RenderViewTest, NothingWhileTheWorldIsNotRunning) {
    gameVisWorld->running = false;
    const int before = gameVisWorld->renderedFrames;
    RenderExternalView(rec, 1, true);
    RenderInterfaceView(rec);
    EXPECT_EQ(Trail(), "");
    EXPECT_EQ(gameVisWorld->renderedFrames, before);
}

// Every view hands the sky's sun to the sprites first, even one that draws nothing.
TEST_F(RenderViewTest, TheSunGoesToTheSpritesBeforeAnythingElse) {
    const KedoVector3 sun(0.0f, -1.0f, 0.0f);
    const KedoColor colour(200, 150, 100, 255);
    RenderViewLinks::sunVector = &sun;
    RenderViewLinks::sunColor = &colour;
    gameVisWorld->running = false;
    RenderExternalView(rec, 0, true);
    EXPECT_EQ(Trail(), "");
    EXPECT_EQ(KedoSpriteCache::sSunDir.y, -1.0f);
    EXPECT_EQ(KedoSpriteCache::sSunDir.x, 0.0f);
    EXPECT_EQ(KedoSpriteCache::sSunColor.r, 200);
    EXPECT_EQ(KedoSpriteCache::sSunColor.b, 100);
    RenderViewLinks::sunVector = nullptr;
    RenderViewLinks::sunColor = nullptr;
    KedoSpriteCache::ResetForTests();
}

// The safe frame (four screen rectangles) is drawn on the first viewport of a frame only, while its
// switch is on and multiplayer is off. Split-screen multiplayer collects no shadow casters here,
// since its view collects them for every viewport before the first.
TEST_F(RenderViewTest, SafeFrameAndShadowCollectionFollowTheViewport) {
    ShadowHooks hooks;
    SceneGameHooks* savedHooks = &GetSceneGameHooks();
    SetSceneGameHooks(&hooks);
    bool safeFrame = true;
    RenderViewLinks::showSafeFrame = &safeFrame;
    struct Case {
        const char* what;
        int newFrame;
        bool safeFrame, multiplayer;
        int mode;
        int rectangles;
        bool collected;
    } cases[] = {
        {"first viewport", 1, true, false, 0, 4, true},
        {"second viewport", 0, true, false, 0, 0, true},
        {"switch off", 1, false, false, 0, 0, true},
        {"split-screen multiplayer", 1, true, true, 0, 0, false},
        {"multiplayer academy, one view", 1, true, true, MultiplayerManager::kModeAcademy, 0, true},
    };
    for (const Case& c : cases) {
        Trail().clear();
        rec->rectangles = 0;
        safeFrame = c.safeFrame;
        MultiplayerManager::Enable(c.multiplayer);
        MultiplayerManager::gameParam.mode = int8_t(c.mode);
        RenderExternalView(rec, c.newFrame, true);
        EXPECT_EQ(rec->rectangles, c.rectangles) << c.what;
        EXPECT_EQ(Trail().find("collect ") != std::string::npos, c.collected) << c.what;
    }
    MultiplayerManager::Enable(false);
    MultiplayerManager::gameParam.mode = 0;
    RenderViewLinks::showSafeFrame = nullptr;
    SetSceneGameHooks(savedHooks);
}

// Every view flushes the queued mesh particles, then the particle batches, before the interface;
// the particle lights swap halves once a frame, not per viewport.
TEST_F(RenderViewTest, ParticleCachesAreFlushedEveryViewAndLightsSwapOncePerFrame) {
    KedoParticleCache* batch = KedoParticleCache::GetCache(video, "rv_smoke", KEDO_BLEND_ALPHA);
    ASSERT_NE(batch, nullptr);
    ParticleLightCache::Create();
    const int half = ParticleLightCache::GetBufferStart();
    struct Case {
        int newFrame;
        int half;
    } cases[] = {{1, 10 - half}, {0, 10 - half}, {1, half}};
    for (const Case& c : cases) {
        Trail().clear();
        ASSERT_NE(ParticleGeometryMeshCache::Take(), nullptr);
        RenderExternalView(rec, c.newFrame, true);
        EXPECT_EQ(ParticleGeometryMeshCache::GetNumSlots(), 0) << c.newFrame;
        EXPECT_NE(Trail().find("particles(0) hud "), std::string::npos) << Trail();
        EXPECT_EQ(ParticleLightCache::GetBufferStart(), c.half) << c.newFrame;
    }
    ParticleLightCache::Destroy();
    batch->Release();
}

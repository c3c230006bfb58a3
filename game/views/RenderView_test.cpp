/*
 * Checks the order of the steps in which a view's frame is drawn. A recording device and a
 * recording camera both append words to one shared trail, so a single string comparison covers the
 * order between them as well as within each. The fixture installs both, with a HUD hook and an
 * interface switch, and afterwards puts the global state back. The frame counter of the world is
 * compared beside the trail.
 */
#include "game/views/RenderView.h"

#include "engine/render/NullVideo.h"
#include "game/app/GameFeature.h"
#include "game/views/ViewsFixture_test.h"

#include <gtest/gtest.h>

#include <string>

using namespace viewstest;

namespace {

std::string& Trail() {
    static std::string trail;
    return trail;
}

// A device that records what the frame asks of it.
class RecordingVideo : public NullVideo {
public:
    void SetRenderStates(KedoRenderState* list) override {
        // Only the first entry of a list is looked at: kind 17 is written as fog on or off by its
        // value, and any other list, or null, as plain states.
        Trail() += list && list->kind == 17 ? (list->value ? "fogon " : "fogoff ") : "states ";
    }
    void Blit() override { Trail() += "blit "; }
    void ClearZBuffer() override { Trail() += "clearz "; }
    void BlitFill(KedoColor c) override {
        Trail() += c.r == 0 && c.g == 0 && c.b == 0 && c.a == 255 ? "black " : "fill ";
    }
};

// A camera that records its scene passes.
class RecordingCamera : public KedoCamera {
public:
    RecordingCamera() : KedoCamera(640, 480, 1.0f, 1000.0f, 1.0f, 1.0f) {}
    void SetViewMatrix() override { Trail() += "view "; }
    void BeginScene() override {
        // The word is written before the base class runs, so whatever the base call adds to the
        // trail follows it.
        Trail() += "begin ";
        KedoCamera::BeginScene();
    }
    void EndScene() override {
        Trail() += "end ";
        KedoCamera::EndScene();
    }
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
// RenderAdd and RenderDel must be given this same key, or the hook would outlive the test.
constexpr int kHudKey = 4242;

class RenderViewTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        // The device is a global shared with other tests, so the earlier one is kept here for
        // TearDown to put back.
        saved = KedoCamera::mVideo;
        video = new (false) RecordingVideo;
        KedoCamera::SetVideo(video);
        rec = new (false) RecordingCamera;
        GameFeature::RenderAdd(kView, kHudKey, Hud);
        ViewManager::SetCurrentView(kView);
        RenderViewLinks::interfaceOn = InterfaceOn;
        gInterfaceOn = true;
        // Cleared last, so that nothing recorded during the setup counts towards a test's trail.
        Trail().clear();
    }
    void TearDown() override {
        GameFeature::RenderDel(kView, kHudKey);
        RenderViewLinks::interfaceOn = nullptr;
        // Tests hide the interface and stop the world; both are reset here so that the next test
        // starts from the usual state.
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
// and the effects with the interface.
TEST_F(RenderViewTest, ExternalViewPassesInOrder) {
    // The trails show four begin and end pairs for three passes, because the scene pass is split
    // in two. A second viewport lacks blit and clearz and counts no frame. Either interface switch
    // removes only the hud word, and the passes stay the same.
    struct Case {
        const char* what;
        int newFrame;
        bool interfaceVisible, interfaceOn;
        const char* trail;
        int frames;
    } cases[] = {
        {"first viewport", 1, true, true, "blit clearz view begin end begin end begin end begin hud end ", 1},
        {"second viewport of the frame", 0, true, true, "view begin end begin end begin end begin hud end ",
         0},
        {"interface hidden by the view manager", 1, false, true,
         "blit clearz view begin end begin end begin end begin end ", 1},
        {"game.interfaceon off", 1, true, false, "blit clearz view begin end begin end begin end begin end ",
         1},
    };
    for (const Case& c : cases) {
        Trail().clear();
        ViewManager::SetInterfaceVisible(c.interfaceVisible);
        gInterfaceOn = c.interfaceOn;
        // The counter keeps running across the cases, so only its growth during the call is
        // compared.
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
    // Hiding the interface drops the hooks only: the black fill, the scene and the fog switching
    // around them must remain.
    ViewManager::SetInterfaceVisible(false);
    RenderInterfaceView(rec);
    EXPECT_EQ(Trail(), "fogoff blit clearz black view begin end fogon ");
}

TEST_F(RenderViewTest, NothingWhileTheWorldIsNotRunning) {
    // A stopped world must leave the trail empty, without even a blit, although newFrame is 1
    // below.
    gameVisWorld->running = false;
    const int before = gameVisWorld->renderedFrames;
    RenderExternalView(rec, 1, true);
    RenderInterfaceView(rec);
    EXPECT_EQ(Trail(), "");
    EXPECT_EQ(gameVisWorld->renderedFrames, before);
}

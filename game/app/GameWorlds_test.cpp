/*
 * Checks the player slots and their count, the controller key, the starting camera, and the
 * references a flush gives back. The reference tests keep a hold of their own on each object and
 * read its count after the world has acted, so a reference kept or released once too often shows
 * as a wrong number.
 */
#include "game/app/GameWorlds.h"

#include "engine/render/KedoCamera.h"
#include "game/app/AppTestFixture_test.h"
#include "game/app/SoundList.h"
#include "game/objects/model/GameObject.h"
#include "platform/sound/SoundController.h"

#include <gtest/gtest.h>

namespace {

// Starts the worlds afresh for each test, on top of the application fixture.
class Worlds : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        StartWorlds();
    }
};

} // namespace

TEST_F(Worlds, PlayerSlotsCountOccupiedSlotsOnly) {
    auto* a = new (true) GameObject;
    auto* b = new (true) GameObject;
    gameSimWorld->SetPlayer(a, 0);
    EXPECT_EQ(gameSimWorld->GetPlayerCount(), 1);
    gameSimWorld->SetPlayer(b, 0); // replaces: the count stays
    EXPECT_EQ(gameSimWorld->GetPlayerCount(), 1);
    // The slot gave back its reference on a, leaving the test's own; b has the test's and the
    // slot's.
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(b->GetRefCount(), 2);
    gameSimWorld->SetPlayer(nullptr, 3); // an empty slot stays empty
    EXPECT_EQ(gameSimWorld->GetPlayerCount(), 1);
    // Slot 2 was empty, so this counts as a new player even though a was in slot 0 before.
    gameSimWorld->SetPlayer(a, 2);
    EXPECT_EQ(gameSimWorld->GetPlayerCount(), 2);
    gameSimWorld->SetPlayer(a, 7); // no such slot
    EXPECT_EQ(gameSimWorld->GetPlayerCount(), 2);
    gameSimWorld->Flush();
    EXPECT_EQ(gameSimWorld->GetPlayerCount(), 0);
    EXPECT_EQ(gameSimWorld->GetPlayer(0), nullptr);
    EXPECT_EQ(b->GetRefCount(), 1);
    a->Release();
    b->Release();
}

TEST_F(Worlds, TheControllerIdAndTheCamera) {
    // Pins the key that the world's constructor computes from "controller".
    EXPECT_EQ(GameSimWorld::CRC_CONTROLLER, 0x088FC317u);
    ASSERT_NE(gameVisWorld->GetCurrentCamera(), nullptr);
    EXPECT_EQ(gameVisWorld->GetCurrentCamera(), gameVisWorld->GetCamera());
    EXPECT_FLOAT_EQ(gameVisWorld->GetCurrentCamera()->GetNearPlane(), 1.0f);
    EXPECT_FLOAT_EQ(gameVisWorld->GetCurrentCamera()->GetFarPlane(), 1000.0f);
}

TEST_F(Worlds, FlushReleasesEveryRegisteredObject) {
    auto* o = new (true) GameObject;
    o->SetSeqNo(5);
    ASSERT_TRUE(gameSimWorld->ObjectAdd(o));
    gameSimWorld->CreateTeamControllerManager("StandardTeamCtrlMgr");
    gameSimWorld->Flush();
    // Only the test's own reference is left, so the registry has returned the one it took.
    EXPECT_EQ(o->GetRefCount(), 1);
    EXPECT_EQ(gameSimWorld->GetTeamControllerManager(), nullptr);
    EXPECT_EQ(gameSimWorld->GetObjectList().GetCount(), 0);
    o->Release();
}

TEST_F(Worlds, VisualFlushDropsTheMissionsSounds) {
    SoundList* sounds = gameVisWorld->GetSoundList();
    ASSERT_NE(sounds, nullptr);
    auto* c = new SoundController2D(nullptr);
    c->AddRef(); // the test's own, to watch the count
    unsigned int handle = sounds->Add(c);
    ASSERT_NE(handle, 0u);
    gameVisWorld->Flush(); // no sound engine: its cache clearing does nothing
    EXPECT_EQ(sounds->FindSequence(handle), nullptr);
    // The list has let go of the controller; the remaining reference is the test's.
    EXPECT_EQ(c->GetRefCount(), 1);
    c->Release();
}

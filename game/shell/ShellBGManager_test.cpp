#include "game/shell/ShellBGManager.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "engine/config/FScope.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoDiscFixture_test.h"
#include "engine/core/KedoFile.h"
#include "engine/core/KedoTime.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/NullVideo.h"
#include "engine/scene/surfaces/KedoLight.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "game/shell/JIFScreen.h"
#include "game/shell/PlayerProfile.h"
#include "game/shell/ShellSettings.h"
#include "game/shell/ShellTrace.h"
#include "game/shell/widgets/IFGroup.h"
#include "game/shell/widgets/IFImage.h"
#include "host/os/ReportsHeard.h"

namespace {

// ---- mesh files holding a camera animation ----

std::string U32(uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
std::string F32(float f) {
    return U32(std::bit_cast<uint32_t>(f));
}
std::string Chunk(const char* tag, const std::string& body) {
    return std::string(tag, 4) + U32(uint32_t(body.size())) + body;
}

// Frame i: position (i, 2i, -i), a turn of i / 50 radians about z, field of view 0.5 + i / 100;
// between keyframes the position is (f, 2f, -f) at frame time f.
struct Frame {
    float pos[3];
    float rot[4];
    float fov;
};
Frame FrameOf(int i) {
    const float a = float(i) / 100.0f;
    return {{float(i), 2.0f * float(i), -float(i)}, {0.0f, 0.0f, std::sin(a), std::cos(a)}, 0.5f + a};
}
std::string AnimBody(int frames, uint32_t statedCount) {
    std::string body = std::string("CAMERA") + std::string(26, '\0') + U32(statedCount);
    for (int i = 0; i < frames; ++i) {
        const Frame f = FrameOf(i);
        body += U32(0xDEADBEEF);
        for (float v : f.pos) body += F32(v);
        for (float v : f.rot) body += F32(v);
        body += F32(f.fov);
    }
    return body;
}
std::string Anim(int frames) {
    return Chunk("ANIM", AnimBody(frames, uint32_t(frames)));
}
std::string MeshWithAnimation(int frames) {
    return Chunk("HEDR",
                 Chunk("SHVO", U32(0)) + Chunk("MSH2", Chunk("SINF", "x") + Chunk("CAMR", Anim(frames))));
}

// A camera whose pose the test reads back.
class PoseCamera : public KedoCamera {
public:
    PoseCamera() : KedoCamera(640, 480, 1.0f, 1000.0f, 1.0f, 1.0f) {}
    void SetRenderStates(KedoRenderState* list) override {
        for (; list->kind != 0; ++list) states.push_back({uint32_t(list->kind), list->value});
    }
    std::vector<std::pair<uint32_t, int32_t>> states;
};

class RecordingVideo : public NullVideo {
public:
    KedoLight* CreateLight(const KedoLightDescriptor& desc) override {
        lights.push_back(desc);
        return NullVideo::CreateLight(desc);
    }
    void SetRenderStates(KedoRenderState* list) override {
        for (; list->kind != 0; ++list) states.push_back({uint32_t(list->kind), list->value});
    }
    std::vector<KedoLightDescriptor> lights;
    std::vector<std::pair<uint32_t, int32_t>> states;
};

struct Told {
    unsigned long crc;
    bool reverse;
    bool operator==(const Told&) const = default;
};
class ListeningScreen : public JIFScreen {
public:
    void CameraTransEnded(unsigned long crc, bool reverse) override { told.push_back({crc, reverse}); }
    std::vector<Told> told;
};

unsigned int Crc(const char* name) {
    return CalcStrCRC(name, 0);
}

class BGTest : public DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        camera = new (false) PoseCamera;
        ShellBGManager::SetDevices(&video, camera);
        KedoTime::fStep = kStep;
        ShellBGManager::mScale = 1.0f;
        ShellBGManager::PostInit(); // the resting pose at the origin
    }
    void TearDown() override {
        while (ShellBGManager::QueueHead() != ShellBGManager::QueueTail()) Frames(1);
        ShellBGManager::Done();
        ShellBGManager::SetDevices(nullptr, nullptr);
        ShellBGManager::SetSkyHooks({});
        camera->Release();
        gShellSettings = ShellSettings{};
        DiscTest::TearDown();
    }
    // Puts the named transitions (name, frames) on the disc with a configuration naming them,
    // and reads it.
    void Transitions(std::initializer_list<std::pair<const char*, int>> list) {
        std::string cfg;
        for (const auto& [name, frames] : list) {
            const std::string file = std::string(name) + ".msh";
            Put(file, MeshWithAnimation(frames));
            cfg += "transition(\"" + std::string(name) + "\") { cameraanimation(\"" + file + "\"); }\n";
        }
        Put("commandBridge.cfg", cfg);
        Mount();
        KedoFile::AddPath(".", false);
        ASSERT_TRUE(ProcessConfig("commandBridge.cfg", ShellBGManager::ShellConfigHandler, true));
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) ShellBGManager::UpdateCameraPosition();
    }
    // The camera's position is that of frame time f.
    void ExpectAt(float f) {
        EXPECT_NEAR(camera->GetPosition().x, f, 1e-4f);
        EXPECT_NEAR(camera->GetPosition().y, 2.0f * f, 1e-4f);
    }
    // The camera's pose is frame i of the test animation.
    void ExpectFrame(int i) {
        const Frame f = FrameOf(i);
        ExpectAt(float(i));
        EXPECT_NEAR(camera->GetRotation().z, f.rot[2], 1e-3f) << "frame " << i;
        EXPECT_FLOAT_EQ(camera->GetFov(), f.fov) << "frame " << i;
    }
    // A step of an exact binary fraction, so that frame times add up without rounding.
    static constexpr float kStep = 1.0f / 32.0f;

    RecordingVideo video;
    PoseCamera* camera = nullptr;
    ListeningScreen screen, other;
};

// ---- camera animations ----

TEST_F(BGTest, TransitionIsFoundUnderItsNameInAnyCaseAndLastsItsFrames) {
    Transitions({{"MAIN", 31}});
    const Transition* t = ShellBGManager::FindTransition(Crc("main"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t, ShellBGManager::FindTransition(Crc("Main")));
    EXPECT_EQ(t->frameCount, 31);
    EXPECT_FLOAT_EQ(t->Duration(), 1.0f);
    ASSERT_EQ(t->keys.size(), 31u);
    EXPECT_FLOAT_EQ(t->keys[30].pos.y, 60.0f);
    EXPECT_FLOAT_EQ(t->keys[30].fov, 0.8f);
    EXPECT_EQ(ShellBGManager::FindTransition(Crc("SINGLE")), nullptr);
}

// Where in the chunk tree an animation is found, and files that are refused (with a message when
// a size or count does not fit).
TEST_F(BGTest, CameraAnimationIsFoundOnlyOnItsPathAndOnlyWhenEveryCountFits) {
    const std::string good = MeshWithAnimation(3);
    const std::string animOf3 = Anim(3);
    struct Case {
        const char* what;
        std::string bytes;
        bool found;
        bool message;
    };
    const Case cases[] = {
        {"on its path", good, true, false},
        {"after an MSH2 without CAMR",
         Chunk("HEDR", Chunk("MSH2", Chunk("SINF", "")) + Chunk("MSH2", Chunk("CAMR", animOf3))), true,
         false},
        {"outside a CAMR", Chunk("HEDR", Chunk("MSH2", animOf3)), false, false},
        {"outside an MSH2", Chunk("HEDR", Chunk("CAMR", animOf3)), false, false},
        {"not starting with HEDR", Chunk("SHVO", U32(0)) + good, false, false},
        {"empty file", "", false, false},
        {"HEDR past the file", good.substr(0, good.size() - 1), false, true},
        {"child past its parent",
         Chunk("HEDR", std::string("MSH2") + U32(200) + Chunk("CAMR", animOf3)) + std::string(200, '\0'),
         false, true},
        {"header cut inside its parent", Chunk("HEDR", Chunk("MSH2", Chunk("CAMR", animOf3)) + "MS"), true,
         false},
        {"header cut before the animation", Chunk("HEDR", std::string("MS")), false, true},
        {"count 0", Chunk("HEDR", Chunk("MSH2", Chunk("CAMR", Chunk("ANIM", AnimBody(0, 0))))), false, true},
        {"count 2^31", Chunk("HEDR", Chunk("MSH2", Chunk("CAMR", Chunk("ANIM", AnimBody(3, 0x80000000u))))),
         false, true},
        {"body shorter than its count",
         Chunk("HEDR", Chunk("MSH2", Chunk("CAMR", Chunk("ANIM", AnimBody(3, 4))))), false, true},
        {"no count", Chunk("HEDR", Chunk("MSH2", Chunk("CAMR", Chunk("ANIM", std::string(32, 'n'))))), false,
         true},
    };
    for (const Case& c : cases) {
        KedoFile file("", "rb");
        file.LoadBytesForTests(c.bytes.data(), int32_t(c.bytes.size()));
        Transition t;
        const char* fault = nullptr;
        EXPECT_EQ(ShellBGManager::ReadCameraAnimation(file, t, &fault), c.found) << c.what;
        EXPECT_EQ(fault != nullptr, c.message) << c.what << ": " << (fault ? fault : "no message");
        if (c.found) {
            EXPECT_EQ(t.frameCount, 3) << c.what;
        }
    }
}

// A damaged file is skipped with a message naming it; the others of the configuration are read.
TEST_F(BGTest, DamagedAnimationFileIsSkippedWithAMessage) {
    Put("bad.msh", Chunk("HEDR", Chunk("MSH2", Chunk("CAMR", Chunk("ANIM", AnimBody(3, 40))))));
    Put("main.msh", MeshWithAnimation(5));
    Put("commandBridge.cfg", "transition(\"BAD\") { cameraanimation(\"bad.msh\"); }\n"
                             "transition(\"MAIN\") { cameraanimation(\"main.msh\"); }\n");
    Mount();
    KedoFile::AddPath(".", false);
    const unsigned long before = host::os::ReportsMade();
    ProcessConfig("commandBridge.cfg", ShellBGManager::ShellConfigHandler, true);
    EXPECT_EQ(ShellBGManager::FindTransition(Crc("BAD")), nullptr);
    EXPECT_NE(ShellBGManager::FindTransition(Crc("MAIN")), nullptr);
    EXPECT_EQ(ShellBGManager::TransitionCount(), 1);
    EXPECT_EQ(host::os::ReportsMade(), before + 1);
    EXPECT_NE(std::string(host::os::FirstReport()).size(), 0u);
}

// A figure whose mesh is missing stands in the scene drawing nothing; a missing animation file
// stores nothing. Figures are found by their mesh name, also inside a group added by a screen.
TEST_F(BGTest, MissingFilesLeaveFiguresThatDrawNothingAndNoTransition) {
    Put("commandBridge.cfg", "unit(\"missing.msh\") { animation(\"idle\"); }\n"
                             "transition(\"MAIN\") { cameraanimation(\"missing.msh\"); }\n");
    Mount();
    KedoFile::AddPath(".", false);
    ProcessConfig("commandBridge.cfg", ShellBGManager::ShellConfigHandler, true);
    EXPECT_EQ(ShellBGManager::TransitionCount(), 0);
    ASSERT_EQ(ShellBGManager::Meshes().size(), 1u);
    IFObject* figure = ShellBGManager::Meshes()[0];
    EXPECT_EQ(ShellBGManager::FindObject("missing.msh", IFObject::kMesh, false), figure);
    EXPECT_EQ(ShellBGManager::FindObject("missing.msh", IFObject::kImage, false), nullptr);
    EXPECT_EQ(ShellBGManager::FindObject("MISSING.MSH", IFObject::kMesh, false),
              nullptr); // names match exactly
    auto* group = new IFGroup;
    auto* image = new IFImage;
    image->IFObject::Init("PLANET", true, 0, 0, 1, 1);
    group->Add(image);
    ShellBGManager::AddMesh(group);
    EXPECT_EQ(ShellBGManager::FindObject("PLANET", IFObject::kImage, true), image);
    ShellBGManager::Render();
}

TEST_F(BGTest, PositionsAreScaledRotationAndFieldOfViewAreNot) {
    Put("a.msh", MeshWithAnimation(4));
    Mount();
    KedoFile::AddPath(".", false);
    ShellBGManager::mScale = 2.5f;
    ASSERT_TRUE(ShellBGManager::AddTransition("A", "a.msh"));
    const TransitionKeyframe& k = ShellBGManager::FindTransition(Crc("A"))->keys[3];
    const Frame f = FrameOf(3);
    EXPECT_FLOAT_EQ(k.pos.x, 2.5f * f.pos[0]);
    EXPECT_FLOAT_EQ(k.pos.y, 2.5f * f.pos[1]);
    EXPECT_FLOAT_EQ(k.pos.z, 2.5f * f.pos[2]);
    EXPECT_FLOAT_EQ(k.rot.z, f.rot[2]);
    EXPECT_FLOAT_EQ(k.rot.w, f.rot[3]);
    EXPECT_FLOAT_EQ(k.fov, f.fov);
}

TEST_F(BGTest, FirstOfTwoAnimationsWinsAndBothStayUntilRemoved) {
    Put("first.msh", MeshWithAnimation(4));
    Put("second.msh", MeshWithAnimation(9));
    Put("commandBridge.cfg",
        "Transition(\"MAIN\") { CameraAnimation(\"first.msh\"); objectanimation(\"x\"); "
        "cameraanimation(\"second.msh\"); }\nother(\"MAIN\") { cameraanimation(\"x.msh\"); }\n");
    Mount();
    KedoFile::AddPath(".", false);
    ProcessConfig("commandBridge.cfg", ShellBGManager::ShellConfigHandler, true);
    ASSERT_NE(ShellBGManager::FindTransition(Crc("MAIN")), nullptr);
    EXPECT_EQ(ShellBGManager::FindTransition(Crc("MAIN"))->frameCount, 4);
    EXPECT_EQ(ShellBGManager::TransitionCount(), 2);
    ShellBGManager::RemoveTransitions();
    EXPECT_EQ(ShellBGManager::TransitionCount(), 0);
    EXPECT_EQ(ShellBGManager::FindTransition(Crc("MAIN")), nullptr);
}

// ---- the transition queue ----

TEST_F(BGTest, SameTransitionAskedTwiceWhilePlayingEndsOnce) {
    Transitions({{"SINGLE", 10}});
    ShellBGManager::TriggerTransition(Crc("SINGLE"), false, false, &screen);
    Frames(3);
    ShellBGManager::TriggerTransition(Crc("SINGLE"), false, false, &other);
    Frames(40);
    EXPECT_EQ(screen.told, (std::vector<Told>{{Crc("SINGLE"), false}}));
    EXPECT_TRUE(other.told.empty());
    EXPECT_FALSE(ShellBGManager::IsTransitionActive());
}

// Backwards while it plays forwards: it turns back from where it is and its screen hears once,
// with reverse true; the camera then rests on frame 0.
TEST_F(BGTest, BackwardsWhilePlayingForwardsTurnsBack) {
    Transitions({{"SINGLE", 10}});
    ShellBGManager::TriggerTransition(Crc("SINGLE"), false, false, &screen);
    Frames(5); // the time now 5/32 s, frame time 4.6875
    ShellBGManager::TriggerTransition(Crc("SINGLE"), true, false, &other);
    Frames(1);
    ExpectAt(4.6875f);
    EXPECT_FLOAT_EQ(camera->GetFov(), FrameOf(5).fov); // the frame it leaves going back
    Frames(3);
    ExpectAt(30.0f * 2.0f / 32.0f);
    EXPECT_TRUE(screen.told.empty());
    Frames(1); // shown at 1/32 s, the time then 0
    EXPECT_EQ(screen.told, (std::vector<Told>{{Crc("SINGLE"), true}}));
    EXPECT_TRUE(other.told.empty());
    Frames(1);
    ExpectFrame(0);
}

TEST_F(BGTest, BackwardsRequestCancelsTheWaitingForwardOne) {
    Transitions({{"MAIN", 4}, {"SINGLE", 4}});
    ShellBGManager::TriggerTransition(Crc("MAIN"), false, false, &screen);
    ShellBGManager::TriggerTransition(Crc("SINGLE"), false, false, &other);
    ShellBGManager::TriggerTransition(Crc("SINGLE"), true, false, &other);
    EXPECT_EQ(ShellBGManager::QueueTail() - ShellBGManager::QueueHead(), 1);
    Frames(20);
    EXPECT_EQ(screen.told, (std::vector<Told>{{Crc("MAIN"), false}}));
    EXPECT_TRUE(other.told.empty());
}

// 31 frames at 30 a second: frame 0 exactly on the first frame, frame 30 on the 31st, the end on
// the first frame whose time passes 1.0 s; the field of view is the frame left behind.
TEST_F(BGTest, ThirtyOneFrameTransitionEndsOnFrameThirty) {
    Transitions({{"MAIN", 31}});
    ShellBGManager::TriggerTransition(Crc("MAIN"), false, false, &screen);
    Frames(1);
    ExpectFrame(0);
    Frames(1); // time 1/32 s: frame time 0.9375, the field of view still frame 0's
    ExpectAt(0.9375f);
    EXPECT_FLOAT_EQ(camera->GetFov(), FrameOf(0).fov);
    Frames(29);
    EXPECT_TRUE(screen.told.empty());
    Frames(1); // shown at 31/32 s, the time then exactly 1.0 s: not yet past
    EXPECT_TRUE(screen.told.empty());
    Frames(1); // shown at 1.0 s: frame 30 held, the time then past 1.0 s
    ExpectFrame(30);
    EXPECT_EQ(screen.told.size(), 1u);
    Frames(3);
    ExpectFrame(30);
    EXPECT_EQ(ShellBGManager::RestingFov(), FrameOf(30).fov);
}

TEST_F(BGTest, BackwardsStartsOnTheLastFrameAndOneFrameAnimationsHoldTheirFrame) {
    Transitions({{"MAIN", 31}, {"ONE", 1}});
    ShellBGManager::TriggerTransition(Crc("MAIN"), true, false, &screen);
    Frames(1);
    ExpectFrame(30);
    Frames(40);
    EXPECT_EQ(screen.told, (std::vector<Told>{{Crc("MAIN"), true}}));
    ExpectFrame(0);
    for (bool reverse : {false, true}) {
        ShellBGManager::TriggerTransition(Crc("ONE"), reverse, false, &other);
        Frames(1);
        ExpectFrame(0);
        Frames(1);
    }
    EXPECT_EQ(other.told, (std::vector<Told>{{Crc("ONE"), false}, {Crc("ONE"), true}}));
}

// With the head at 5 and the tail at 12, the next request moves the seven entries down and is
// stored at index 7; with the queue full from 0 a thirteenth is refused with a message.
TEST_F(BGTest, FullQueueMovesDownOrRefuses) {
    Transitions({{"LONG", 90}});
    const char* names[] = {"A", "B", "C", "D", "E"};
    ShellBGManager::TriggerTransition(Crc("LONG"), false, false, nullptr);
    for (int i = 1; i < 12; ++i)
        ShellBGManager::TriggerTransition(Crc(names[i % 5]) + i, false, false, nullptr);
    EXPECT_FALSE(ShellBGManager::TriggerTransition(Crc("Z"), false, false, nullptr));
    EXPECT_EQ(ShellBGManager::QueueTail(), 12);
    // The long one ends, then four unknown ones, one a frame.
    KedoTime::fStep = 3.0f;
    Frames(5);
    ASSERT_EQ(ShellBGManager::QueueHead(), 5);
    const unsigned int seventh = ShellBGManager::QueueAt(11).crc;
    EXPECT_TRUE(ShellBGManager::TriggerTransition(Crc("Z"), false, false, &screen));
    EXPECT_EQ(ShellBGManager::QueueHead(), 0);
    EXPECT_EQ(ShellBGManager::QueueTail(), 8);
    EXPECT_EQ(ShellBGManager::QueueAt(6).crc, seventh);
    EXPECT_EQ(ShellBGManager::QueueAt(7).crc, Crc("Z"));
    EXPECT_EQ(ShellBGManager::QueueAt(8).crc, 0u);
}

// A transition that is not stored ends at once: its screen hears, the camera keeps its pose, and
// what was queued behind it plays.
TEST_F(BGTest, TransitionNotStoredEndsAtOnceAndTheQueueMovesOn) {
    Transitions({{"MAIN", 4}});
    std::FILE* out = std::tmpfile();
    ShellTrace::SetOutput(out);
    ShellTrace::SetFrameForTests(0);
    ShellBGManager::TriggerTransition(Crc("NOWHERE"), false, false, &screen);
    ShellBGManager::TriggerTransition(Crc("MAIN"), false, false, &other);
    ShellBGManager::TriggerTransition(0x12345678u, true, false, &other);
    Frames(1);
    EXPECT_EQ(screen.told, (std::vector<Told>{{Crc("NOWHERE"), false}}));
    EXPECT_FLOAT_EQ(camera->GetFov(), ShellBGManager::kRestingFov);
    EXPECT_TRUE(ShellBGManager::IsTransitionActive());
    Frames(10);
    EXPECT_EQ(other.told, (std::vector<Told>{{Crc("MAIN"), false}, {0x12345678u, true}}));
    ExpectFrame(3);
    std::rewind(out);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;) text.push_back(char(c));
    ShellTrace::SetOutput(nullptr);
    ShellTrace::SetFrameForTests(-1);
    std::fclose(out);
    EXPECT_EQ(text, "shell 0 transition NOWHERE fwd end\nshell 0 transition MAIN fwd end\n"
                    "shell 0 transition #12345678 rev end\n");
}

// ---- the scene ----

TEST_F(BGTest, AddedAndRemovedObjectIsNeitherDrawnNorDeleted) {
    struct Counting : IFImage {
        void Render() override { ++renders; }
        ~Counting() override { *deleted = true; }
        int renders = 0;
        bool* deleted = nullptr;
    };
    bool deleted = false;
    auto* object = new Counting;
    object->deleted = &deleted;
    object->mVisible = true;
    ShellBGManager::AddMesh(object);
    ShellBGManager::Render();
    EXPECT_EQ(object->renders, 1);
    ShellBGManager::RemoveMesh(object);
    ShellBGManager::Render();
    ShellBGManager::Done();
    EXPECT_EQ(object->renders, 1);
    EXPECT_FALSE(deleted);
    delete object;
}

TEST_F(BGTest, InitLightsTheSceneAndPostInitRestsAtTheOriginUnderTheSystemSky) {
    static std::string loaded;
    ShellBGManager::SkyHooks sky;
    sky.load = [](const char* file) { loaded = file; };
    sky.systemOfMission = [](int row) -> const char* { return row == 3 ? "Tervo" : nullptr; };
    ShellBGManager::SetSkyHooks(sky);
    Mount();
    ShellBGManager::TriggerTransition(Crc("LEFTOVER"), false, false, &screen);
    ShellBGManager::Init();
    EXPECT_EQ(ShellBGManager::QueueHead(), ShellBGManager::QueueTail()); // a new run starts with no queue
    ASSERT_EQ(video.lights.size(), 1u);
    const KedoLightDescriptor& d = video.lights[0];
    EXPECT_EQ(d.type, 2u);
    EXPECT_EQ(d.range, 1e10f);
    EXPECT_EQ(d.ambient[0], 0.0f); // the fields the shell leaves are 0
    EXPECT_EQ(d.color[0], 1.0f);
    EXPECT_EQ(d.constantAttenuation, 1.0f);
    EXPECT_EQ(d.linearAttenuation, 0.0f);
    const std::vector<std::pair<uint32_t, int32_t>> states = {
        {17, 0}, {18, 1}, {39, int32_t(0x606060FFu)}, {38, 1}};
    EXPECT_EQ(video.states, states);
    EXPECT_EQ(camera->states, states);
    ASSERT_NE(ShellBGManager::Light(), nullptr);
    EXPECT_STREQ(ShellBGManager::Light()->GetName(), "shelllight");

    for (auto [slot, mission, sky] :
         {std::tuple{uint8_t(5), 3, "default_shell.sky"}, std::tuple{uint8_t(0), 3, "Tervo_shell.sky"},
          std::tuple{uint8_t(0), 2, "default_shell.sky"}}) {
        gShellSettings.mCurProfile = slot;
        if (slot < 5) PlayerProfile::GetProfile(slot)->curMission = uint8_t(mission);
        ShellBGManager::PostInit();
        EXPECT_EQ(loaded, sky);
    }
    Frames(1);
    EXPECT_FLOAT_EQ(camera->GetFov(), 1.39626f);
    EXPECT_FLOAT_EQ(camera->GetPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(camera->GetRotation().w, 1.0f);
}

} // namespace

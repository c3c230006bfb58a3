// Craft physics: collision sounds and damage, the multiplayer ram, damage smoke, the ground effect,
// the pain sound and antennas.
#include "game/objects/units/CraftPhysics.h"

#include "game/ai/AiData.h"
#include "game/environment/Antenna.h"
#include "game/environment/effects/AfterburnerManager.h"
#include "game/environment/particles/ParticleEmitterObject.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/StatusData.h"
#include "game/objects/sounds/EmptySoundObject.h"
#include "game/objects/sounds/SoundObject.h"
#include "game/objects/units/CraftFixture_test.h"
#include "game/shell/ShellState.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records what it was asked to play; plays until stopped.
class RecordingSound : public SoundObject {
public:
    explicit RecordingSound(SoundClass* cls) : SoundObject(cls) {}
    // Hands out this same object with one more reference, so a copied physics would write into the
    // same volumes list and its release balances the AddRef.
    SoundObject* CreateClone(KedoObject*) override {
        AddRef();
        return this;
    }
    // These three do nothing, so only Play and Stop change the state that the tests read.
    void EnsurePlaying() override {}
    void Update() override {}
    void SetPitch(float) override {}
    // Doesn't look at playing first, so a sound started twice shows up as a second entry in
    // volumes.
    void Play(bool, float volume) override {
        volumes.push_back(volume);
        playing = true;
    }
    void Stop() override { playing = false; }
    bool IsPlaying() override { return playing; }

    std::vector<float> volumes;
    bool playing = false;
};

// A craft physics whose five sounds record.
class ProbePhysics : public CraftPhysics {
public:
    // The base constructor has already filled the slots from the class, so each of those
    // references is given up before a recorder takes its place. Only sounds[i] carries a
    // reference; recording[i] borrows the pointer.
    ProbePhysics(KedoObject* owner, const CraftClass& cls)
        : CraftPhysics(owner, KedoRigidBodyDesc{1.0f}, cls) {
        for (int i = 0; i < CraftClass::kSoundSlots; ++i) {
            if (sounds[i]) sounds[i]->Release();
            sounds[i] = recording[i] = new RecordingSound(cls.sounds[i]);
        }
    }
    // Puts a sound that never plays in the slot; before the first step only.
    EmptySoundObject* PutSilent(int slot) {
        sounds[slot]->Release();
        // The release above may have freed the recorder, so the borrowed pointer is cleared with
        // it. A test must not read recording for this slot afterwards.
        recording[slot] = nullptr;
        auto* silent = new EmptySoundObject(nullptr);
        sounds[slot] = silent;
        return silent;
    }
    RecordingSound* recording[CraftClass::kSoundSlots] = {};
};

// A class of a given category.
class CategoryClass : public GameObjectClass {
public:
    explicit CategoryClass(int category) : GameObjectClass("categorytest") { SetCategory(category); }
};

// Killer first, victim second. The hook set in SetUp captures nothing, so it reports through this
// global, which is emptied before each test.
std::vector<std::pair<const KedoObject*, const KedoObject*>> gKills;

class CraftPhysicsTest : public CraftTest {
protected:
    // Empty emitter bodies are enough: the tests look only at whether an emitter exists, its
    // parent, position, intensity and whether it stopped.
    void PutFiles() override {
        Put("smoke.pse", "ParticleEmitter(\"smoke\")\n{\n}\n");
        Put("dust.pse", "ParticleEmitter(\"dust\")\n{\n}\n");
        Put("spark.pse", "ParticleEmitter(\"spark\")\n{\n}\n");
    }
    void SetUp() override {
        CraftTest::SetUp();
        gKills.clear();
        StatusData::sRegisterKill = [](const KedoObject* killer, const KedoObject* victim) {
            gKills.push_back({killer, victim});
        };
    }
    // Puts back the statics and shell settings that outlast a test, so a match, a low physics
    // priority or a chosen profile doesn't leak into the next one. The units are released before
    // the base fixture takes down its own state.
    void TearDown() override {
        StatusData::sRegisterKill = nullptr;
        MultiplayerManager::Enable(false);
        MultiplayerManager::players[1].totalOffenseTime = 0.0f;
        PhysicsManager::sCurrentPrio = 2;
        gShellSettings.mCurProfile = PlayerProfile::kNoSlot;
        for (GameObject* unit : units) unit->Release();
        units.clear();
        CraftTest::TearDown();
    }
    // A unit of the class whose physics is a probe; the fixture keeps it.
    GameObject* Unit(CraftClass* cls, const KedoVector3& position = {0.0f, 0.0f, 0.0f}, int player = -1) {
        GameObjectDescriptor desc;
        desc.cls = cls;
        desc.position = position;
        desc.playerIndex = player;
        GameObject* unit = cls->Build(desc);
        // The probe takes the place of whatever physics Build gave the unit. Attaching must come
        // before the release: the release drops the local reference and leaves the unit's to keep
        // the probe alive.
        auto* probe = new (true) ProbePhysics(unit, *cls);
        probe->SetOwnerObject(unit);
        unit->AttachTransform(probe);
        probe->Release();
        units.push_back(unit);
        return unit;
    }
    // The cast is unchecked, so this holds only for units made by Unit, not for objects that carry
    // a plain Physics.
    static ProbePhysics* Probe(GameObject* unit) { return static_cast<ProbePhysics*>(unit->GetTransform()); }
    static KedoVector3 Zero() { return {0.0f, 0.0f, 0.0f}; }
    // Calls the callback directly, with no contact simulated, so the distance between the two
    // units doesn't matter. The first unit is the one that takes the damage and plays the sound;
    // the second is what it struck.
    static void Hit(GameObject* unit, GameObject* other, float impulse) {
        Probe(unit)->CollisionCallBack(other->GetTransform(), impulse, Zero(), KedoVector3(0.0f, 1.0f, 0.0f));
    }

    std::vector<GameObject*> units;
};

} // namespace

TEST_F(CraftPhysicsTest, CollisionSoundsFollowLoudnessAndWhatWasStruck) {
    CraftClass* cls = Craft("");
    GameObject* unit = Unit(cls);
    RecordingSound** sounds = Probe(unit)->recording;
    GameObject* vehicle = Unit(Craft("", "other"), {10.0f, 0.0f, 0.0f});

    // Loudness is |impulse| / 20 and must pass 0.05.
    Hit(unit, vehicle, 1.0f);
    // 1 / 20 is exactly 0.05, which doesn't pass the bound, and the sign of the impulse makes no
    // difference.
    Hit(unit, vehicle, -1.0f);
    EXPECT_TRUE(sounds[CraftClass::kCollideVehicle]->volumes.empty());
    Hit(unit, vehicle, -30.0f);
    ASSERT_EQ(sounds[CraftClass::kCollideVehicle]->volumes.size(), 1u);
    EXPECT_FLOAT_EQ(sounds[CraftClass::kCollideVehicle]->volumes[0], 1.5f);
    // A sound still playing is not started again.
    Hit(unit, vehicle, 30.0f);
    // The recorder counts as playing until Stop is called, so this hit finds the sound from the
    // previous one still busy.
    EXPECT_EQ(sounds[CraftClass::kCollideVehicle]->volumes.size(), 1u);

    // By the struck object's class category: none is a prop; 0 and 6 play nothing.
    struct Case {
        int category; // -1: no class
        int slot;     // -1: no sound
    } cases[] = {{-1, CraftClass::kCollideProp},
                 {2, CraftClass::kCollideVehicle},
                 {3, CraftClass::kCollideVrok},
                 {4, CraftClass::kCollideProp},
                 {5, CraftClass::kCollideTerrain},
                 {0, -1},
                 {6, -1}};
    for (const Case& c : cases) {
        // The flag must be cleared along with the list, or a sound left playing by one case would
        // keep the next case silent.
        for (RecordingSound* s : Probe(unit)->recording) {
            s->volumes.clear();
            s->playing = false;
        }
        // The 0 given for the case without a class is never seen, because that object gets a null
        // class below. The local class outlives the struck object, which is released at the end of
        // the pass.
        CategoryClass category(c.category < 0 ? 0 : c.category);
        auto* struck = new (true) GameObject;
        struck->SetClass(c.category < 0 ? nullptr : &category);
        // Hit passes the struck object's transform, so it needs a body. A plain Physics will do,
        // since the class category alone picks the slot.
        auto* body = new (true) Physics(struck, KedoRigidBodyDesc{1.0f}, gGameObjectClass);
        struck->AttachTransform(body);
        body->Release();
        Hit(unit, struck, 10.0f);
        // Checks each slot, not just the expected one, so a sound played from the wrong slot or
        // from two slots fails as well.
        for (int slot = 0; slot < CraftClass::kSoundSlots; ++slot)
            EXPECT_EQ(sounds[slot]->volumes.size(), slot == c.slot ? 1u : 0u) << c.category << " " << slot;
        struck->Release();
    }
}

TEST_F(CraftPhysicsTest, StepsKillSoundsThatStoppedAndPassSilentOnesBy) {
    GameObject* unit = Unit(Craft(""));
    ProbePhysics* probe = Probe(unit);
    EmptySoundObject* silent = probe->PutSilent(CraftClass::kPain);
    RecordingSound* vehicle = probe->recording[CraftClass::kCollideVehicle];
    RecordingSound* terrain = probe->recording[CraftClass::kCollideTerrain];
    vehicle->Play(false, 1.0f);

    // One step meets three kinds of slot: the silent sound is killed for good, the playing one is
    // kept and the idle one is killed.
    probe->UpdateSounds();
    EXPECT_FALSE(silent->IsLive());
    EXPECT_TRUE(vehicle->IsLive());
    EXPECT_FALSE(terrain->IsLive()); // not playing: its voice goes

    // Later steps still look at every other slot: a sound that stops is killed when it stops.
    terrain->Unkill();
    // The step above killed this sound, so it is revived before it plays again; the slot must
    // still be looked at after having been idle once.
    terrain->Play(false, 1.0f);
    for (int step = 0; step < 3; ++step) probe->UpdateSounds();
    EXPECT_TRUE(vehicle->IsLive());
    EXPECT_TRUE(terrain->IsLive());
    // Only one of the two playing sounds stops, which shows that each slot is judged by its own
    // sound.
    vehicle->Stop();
    probe->UpdateSounds();
    EXPECT_FALSE(vehicle->IsLive());
    EXPECT_TRUE(terrain->IsLive());
}

TEST_F(CraftPhysicsTest, PlayerZeroAndItsTeamMatesMakeNoCollisionSound) {
    GameObject* unit = Unit(Craft(""));
    GameObject* mate = Unit(Craft("", "mate"), {10.0f, 0.0f, 0.0f});
    gameSimWorld->SetPlayer(unit, 0);
    gGetAiData(unit)->team = 1;
    gGetAiData(mate)->team = 1;
    // The callback runs on the mate, with player 0's unit as the struck object, so it is the
    // shared team that silences the mate.
    Hit(mate, unit, 30.0f);
    EXPECT_TRUE(Probe(mate)->recording[CraftClass::kCollideVehicle]->volumes.empty());
    // On different teams the same impulse is heard, at a loudness of 30 / 20 = 1.5.
    gGetAiData(mate)->team = 2;
    Hit(mate, unit, 30.0f);
    EXPECT_EQ(Probe(mate)->recording[CraftClass::kCollideVehicle]->volumes.size(), 1u);
    // Empties the player slot before TearDown releases the unit that filled it.
    gameSimWorld->SetPlayer(nullptr, 0);
}

// Impulse 40 gives 0.0025 * 1600 - 1 = 3 damage, and 1.5 when halved. Impulse 10 gives 0.25 - 1 =
// -0.75, which must not repair the hull.
TEST_F(CraftPhysicsTest, CollisionDamageIsScaleTimesImpulseSquaredLessOne) {
    struct Case {
        float impulse;
        bool easyPlayer;
        float hull;
    } cases[] = {
        {20.0f, false, 100.0f},                       // 0.0025 * 400 - 1 = 0: nothing
        {10.0f, false, 100.0f},                       // negative: nothing
        {40.0f, false, 97.0f},                        // 3
        {-40.0f, false, 97.0f}, {40.0f, true, 98.5f}, // halved for a player on the easy setting
    };
    gShellSettings.mProfiles[0].gameOpt.difficulty = 1;
    int n = 0;
    for (const Case& c : cases) {
        // Each case builds a class under its own name, hull0 onwards, so that no case works on a
        // class left by an earlier one.
        CraftClass* cls = Craft("[Status]\nmaxHull = 100\n", ("hull" + std::to_string(n++)).c_str());
        GameObject* unit = Unit(cls, {0.0f, 0.0f, 0.0f}, c.easyPlayer ? 1 : -1);
        GameObject* other = Unit(cls, {10.0f, 0.0f, 0.0f});
        // Only the easy case selects profile 0, whose difficulty was set above; with no profile
        // chosen the damage stays whole.
        gShellSettings.mCurProfile = c.easyPlayer ? 0 : PlayerProfile::kNoSlot;
        Hit(unit, other, c.impulse);
        EXPECT_FLOAT_EQ(StatusData::Get(unit)->hull, c.hull) << c.impulse;
        gameSimWorld->SetPlayer(nullptr, 1);
    }
}

TEST_F(CraftPhysicsTest, AMultiplayerRamWithTotalOffenseDestroysTheVictimOnce) {
    CraftClass* cls = Craft("[Status]\nmaxHull = 100\n");
    GameObject* victim = Unit(cls, {0.0f, 0.0f, 0.0f}, 0);
    GameObject* rammer = Unit(cls, {10.0f, 0.0f, 0.0f}, 1);
    // Without a match the low impulse does nothing.
    Hit(victim, rammer, 5.0f);
    EXPECT_FLOAT_EQ(StatusData::Get(victim)->hull, 100.0f);

    MultiplayerManager::Enable(true);
    // The rammer is player 1, so its time left is what counts, not the victim's.
    MultiplayerManager::players[1].totalOffenseTime = 1.0f;
    Hit(victim, rammer, 5.0f);
    EXPECT_TRUE(StatusData::Get(victim)->IsExploded());
    EXPECT_FLOAT_EQ(StatusData::Get(victim)->hull, -2.0f); // -1, then 1 damage
    ASSERT_EQ(gKills.size(), 1u);
    EXPECT_EQ(gKills[0].first, rammer);
    EXPECT_EQ(gKills[0].second, victim);
    // Hitting a unit that is already destroyed credits no second kill.
    Hit(victim, rammer, 50.0f);
    EXPECT_EQ(gKills.size(), 1u);
    gameSimWorld->SetPlayer(nullptr, 0);
    gameSimWorld->SetPlayer(nullptr, 1);
}

TEST_F(CraftPhysicsTest, DamageSmokeStartsBelowHalfHullAndStopsAboveIt) {
    CraftClass* cls = Craft("[Status]\nmaxHull = 100\n[Effects]\ndamageEffect = \"cabin\" \"smoke\"\n");
    ASSERT_NE(cls->damageEffect, nullptr);
    GameObject* unit = Unit(cls);
    CraftPhysics* body = Probe(unit);
    StatusData* status = StatusData::Get(unit);
    const float dt = PhysicsManager::kFixedStep;

    status->hull = 50.0f; // exactly half: no smoke
    body->ApplyDynamics(dt);
    EXPECT_EQ(body->GetDamageEmitter(), nullptr);

    status->hull = 49.0f;
    body->ApplyDynamics(dt);
    ParticleEmitterObject* smoke = body->GetDamageEmitter();
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->GetParent(), Node(unit, "cabin"));
    // A hull of 49 lies one fiftieth below the half mark of 50, hence 0.02: the smoke starts thin,
    // not at full strength.
    EXPECT_NEAR(smoke->mIntensity, 0.02f, 1e-6f);

    // Below full priority the smoke stays as it was.
    PhysicsManager::sCurrentPrio = 1;
    status->hull = 10.0f;
    body->ApplyDynamics(dt);
    EXPECT_NEAR(smoke->mIntensity, 0.02f, 1e-6f);
    // Above half the smoke would normally go, but below full priority it is neither thinned nor
    // stopped. The same hull drops it once the priority is back.
    status->hull = 80.0f;
    body->ApplyDynamics(dt);
    EXPECT_EQ(body->GetDamageEmitter(), smoke);

    PhysicsManager::sCurrentPrio = 2;
    body->ApplyDynamics(dt);
    EXPECT_EQ(body->GetDamageEmitter(), nullptr);
}

TEST_F(CraftPhysicsTest, TheGroundEmitterGoesOnTheFirstMissAndComesBackAtTheNextHit) {
    CraftClass* cls = Craft("[Effects]\ngroundEffect = \"dust\" 10\n");
    ASSERT_NE(cls->groundEffect, nullptr);
    // The other unit lies 6 below this one, within the effect's reach of 10.
    GameObject* unit = Unit(cls, {0.0f, 20.0f, 0.0f});
    GameObject* ground = Unit(Craft("", "ground"), {0.0f, 14.0f, 0.0f});
    CraftPhysics* body = Probe(unit);
    const float dt = PhysicsManager::kFixedStep;

    body->ApplyDynamics(dt);
    ParticleEmitterObject* first = body->GetGroundEmitter();
    ASSERT_NE(first, nullptr);
    // The emitter stands free in the world rather than hanging from the unit. Its height lies
    // between the two centres, since it sits where the search downwards met the lower unit.
    EXPECT_EQ(first->GetParent(), nullptr);
    const float y = first->GetPosition().y;
    EXPECT_LT(y, 20.0f);
    EXPECT_GT(y, 14.0f);
    EXPECT_FLOAT_EQ(first->mIntensity, 1.0f); // left as made on the step that made it
    body->ApplyDynamics(dt);
    EXPECT_EQ(body->GetGroundEmitter(), first);
    // t is the drop as a share of the reach: a hit 5 below gives t = 0.5 and an intensity of 0.75,
    // so the effect fades faster towards the limit.
    const float t = (20.0f - y) / 10.0f;
    EXPECT_NEAR(first->mIntensity, 1.0f - t * t, 1e-5f);

    PhysicsManager::Get()->PhysicsMove(ground,
                                       KedoMatrix(KedoQuaternion(), KedoVector3(100.0f, 14.0f, 0.0f)));
    body->ApplyDynamics(dt);
    EXPECT_EQ(body->GetGroundEmitter(), nullptr);

    PhysicsManager::Get()->PhysicsMove(ground, KedoMatrix(KedoQuaternion(), KedoVector3(0.0f, 14.0f, 0.0f)));
    body->ApplyDynamics(dt);
    // Not compared with the first emitter, whose pointer may be stale since it was dropped.
    EXPECT_NE(body->GetGroundEmitter(), nullptr);
}

TEST_F(CraftPhysicsTest, PainSoundsKeepThePainDelayApart) {
    GameObject* unit = Unit(Craft("[Physics]\npainThreshold = 5\npainDelay = 2\n"));
    CraftPhysics* body = Probe(unit);
    RecordingSound* pain = Probe(unit)->recording[CraftClass::kPain];
    // Both bounds are inclusive: damage of exactly 5 plays, and so does a hit exactly 2 after the
    // last sound. Refused hits don't restart the delay, or those at 10.5 and 11.9 would silence
    // the one at 12.
    const struct {
        float time, damage;
        bool plays;
    } hits[] = {{10.0f, 4.0f, false}, {10.0f, 5.0f, true}, {10.5f, 50.0f, false},
                {11.9f, 9.0f, false}, {12.0f, 9.0f, true}, {12.0f, 9.0f, false}};
    size_t played = 0;
    for (const auto& h : hits) {
        gameSimWorld->simTime = h.time;
        body->ApplyHit(Zero(), Zero(), h.damage);
        if (h.plays) ++played;
        // The recorder is never stopped here, so the second sound also shows that pain waits for
        // the delay alone, not for the previous sound to end.
        EXPECT_EQ(pain->volumes.size(), played) << h.time << " " << h.damage;
    }
    EXPECT_EQ(body->GetLastPainTime(), 12.0f);
}

TEST_F(CraftPhysicsTest, AntennasBendWithTheUnitsAcceleration) {
    GameObject* unit = Unit(Craft("[Physics]\nantenna1 = \"hp_light\" 2\n"));
    CraftPhysics* body = Probe(unit);
    // The antenna1 line of the class makes this node an Antenna; the cast gives null for a node of
    // another type.
    auto* antenna = KedoCast<Antenna>(Node(unit, "hp_light"));
    ASSERT_NE(antenna, nullptr);
    // Scaling the force by the mass gives an acceleration of 3 whatever the unit weighs.
    body->SetForce(KedoVector3(0.0f, 0.0f, 3.0f * body->GetMass()));
    body->ApplyKinematics(PhysicsManager::kFixedStep);
    // One step from rest against a forward acceleration of 3: a'' = -0.1 x 3, so a = -0.3 dt^2; no
    // sideways push leaves b at 0.
    const float dt = PhysicsManager::kFixedStep;
    // The rate changes first and moves the angle within the same step: -0.3 dt, then times dt. The
    // other order would leave the tilt at 0 after one step.
    EXPECT_NEAR(antenna->GetTiltA(), -0.3f * dt * dt, 1e-7f);
    EXPECT_EQ(antenna->GetTiltB(), 0.0f);
    body->ApplyKinematics(dt);
    EXPECT_LT(antenna->GetTiltA(), -0.3f * dt * dt);
}

TEST_F(CraftPhysicsTest, KillDropsTheEffectsAndTheAfterburnerEntry) {
    CraftClass* cls = Craft("[Status]\nmaxHull = 100\n[Effects]\ndamageEffect = \"cabin\" \"smoke\"\n");
    GameObject* unit = Unit(cls);
    CraftPhysics* body = Probe(unit);
    StatusData::Get(unit)->hull = 10.0f;
    body->ApplyDynamics(PhysicsManager::kFixedStep);
    ParticleEmitterObject* smoke = body->GetDamageEmitter();
    ASSERT_NE(smoke, nullptr);
    // An exhaust node gives the unit flames: it is registered again with it.
    auto* exhaust = new (false) KedoObject;
    exhaust->SetName("exhaust_o1");
    CalcStrID("exhaust_o1", 0);
    // The unit's tree keeps the node after the local reference is dropped.
    exhaust->Attach(unit);
    exhaust->Release();
    ASSERT_TRUE(AfterburnerManager::AddObject(unit));
    // The count is compared with this baseline, as other units may be registered too.
    const int registered = AfterburnerManager::GetCount();
    // Kills the physics alone. The unit and its tree live on, which is why the smoke pointer can
    // still be read below.
    body->Kill();
    EXPECT_EQ(body->GetDamageEmitter(), nullptr);
    EXPECT_TRUE(smoke->IsStopped()); // still held by the unit's tree
    EXPECT_EQ(AfterburnerManager::GetCount(), registered - 1);
}

// Buildings and lightning buildings: their class keys, what a placed building carries, hard
// impacts, the scripted animation channel and the lightning target list.
#include "game/objects/units/structures/BuildingClass.h"

#include "engine/core/KedoRand.h"
#include "engine/scene/skeleton/KedoEffectorChannel.h"
#include "game/ai/AiData.h"
#include "game/app/EventTrace.h"
#include "game/environment/weather/SkyLightning.h"
#include "game/objects/destruction/DeathPhysics.h"
#include "game/objects/destruction/DestructionData.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/PhysicsManager.h"
#include "game/objects/model/StatusData.h"
#include "game/objects/sounds/SoundClass.h"
#include "game/objects/units/UnitKinds.h"
#include "game/objects/units/structures/BuildingPhysics.h"
#include "game/objects/units/structures/LightningBuildingPhysics.h"
#include "game/objects/units/structures/StructuresFixture_test.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundCategory.h"
#include "platform/sound/SoundTestSupport_test.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <functional>
#include <set>
#include <string>

namespace {

// A placed building's transform is its physics, so the cast reaches the BuildingPhysics without
// the building having to offer it.
BuildingPhysics* Body(GameObject* building) {
    return KedoCast<BuildingPhysics>(building->GetTransform());
}

// Dereferences the skeleton unchecked, so it serves only buildings whose class has one.
KedoEffectorChannel& Channel(GameObject* building) {
    return Body(building)->GetSkeleton()->GetPrimaryChannel();
}

// An empty node under the parent, which keeps the only reference.
KedoObject* Child(const char* name, KedoObject* parent) {
    // The pointer returned is borrowed: it holds only while the parent keeps the node, so it must
    // not be used once the parent's tree is released.
    auto* node = new (true) KedoObject(name);
    node->Attach(parent);
    node->Release();
    return node;
}

// Sets the global physics priority for one block. BuildingPhysics passes full priority to its
// animation only when the value is 2. The destructor puts the old value back even when a failed
// ASSERT leaves the test early, so no later test inherits it.
class PriorityScope {
public:
    explicit PriorityScope(int priority) : mSaved(PhysicsManager::sCurrentPrio) {
        PhysicsManager::sCurrentPrio = priority;
    }
    ~PriorityScope() { PhysicsManager::sCurrentPrio = mSaved; }

private:
    int mSaved;
};

} // namespace

// With no keys beyond the header, the class shows what the prototype passes on: static, not
// important, no animations. The building built from it then shows the status and body that follow.
TEST_F(StructuresTest, ABuildingWithoutStatusIsIndestructibleAndUnarmed) {
    EXPECT_EQ(ClassLoader::GetLoader()->KedoBaseCache<GameObjectClass>::FindItem("_building"),
              &gBuildingClass);
    EXPECT_EQ(gBuildingClass.GetCategory(), 4);
    EXPECT_NE(gBuildingClass.GetObjectFlags() & OBJECT_FLAG_STATIC, 0u);
    EXPECT_EQ(gBuildingClass.GetObjectFlags() & OBJECT_FLAG_IMPORTANT, 0u);

    BuildingClass* cls = Building("");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->GetCollisionGenerator(), 0);
    EXPECT_EQ(cls->GetCollisionRecipient(), 1);
    EXPECT_EQ(cls->GetApplyDynamics(), 0);
    EXPECT_EQ(cls->GetMovablePhysics(), 0);
    EXPECT_EQ(cls->GetObjectFlags() & OBJECT_FLAG_IMPORTANT, 0u);
    EXPECT_EQ(cls->animLoop, nullptr);
    EXPECT_EQ(cls->animSpawn, nullptr);
    ASSERT_NE(cls->skeleton, nullptr);
    EXPECT_EQ(cls->skeleton->GetEffectorCount(), 9); // the figure's seven and its two feet

    GameObject* building = Build(cls);
    ASSERT_NE(building, nullptr);
    const StatusData* status = StatusData::Get(building);
    ASSERT_NE(status, nullptr);
    // A hull of FLT_MAX is what makes a building without status keys indestructible, and maxima of
    // 0 for all three ammo kinds leave it unarmed.
    EXPECT_EQ(status->maxHull, FLT_MAX);
    EXPECT_EQ(status->hull, FLT_MAX);
    for (int kind = 0; kind < 3; ++kind) {
        EXPECT_EQ(status->maxAmmo[kind], 0.0f);
        EXPECT_EQ(status->ammo[kind], 0.0f);
    }
    ASSERT_NE(Body(building), nullptr);
    // An inverse mass of 0 stands for infinite mass, so no impulse can change the building's
    // motion.
    EXPECT_EQ(Body(building)->GetMassInv(), 0.0f);
    EXPECT_EQ(Body(building)->GetNormalRestitution(), 0.2f);
    EXPECT_EQ(Body(building)->GetTangentRestitution(), 1.0f);
    building->Release();
}

// Several keys write the same ammo slot: in these cases maxAmmo shares slot 1 with
// maxAmmoSecondary, while maxBoost and maxForce share slot 2 with maxAmmoSpecial. In the first
// case 10 is overwritten by 20, and as no start key is given the start becomes 20 too; in the
// second, startAmmo = 5 overrides that.
TEST_F(StructuresTest, StatusKeysReadLaterWinAndStartsFollowTheMaximum) {
    struct Case {
        const char* keys;
        int kind;
        float max, start;
    };
    const Case cases[] = {
        {"maxAmmoSecondary = 10\nmaxAmmo = 20\n", 1, 20.0f, 20.0f},
        {"maxAmmoSecondary = 10\nmaxAmmo = 20\nstartAmmo = 5\n", 1, 20.0f, 5.0f},
        {"maxAmmo = 20\nstartAmmoSecondary = 7\nstartAmmo = 6\n", 1, 20.0f, 6.0f},
        {"maxAmmoPrimary = 12\n", 0, 12.0f, 12.0f},
        {"maxAmmoSpecial = 1\nmaxBoost = 2\nmaxForce = 3\n", 2, 3.0f, 3.0f},
        {"maxBoost = 8\nstartForce = 4\n", 2, 8.0f, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        BuildingClass* cls = Building(std::string("[Status]\n") + c.keys);
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(cls->statusDesc.maxAmmo[c.kind], c.max);
        EXPECT_EQ(cls->statusDesc.startAmmo[c.kind], c.start);
        // The cases all build under the same default name, so the class of one case is flushed
        // before the next is made.
        classtest::FlushClasses();
    }
    // A child class keeps what its parent read and adds its own.
    BuildingClass* parent = Building("[Status]\nmaxHull = 500\nmaxShield = 50\n", "base");
    ASSERT_NE(parent, nullptr);
    const std::string text = Header("building", "figure.gcm") + "[Status]\nmaxShield = 80\n";
    // The child's constructor copies the parent's status before reading its own keys, so the hull
    // of 500 survives and only the shield changes, from 50 to 80.
    auto* child = KedoCast<BuildingClass>(classtest::MakeClass("annex", text, *parent));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->statusDesc.maxHull, 500.0f);
    EXPECT_EQ(child->statusDesc.maxShield, 80.0f);
}

TEST_F(StructuresTest, TargetPointsStopAtTheFirstMissingNumber) {
    BuildingClass* cls = Building("");
    ASSERT_NE(cls, nullptr);
    // The nodes go onto the class before Build, so that the placed building already has them when
    // its target points are gathered. With number 3 missing the search ends after 2, and
    // hp_target_4 is not listed.
    for (const char* name : {"hp_target_1", "hp_target_2", "hp_target_4"}) AddNode(cls, name);
    GameObject* building = Build(cls);
    const Rv_AiData* ai = gGetAiData(building);
    ASSERT_NE(ai, nullptr);
    ASSERT_EQ(ai->targetCount, 2);
    EXPECT_EQ(ai->targets[0], Node(building, "hp_target_1"));
    EXPECT_EQ(ai->targets[1], Node(building, "hp_target_2"));
    // The AI data is reachable both through gGetAiData and through the object's own pointer, and
    // the two must agree.
    EXPECT_EQ(building->aiData, ai);
    building->Release();
}

TEST_F(StructuresTest, OnlyImpactsAboveTheThresholdDamageABuilding) {
    BuildingClass* cls = Building("[Status]\nmaxHull = 100\n");
    GameObject* building = Build(cls);
    struct Case {
        float impulse, damage;
    };
    // Damage is the impulse divided by 262144, and the threshold itself still does nothing: 262144
    // gives 0, 524288 gives 2, and ten times the threshold gives 10. The case of 131072 shows that
    // half the threshold is not half a point.
    for (const Case& c : {Case{262144.0f, 0.0f}, Case{524288.0f, 2.0f}, Case{131072.0f, 0.0f},
                          Case{262144.0f * 10.0f, 10.0f}}) {
        SCOPED_TRACE(c.impulse);
        StatusData* status = StatusData::Get(building);
        // The hull is refilled for each impact, so that every case measures its own damage and not
        // the sum of those before it.
        status->hull = 100.0f;
        Body(building)->CollisionCallBack(nullptr, c.impulse, KedoVector3(0.0f, 0.0f, 0.0f),
                                          KedoVector3(0.0f, 1.0f, 0.0f));
        EXPECT_FLOAT_EQ(status->hull, 100.0f - c.damage);
    }
    building->Release();
}

// Follows one building through a chain of requests. The steps depend on each other: each starts
// from the channel state and the pending request that the step before left behind.
TEST_F(StructuresTest, ScriptedRequestsPlayAtFullPriorityAndTheLoopTakesOver) {
    BuildingClass* cls = Building("[Animations]\nanimLoop = \"idle\"\n");
    ASSERT_NE(cls, nullptr);
    ASSERT_NE(cls->animLoop, nullptr);
    GameObject* building = Build(cls);
    KedoEffectorChannel& channel = Channel(building);
    // Placed without a spawn animation, the loop is selected at once and loops.
    EXPECT_EQ(channel.GetAnimation(), cls->animLoop);
    EXPECT_EQ(channel.GetPlays(), KedoEffectorChannel::kUnlimitedPlays);

    MessagePort& port = Body(building)->GetInputPort();
    {
        // At lower priority the request waits.
        PriorityScope low(1);
        port.Push(ScriptedAnimation::kChannelRequest, MessagePort::Value(Anim("walk")), false);
        port.Push(ScriptedAnimation::kChannelCount, MessagePort::Value(2), false);
        // ApplyDynamics reads the port at any priority, so the request is stored now, but with
        // priority 1 the animation may not act on it and the loop goes on.
        Body(building)->ApplyDynamics(1.0f / 60.0f);
        EXPECT_EQ(Body(building)->GetAnimation().request, int(Anim("walk")));
        EXPECT_EQ(channel.GetAnimation(), cls->animLoop);
    }
    {
        PriorityScope full(2);
        // Nothing new was pushed: this step takes up the request stored at low priority. The count
        // of 2 sent with it must have been kept as well, which the plays check below confirms.
        Body(building)->ApplyDynamics(1.0f / 60.0f);
        // Once taken up the request is cleared, so that later steps do not start the same
        // animation again.
        EXPECT_EQ(Body(building)->GetAnimation().request, ScriptedAnimation::kNoRequest);
        ASSERT_NE(channel.GetAnimation(), cls->animLoop);
        EXPECT_EQ(channel.GetAnimation(), cls->GetAnimations().FindItem(int(Anim("walk"))));
        EXPECT_EQ(channel.GetPlays(), 2u);

        // A name the class does not hold leaves no animation; the loop is chosen in the same step.
        port.Push(ScriptedAnimation::kChannelRequest, MessagePort::Value(Anim("nosuchcycle")), false);
        Body(building)->ApplyDynamics(1.0f / 60.0f);
        EXPECT_EQ(channel.GetAnimation(), cls->animLoop);

        // Backwards from the end at twice the rate.
        port.Push(ScriptedAnimation::kChannelRequest, MessagePort::Value(Anim("walk")), false);
        port.Push(ScriptedAnimation::kChannelRate, -2.0f);
        port.Push(ScriptedAnimation::kChannelCount, MessagePort::Value(1), false);
        // A step of zero time starts the animation without advancing it, so the phase can be
        // checked right where it begins.
        Body(building)->ApplyDynamics(0.0f);
        // The requested rate multiplies the animation's own rate, and its sign gives the
        // direction. A negative rate has to begin near phase 1, as from phase 0 there would be
        // nothing left to play backwards.
        EXPECT_EQ(channel.GetRate(), -2.0f * channel.GetAnimation()->GetRate());
        EXPECT_GT(channel.GetPhase(), 0.99f);

        // A stop ends the request; the loop is selected again and, its count spent, holds.
        port.Push(ScriptedAnimation::kChannelRequest, MessagePort::Value(ScriptedAnimation::kStop), false);
        Body(building)->ApplyDynamics(1.0f / 60.0f);
        EXPECT_EQ(channel.GetAnimation(), cls->animLoop);
        EXPECT_EQ(channel.GetPlays(), 0u);
    }
    building->Release();
}

TEST_F(StructuresTest, ABaseSoundMarksTheBuildingImportant) {
    // A sound engine that knows every sound it is asked for.
    auto* engine = new soundtest::TestEngine;
    engine->samples["engine"] = 1.0f;
    // The test engine is installed by hand as the global instance, and this must happen before any
    // class is loaded that looks up a sound.
    SoundEngine::sInstance = engine;
    SoundBufferManager::Create();
    engine->Finalize();
    BuildingClass* quiet = Building("", "quiet");
    EXPECT_EQ(quiet->GetObjectFlags() & OBJECT_FLAG_IMPORTANT, 0u);
    // The generic keys may set the flag; a building without a sound keeps what they left.
    BuildingClass* flagged = Building("flagImportant = 1\n", "flagged");
    // The constructor only ever adds the important flag when it finds a sound; it does not clear
    // the flag when there is none, so the value from the file stands.
    EXPECT_NE(flagged->GetObjectFlags() & OBJECT_FLAG_IMPORTANT, 0u);
    BuildingClass* loud = Building("[Physics]\nbaseSound = \"engine\"\n", "loud");
    ASSERT_NE(loud->GetBaseSound(), nullptr);
    ASSERT_NE(loud->GetBaseSound()->GetSound(), nullptr);
    EXPECT_NE(loud->GetObjectFlags() & OBJECT_FLAG_IMPORTANT, 0u);
    // The classes go first, while the sound engine and the buffers behind their sounds still
    // exist.
    classtest::FlushClasses();
    SoundEngine::Destroy();
    SoundBufferManager::Destroy();
    SoundCategory::Destroy();
}

TEST_F(StructuresTest, LightningBuildingsListTheirNodesWhilePlaced) {
    // The target list is global, so its count is reset to keep entries of earlier tests out of the
    // numbers below.
    SkyLightning::targetCount = 0;
    // The keys cover three situations: numbers 1 and 3 name real nodes, number 2 is absent and
    // stays 0, and number 4 names a node the figure does not have.
    LightningBuildingClass* cls = LightningBuilding("[Lightning]\nlightningObj1 = \"head\"\nlightningObj3 = "
                                                    "\"arm_l\"\nlightningObj4 = \"nosuchnode\"\n");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->lightningNodes[0], CalcStrCRC("head", 0));
    EXPECT_EQ(cls->lightningNodes[1], 0u);
    // The class's template registers nothing.
    EXPECT_EQ(SkyLightning::targetCount, 0);

    GameObject* a = Build(cls);
    GameObject* b = Build(cls);
    // Two buildings with two nodes found in each give four entries. The absent key and the unknown
    // name take no place in the list, so the second building's head follows directly at index 2.
    ASSERT_EQ(SkyLightning::targetCount, 4);
    EXPECT_EQ(SkyLightning::targetList[0], Node(a, "head"));
    EXPECT_EQ(SkyLightning::targetList[1], Node(a, "arm_l"));
    EXPECT_EQ(SkyLightning::targetList[2], Node(b, "head"));
    a->Release();
    b->Release();

    // A copy of the physics on a tree of its own lists that tree's nodes until it goes, when the
    // list's last entries move into its places.
    SkyLightning::targetCount = 0;
    auto* tree = new (true) KedoObject("copy");
    KedoObject* head = Child("head", tree);
    KedoObject* arm = Child("arm_l", tree);
    auto* first = KedoCast<LightningBuildingPhysics>(cls->GetMesh()->GetTransform());
    ASSERT_NE(first, nullptr);
    KedoObject* other = new (true) KedoObject("other");
    // A foreign entry is put in slot 0 first, so that the copy's nodes land in slots 1 and 2 and
    // their removal can be seen to leave it alone.
    LightningBuildingPhysics::Register(other);
    KedoTransform* copy = first->CreateClone(tree, true);
    ASSERT_EQ(SkyLightning::targetCount, 3);
    EXPECT_EQ(SkyLightning::targetList[1], head);
    EXPECT_EQ(SkyLightning::targetList[2], arm);
    // The last reference goes, and the destructor removes both nodes. From other, head, arm,
    // removing head moves arm into slot 1; removing arm then leaves other alone with a count of 1.
    copy->Release();
    ASSERT_EQ(SkyLightning::targetCount, 1);
    EXPECT_EQ(SkyLightning::targetList[0], other);
    // The count is zeroed before other is released, so that no counted entry points to a node that
    // is gone.
    SkyLightning::targetCount = 0;
    other->Release();
    tree->Release();
}

TEST_F(StructuresTest, TheLightningListHoldsAtMost512AndIgnoresStrangers) {
    SkyLightning::targetCount = 0;
    KedoObject* nodes[3] = {new (true) KedoObject("a"), new (true) KedoObject("b"),
                            new (true) KedoObject("c")};
    // Two nodes fill the list in turn, nodes[0] at even places and nodes[1] at odd ones, so the
    // last entry, at 511, is nodes[1]. Registering does not refuse duplicates.
    for (int i = 0; i < SkyLightning::kMaxTargets; ++i)
        ASSERT_TRUE(LightningBuildingPhysics::Register(nodes[i % 2]));
    EXPECT_FALSE(LightningBuildingPhysics::Register(nodes[2]));
    EXPECT_EQ(SkyLightning::targetCount, 512);
    // Removing a node that was never listed must leave the count as it is.
    LightningBuildingPhysics::Unregister(nodes[2]);
    EXPECT_EQ(SkyLightning::targetCount, 512);
    // The first entry goes, the last takes its place.
    LightningBuildingPhysics::Unregister(nodes[0]);
    // Only one entry goes per call, although nodes[0] is listed 256 times. The physics relies on
    // this: each successful registration is paired with one removal.
    EXPECT_EQ(SkyLightning::targetCount, 511);
    EXPECT_EQ(SkyLightning::targetList[0], nodes[1]);
    SkyLightning::targetCount = 0;
    for (KedoObject* node : nodes) node->Release();
}

namespace {

// The demo disc's walker and depot with the meshes, skeletons and debris model they name.
class DemoDeathsTest : public StructuresTest {
protected:
    void PutFiles() override {
        StructuresTest::PutFiles();
        // The class files find their kinds by label alone.
        UnitKinds::Install();
        for (const char* file :
             {"Meshes/buggy.gcm", "Meshes/buggy.anm", "Meshes/figure.gcm", "Meshes/figure.anm",
              "Meshes/hover_chunk.gcm", "walker_figure.odf", "depot.odf"}) {
            // Mesh names already carry their folder, while class files lie under Data/odf/ on the
            // disc: depot.odf is read from Data/odf/depot.odf but stored under its bare name.
            const std::string path =
                std::string(file).rfind("Meshes/", 0) == 0 ? file : std::string("Data/odf/") + file;
            Put(file, Demo(path.c_str()));
        }
    }
    // The kind of death the event trace names for the unit while run runs.
    static std::string DeathOf(GameObject* unit, const std::function<void()>& run) {
        std::FILE* trace = std::tmpfile();
        EventTrace::SetOutput(trace);
        run();
        // The trace is detached before the file is read and closed, so that no later event is
        // written to a closed file.
        EventTrace::SetOutput(nullptr);
        std::rewind(trace);
        std::string kind;
        char line[256];
        // The trailing space ends the number, so that unit 50 does not match a line about unit
        // 501.
        const std::string prefix = "death " + std::to_string(unit->GetSeqNo()) + " ";
        while (std::fgets(line, sizeof line, trace)) {
            const std::string text(line);
            const size_t at = text.find(prefix);
            // Takes the rest of the line without its newline. For "death 501 topple" and a
            // newline, the prefix has 10 characters of 17, which leaves 17 - 10 - 1 = 6, the word
            // topple. With several matching lines the last one counts, and with none the result
            // stays empty.
            if (at != std::string::npos)
                kind = text.substr(at + prefix.size(), text.size() - at - prefix.size() - 1);
        }
        std::fclose(trace);
        return kind;
    }
};

} // namespace

TEST_F(DemoDeathsTest, DestroyedDemoUnitsDieByTheDeathsTheirKeysName) {
    struct Case {
        const char* cls;
        // Kept as products with 0.01f because the chances are compared for exact equality, where a
        // literal such as 0.3f might round differently.
        float topple, crash; // the keys' percentages as chances
        int chunkModels;
        bool hulk;
        std::set<std::string> kinds; // every death the keys allow, the break-up included
    };
    const Case cases[] = {
        {"walker_figure", 50 * 0.01f, 30 * 0.01f, 1, false, {"topple", "crash", "none"}},
        {"depot", 40 * 0.01f, 0.0f, 2, true, {"topple", "none"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        GameObjectClass* cls = GameObjectClass::Find(c.cls);
        ASSERT_NE(cls, nullptr);
        std::set<std::string> seen;
        // One run of draws over the units, as deaths in a game come one after another.
        KedoSeed(12345);
        for (unsigned int n = 1; n <= 32; ++n) {
            GameObject* unit = Build(cls, {0.0f, 0.0f, 0.0f}, 1, 500 + n);
            ASSERT_NE(unit, nullptr);
            const DestructionData* death = DestructionData::Get(unit);
            ASSERT_NE(death, nullptr);
            EXPECT_EQ(death->toppleChance, c.topple);
            EXPECT_EQ(death->crashChance, c.crash);
            // Chances are not negative, so a sum of 0 shows that all four are 0 and that no other
            // kind of death can be drawn.
            EXPECT_EQ(death->tumbleChance + death->bigCrashChance + death->jumpChance + death->animatedChance,
                      0.0f);
            EXPECT_EQ(death->chunkModelCount, c.chunkModels);
            EXPECT_EQ(death->hasHulk != 0, c.hulk);
            StatusData* status = StatusData::Get(unit);
            ASSERT_NE(status, nullptr);
            // The damage is dealt inside the traced call, since the kind of death is reported
            // while it is applied.
            const std::string kind = DeathOf(unit, [&] { status->ApplyDamage(1e6f); });
            EXPECT_TRUE(status->IsExploded());
            EXPECT_EQ(c.kinds.count(kind), 1u) << "death '" << kind << "' of unit " << n;
            seen.insert(kind);
            // A death behaviour takes the unit over; the break-up removes it at once.
            if (kind == "none")
                EXPECT_FALSE(unit->IsLive());
            else
                EXPECT_TRUE(KedoCast<DeathPhysics>(unit->GetTransform()) != nullptr);
            // The test's own reference has kept the unit readable up to here, even after a
            // break-up removed it from the game.
            unit->Release();
        }
        // The check inside the loop rules out deaths the keys do not allow; this one also demands
        // that each allowed kind turned up at least once.
        EXPECT_EQ(seen, c.kinds);
        classtest::FlushClasses();
    }
}

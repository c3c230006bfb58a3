// Ordnance classes: their light, life span, explosion class and sounds as the class file gives
// them over the prototype, and the team looks of laser bolts.
#include "game/weapons/OrdnanceClass.h"

#include "engine/scene/collision/KedoCollision.h"
#include "engine/scene/surfaces/KedoLight.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/weapons/OrdnancePhysics.h"
#include "game/weapons/WeaponsFixture_test.h"
#include "platform/sound/SoundTestSupport_test.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>

// Builds ordnance classes from short texts: Ordnance wraps the given [Physics] keys in a minimal
// class file and makes a class from it over the chosen prototype.
class OrdnanceTest : public WeaponsTest {
protected:
    void PutFiles() override {
        // Both laser looks are needed even by a class that names only one, because the behaviour
        // looks up the red and the blue together.
        for (const char* look : {"redlaser.pse", "bluelaser.pse", "sparkburst.pse"})
            Put(look, Demo((std::string("Data/Particles/") + look).c_str()));
    }
    void TearDown() override {
        // The multiplayer switch and mode are static, so a value left behind would carry over into
        // the next test.
        MultiplayerManager::Enable(false);
        MultiplayerManager::gameParam.mode = 0;
        WeaponsTest::TearDown();
    }
    // The name is also what a later class can give in expConfig to find this one. The prototype
    // defaults to the built-in ordnance class.
    static OrdnanceClass* Ordnance(const std::string& keys, const char* name = "shell",
                                   const OrdnanceClass& prototype = gOrdnance) {
        return KedoCast<OrdnanceClass>(classtest::MakeClass(
            name, "[GameObjectClass]\nclassLabel = \"ordnance\"\n[Physics]\n" + keys, prototype));
    }
};

// Every case derives from a class lit at range 7, so a light wrongly inherited would show in the
// third case, which names neither light key. The first case checks the default range under a given
// colour, the second the default white under a given range.
TEST_F(OrdnanceTest, ALightIsMadeOnlyWhenTheClassFileAsksForOne) {
    struct Case {
        const char* keys;
        bool light;
        float range;
        float red, alpha;
    } cases[] = {
        {"lightColor = 0.5 0.25 0 0.75\n", true, 10.0f, 0.5f, 0.75f},
        {"lightRange = 4\n", true, 4.0f, 1.0f, 1.0f},
        {"lifeSpan = 2\n", false, 0.0f, 0.0f, 0.0f},
    };
    OrdnanceClass* lit = Ordnance("lightRange = 7\n", "lit");
    ASSERT_NE(lit, nullptr);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // A class derived from one with a light still has none of its own unless it asks.
        const std::string name = "shell" + std::to_string(n++);
        // Each case gets its own class name, shell0 to shell2, so that no case meets the class
        // made by an earlier one.
        OrdnanceClass* cls = Ordnance(c.keys, name.c_str(), *lit);
        ASSERT_NE(cls, nullptr);
        ASSERT_EQ(cls->GetLight() != nullptr, c.light);
        if (c.light) {
            EXPECT_EQ(cls->GetLight()->type, 1u);
            EXPECT_EQ(cls->GetLight()->range, c.range);
            EXPECT_EQ(cls->GetLight()->color[0], c.red);
            EXPECT_EQ(cls->GetLight()->color[3], c.alpha);
            // Range 4 gives 9 / 16 = 0.5625 and range 10 gives 0.09.
            EXPECT_FLOAT_EQ(cls->GetLight()->quadraticAttenuation, 9.0f / (c.range * c.range));
        }
    }
}

TEST_F(OrdnanceTest, KeysOverTheirPrototype) {
    // This class has to exist before base, whose expConfig is resolved to a pointer while base is
    // being constructed.
    OrdnanceClass* boom = Ordnance("", "boom");
    OrdnanceClass* base = Ordnance("expConfig = \"boom\"\nlifeSpan = 3\n", "base");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->GetExplosionClass(), boom);
    EXPECT_EQ(base->GetLifeSpan(), 3.0f);
    // With no key anywhere the life span is the header's 3.4028235e38, the largest float, so such
    // a shot practically never runs out of life.
    EXPECT_EQ(Ordnance("", "plain")->GetLifeSpan(), FLT_MAX);
    EXPECT_EQ(gOrdnance.GetGravityScale(), 0.0f);
    // An empty name clears the explosion class; an absent key keeps the prototype's.
    EXPECT_EQ(Ordnance("expConfig = \"\"\n", "cleared", *base)->GetExplosionClass(), nullptr);
    EXPECT_EQ(Ordnance("", "kept", *base)->GetExplosionClass(), boom);
    // An unknown name is not treated as an absent key: the failed lookup is stored, so the
    // prototype's boom is replaced by null.
    EXPECT_EQ(Ordnance("expConfig = \"nosuchclass\"\n", "missing", *base)->GetExplosionClass(), nullptr);
    // Shots are points that the physics world tests by their path.
    ASSERT_NE(base->GetMesh()->GetCollision(), nullptr);
    // The shape is recognised by the CRC of its name, so the "point" set in the class constructor
    // must match kShapePoint.
    EXPECT_EQ(base->GetMesh()->GetCollision()->GetNameCRC(), PhysicsManager::kShapePoint);
    EXPECT_NE(KedoCast<OrdnancePhysics>(base->GetMesh()->GetTransform()), nullptr);
}

// A redlaser bolt turns blue for team 1 only when multiplayer is on and the mode is 1. Team 3 has
// no look of its own, and mode 2 or a disabled match ignores teams, so those cases fall back to
// the class's emitter. The sparkburst class has no team looks and must show the same emitter in
// every case.
TEST_F(OrdnanceTest, LaserBoltsWearTheirTeamsColourInAConquestMatch) {
    OrdnanceClass* cls = Ordnance("effectEmitterFile = \"redlaser\"\n");
    OrdnanceClass* other = Ordnance("effectEmitterFile = \"sparkburst\"\n", "other");
    ASSERT_NE(cls, nullptr);
    ASSERT_NE(cls->GetFlightEmitter(), nullptr);
    // The template's own behaviour is enough here: EmitterForTeam needs no built shot, only the
    // looks it holds and the match state.
    auto* body = KedoCast<OrdnancePhysics>(cls->GetMesh()->GetTransform());
    auto* plain = KedoCast<OrdnancePhysics>(other->GetMesh()->GetTransform());
    ASSERT_NE(body, nullptr);
    auto name = [](const ParticleEmitterDesc* desc) {
        // A missing emitter becomes an empty string, so it fails the comparison instead of being
        // dereferenced.
        return desc ? std::string(desc->mName) : std::string();
    };
    struct Case {
        bool match;
        int mode, team;
        const char* shown;
    } cases[] = {
        {true, 1, 1, "bluelaser"}, {true, 1, 2, "redlaser"},  {true, 1, 3, "redlaser"},
        {true, 2, 1, "redlaser"},  {false, 1, 1, "redlaser"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.match << c.mode << c.team);
        MultiplayerManager::Enable(c.match);
        MultiplayerManager::gameParam.mode = int8_t(c.mode);
        EXPECT_EQ(name(body->EmitterForTeam(c.team)), c.shown);
        EXPECT_EQ(name(plain->EmitterForTeam(c.team)), "sparkburst");
    }
}

namespace {

// Ordnance classes over a sound engine whose bank holds the two hit sounds.
class OrdnanceSoundTest : public OrdnanceTest {
protected:
    void SetUp() override {
        OrdnanceTest::SetUp();
        soundtest::StartTestEngine({{"thud", 1.0f}, {"clang", 1.0f}});
    }
    // The order matters: classes hold references to sounds, so they are flushed while the sound
    // engine still runs, and the base fixture is taken down last.
    void TearDown() override {
        classtest::FlushClasses();
        soundtest::StopTestEngine();
        OrdnanceTest::TearDown();
    }
};

} // namespace

// Compares pointers, so a kept sound must be the very object the prototype holds. Emptying one key
// must leave the other sound alone too, which is why both are checked in each case.
TEST_F(OrdnanceSoundTest, AnEmptyHitSoundNameKeepsThePrototypesSound) {
    OrdnanceClass* base = Ordnance("hitTerrainSound = \"thud\"\nhitObjectSound = \"clang\"\n", "loud");
    ASSERT_NE(base, nullptr);
    ASSERT_NE(base->GetHitTerrainSound(), nullptr);
    ASSERT_NE(base->GetHitObjectSound(), nullptr);
    struct Case {
        const char* keys;
        Sound* terrain;
        Sound* object;
    } cases[] = {
        {"hitTerrainSound = \"\"\n", base->GetHitTerrainSound(), base->GetHitObjectSound()},
        {"hitObjectSound = \"\"\n", base->GetHitTerrainSound(), base->GetHitObjectSound()},
        {"", base->GetHitTerrainSound(), base->GetHitObjectSound()},
        // A name replaces the prototype's: here the two sounds swap.
        {"hitTerrainSound = \"clang\"\nhitObjectSound = \"thud\"\n", base->GetHitObjectSound(),
         base->GetHitTerrainSound()},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        OrdnanceClass* cls = Ordnance(c.keys, ("quiet" + std::to_string(n++)).c_str(), *base);
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(cls->GetHitTerrainSound(), c.terrain);
        EXPECT_EQ(cls->GetHitObjectSound(), c.object);
    }
}

/*
 * Checks explosions by building small classes from text, setting off blasts in a physics world and
 * stepping them by hand, so each expected number follows from the class's values and the step
 * length. Later tests cover how class files inherit, the scorch size, the choice of stock
 * explosions and the stock files on the demo disc. The fixture holds the blasts until the end of a
 * test, because the tests go on reading an explosion after its last step has killed it.
 */
#include "game/weapons/explosions/ExplosionPhysics.h"

#include "engine/core/KedoRand.h"
#include "engine/render/KedoTxLight.h"
#include "engine/render/NullVideo.h"
#include "engine/scene/surfaces/KedoLight.h"
#include "game/environment/CapsuleShape.h"
#include "game/environment/effects/BlurManager.h"
#include "game/objects/model/ClassFiles_test.h"
#include "game/objects/model/GameObjectDescriptor.h"
#include "game/objects/model/PhysicsWorld_test.h"
#include "game/weapons/BulletPhysics.h"
#include "game/weapons/explosions/ExplosionClass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using physicstest::PhysicsWorldTest;

// Blasts default to team 1 and enemies are team 2, so the friend scale stays out of a test unless
// it asks for it.
class ExplosionTest : public PhysicsWorldTest {
protected:
    void TearDown() override {
        // Blasts go before the classes, since their physics borrows the light descriptor from its
        // class.
        for (GameObject* o : blasts) o->Release();
        blasts.clear();
        classtest::FlushClasses();
        PhysicsWorldTest::TearDown();
    }
    static ExplosionClass* Class(const char* name, const std::string& physics,
                                 const GameObjectClass& parent = gExplosion) {
        // The text ends inside the [Physics] section, so the keys a test passes land there. The
        // cast below is unchecked and relies on the parent being an explosion class.
        const std::string text = "[GameObjectClass]\nclassLabel = \"explosion\"\n[Physics]\n" + physics;
        return static_cast<ExplosionClass*>(classtest::MakeClass(name, text, parent));
    }
    // An enemy of the blasts' team 1, in physics, with a hull.
    StatusData* Enemy(const KedoVector3& position, float hull, GameObject** object = nullptr) {
        GameObject* target = Add("target", position);
        target->SetTeam(2);
        if (object) *object = target;
        return GiveStatus(target, hull);
    }
    // Builds the class at the position for the team; the fixture keeps a reference.
    ExplosionPhysics* Blast(ExplosionClass* cls, const KedoVector3& position, int team = 1) {
        GameObjectDescriptor desc;
        desc.cls = cls;
        desc.position = position;
        desc.team = team;
        // Building sets off the sound, emitter, light, shake and blur at once, so whatever a test
        // needs for these must be ready before it calls Blast.
        GameObject* object = cls->Build(desc);
        blasts.push_back(object);
        return static_cast<ExplosionPhysics*>(object->GetTransform());
    }
    std::vector<GameObject*> blasts;
};

// Damage 100 per second at the centre and 50 at the edge of a radius of 10, for two seconds.
const char* const kDamaging =
    "lifeSpan = 2.0\neffectRadius = 10 10\ndamageCenter = 100 100\ndamageEdge = 50 50\n";

// At distance 5 of 10 the damage is halfway between 100 and 50, so 75 per second takes 37.5 in
// half a second. The last two cases lie either side of the edge: 10 still takes the edge's 50 per
// second, 10.01 takes nothing.
TEST_F(ExplosionTest, DamageRunsFromCentreToEdgeAndTheEdgeIsInside) {
    ExplosionClass* cls = Class("blast_damage", kDamaging);
    ASSERT_NE(cls, nullptr);
    struct Case {
        float distance;
        float hullAfter; // 1000 less the damage per second at that distance times the half second
    };
    const Case cases[] = {{0.0f, 950.0f}, {5.0f, 962.5f}, {10.0f, 975.0f}, {10.01f, 1000.0f}};
    for (const Case& c : cases) {
        GameObject* target = nullptr;
        StatusData* status = Enemy(KedoVector3(c.distance, 0.0f, 0.0f), 1000.0f, &target);
        ExplosionPhysics* blast = Blast(cls, KedoVector3(0.0f, 0.0f, 0.0f));
        blast->ApplyDynamics(0.5f);
        EXPECT_NEAR(status->hull, c.hullAfter, 0.01f) << c.distance;
        // Taken out of the world so that the next case's blast finds only its own target.
        manager->Remove(target);
    }
}

// The object at the centre has no direction to be pushed in, so it must stay at rest instead of
// getting an invalid velocity.
TEST_F(ExplosionTest, PushActsOnTheExposedAreaAndSkipsACoincidentObject) {
    ExplosionClass* cls =
        Class("blast_push", "lifeSpan = 2.0\neffectRadius = 10 10\npushCenter = 10 10\npushEdge = 10 10\n");
    // Half extents 1: seen along an axis the box shows 4 square metres; mass 1.
    GameObject* side = Add("side", KedoVector3(5.0f, 0.0f, 0.0f));
    GameObject* centre = Add("centre", KedoVector3(0.0f, 0.0f, 0.0f));
    ExplosionPhysics* blast = Blast(cls, KedoVector3(0.0f, 0.0f, 0.0f));
    blast->ApplyDynamics(0.5f);
    // push x dt x area x inverse mass = 10 x 0.5 x 4 x 1 along the offset.
    physicstest::ExpectVector(BodyOf(side)->GetVelocity(), KedoVector3(20.0f, 0.0f, 0.0f), 1e-3f);
    physicstest::ExpectVector(BodyOf(centre)->GetVelocity(), KedoVector3(0.0f, 0.0f, 0.0f));
    // A body that is not movable stays.
    BodyOf(side)->SetVelocity(KedoVector3(0.0f, 0.0f, 0.0f));
    // The velocity was set back to 0 first, so any push in the second step would show. That step
    // is still within the two-second life.
    BodyOf(side)->SetFlags(BodyOf(side)->GetFlags() & ~KedoTransform::kPushable);
    blast->ApplyDynamics(0.5f);
    physicstest::ExpectVector(BodyOf(side)->GetVelocity(), KedoVector3(0.0f, 0.0f, 0.0f));
}

TEST_F(ExplosionTest, SpinTakesSixDrawsInPairsForZYX) {
    ExplosionClass* cls =
        Class("blast_spin", "lifeSpan = 2.0\neffectRadius = 10 10\nshakeCenter = 1 1\nshakeEdge = 1 1\n");
    // Placed along y, so the blast sees just the y face of the box, with an area of 4.
    GameObject* target = Add("target", KedoVector3(0.0f, 5.0f, 0.0f));
    ExplosionPhysics* blast = Blast(cls, KedoVector3(0.0f, 0.0f, 0.0f));
    // Seeded after the blast is built, so nothing drawn while it starts can shift the sequence.
    // The second seeding replays the same six numbers for the step itself.
    KedoSeed(12345);
    float d[6];
    for (float& x : d) x = KedoRandFloat();
    KedoSeed(12345);
    blast->ApplyDynamics(0.25f);
    const float k = 0.25f * 4.0f; // dt x area (seen along y) x inverse mass 1
    physicstest::ExpectVector(BodyOf(target)->GetOmega(),
                              KedoVector3(d[5] - d[4], d[3] - d[2], d[1] - d[0]) * k);
}

// The friend scale applies to damage alone. With 0.5 a friend loses half of the 50 an enemy loses
// in half a second; with 0 it loses nothing but is still pushed.
TEST_F(ExplosionTest, FriendsArePushedButTakeOnlyTheirShare) {
    ExplosionClass* cls =
        Class("blast_friend", std::string(kDamaging) + "pushCenter = 10 10\npushEdge = 10 10\n");
    struct Case {
        float friendScale;
        int targetTeam;
        float hullAfter;
    };
    // The blast is team 1's: team 1 is its friend, team 2 its enemy, team 3 neutral.
    const Case cases[] = {{0.0f, 1, 1000.0f}, {0.5f, 1, 975.0f}, {0.0f, 2, 950.0f}, {0.0f, 3, 950.0f}};
    for (const Case& c : cases) {
        // A child of the damaging class that changes only the friend scale, so damage and push are
        // inherited.
        ExplosionClass* scaled =
            Class("blast_friend_scaled", "friendScale = " + std::to_string(c.friendScale) + "\n", *cls);
        // Just off the centre: far enough to give the push a direction along z, near enough for
        // the damage to be the centre's within the tolerance.
        GameObject* target = Add("target", KedoVector3(0.0f, 0.0f, 0.001f));
        target->SetTeam(c.targetTeam);
        StatusData* status = GiveStatus(target, 1000.0f);
        Blast(scaled, KedoVector3(0.0f, 0.0f, 0.0f), 1)->ApplyDynamics(0.5f);
        EXPECT_NEAR(status->hull, c.hullAfter, 0.01f) << c.friendScale << " team " << c.targetTeam;
        EXPECT_GT(BodyOf(target)->GetVelocity().z, 0.0f);
        manager->Remove(target);
    }
}

// Each step works with the values from its beginning and then advances them, which is why the
// radius and damage are checked between the two steps.
TEST_F(ExplosionTest, ValuesChangeLinearlyAndTheLastStepIsCutToWhatIsLeft) {
    ExplosionClass* cls =
        Class("blast_grow", "lifeSpan = 1.0\neffectRadius = 0 10\ndamageCenter = 100 300\n");
    StatusData* status = Enemy(KedoVector3(0.0f, 0.0f, 1.0f), 1000.0f);
    ExplosionPhysics* blast = Blast(cls, KedoVector3(0.0f, 0.0f, 0.0f));
    // The first step starts at radius 0 and reaches nothing.
    blast->ApplyDynamics(0.5f);
    // Halfway through the one-second life: 0 to 10 stands at 5, and 100 to 300 at 200.
    EXPECT_FLOAT_EQ(blast->GetRadius().value, 5.0f);
    EXPECT_FLOAT_EQ(blast->GetDamageCenter().value, 200.0f);
    EXPECT_FLOAT_EQ(status->hull, 1000.0f);
    // A step longer than what is left does the remaining 0.5 s and ends the explosion.
    blast->ApplyDynamics(2.0f);
    EXPECT_FALSE(blast->IsLive());
    EXPECT_FALSE(blast->GetOwner()->IsLive());
    // At distance 1 of radius 5 the share is 0.2, and the edge damage is 0 as the class names
    // none. That gives 200 - 40 = 160 per second, or 80 over the 0.5 s left, and a hull of 920.
    EXPECT_NEAR(status->hull, 1000.0f - 0.5f * (200.0f + (1.0f / 5.0f) * (0.0f - 200.0f)), 0.5f);
    // The cut step also stops the radius at its end value; the full 2 s would have carried it to
    // 25.
    EXPECT_FLOAT_EQ(blast->GetRadius().value, 10.0f);
}

TEST_F(ExplosionTest, NoLifeSpanEndsInTheFirstStepWithItsEffectsButNoWork) {
    // No "lifeSpan": the prototype's 0. Its rates are 0 instead of a division by it.
    ExplosionClass* cls =
        Class("blast_instant", "effectRadius = 5 50\ndamageCenter = 100 100\npushCenter = 9 9\n"
                               "lightColor = 1 0.5 0 1\nblurTime = 1.5\n");
    GameObject* target = nullptr;
    StatusData* status = Enemy(KedoVector3(1.0f, 0.0f, 0.0f), 1000.0f, &target);
    // Resets the blur so that the opacity read below comes from this blast alone.
    BlurManager::Initialize();
    // Set up before the blast, because the light is made while it is being built. The video is a
    // local, so the blast and its light are released inside the test and not left to TearDown.
    NullVideo video;
    sCapsuleClass.Init(&video);
    ExplosionPhysics* blast = Blast(cls, KedoVector3(0.0f, 0.0f, 0.0f));
    // The class's 1.5 s of blur at 0.8, then 2 s of fading: a quarter into the fade, 0.75 of it.
    EXPECT_FLOAT_EQ(BlurManager::Opacity(), 0.8f);
    BlurManager::UpdateTimedBlur(1.5f + 0.5f);
    EXPECT_NEAR(BlurManager::Opacity(), 0.8f * 1.5f / 2.0f, 1e-6f);
    BlurManager::Initialize();
    ASSERT_NE(blast->GetLightObject(), nullptr);
    EXPECT_TRUE(blast->GetLightObject()->GetEnable());
    EXPECT_EQ(blast->GetRadius().rate, 0.0f);
    // With no life left the step is cut to 0 s. The target at distance 1 is inside the radius of
    // 5, but its damage and push are multiplied by 0.
    blast->ApplyDynamics(PhysicsManager::kFixedStep);
    EXPECT_FALSE(blast->IsLive());
    EXPECT_FLOAT_EQ(status->hull, 1000.0f);
    physicstest::ExpectVector(BodyOf(target)->GetVelocity(), KedoVector3(0.0f, 0.0f, 0.0f));
    // The light stays with the explosion until it is gone.
    for (GameObject* o : blasts) o->Release();
    // Emptied so that TearDown does not release the same objects a second time.
    blasts.clear();
    sCapsuleClass.Init(nullptr);
}

// A hull of 10 is gone in the first step: at distance 1 of 10 the damage is 95 per second, 47.5 in
// half a second.
TEST_F(ExplosionTest, OneKillOnlyAndDestroyedUnitsAreLeftAlone) {
    ExplosionClass* cls = Class("blast_kill", kDamaging);
    GameObject* target = nullptr;
    StatusData* status = Enemy(KedoVector3(0.0f, 0.0f, 1.0f), 10.0f, &target);
    ExplosionPhysics* blast = Blast(cls, KedoVector3(0.0f, 0.0f, 0.0f));
    blast->ApplyDynamics(0.5f);
    EXPECT_TRUE(status->IsExploded());
    const float hull = status->hull;
    blast->ApplyDynamics(0.5f);
    // The comparison is exact because the second step must return before applying any damage,
    // which also keeps it from registering a second kill.
    EXPECT_EQ(status->hull, hull);
    ASSERT_EQ(Kills().size(), 1u);
    EXPECT_EQ(Kills()[0].first, blast->GetOwner());
    EXPECT_EQ(Kills()[0].second, target);
}

// The child names just a radius and a light colour; its life span, friend scale and camera shake
// radius must come from the parent.
TEST_F(ExplosionTest, ClassFilesReadTheirKeysOverTheParents) {
    ExplosionClass* parent =
        Class("blast_parent",
              "lifeSpan = 3\neffectRadius = 1 2\nfriendScale = 0.5\nnoScorch = 1\ncamShakeRadius = 40\n");
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->GetCategory(), 8);
    EXPECT_EQ(parent->GetCollisionGenerator(), 0);
    EXPECT_EQ(parent->GetCollisionRecipient(), 0);
    EXPECT_NE(parent->GetObjectFlags() & OBJECT_FLAG_IMPORTANT, 0u);
    EXPECT_EQ(parent->GetScorch(), 0);
    // Neither a light range nor a colour was named, so there is no light at all, not one with
    // default values.
    EXPECT_EQ(parent->GetLight(), nullptr);

    ExplosionClass* child = Class("blast_child", "effectRadius = 4 8\nlightColor = 1 0 0 1\n", *parent);
    const ExplosionValues& v = child->GetValues();
    EXPECT_EQ(v.lifeSpan, 3.0f);
    EXPECT_EQ(v.radius.start, 4.0f);
    EXPECT_EQ(v.radius.end, 8.0f);
    EXPECT_EQ(v.friendScale, 0.5f);
    EXPECT_EQ(v.camShakeRadius, 40.0f);
    // A light from the colour alone has the default range.
    ASSERT_NE(child->GetLight(), nullptr);
    EXPECT_EQ(child->GetLight()->range, 10.0f);
    EXPECT_EQ(child->GetLight()->color[0], 1.0f);
    EXPECT_FLOAT_EQ(child->GetLight()->quadraticAttenuation, 0.09f);

    // The scorch flag is every file's own: only "noScorch = 1" turns it off.
    struct Case {
        const char* keys;
        int scorch;
    };
    // The parent has "noScorch = 1", so the empty file giving 1 shows that the flag is not
    // inherited.
    const Case cases[] = {{"", 1}, {"noScorch = 1\n", 0}, {"noScorch = 2\n", 1}, {"noScorch = 0\n", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(Class("blast_scorch", c.keys, *parent)->GetScorch(), c.scorch) << c.keys;
}

// A fifth of the mean radius: 10 and 30 average 20 and give 4, while 2 and 4 average 3 and give
// 0.6. The size is set even when the flag says to leave no mark.
TEST_F(ExplosionTest, ShotsEndingInAnExplosionMarkTheGroundByItsSize) {
    struct Case {
        const char* keys;
        float size;
        int scorch;
    };
    const Case cases[] = {{"effectRadius = 10 30\n", 4.0f, 1},
                          {"effectRadius = 2 4\nnoScorch = 1\n", 0.6f, 0}};
    for (const Case& c : cases) {
        // Starts at 0 because ScorchOf gives a least size; a larger value going in could hide the
        // result.
        float size = 0.0f;
        int scorch = 1;
        ExplosionClass::ScorchOf(Class("blast_scorch_size", c.keys), size, scorch);
        EXPECT_FLOAT_EQ(size, c.size) << c.keys;
        EXPECT_EQ(scorch, c.scorch) << c.keys;
    }
    // Another kind of class leaves the defaults.
    float size = 0.0f;
    int scorch = 1;
    ExplosionClass::ScorchOf(classtest::MakeClass("not_a_blast", "[GameObjectClass]\n"), size, scorch);
    EXPECT_EQ(size, 0.0f);
    EXPECT_EQ(scorch, 1);
}

// Each limit belongs to the smaller explosion: 100 takes "explosion100" and 100.01 the next one
// up. Zero and negative sizes fall to the smallest.
TEST_F(ExplosionTest, StockExplosionsBySize) {
    struct Case {
        float size;
        const char* name;
    };
    const Case cases[] = {{1000.0f, "explosion200"}, {100.01f, "explosion200"}, {100.0f, "explosion100"},
                          {50.5f, "explosion100"},   {50.0f, "explosion50"},    {25.1f, "explosion50"},
                          {25.0f, "explosion20"},    {10.0f, "explosion10"},    {5.0f, "explosion5"},
                          {0.0f, "explosion5"},      {-3.0f, "explosion5"}};
    for (const Case& c : cases) EXPECT_STREQ(ExplosionClass::DefaultExplosionName(c.size), c.name) << c.size;
}

TEST_F(ExplosionTest, TheDemoDiscHasEveryStockExplosion) {
    for (const char* name :
         {"explosion5", "explosion10", "explosion20", "explosion50", "explosion100", "explosion200"}) {
        // A file that cannot be opened leaves the text empty, so the check below stops the test
        // with the missing name.
        std::ifstream in(std::string(KEDO_DEMO_DISC) + "/Data/odf/" + name + ".odf", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        ASSERT_FALSE(text.str().empty()) << name;
        auto* cls = static_cast<ExplosionClass*>(classtest::MakeClass(name, text.str(), gExplosion));
        ASSERT_NE(cls, nullptr) << name;
        const ExplosionValues& v = cls->GetValues();
        // Without a life span above 0 a stock explosion would end in its first step and do no
        // damage.
        EXPECT_GT(v.lifeSpan, 0.0f) << name;
        EXPECT_GT(v.radius.end, v.radius.start) << name;
        EXPECT_NE(cls->GetLight(), nullptr) << name;
    }
    // Each size finds its class through the loader.
    EXPECT_EQ(ExplosionClass::GetDefaultExplosion(60.0f), ClassLoader::GetLoader()->FindItem("explosion100"));
    // The equality above would also hold if both lookups found nothing, so the result is checked
    // for null as well.
    EXPECT_NE(ExplosionClass::GetDefaultExplosion(60.0f), nullptr);
}

} // namespace

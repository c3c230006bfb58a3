// Placed objects: drawing by distance with the far models, invisible objects, copies and power-ups.
#include "game/objects/model/GameObject.h"

#include "engine/config/VarSys.h"
#include "engine/render/KedoSpriteCache.h"
#include "engine/render/KedoVideo.h"
#include "game/objects/model/ObjectsFixture_test.h"
#include "game/objects/model/Physics.h"
#include "game/objects/model/StatusData.h"
#include "game/weapons/WeaponPhysics.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// The index that decides which player's view is drawn. It is a global shared by all tests, so the
// fixture puts it back to 0 after each one.
extern int gCurrentActiveObject;

namespace {

using classtest::MakeClass;
using DrawLog = std::vector<std::pair<const RecordingGeometry*, float>>;

// Each test builds an object, swaps a mesh for a RecordingGeometry through Record, draws with
// DrawFrom and asks AlphaOf what was drawn and at which alpha. The recorders write to the
// fixture's log, so they must not be drawn once the fixture is gone.
class GameObjectTest : public ObjectsTest {
protected:
    // The base SetUp puts the mesh files on the disc before Start mounts it and brings up the
    // worlds; classes and objects can be made only after both.
    void SetUp() override {
        ObjectsTest::SetUp();
        Start();
        camera = new (false) KedoCamera(640, 480, 1.0f, 5000.0f, 1.0f, 1.0f);
    }
    void TearDown() override {
        // The camera is the fixture's own reference and is given back while the worlds are still
        // up.
        camera->Release();
        gCurrentActiveObject = 0;
        ObjectsTest::TearDown();
    }
    // Replaces the geometry of the first child of root with a recording one.
    RecordingGeometry* Record(KedoObject* root) {
        // The attached node keeps its own reference, so after the Release below the returned
        // pointer stays valid only as long as that node holds the geometry.
        auto* geometry = new (false) RecordingGeometry(&log);
        // The root must have a child, so this works only for a class that names a mesh.
        root->GetChild()->AttachGeometry(geometry);
        geometry->Release();
        return geometry;
    }
    // Draws the object seen from d metres away along z (and 50 m above, which does not count).
    void DrawFrom(GameObject* object, float d) {
        // Each draw starts from an empty log, so AlphaOf speaks of the latest draw alone.
        log.clear();
        // The height makes a wrong distance visible: at d = 89 the straight line is about 102 m,
        // past a far distance of 100, while the distance along the ground is still below 90.
        camera->SetPosition(KedoVector3(0.0f, 50.0f, -d));
        object->RenderAll(camera, object->GetWorldMatrix(), 0);
    }
    // Gives the alpha of the first draw of this geometry; -1 cannot be mistaken for a real alpha,
    // which is never negative here.
    float AlphaOf(const RecordingGeometry* g) const {
        for (const auto& [drawn, alpha] : log)
            if (drawn == g) return alpha;
        return -1.0f; // not drawn
    }

    KedoCamera* camera = nullptr;
    DrawLog log;
};

} // namespace

TEST_F(GameObjectTest, FarModelsFadeByDistance) {
    GameObjectClass* cls = MakeClass("lod", "[GameObjectClass]\ngeometryName = \"crate.msh\" 100\n"
                                            "geometryLOD = \"buggy.msh\"\n");
    ASSERT_NE(cls->GetLowDetailEntity(), nullptr);
    ASSERT_FLOAT_EQ(cls->GetFarDistance(), 100.0f);
    GameObject* obj = Build(cls);
    // The full model is recorded in this one object, while the low-detail model belongs to the
    // class and is recorded there for every object built from it.
    const RecordingGeometry* full = Record(obj);
    const RecordingGeometry* low = Record(cls->GetLowDetailEntity());
    // F = 100, its end 1.15 F = 115; the low-detail model has no value of its own.
    struct Case {
        float d, fullAlpha, lowAlpha; // -1: not drawn
    };
    // With F = 100, d = 95 gives the low model 1 - 5 / 10 = 0.5, d = 107.5 gives the full model 1
    // - 7.5 / 15 = 0.5, and d = 114 gives it 1 - 14 / 15 = 0.0667. One of the two is opaque at
    // each distance, so the object never turns see-through as a whole.
    const Case cases[] = {
        {50.0f, 1.0f, -1.0f}, // below 0.9 F: the full model only
        {89.0f, 1.0f, -1.0f}, //
        {95.0f, 1.0f, 0.5f},  // 0.9 F to F: the low-detail model fades in, 1 - (F - d) / 0.1 F
        {107.5f, 0.5f, 1.0f}, // F to 1.15 F: the full model fades out, 1 - (d - F) / (0.15 F)
        {114.0f, 0.0666667f, 1.0f}, {120.0f, -1.0f, 1.0f}, // beyond 1.15 F: the low-detail model only
        {4000.0f, -1.0f, 1.0f},                            //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        DrawFrom(obj, c.d);
        EXPECT_NEAR(AlphaOf(full), c.fullAlpha, 1e-4f);
        EXPECT_NEAR(AlphaOf(low), c.lowAlpha, 1e-4f);
    }
    // The fade works through global render state; if it were left changed, whatever is drawn next
    // would inherit the alpha or the distance.
    EXPECT_FLOAT_EQ(KedoCamera::mRenderColor.a, 1.0f);
    EXPECT_FLOAT_EQ(KedoGeometry::sRenderDistance, -1.0f);
    obj->Release();
}

TEST_F(GameObjectTest, WithoutAFarDistanceTheFullModelIsAlwaysDrawn) {
    GameObjectClass* cls = MakeClass(
        "nofar", "[GameObjectClass]\ngeometryName = \"crate.msh\"\ngeometryLOD = \"buggy.msh\" 50\n");
    // Only the number after geometryName sets the far distance. The 50 after geometryLOD does not,
    // so at 60 m the full model must still be drawn alone.
    EXPECT_FLOAT_EQ(cls->GetFarDistance(), -1.0f);
    GameObject* obj = Build(cls);
    const RecordingGeometry* full = Record(obj);
    const RecordingGeometry* low = Record(cls->GetLowDetailEntity());
    for (float d : {1.0f, 60.0f, 4000.0f}) {
        DrawFrom(obj, d);
        EXPECT_FLOAT_EQ(AlphaOf(full), 1.0f) << d;
        EXPECT_FLOAT_EQ(AlphaOf(low), -1.0f) << d;
    }
    obj->Release();
}

TEST_F(GameObjectTest, AnInvisibleObjectIsSeenFaintlyByItsDriverOnly) {
    GameObjectClass* cls =
        MakeClass("ghost", "[GameObjectClass]\ngeometryName = \"crate.msh\"\nflagInvisible = 1\n");
    GameObject* obj = Build(cls);
    const RecordingGeometry* full = Record(obj);
    // No player drives the object yet, so nothing at all may be drawn.
    DrawFrom(obj, 10.0f);
    EXPECT_TRUE(log.empty());
    gameSimWorld->SetPlayer(obj, 1);
    gCurrentActiveObject = 0;
    DrawFrom(obj, 10.0f);
    EXPECT_TRUE(log.empty()); // player 0's view
    // Now the view belongs to the same player slot the object was put in, which is the one case
    // that draws it.
    gCurrentActiveObject = 1;
    DrawFrom(obj, 10.0f);
    EXPECT_NEAR(AlphaOf(full), 0.33f, 1e-6f);
    // The player slot is emptied before the test gives up its reference, so the world is not left
    // naming an object that is gone.
    gameSimWorld->SetPlayer(nullptr, 1);
    obj->Release();
}

// The full model follows the console variable as it is now, whether the variable was set, deleted
// or made anew since the last frame.
TEST_F(GameObjectTest, TheFullModelFollowsTheGeometryVariableAcrossChanges) {
    GameObjectClass* cls = MakeClass("switch", "[GameObjectClass]\ngeometryName = \"crate.msh\" 100\n");
    GameObject* obj = Build(cls);
    const RecordingGeometry* full = Record(obj);
    // At 10 m, far below 0.9 F = 90, distance has no say, so only the console variable decides
    // whether the full model appears.
    auto drawn = [&] {
        DrawFrom(obj, 10.0f);
        return AlphaOf(full) >= 0.0f;
    };
    // The cast holds because Start made this variable as an integer. The pointer is good only
    // until the variable is deleted, so the later steps go by name.
    auto* item = static_cast<VarSys::VarItemInteger*>(VarSys::FindVarItem("game.render.geometry"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(drawn());
    item->SetInteger(0);
    EXPECT_FALSE(drawn());
    ASSERT_TRUE(VarSys::DeleteItem("game.render.geometry"));
    EXPECT_FALSE(drawn()); // no variable: no full model
    // A new item under the old name must be picked up, which fails if the drawing code holds on to
    // the deleted one.
    VarSys::CreateInteger("game.render.geometry", 1, 0, -1, 1);
    EXPECT_TRUE(drawn());
    ASSERT_TRUE(VarSys::DeleteItem("game.render.geometry"));
    // The value 1.0 would count as on, so only the variable's type can keep the model from being
    // drawn.
    VarSys::CreateFloat("game.render.geometry", 1.0f, 0, -1.0f, 1.0f);
    EXPECT_FALSE(drawn()); // not an integer
    obj->Release();
}

namespace {
// A game object of a type of its own, which may walk with effects of its own.
class DerivedObject : public GameObject {
public:
    // Adds no behaviour: being of another type is by itself enough for OnlyDraws to answer false.
    KEDO_TYPE(DerivedObject, GameObject)
};
KEDO_TYPE_DEFINE(DerivedObject);
} // namespace

// A game object only draws while its own geometry and its class's low-detail model only draw; its
// children are asked apart. A run that draws nothing still reaches, at the drawn alpha, a low-detail
// model that does more.
TEST_F(GameObjectTest, OnlyDrawsWhileItsOwnModelsOnlyDraw) {
    GameObjectClass* plain = MakeClass("plain", "[GameObjectClass]\ngeometryName = \"crate.msh\"\n");
    GameObjectClass* lod = MakeClass("lodded", "[GameObjectClass]\ngeometryName = \"crate.msh\" 100\n"
                                               "geometryLOD = \"buggy.msh\"\n");
    GameObject* meshes = Build(plain);
    GameObject* recordedChild = Build(plain);
    // Here the recorder sits in a child node, so OnlyDraws stays true and only the question about
    // the whole subtree turns false.
    Record(recordedChild);
    GameObject* ownGeometry = Build(plain);
    auto* own = new (false) RecordingGeometry(&log);
    // Here it sits on the object itself, which makes both answers false.
    ownGeometry->AttachGeometry(own);
    own->Release();
    GameObject* lowPlain = Build(lod);
    GameObject* bare = new (false) GameObject(nullptr);
    DerivedObject* derived = new (false) DerivedObject;

    struct Case {
        const char* what;
        const GameObject* object;
        bool onlyDraws, subtreeOnlyDraws;
    };
    // Checked while the low-detail entity still has its plain mesh, since the recorder put there
    // afterwards changes the answer.
    const Case before[] = {
        {"meshes", meshes, true, true},
        {"recording child", recordedChild, true, false},
        {"own recording geometry", ownGeometry, false, false},
        {"low-detail meshes", lowPlain, true, true},
        {"bare", bare, true, true},
        {"subclass", derived, false, false},
    };
    for (const Case& c : before) {
        EXPECT_EQ(c.object->OnlyDraws(), c.onlyDraws) << c.what;
        EXPECT_EQ(c.object->SubtreeOnlyDraws(), c.subtreeOnlyDraws) << c.what;
    }

    // The low-detail entity is shared through the class, so lowPlain changes its answer though
    // nothing on the object itself was touched.
    const RecordingGeometry* low = Record(lod->GetLowDetailEntity());
    EXPECT_FALSE(lowPlain->OnlyDraws());
    EXPECT_FALSE(lowPlain->SubtreeOnlyDraws());
    {
        // Switches drawing back on when the scope ends, however it is left, so the global switch
        // cannot leak into other tests.
        struct DrawingRestored {
            ~DrawingRestored() { KedoVideo::SetDrawing(true); }
        } restore;
        KedoVideo::SetDrawing(false);
        // At 95 m the low model's alpha is 0.5, and it must be recorded even with drawing off.
        DrawFrom(lowPlain, 95.0f);
    }
    EXPECT_NEAR(AlphaOf(low), 0.5f, 1e-4f);

    // The cast gives the list a single element type; without it the braces would mix GameObject
    // and DerivedObject pointers and not compile.
    for (GameObject* o :
         {meshes, recordedChild, ownGeometry, lowPlain, bare, static_cast<GameObject*>(derived)})
        o->Release();
}

TEST_F(GameObjectTest, ACopysEyeNodeIsItsOwnNodeOfTheSameName) {
    GameObjectClass* cls = MakeClass("eyes", "[GameObjectClass]\ngeometryName = \"buggy.msh\"\n");
    GameObject* t = cls->GetMesh();
    auto* cabin = static_cast<KedoObject*>(t->Find(CalcStrCRC("cabin", 0)));
    ASSERT_NE(cabin, nullptr);
    // Set on the class's template mesh before Build, because the copy takes its eye node from
    // there.
    t->SetEyeNode(cabin);
    GameObject* copy = Build(cls);
    ASSERT_NE(copy->GetEyeNode(), nullptr);
    EXPECT_NE(copy->GetEyeNode(), cabin);
    EXPECT_EQ(copy->GetEyeNode(), copy->Find(CalcStrCRC("cabin", 0)));
    EXPECT_EQ(copy->GetCameraIndex(), -1);
    // The template as its own eye node is the special case: the copy must answer with itself, not
    // with the template.
    t->SetEyeNode(t);
    GameObject* self = Build(cls);
    EXPECT_EQ(self->GetEyeNode(), self);
    copy->Release();
    self->Release();
}

TEST_F(GameObjectTest, PowerUpsChangeOnlyWhatIsShort) {
    GameObjectClass* cls = MakeClass("unit", "[GameObjectClass]\n");
    struct Case {
        const char* what;
        StatusData start;
        std::function<bool(GameObject*)> powerup;
        bool result;
        float hull, shield, ammo1, invincible;
    };
    // Sets maxima of 100 hull, 50 shield and 10 rounds of ammunition kind 1, so the fractions in
    // the cases are easy to work out.
    auto status = [](float hull, float shield, float ammo1) {
        StatusData s;
        s.maxHull = 100.0f;
        s.maxShield = 50.0f;
        s.maxAmmo[1] = 10.0f;
        s.hull = hull;
        s.shield = shield;
        s.ammo[1] = ammo1;
        return s;
    };
    // A power-up adds its fraction of the maximum, capped there: 50 + 0.25 * 100 = 75, 90 + 50
    // stops at 100, and ammunition goes 4 + 0.5 * 10 = 9. The result is false when nothing
    // changed.
    const Case cases[] = {
        {"energy fills the hull by the fraction", status(50, 0, 0),
         [](GameObject* o) { return o->PowerupEnergy(0.25f); }, true, 75, 0, 0, 0},
        {"energy stops at the maximum", status(90, 0, 0),
         [](GameObject* o) { return o->PowerupEnergy(0.5f); }, true, 100, 0, 0, 0},
        {"energy on a full hull", status(100, 0, 0), [](GameObject* o) { return o->PowerupEnergy(0.5f); },
         false, 100, 0, 0, 0},
        {"health and shield with a full hull fills only the shield", status(100, 0, 0),
         [](GameObject* o) { return o->PowerupHealthAndShield(0.5f); }, true, 100, 25, 0, 0},
        {"health and shield when both are full", status(100, 50, 0),
         [](GameObject* o) { return o->PowerupHealthAndShield(0.5f); }, false, 100, 50, 0, 0},
        {"ammunition of the secondary kind", status(100, 0, 4),
         [](GameObject* o) { return o->PowerupAmmo(1, 0.5f); }, true, 100, 0, 9, 0},
        {"ammunition of a kind that does not exist", status(100, 0, 4),
         [](GameObject* o) { return o->PowerupAmmo(3, 0.5f); }, false, 100, 0, 4, 0},
        {"invincibility for no time with a full shield", status(100, 50, 0),
         [](GameObject* o) { return o->PowerupInvincible(0.0f); }, false, 100, 50, 0, 0},
        {"invincibility fills the shield and adds time", status(100, 10, 0),
         [](GameObject* o) { return o->PowerupInvincible(3.0f); }, true, 100, 50, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* o = Build(cls);
        // A fresh object and a copy of the start values for each case, so no case sees what
        // another one filled.
        auto* data = new (true) StatusData(c.start);
        data->SetOwner(o);
        o->AttachUserData(data);
        data->Release();
        EXPECT_EQ(c.powerup(o), c.result);
        const StatusData* s = StatusData::Get(o);
        EXPECT_FLOAT_EQ(s->hull, c.hull);
        EXPECT_FLOAT_EQ(s->shield, c.shield);
        EXPECT_FLOAT_EQ(s->ammo[1], c.ammo1);
        EXPECT_FLOAT_EQ(s->invincibleTime, c.invincible);
        o->Release();
    }
}

TEST_F(GameObjectTest, PowerUpsOnAnObjectWithoutStatusDataDoNothing) {
    GameObject* o = Build(MakeClass("bare", "[GameObjectClass]\n"));
    EXPECT_FALSE(o->PowerupEnergy(1.0f));
    EXPECT_FALSE(o->PowerupHealthAndShield(1.0f));
    EXPECT_FALSE(o->PowerupAmmo(0, 1.0f));
    EXPECT_FALSE(o->PowerupInvincible(5.0f));
    EXPECT_EQ(StatusData::Get(o), nullptr);
    o->Release();
}

TEST_F(GameObjectTest, TheWeaponPowerUpGrowsThePrimaryWeaponsTimers) {
    WeaponPhysics::InstallPowerup();
    GameObjectClass* cls = MakeClass("armed", "[GameObjectClass]\ngeometryName = \"buggy.msh\"\n");
    GameObject* o = Build(cls);
    // Hangs a weapon on the named node, which must exist in the mesh. The node's reference keeps
    // the returned pointer valid until the object is released.
    auto arm = [&](const char* node, int group) {
        auto* part = static_cast<KedoObject*>(o->Find(CalcStrCRC(node, 0)));
        auto* weapon = new (true) WeaponPhysics(part, KedoRigidBodyDesc{1.0f}, *cls);
        weapon->triggerGroup = group;
        part->AttachTransform(weapon);
        weapon->Release();
        return weapon;
    };
    WeaponPhysics* primary = arm("cabin", 0);
    WeaponPhysics* secondary = arm("wheel_fl", 1);
    primary->powerupTimer = 2.0f;
    // Starts at a value the power-up cannot give, so the check below proves it was written.
    float timer = -1.0f;
    // The time is added to what is left, 2 + 5 = 7, and the new total is also handed back through
    // timer. The weapon of trigger group 1 gets nothing.
    EXPECT_TRUE(o->PowerupWeapon(5.0f, timer));
    EXPECT_FLOAT_EQ(primary->powerupTimer, 7.0f);
    EXPECT_FLOAT_EQ(timer, 7.0f);
    EXPECT_FLOAT_EQ(secondary->powerupTimer, 0.0f);
    o->Release();
}

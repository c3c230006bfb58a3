// Object classes read from class-file text: the key lookup rules, the generic keys, prototypes and
// inheritance, the template's collision shape, damage states and Build.
#include "game/objects/model/GameObjectClass.h"

#include "engine/core/KedoAllocator.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoSpriteCache.h"
#include "engine/render/NullVideo.h"
#include "engine/scene/collision/KedoCollision.h"
#include "engine/scene/scenemanager/KedoSceneManager.h"
#include "game/app/KedoPredict.h"
#include "game/environment/particles/FlareObject.h"
#include "game/objects/model/ClassLoader.h"
#include "game/objects/model/CollisionGeometry.h"
#include "game/objects/model/ObjectsFixture_test.h"
#include "game/objects/model/Physics.h"
#include "game/objects/model/PhysicsManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using classtest::MakeClass;

// A kind of its own: category 3 and the static flag by default.
class TestKindClass : public GameObjectClass {
public:
    // A class that names this kind and sets neither value itself starts from these two, which is
    // how the tests below see category 3 and the static bit without any key for them.
    TestKindClass() : GameObjectClass("testkind") {
        SetCategory(3);
        SetObjectFlags(OBJECT_FLAG_STATIC);
    }
    // Passing *this as the parent makes a class read from a file with classLabel "testkind" report
    // this prototype from GetParent and start from its values.
    GameObjectClass* CreateInstance(const char* name, const KedoFile& file) const override {
        return new GameObjectClass(name, *this, file);
    }
};
// Constructed during static initialisation, before a test runs, and found by the lookup tests
// under "_testkind".
TestKindClass gTestKind;

class ClassFileTest : public ObjectsTest {};

} // namespace

// Runs as a table: each row's text becomes a class of its own, and the row's check reads back the
// values that the text should have given.
TEST_F(ClassFileTest, KeyLookupFollowsTheSectionAndLineRules) {
    Start();
    struct Case {
        const char* what;
        std::string text;
        std::function<void(const GameObjectClass&)> check;
    };
    // The flag rows work on bits. objectFlags = 5 is 0x4 and 0x1, and flagNoRadar = 0 takes away
    // 0x1, leaving 0x4. 393216 is 0x60000, and flagOrganic = 0 takes away 0x20000, leaving
    // 0x40000. A value of 7 for a flag key counts as plain "on" and sets a single bit, as 1 does.
    const Case cases[] = {
        {"a key in a later section is found by wrapping around",
         "[GameObjectClass]\n[Physics]\ntargetPriority = 3.5\n",
         [](const GameObjectClass& c) { EXPECT_FLOAT_EQ(c.GetTargetPriority(), 3.5f); }},
        {"a key before the section is found by wrapping around", "targetPriority = 2.5\n[GameObjectClass]\n",
         [](const GameObjectClass& c) { EXPECT_FLOAT_EQ(c.GetTargetPriority(), 2.5f); }},
        {"the occurrence at or after the section wins",
         "targetPriority = 2.0\n[GameObjectClass]\ntargetPriority = 5.0\n",
         [](const GameObjectClass& c) { EXPECT_FLOAT_EQ(c.GetTargetPriority(), 5.0f); }},
        {"an indented key matches nothing", "[GameObjectClass]\n targetPriority = 5.0\n",
         [](const GameObjectClass& c) { EXPECT_FLOAT_EQ(c.GetTargetPriority(), 1.0f); }},
        {"a longer first word does not match", "[GameObjectClass]\ntargetPriority2 = 5.0\nflagStaticX = 1\n",
         [](const GameObjectClass& c) {
             // Both keys begin with a real key's name, so a match on the prefix alone would give
             // 5.0 here and add the static bit below.
             EXPECT_FLOAT_EQ(c.GetTargetPriority(), 1.0f);
             EXPECT_EQ(c.GetObjectFlags(), unsigned(OBJECT_FLAG_RCV_TERRAIN_LIGHT));
         }},
        {"names compare without case; lines may end in CR alone",
         "[gameobjectclass]\rTARGETPRIORITY = 4.0\r\rflagstatic = 1\r",
         [](const GameObjectClass& c) {
             // The text holds no line feed at all. If a lone CR did not end a line, the keys would
             // not stand at the start of one and neither would be found.
             EXPECT_FLOAT_EQ(c.GetTargetPriority(), 4.0f);
             EXPECT_TRUE(c.GetObjectFlags() & OBJECT_FLAG_STATIC);
         }},
        {"objectFlags replaces the word, then each flag key sets or clears its bit",
         "[GameObjectClass]\nobjectFlags = 5\nflagNoRadar = 0\n",
         [](const GameObjectClass& c) { EXPECT_EQ(c.GetObjectFlags(), 0x4u); }},
        {"a flag key of 0 clears only its own bit",
         "[GameObjectClass]\nobjectFlags = 393216\nflagOrganic = 0\n",
         [](const GameObjectClass& c) { EXPECT_EQ(c.GetObjectFlags(), 0x40000u); }},
        {"each flag key sets its own bit",
         "[GameObjectClass]\nobjectFlags = 0\nflagOnlyOne = 1\nflagWaitForTurret = 7\n",
         [](const GameObjectClass& c) { EXPECT_EQ(c.GetObjectFlags(), 0x200u | 0x100000u); }},
        {"without a section nothing of it is read", "[Physics]\ncollisionGenerator = 0\n",
         [](const GameObjectClass& c) { EXPECT_EQ(c.GetCollisionGenerator(), 0); }},
        {"the physics switches and collision values",
         "[Physics]\ncollisionPos = 1 2 3\ncollisionSize = 4 5 6 7\ncollisionRecipient = 0\napplyDynamics = "
         "0\n"
         "movablePhysics = 0\n",
         [](const GameObjectClass& c) {
             EXPECT_FLOAT_EQ(c.GetCollisionPos().z, 3.0f);
             EXPECT_FLOAT_EQ(c.GetCollisionSize().w, 7.0f);
             // The row gives no collisionGenerator, so its 1 is the value a class has without the
             // key, in contrast to the three switches the text turns off.
             EXPECT_EQ(c.GetCollisionGenerator(), 1);
             EXPECT_EQ(c.GetCollisionRecipient(), 0);
             EXPECT_EQ(c.GetApplyDynamics(), 0);
             EXPECT_EQ(c.GetMovablePhysics(), 0);
         }},
        {"an effect numbered 3 alone counts three slots, the first two as copied",
         "[Effects]\neffectObj3 = \"hp_smoke\" \"smoke\" 1.5 2.5\n",
         [](const GameObjectClass& c) {
             // Keys count from 1 and slots from 0, so effectObj3 fills slot 2. The count follows
             // the highest number used, so code that walks the slots must expect entries whose
             // node is 0.
             EXPECT_EQ(c.GetEffectCount(), 3);
             EXPECT_EQ(c.GetEffectNode(0), 0u);
             EXPECT_EQ(c.GetEffectNode(1), 0u);
             EXPECT_EQ(c.GetEffectNode(2), CalcStrCRC("hp_smoke", 0));
             EXPECT_FLOAT_EQ(c.GetEffectValueA(2), 1.5f);
             EXPECT_FLOAT_EQ(c.GetEffectValueB(2), 2.5f);
         }},
        {"a flare's colour defaults to white; its size and range to the slot's",
         "[Effects]\nflareObj2 = \"hp_light\"\nflareObj1 = \"hp_light\" 10 20.9 30 0.5 40\n",
         [](const GameObjectClass& c) {
             // The keys are given in reverse order, and the number in the key, not its place in
             // the text, picks the slot. The colour 20.9 loses its fraction and becomes 20.
             EXPECT_EQ(c.GetFlareCount(), 2);
             EXPECT_EQ(c.GetFlareColour(0).g, 20);
             EXPECT_EQ(c.GetFlareColour(0).a, 255);
             EXPECT_FLOAT_EQ(c.GetFlareRange(0), 40.0f);
             EXPECT_EQ(c.GetFlareColour(1).r, 255);
             EXPECT_EQ(c.GetFlareColour(1).b, 255);
             EXPECT_FLOAT_EQ(c.GetFlareRange(1), 0.0f);
         }},
        {"a flare's colour out of range is held to 0 to 255; one that is no number keeps its default",
         "[Effects]\nflareObj1 = \"hp_light\" 1e30 -7 nan 0.5 40\nflareObj2 = \"hp_light\" 300 255.9 -1e30\n",
         [](const GameObjectClass& c) {
             // 1e30 is held to 255, -7 to 0, and nan keeps the default 255. The limits have to be
             // applied while the value is still a float, because C++ leaves the conversion of an
             // out-of-range float to an integer undefined.
             EXPECT_EQ(c.GetFlareColour(0).r, 255);
             EXPECT_EQ(c.GetFlareColour(0).g, 0);
             EXPECT_EQ(c.GetFlareColour(0).b, 255);
             EXPECT_EQ(c.GetFlareColour(1).r, 255);
             EXPECT_EQ(c.GetFlareColour(1).g, 255);
             EXPECT_EQ(c.GetFlareColour(1).b, 0);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Adds the row's description to a failure reported from inside its check, whose own line
        // would not tell which text was being read.
        SCOPED_TRACE(c.what);
        // Numbering the names as lookup0, lookup1 and so on keeps the rows' classes apart.
        const std::string name = "lookup" + std::to_string(n++);
        GameObjectClass* cls = MakeClass(name.c_str(), c.text);
        ASSERT_NE(cls, nullptr);
        c.check(*cls);
    }
}

// pointValue is the exception to inheritance: the parent's 7 is not passed on, and a child that
// leaves out the key gets 1.
TEST_F(ClassFileTest, PointValueIsOneWithoutTheKeyWhateverTheParentHad) {
    Start();
    GameObjectClass* parent = MakeClass("pvparent", "[GameObjectClass]\npointValue = 7\n");
    // The parent must really hold something other than 1, or the child's 1 would prove nothing.
    ASSERT_EQ(parent->GetPointValue(), 7);
    GameObjectClass* child = MakeClass("pvchild", "[GameObjectClass]\n", *parent);
    EXPECT_EQ(child->GetPointValue(), 1);
}

// Follows values down three levels, from the prototype through a parent that adds keys to a child
// that changes a single one.
TEST_F(ClassFileTest, AbsentKeysKeepTheParentsValues) {
    Start();
    GameObjectClass* parent = MakeClass("inparent",
                                        "[GameObjectClass]\ntargetPriority = 3\nflagNoRadar = 1\n[Physics]\n"
                                        "collisionSize = 1 2 3 4\n[Effects]\neffectObj2 = \"a\" \"b\" 1 2\n",
                                        gTestKind);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->GetCategory(), 3);
    // flagNoRadar adds its bit to the static bit taken from the prototype. The terrain light bit
    // is absent because the prototype's SetObjectFlags replaced the whole word.
    EXPECT_EQ(parent->GetObjectFlags(), unsigned(OBJECT_FLAG_STATIC | OBJECT_FLAG_NORADAR));
    GameObjectClass* child = MakeClass("inchild", "[GameObjectClass]\ntargetPriority = 6\n", *parent);
    EXPECT_EQ(child->GetParent(), parent);
    EXPECT_EQ(child->GetCategory(), 3);
    EXPECT_FLOAT_EQ(child->GetTargetPriority(), 6.0f);
    EXPECT_EQ(child->GetObjectFlags(), parent->GetObjectFlags());
    // The child's text has no [Physics] or [Effects] section, so the size and both effect slots
    // can only have come from the parent.
    EXPECT_FLOAT_EQ(child->GetCollisionSize().y, 2.0f);
    EXPECT_EQ(child->GetEffectCount(), 2);
    EXPECT_EQ(child->GetEffectNode(1), CalcStrCRC("a", 0));
    // The template carries the class's category and flags.
    EXPECT_EQ(child->GetMesh()->GetCategory(), 3);
    // The template has to match the final flag word, inherited bits included, and not just the
    // flags named in the child's own text.
    EXPECT_EQ(child->GetMesh()->GetObjectFlags(), child->GetObjectFlags());
}

// Covers the way from a name to a class: the file is found, its classLabel picks a prototype, and
// that prototype becomes the parent of the new class.
TEST_F(ClassFileTest, LookupGoesThroughTheLabelsPrototype) {
    Put("labelled.odf", "[GameObjectClass]\nclassLabel = \"testkind\"\n");
    Put("plain.odf", "[GameObjectClass]\nclassLabel = \"gameobject\"\n");
    Put("nolabel.odf", "[GameObjectClass]\ngeometryScale = 2\n");
    Put("strange.odf", "[GameObjectClass]\nclassLabel = \"nosuchkind\"\n");
    Put("unbalanced.odf", "[GameObjectClass]\nclassLabel = \"gameobject\n");
    Put("empty.odf", "[GameObjectClass]\nclassLabel =\n");
    Start();
    GameObjectClass* labelled = GameObjectClass::Find("labelled");
    ASSERT_NE(labelled, nullptr);
    EXPECT_TRUE(labelled->IsFromFile());
    EXPECT_EQ(labelled->GetParent(), &gTestKind);
    EXPECT_EQ(labelled->GetCategory(), 3);
    EXPECT_EQ(GameObjectClass::Find("labelled"), labelled); // cached
    ASSERT_NE(GameObjectClass::Find("plain"), nullptr);
    EXPECT_EQ(GameObjectClass::Find("plain")->GetParent(), &gGameObjectClass);
    // Each name fails in its own way: no classLabel, a label without a prototype, a quote that is
    // never closed, a key without a value, no such file, and an empty name. The result is null in
    // each case, with no fallback to the general class.
    for (const char* missing : {"nolabel", "strange", "unbalanced", "empty", "absent", ""})
        EXPECT_EQ(GameObjectClass::Find(missing), nullptr) << missing;
    // Prototypes are found under "_" and their label.
    EXPECT_EQ(GameObjectClass::Find("_testkind"), &gTestKind);
    EXPECT_FALSE(gTestKind.IsFromFile());

    // Flushing drops the classes read from files but must leave the prototypes findable, since
    // reading a labelled file again depends on them. The pointer in labelled is not used after
    // this.
    ClassLoader::GetLoader()->Flush();
    // The cache itself is asked here, because GameObjectClass::Find would read the file again and
    // hide whether the flush had emptied the cache.
    EXPECT_EQ(ClassLoader::GetLoader()->KedoBaseCache<GameObjectClass>::FindItem("labelled"), nullptr);
    EXPECT_EQ(GameObjectClass::Find("_testkind"), &gTestKind);
    EXPECT_EQ(GameObjectClass::Find("_gameobject"), &gGameObjectClass);
    GameObjectClass* again = GameObjectClass::Find("labelled");
    ASSERT_NE(again, nullptr); // read again from its file
    EXPECT_TRUE(again->IsFromFile());
}

// A class file that is there but cannot be read is named on stderr with why, once however often
// the class is asked for; no class is made from it and the game goes on.
TEST_F(ClassFileTest, AClassFileThatCannotBeReadIsNamedOnce) {
    std::string noise(4096, '\0');
    // Each byte is bits 13 to 20 of the product, so the noise is the same on every run and for a
    // 32-bit or 64-bit size_t. The first byte is 0, which also tries a text that begins with a
    // terminator.
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
    Put("noisy.odf", noise);
    // The text stops inside the key. By the whole-word rule "classLab" is not classLabel, so the
    // report is the same as for the noise.
    Put("cutshort.odf", "[GameObjectClass]\nclassLab");
    Put("unknownkind.odf", "[GameObjectClass]\nclassLabel = \"nosuchkind2\"\n");
    // A folder can bear a class file's name, and it has to be told apart from both a missing file
    // and an unreadable one.
    Folder("afolder.odf");
    Start();
    struct Case {
        const char* name;
        const char* why;
    };
    const Case cases[] = {
        {"noisy", "noisy.odf could not be read: it has no classLabel in [GameObjectClass]"},
        {"cutshort", "cutshort.odf could not be read: it has no classLabel in [GameObjectClass]"},
        {"unknownkind", "unknownkind.odf could not be read: its classLabel \"nosuchkind2\" names no kind"},
        {"afolder", "afolder.odf could not be read: it is a folder"},
    };
    for (const Case& c : cases) {
        // One capture spans both lookups, so a message repeated by the second would land in the
        // same text as the first.
        testing::internal::CaptureStderr();
        EXPECT_EQ(GameObjectClass::Find(c.name), nullptr) << c.name;
        EXPECT_EQ(GameObjectClass::Find(c.name), nullptr) << c.name;
        const std::string err = testing::internal::GetCapturedStderr();
        const std::size_t at = err.find(c.why);
        EXPECT_NE(at, std::string::npos) << c.name << ": " << err;
        // Searching from one past the first hit finds a repeat. If there was no first hit, npos +
        // 1 wraps to 0 and the whole text is searched again, so this line adds no second failure.
        EXPECT_EQ(err.find(c.why, at + 1), std::string::npos) << "said twice:\n" << err;
    }
    // A missing file is the asker's to report.
    testing::internal::CaptureStderr();
    EXPECT_EQ(GameObjectClass::Find("absent2"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Gives 300 characters to the text fields and checks that what is stored is the CRC of the
// shortened text, and that reading goes on with the keys that follow.
TEST_F(ClassFileTest, TextLongerThanItsFieldIsCut) {
    Start();
    const std::string longName(300, 'n');
    const std::string text =
        "[GameObjectClass]\ngeometryName = \"" + longName + "\" 50\ngeometryTexture = \"" + longName +
        "\" 3\ngeometryLOD = \"" + longName + "\"\n[Effects]\neffectObj1 = \"" + longName + "\" \"" +
        longName + "\" 1 2\nflareObj1 = \"" + longName + "\" 1 2 3 4 5\n[Animations]\nnoLoad0 = \"" +
        longName + "\"\n[Physics]\nbaseSound = \"" + longName + "\" 1 \"" + longName + "\" \"" + longName +
        "\"\ndamageModel = \"" + longName + "\"\ndamageState1 = 50 \"" + longName + "\" \"" + longName +
        "\"\n";
    GameObjectClass* cls = MakeClass("longtext", text);
    ASSERT_NE(cls, nullptr);
    // The geometry name keeps 127 characters, a different limit from the 31 of the node names
    // below.
    EXPECT_EQ(cls->GetGeometryName(), CalcStrCRC(std::string(127, 'n').c_str(), 0));
    // The node name is cut at 31 characters and the rest of its line is not read.
    EXPECT_EQ(cls->GetEffectNode(0), CalcStrCRC(std::string(31, 'n').c_str(), 0));
    EXPECT_EQ(cls->GetEffectCount(), 1);
    EXPECT_FLOAT_EQ(cls->GetEffectValueA(0), 0.0f);
    EXPECT_EQ(cls->GetFlareNode(0), CalcStrCRC(std::string(31, 'n').c_str(), 0));
    // Had the numbers after the cut name been read, the range would be the 5 at the end of the
    // line.
    EXPECT_FLOAT_EQ(cls->GetFlareRange(0), 0.0f);
    EXPECT_EQ(cls->GetDamageStates().GetCount(), 0);

    // A class label longer than its field names no prototype.
    const std::string label = "[GameObjectClass]\nclassLabel = \"gameobject" + std::string(300, 'x') + "\"\n";
    Put("longlabel.odf", label);
    // The other tests put their files in place before Start. This one is added afterwards, so
    // Mount is called before the class is looked up.
    Mount();
    EXPECT_EQ(GameObjectClass::Find("longlabel"), nullptr);
}

// Two classes share one mesh and one geometryScale and differ in geometryHeight and a texture, so
// the differences in size, sprite and far distance come from those two keys.
TEST_F(ClassFileTest, GeometryHeightScalesTheMeshButNotTheSprite) {
    Start();
    // Sprites come from the video device.
    NullVideo video;
    KedoVideo* const previous = KedoCamera::mVideo;
    KedoCamera::mVideo = &video;
    GameObjectClass* scaled =
        MakeClass("scaled", "[GameObjectClass]\ngeometryName = \"crate.msh\"\ngeometryScale = 2\n");
    GameObjectClass* fitted =
        MakeClass("fitted", "[GameObjectClass]\ngeometryName = \"crate.msh\"\ngeometryScale = 2\n"
                            "geometryHeight = 3\ngeometryTexture = \"crate.gct\" 4\n");
    ASSERT_NE(scaled->GetMeshEntity(), nullptr);
    ASSERT_NE(fitted->GetMeshEntity(), nullptr);
    // The crate is one unit high: scaled by 2, its half height is 1; fitted to a height of 3, 1.5.
    EXPECT_NEAR(scaled->GetMesh()->GetDimensions().y, 1.0f, 1e-5f);
    EXPECT_NEAR(fitted->GetMesh()->GetDimensions().y, 1.5f, 1e-5f);
    // The fitted height shows up in the mesh scale with its sign turned, -3 for geometryHeight =
    // 3, and the geometryScale of 2 no longer appears there.
    EXPECT_FLOAT_EQ(fitted->GetMeshScale(), -3.0f);
    // The sprite's width is the texture width times the geometry scale, not the fitted one.
    const KedoSpriteCache* sprite = fitted->GetSprite();
    ASSERT_NE(sprite, nullptr);
    // Width 4 times scale 2 gives 8. The scale that fits the one-unit crate to a height of 3 would
    // have given 12.
    EXPECT_FLOAT_EQ(sprite->GetWidth(), 8.0f);
    // A sprite makes the far distance 1 when the class gave none; without one it stays unset.
    EXPECT_FLOAT_EQ(fitted->GetFarDistance(), 1.0f);
    EXPECT_EQ(scaled->GetSprite(), nullptr);
    EXPECT_FLOAT_EQ(scaled->GetFarDistance(), -1.0f);
    // The classes let go of their sprites while the device that made them is still there.
    classtest::FlushClasses();
    KedoCamera::mVideo = previous;
}

// collisionSize holds three half extents and then a radius. The table shows where each comes from
// when it is not given and how the centre's height is kept within the box.
TEST_F(ClassFileTest, TheTemplatesCollisionShape) {
    Start();
    struct Case {
        const char* what;
        std::string text;
        KedoVector3 half;
        float radius;
        // The height is the one part of the centre that is compared, so the 7 given for x in the
        // last row has no bearing on the result.
        float centreY;
    };
    // The distance from the crate's centre to a corner: the root of 0.25 + 0.25 + 0.25, about
    // 0.866.
    const float crateRadius = std::sqrt(0.75f); // half extents 0.5, 0.5, 0.5
    // In "0 2 -1 0" only the 2 is above 0, so the half extents become 0.5, 2, 0.5 and the radius
    // stays the mesh's. With a half height of 2, a centre at 5 is moved to 2, one at -5 to -2, and
    // 1.5 is left alone.
    const Case cases[] = {
        {"no mesh and no sizes: a point", "[GameObjectClass]\n", {0, 0, 0}, 0.0f, 0.0f},
        {"sizes above 0 replace the mesh's",
         "[GameObjectClass]\ngeometryName = \"crate.msh\"\n[Physics]\n"
         "collisionSize = 0 2 -1 0\n",
         {0.5f, 2.0f, 0.5f},
         crateRadius,
         0.0f},
        {"every size given", "[Physics]\ncollisionSize = 1 2 3 9\n", {1, 2, 3}, 9.0f, 0.0f},
        {"a centre above the box's height is pulled down",
         "[Physics]\ncollisionSize = 1 2 3 4\ncollisionPos = 0 5 0\n",
         {1, 2, 3},
         4.0f,
         2.0f},
        {"a centre below the box's depth is pulled up",
         "[Physics]\ncollisionSize = 1 2 3 4\ncollisionPos = 0 -5 0\n",
         {1, 2, 3},
         4.0f,
         -2.0f},
        {"a centre within the box stays",
         "[Physics]\ncollisionSize = 1 2 3 4\ncollisionPos = 7 1.5 0\n",
         {1, 2, 3},
         4.0f,
         1.5f},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObjectClass* cls = MakeClass(("shape" + std::to_string(n++)).c_str(), c.text);
        KedoCollision* shape = cls->GetMesh()->GetCollision();
        ASSERT_NE(shape, nullptr);
        // None of the rows names a collision file, so the template gets the sphere kind even when
        // it has no mesh at all.
        EXPECT_EQ(shape->GetNameCRC(), 0x83B41B3Bu); // "sphere"
        EXPECT_EQ(shape->GetOwner(), cls->GetMesh());
        const KedoSphere& s = shape->GetSphere();
        EXPECT_NEAR(s.size.x, c.half.x, 1e-5f);
        EXPECT_NEAR(s.size.y, c.half.y, 1e-5f);
        EXPECT_NEAR(s.size.z, c.half.z, 1e-5f);
        EXPECT_NEAR(s.radius, c.radius, 1e-5f);
        EXPECT_NEAR(s.position.y, c.centreY, 1e-5f);
    }
}

// A collision name is brought to one form before the lookup: "crate.msh" has its extension
// replaced and "crate" has one added, so both ask for crate.col.
TEST_F(ClassFileTest, ClassesNamingOneCollisionFileShareItsGeometry) {
    Start();
    GameObjectClass* a = MakeClass("cola", "[GameObjectClass]\ncollisionName = \"crate.msh\"\n");
    GameObjectClass* b = MakeClass("colb", "[GameObjectClass]\ncollisionName = \"crate\"\n");
    ASSERT_NE(a->GetCollisionGeometry(), nullptr);
    EXPECT_EQ(a->GetCollisionName(), CalcStrCRC("crate.col", 0));
    // Comparing the pointers, not the contents, shows that the file's polygons are held once for
    // both classes.
    EXPECT_EQ(a->GetCollisionGeometry(), b->GetCollisionGeometry());
    KedoCollision* shape = a->GetMesh()->GetCollision();
    EXPECT_EQ(shape->GetNameCRC(), 0x9805A0A6u); // "mesh"
    auto* poly = KedoCast<KedoPolyCollision>(shape);
    ASSERT_NE(poly, nullptr);
    // The shape points at the class's own geometry and holds no copy, so the geometry has to stay
    // alive as long as the shape uses it.
    EXPECT_EQ(poly->GetSoup(), a->GetCollisionGeometry());
    // The crate's box is hit from above at its top face, y = 1.
    KedoVector3 normal(0, 0, 0);
    // The ray travels 2 units, from y = 3 down to y = 1, and the expected 0.5 is the reciprocal of
    // that distance and not the distance itself.
    const float t = poly->RayHit(KedoVector3(0, 3, 0), KedoVector3(0, -1, 0), normal);
    EXPECT_NEAR(t, 0.5f, 1e-4f);
}

// A collision file that is missing or cannot be read leaves the class without polygons, with one
// message for the file however many classes name it; the game goes on.
TEST_F(ClassFileTest, ACollisionFileThatCannotBeReadLeavesTheClassWithoutIt) {
    Put("junk.col", "not a collision block at all");
    Start();
    struct Case {
        const char* name;
        const char* collision;
        const char* message;
    };
    // The second row names "junk" without an extension, while its message has to name junk.col,
    // the file that was really looked for.
    const Case cases[] = {
        {"colmissing", "nothere.col",
         "Collision Geometry File nothere.col is missing; what uses it has no collision\n"},
        {"coljunk", "junk",
         "Collision Geometry File junk.col cannot be read; what uses it has no collision\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = std::string("[GameObjectClass]\ncollisionName = \"") + c.collision + "\"\n";
        testing::internal::CaptureStderr();
        GameObjectClass* first = MakeClass(c.name, text.c_str());
        // The second class asks for the same file under another class name, so a message given per
        // class and not per file would appear twice.
        GameObjectClass* second = MakeClass((std::string(c.name) + "2").c_str(), text.c_str());
        const std::string err = testing::internal::GetCapturedStderr();
        const std::size_t at = err.find(c.message);
        EXPECT_NE(at, std::string::npos) << err;
        // The search is for the words both messages share, so a second report of the other kind is
        // caught as well.
        EXPECT_EQ(err.find("Collision Geometry File", at + 1), std::string::npos) << "said twice:\n" << err;
        for (GameObjectClass* cls : {first, second}) {
            ASSERT_NE(cls, nullptr);
            EXPECT_EQ(cls->GetCollisionGeometry(), nullptr);
            ASSERT_NE(cls->GetMesh(), nullptr);
            // The cast gives null for a shape that is not made of polygons, so the template must
            // not hold a polygon shape with nothing behind it.
            EXPECT_EQ(KedoCast<KedoPolyCollision>(cls->GetMesh()->GetCollision()), nullptr);
            // Objects can still be made from such a class. Build hands over a reference, which is
            // why each object is released.
            GameObject* object = Build(cls, {1, 2, 3}, 1);
            ASSERT_NE(object, nullptr);
            object->Release();
        }
    }
}

// A world of more objects than the heap holds: the object that cannot be made is left out with a
// message naming its class, and the class builds again once there is room.
TEST_F(ClassFileTest, AnObjectTheHeapHasNoRoomForIsLeftOut) {
    Start();
    GameObjectClass* cls = MakeClass("crowd", "[GameObjectClass]\n");
    ASSERT_NE(cls, nullptr);
    // The capture starts before the heap is filled, so anything printed while filling lands in the
    // same text. The check below therefore looks for the message within it and does not compare
    // the whole.
    testing::internal::CaptureStderr();
    std::vector<void*> held;
    // Takes blocks of 1 MiB until none is left, then halves the size, down to 8 bytes. The large
    // sizes use up the heap quickly and the small ones close the gaps that remain, so no room is
    // left for an object.
    for (unsigned int size = 1u << 20; size >= 8; size /= 2)
        while (void* block = KedoMalloc(size)) held.push_back(block);
    GameObject* object = Build(cls);
    const std::string err = testing::internal::GetCapturedStderr();
    // The blocks go back before anything is checked, because the second Build needs the room and a
    // failed ASSERT would leave the test with the heap still full.
    for (void* block : held) KedoFree(block);
    EXPECT_EQ(object, nullptr);
    EXPECT_NE(err.find("Class crowd: no memory to make another object; one is left out\n"), std::string::npos)
        << err;
    GameObject* again = Build(cls);
    ASSERT_NE(again, nullptr);
    again->Release();
}

// With flagOnlyOne, Build returns the class's template itself and sets it up again from the new
// placement. Without the flag each call makes an object apart from the template.
TEST_F(ClassFileTest, OnlyOneHandsOutTheSameObjectInitialisedAgain) {
    Start();
    GameObjectClass* cls = MakeClass("onlyone", "[GameObjectClass]\nflagOnlyOne = 1\n");
    GameObject* first = Build(cls, {1, 2, 3}, 1);
    GameObject* second = Build(cls, {4, 5, 6}, 2);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, cls->GetMesh());
    // first and second are one object, so the second Build has also moved what the first caller
    // holds, from x = 1 to x = 4.
    EXPECT_FLOAT_EQ(second->GetPosition().x, 4.0f);
    EXPECT_EQ(second->GetTeam(), 2);
    // Building again must not enter the same object with the physics manager a second time.
    EXPECT_EQ(PhysicsManager::Get()->GetCount(), 1);
    // Each Build hands out a reference of its own, so two releases are due although there is one
    // object.
    first->Release();
    second->Release();

    GameObjectClass* many = MakeClass("many", "[GameObjectClass]\nflagImportant = 1\n");
    GameObject* a = Build(many, {1, 0, 0}, 1, 900);
    GameObject* b = Build(many, {2, 0, 0}, 1, 901);
    EXPECT_NE(a, b);
    EXPECT_NE(a, many->GetMesh());
    // Building b must leave a where it was placed, which would fail if the two shared their state.
    EXPECT_FLOAT_EQ(a->GetPosition().x, 1.0f);
    EXPECT_TRUE(PhysicsManager::Get()->GetImportantFlag(b));
    // The last argument of Build is the sequence number under which the world's object list finds
    // the object.
    EXPECT_EQ(gameSimWorld->GetObjectList().FindSequence(901), b);
    a->Release();
    b->Release();
}

TEST_F(ClassFileTest, PredictionBuildsOutsideTheScene) {
    Start();
    GameObjectClass* cls = MakeClass("predicted", "[GameObjectClass]\n");
    KedoSceneManager* scene = gameVisWorld->GetSceneManager();
    const int before = scene->GetCount();
    // The flag is shared by the whole program, so it is raised for this one Build and lowered
    // before anything is checked. Left on, it would keep the real object below out of the scene
    // too.
    KedoPredict::inProgress = true;
    GameObject* ghost = Build(cls);
    KedoPredict::inProgress = false;
    EXPECT_EQ(scene->GetCount(), before);
    // A predicted object is left out of the scene only; physics still has to know it in order to
    // move it.
    EXPECT_TRUE(PhysicsManager::Get()->Contains(ghost));
    GameObject* real = Build(cls);
    EXPECT_EQ(scene->GetCount(), before + 1);
    ghost->Release();
    real->Release();
}

TEST_F(ClassFileTest, FlaresWithARangeAreMadeAtTheirNodes) {
    Start();
    // The last number on each line is the range. The three lines try a range of 0 on a real node,
    // a range of 9 on a real node, and a range of 9 on a node the mesh lacks, which must not stop
    // the object from being built.
    GameObjectClass* cls =
        MakeClass("flares", "[GameObjectClass]\ngeometryName = \"buggy.msh\"\n[Effects]\n"
                            "flareObj1 = \"cabin\" 1 2 3 0.5 0\nflareObj2 = \"body\" 1 2 3 0.5 9\n"
                            "flareObj3 = \"nosuchnode\" 1 2 3 0.5 9\n");
    GameObject* obj = Build(cls);
    // Counts the flares hanging directly under a node, not those deeper down, and gives 0 for a
    // null node.
    auto count = [](KedoObject* node) {
        int n = 0;
        for (KedoObject* c = node ? node->GetChild() : nullptr; c; c = c->GetSibling())
            if (KedoCast<FlareObject>(c)) ++n;
        return n;
    };
    auto* cabin = static_cast<KedoObject*>(obj->Find(CalcStrCRC("cabin", 0)));
    auto* body = static_cast<KedoObject*>(obj->Find(CalcStrCRC("body", 0)));
    ASSERT_NE(cabin, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(count(cabin), 0); // range 0: no flare
    EXPECT_EQ(count(body), 1);
    obj->Release();
}

// UpdateDamageState takes the new fraction first and the old one second. When health falls, a
// state applies if new <= fraction < old, and then the object's part shows the damage model's
// geometry.
TEST_F(ClassFileTest, DamageStatesSwapPartsAtTheirFractions) {
    Start();
    GameObjectClass* cls =
        MakeClass("damaged", "[GameObjectClass]\ngeometryName = \"buggy.msh\"\n[Physics]\n"
                             "damageModel = \"buggy_damaged.msh\"\ndamageState1 = 75 \"cabin\"\n"
                             "damageState2 = 25 \"body\" \"sparks\"\n"
                             "damageState3 = 10 \"wheel_fl\"\n");
    ASSERT_EQ(cls->GetDamageStates().GetCount(), 2); // the damage model has no wheel
    const unsigned int cabinCrc = CalcStrCRC("cabin", 0), bodyCrc = CalcStrCRC("body", 0);
    // Gives the geometry a named part shows at the moment. Comparing these pointers tells a whole
    // part from a damaged one. The part must exist, since the result of Find is used unchecked.
    auto part = [](GameObject* o, unsigned int crc) {
        return static_cast<KedoObject*>(o->Find(crc))->GetGeometry();
    };
    GameObject* t = cls->GetMesh();
    const DamageState* cabinState = cls->GetDamageStates().GetFirst()->GetValue();
    const DamageState* bodyState = cls->GetDamageStates().GetFirst()->GetNext()->GetValue();
    // The file gives percentages and the state holds a fraction, so 75 becomes 0.75.
    EXPECT_FLOAT_EQ(cabinState->fraction, 0.75f);
    // The damaged cabin must differ from the whole one, or the comparisons that follow could not
    // tell whether a swap took place.
    ASSERT_NE(cabinState->geometry, part(t, cabinCrc));

    GameObject* o = Build(cls);
    o->UpdateDamageState(0.5f, 0.75f); // a state at exactly the old fraction does not apply
    EXPECT_EQ(part(o, cabinCrc), part(t, cabinCrc));
    o->UpdateDamageState(0.75f, 1.0f); // one at exactly the new fraction does
    EXPECT_EQ(part(o, cabinCrc), cabinState->geometry);
    EXPECT_EQ(part(o, bodyCrc), part(t, bodyCrc));
    // The body's 0.25 lies between the new 0.2 and the old 0.75, so its part is swapped now. The
    // cabin's 0.75 equals the old fraction and is not applied a second time.
    o->UpdateDamageState(0.2f, 0.75f);
    EXPECT_EQ(part(o, bodyCrc), bodyState->geometry);
    EXPECT_EQ(part(t, cabinCrc), part(cls->GetMesh(), cabinCrc)); // the template stays whole
    o->UpdateDamageState(1.0f, 0.2f);                             // repaired: the template's parts come back
    EXPECT_EQ(part(o, cabinCrc), part(t, cabinCrc));
    EXPECT_EQ(part(o, bodyCrc), part(t, bodyCrc));
    o->Release();
}

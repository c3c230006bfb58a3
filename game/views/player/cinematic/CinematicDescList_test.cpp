/*
 * Checks the way from the text of a cinematic file to the camera nodes of a scene. CinFileTest
 * writes a file, mounts it and loads it into the shared mission list, whose descriptions the first
 * tests inspect. SetupShotTest adds designer paths and an object, then looks at the node chains
 * that SetupShot and Initialize build from shots.
 */
#include "game/views/player/cinematic/CinematicDescList.h"

#include "engine/core/KedoFile.h"
#include "game/ai/paths/PathFileFixture_test.h"
#include "game/views/player/cinematic/CinInfo.h"
#include "game/views/player/cinematic/CinematicFixture_test.h"

#include <gtest/gtest.h>

#include <string>

using namespace cinematictest;

namespace {

// Keywords whose case-blind name CRC is that of the four keys known only by their CRC.
#define POSITION_PATH "positionpath_ccccbccbcccccccccbbcccbcbbcbcbccbbbbbbbb"
#define FOCUS_PATH "focuspath_ccccccccbcccccbbbbbbbcbbbbccccbcbbbbbbbb"
// These are string literals, so they join with the text beside them: POSITION_KIND "(1);" becomes
// a single entry with the argument 1.
#define POSITION_KIND "positionkind_bbbbbcbbccccccbbbbccbbbcbbcbbbbcbbbbbbbb"
#define FOCUS_KIND "focuskind_cbccbbccbbcbbcbcccbbbcccbcbbbbccbbbbbbbb"

class CinFileTest : public CinematicTest {
protected:
    // The mission list is static and outlives the test, so its descriptions would otherwise still
    // be there when the next one starts.
    void TearDown() override {
        CinematicDescList::Mission().RemoveAll();
        CinematicTest::TearDown();
    }
    // Mounts the disc again with the files written since, as the engine's search path.
    void Remount() {
        Mount();
        // Read can run many times in one test; clearing first keeps a single search path instead
        // of adding one per call.
        KedoFile::ClearPaths();
        KedoFile::AddPath(".", false);
    }
    // The result refers to the mission list itself, not to a copy, so another Read also changes
    // what an earlier reference shows. Loading "m.wld" opens "m.CIN", the file just written.
    const CinematicDescList& Read(const std::string& text) {
        Put("m.CIN", text);
        Remount();
        CinematicDescList::Mission().Load("m.wld");
        return CinematicDescList::Mission();
    }
};

TEST(CinematicDescListName, KeepsTheDirectoryAndCutsAtTheFirstDot) {
    struct Case {
        const char* world;
        const char* file;
    };
    // The cut is made at the first dot of the whole text, even inside a directory: "a.b/c.wld"
    // becomes "a.CIN". An empty world name leaves the bare extension.
    const Case cases[] = {
        {"demo.wld", "demo.CIN"}, {"demo", "demo.CIN"},        {"missions/one.wld", "missions/one.CIN"},
        {"a.b/c.wld", "a.CIN"},   {"two.dots.wld", "two.CIN"}, {"", ".CIN"},
    };
    for (const Case& c : cases) {
        char out[64];
        CinematicDescList::FileName(c.world, out, sizeof out);
        EXPECT_STREQ(out, c.file) << c.world;
    }
}

TEST_F(CinFileTest, TopLevelKeyInAnyCaseNamesCaseSensitive) {
    const CinematicDescList& list = Read(R"(
        CINEMATIC() { Name("intro"); Shot() { Position("a"); } }
        cinematic() { NAME("Intro"); }
        CiNeMaTiC() { name("intro"); Shot() { Position("second"); } Shot() { } }
        Other() { Name("outro"); }
    )");
    // Four scopes are written and three kept: the key matches in any case, while Other is not a
    // cinematic key and its "outro" cannot be found.
    ASSERT_EQ(list.GetCount(), 3);
    const CinematicDesc* intro = list.Find("intro");
    // The first "intro" has one shot and the third scope, of the same name, has two, so the shot
    // count tells which of them was returned.
    ASSERT_NE(intro, nullptr);
    // Of two descriptions of one name the first is used.
    ASSERT_EQ(intro->shots.size(), 1u);
    EXPECT_STREQ(intro->shots[0].position, "a");
    ASSERT_NE(list.Find("Intro"), nullptr);
    EXPECT_TRUE(list.Find("Intro")->shots.empty());
    EXPECT_EQ(list.Find("INTRO"), nullptr);
    EXPECT_EQ(list.Find("outro"), nullptr);
}

TEST_F(CinFileTest, ShotKeysAndKinds) {
    struct Case {
        const char* body;
        int positionKind, focusKind;
    };
    // Rows with two entries tell an ignored number from one that resets the kind: after a 1, a 3
    // must leave 1. A position kind of 2 is stored as 1, but a focus kind of 2 stays 2, the
    // turning kind. In the last row the shot(4) nested in a shot is just an unknown key and adds
    // no second shot.
    const Case cases[] = {
        {POSITION_KIND "(1);", 1, 0},
        {POSITION_KIND "(2);", 1, 0},
        {POSITION_KIND "(1); " POSITION_KIND "(0);", 0, 0},
        {POSITION_KIND "(1); " POSITION_KIND "(3);", 1, 0},
        {POSITION_KIND "(-1);", 0, 0},
        {FOCUS_KIND "(1);", 0, 1},
        {FOCUS_KIND "(2);", 0, 2},
        {FOCUS_KIND "(2); " FOCUS_KIND "(3);", 0, 2},
        {FOCUS_KIND "(7); Unknown(1); shot(4);", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const CinematicDescList& list =
            Read(std::string("Cinematic() { Name(\"k\"); Shot() { ") + c.body + " } }");
        ASSERT_EQ(list.GetCount(), 1);
        ASSERT_EQ(list.Get(0).shots.size(), 1u);
        EXPECT_EQ(list.Get(0).shots[0].positionKind, c.positionKind);
        EXPECT_EQ(list.Get(0).shots[0].focusKind, c.focusKind);
    }
    const CinematicDescList& list =
        Read("Cinematic() { Name(\"t\"); Shot() { Position(\"p\"); Focus(\"f\"); " POSITION_PATH
             "(\"pp\"); " FOCUS_PATH "(\"fp\"); } }");
    // The four texts all differ, so a text stored in the wrong field would show.
    const CinematicShotDesc& shot = list.Get(0).shots[0];
    EXPECT_STREQ(shot.position, "p");
    EXPECT_STREQ(shot.focus, "f");
    EXPECT_STREQ(shot.positionOffsetPath, "pp");
    EXPECT_STREQ(shot.focusOffsetPath, "fp");
}

TEST_F(CinFileTest, LongTextsAreCutTo31Characters) {
    // Both lengths exceed the 32-character fields, which hold 31 characters and the terminator.
    const std::string longName(40, 'n'), longText(200, 't');
    const CinematicDescList& list = Read("Cinematic() { Name(\"" + longName + "\"); Shot() { Position(\"" +
                                         longText + "\"); Focus(\"" + longText + "\"); " POSITION_PATH "(\"" +
                                         longText + "\"); " FOCUS_PATH "(\"" + longText + "\"); } }");
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(std::string(list.Get(0).name), longName.substr(0, 31));
    const CinematicShotDesc& shot = list.Get(0).shots[0];
    for (const char* text : {shot.position, shot.focus, shot.positionOffsetPath, shot.focusOffsetPath})
        EXPECT_EQ(std::string(text), longText.substr(0, 31));
    // The cut name is what is stored and compared, so a lookup has to use the 31 characters; the
    // full 40 would match nothing.
    EXPECT_NE(list.Find(longName.substr(0, 31).c_str()), nullptr);
}

TEST_F(CinFileTest, MissingOrBrokenFilesLeaveTheListEmpty) {
    CinematicDescList::Mission().Load("nothing.wld");
    EXPECT_EQ(CinematicDescList::Mission().GetCount(), 0);
    // The two broken texts only have to be got through. The count is checked after the next load,
    // which starts from an emptied list.
    Read("Cinematic() { Name(\"x\"); ");
    Read("\x01\x02\x03 Cinematic(((");
    // A folder takes the file's name here, so the name exists on the disc but has no text behind
    // it.
    Folder("dir.CIN");
    Remount();
    CinematicDescList::Mission().Load("dir.wld");
    EXPECT_EQ(CinematicDescList::Mission().GetCount(), 0);
}

// Two paths, an object and the kinds of shot they make.
class SetupShotTest : public CinFileTest {
protected:
    void SetUp() override {
        CinFileTest::SetUp();
        PathFileWriter writer(6, 3);
        // The number after each name is its count of points. They come back in KindTable as node
        // counts: 3 for "cam" and 2 for "look".
        writer.Path("cam", 3, 0, 0, 0, 0.0f).Point(0, 5, 0, 1).Point(10, 5, 0, 1).Point(20, 5, 0, 1);
        writer.Path("look", 2, 0, 0, 0, 0.0f).Point(0, 0, 50, 2).Point(10, 0, 50, 2);
        writer.Path("orbit", 2, 0, 0, 0, 0.0f).Point(0, 0, 0, 1).Point(0, 5, -10, 1);
        ASSERT_TRUE(gameSimWorld->GetPathList().LoadBytes(writer.Data(), writer.Size(), "t.PTH"));
        Named("tank", KedoVector3(100, 0, 100));
    }
    static int Count(const CinInfo* n) {
        int count = 0;
        for (; n; n = n->GetNext()) ++count;
        return count;
    }
};

TEST_F(SetupShotTest, KindTable) {
    struct Case {
        const char* name;
        int positionKind, focusKind;
        const char* position;
        const char* positionPath;
        const char* focus;
        const char* focusPath;
        int positionNodes, interestNodes;
        int positionSpline, interestSpline; // of the first nodes
    };
    // A side that follows a designer path gets one node per point and spline type 0. A side tied
    // to an object gets a single node of type 1, even when its offset path "orbit" has two points.
    // A turning focus gets as many interest nodes as the camera path has, here 3. Rows with 0
    // nodes expect both chains to stay empty, also when just one of the two paths is missing.
    const Case cases[] = {
        {"path and path", 1, 1, "cam", "", "look", "", 3, 2, 0, 0},
        {"turning path", 1, 2, "cam", "", "", "", 3, 3, 0, 0},
        {"path on an object", 1, 0, "cam", "", "tank", "", 3, 1, 0, 1},
        {"path on an object's path", 1, 0, "cam", "", "tank", "orbit", 3, 1, 0, 1},
        {"object along a path", 0, 1, "tank", "", "look", "", 1, 2, 1, 0},
        {"object on its path, object", 0, 0, "tank", "orbit", "tank", "", 1, 1, 1, 1},
        {"object, object on its path", 0, 0, "tank", "", "tank", "orbit", 1, 1, 1, 1},
        {"objects only: nothing", 0, 0, "tank", "", "tank", "", 0, 0, 0, 0},
        {"object and turning: nothing", 0, 2, "tank", "orbit", "", "", 0, 0, 0, 0},
        {"missing camera path: nothing", 1, 2, "nowhere", "", "", "", 0, 0, 0, 0},
        {"missing focus path: nothing", 1, 1, "cam", "", "nowhere", "", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty name clears both chains and returns before any lookup, so one scene serves all
        // rows without nodes left from the row before.
        scene->Initialize("");
        CinematicShotDesc shot;
        shot.positionKind = c.positionKind;
        shot.focusKind = c.focusKind;
        std::snprintf(shot.position, sizeof shot.position, "%s", c.position);
        std::snprintf(shot.positionOffsetPath, sizeof shot.positionOffsetPath, "%s", c.positionPath);
        std::snprintf(shot.focus, sizeof shot.focus, "%s", c.focus);
        std::snprintf(shot.focusOffsetPath, sizeof shot.focusOffsetPath, "%s", c.focusPath);
        scene->SetupShot(&shot, 7);
        EXPECT_EQ(Count(scene->GetPositionHead()), c.positionNodes);
        EXPECT_EQ(Count(scene->GetInterestHead()), c.interestNodes);
        // With no nodes the heads are null and must not be read below.
        if (c.positionNodes == 0) continue;
        EXPECT_EQ(scene->GetPositionHead()->GetSplineType(), c.positionSpline);
        EXPECT_EQ(scene->GetInterestHead()->GetSplineType(), c.interestSpline);
        EXPECT_EQ(scene->GetPositionHead()->GetId(), 7u);
    }
}

TEST_F(SetupShotTest, IdsCountShotsOfTheDescription) {
    // The raw string is closed and reopened around each keyword, because a macro is not expanded
    // inside a string.
    Read(R"(Cinematic() { Name("story");
        Shot() { Position("cam"); Focus("look"); )" POSITION_KIND "(1); " FOCUS_KIND R"((1); }
        Shot() { Position("nowhere"); )" POSITION_KIND "(1); " FOCUS_KIND R"((2); }
        Shot() { Position("cam"); )" POSITION_KIND "(1); " FOCUS_KIND R"((2); } })");
    scene->Initialize("story");
    std::vector<unsigned int> ids;
    for (const CinInfo* n = scene->GetPositionHead(); n; n = n->GetNext()) ids.push_back(n->GetId());
    // The second shot names an unknown path and adds no nodes, yet it uses up id 2. The other two
    // shots each bring the three points of "cam", under ids 1 and 3.
    EXPECT_EQ(ids, (std::vector<unsigned int>{1, 1, 1, 3, 3, 3}));
    EXPECT_STREQ(scene->GetName(), "story");
}

} // namespace

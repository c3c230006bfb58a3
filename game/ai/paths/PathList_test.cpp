/*
 * Tests the path list's reading, lookup and file naming. Most cases build a file in memory with
 * PathFileWriter, pass its bytes to LoadBytes and then look at the listed paths and their points.
 * The disc test instead stores such files and goes through Load, so that deriving the name,
 * opening the file and clearing the list are covered too. Where a test runs a table of cases, a
 * fresh list for each row keeps one result from affecting the next.
 */
#include "game/ai/paths/PathList.h"

#include "engine/core/KedoDiscFixture_test.h"
#include "game/ai/paths/Path.h"
#include "game/ai/paths/PathFileFixture_test.h"

namespace {

TEST(PathList, FieldsAVersionLacksTakeTheDefaults) {
    struct Case {
        uint32_t version;
        float travel, hold, qy, qw;
        int type, speedType;
        float speed;
    };
    // Written with travel 2, hold 3, orientation (0, 0.7071, 0, 0.7071), type 4, speed type 5,
    // speed 6: each version keeps what it stores.
    const Case cases[] = {
        {1, 1.0f, 0.0f, 0.0f, 1.0f, 0, 0, 0.0f}, {2, 1.0f, 0.0f, 0.0f, 1.0f, 4, 0, 0.0f},
        {3, 2.0f, 0.0f, 0.0f, 1.0f, 4, 0, 0.0f}, {4, 2.0f, 3.0f, 0.0f, 1.0f, 4, 0, 0.0f},
        {5, 2.0f, 3.0f, 0.0f, 1.0f, 4, 5, 6.0f}, {6, 2.0f, 3.0f, 0.7071f, 0.7071f, 4, 5, 6.0f},
    };
    for (const Case& c : cases) {
        PathFileWriter file(c.version, 1);
        // The arguments are the same for each version; the writer drops the fields that the
        // version lacks, and the reader has to fill in the defaults in the table.
        file.Path("route", 2, 9, 4, 5, 6.0f)
            .Point(1.0f, 2.0f, 3.0f, 2.0f, 3.0f, 0.0f, 0.7071f, 0.0f, 0.7071f, 7.0f, 8u)
            .Point(4.0f, 5.0f, 6.0f, 2.0f, 3.0f, 0.0f, 0.7071f, 0.0f, 0.7071f);
        PathList list;
        ASSERT_TRUE(list.LoadBytes(file.Data(), file.Size(), "t.PTH")) << c.version;
        Path* p = list.Find("route");
        ASSERT_NE(p, nullptr) << c.version;
        EXPECT_EQ(p->id, 9u);
        EXPECT_EQ(p->type, c.type) << c.version;
        EXPECT_EQ(p->speedType, c.speedType) << c.version;
        EXPECT_FLOAT_EQ(p->speedValue, c.speed) << c.version;
        ASSERT_EQ(p->GetPointCount(), 2) << c.version;
        const PathPoint& a = p->GetPoint(0);
        EXPECT_FLOAT_EQ(a.position.z, 3.0f);
        // The versions in the table all store first and flags, right after the position, so 7 and
        // 8 are expected in each row.
        EXPECT_FLOAT_EQ(a.first, 7.0f);
        EXPECT_EQ(a.flags, 8u);
        EXPECT_FLOAT_EQ(a.travel, c.travel) << c.version;
        EXPECT_FLOAT_EQ(a.hold, c.hold) << c.version;
        EXPECT_FLOAT_EQ(a.orientation.x, 0.0f) << c.version;
        EXPECT_FLOAT_EQ(a.orientation.y, c.qy) << c.version;
        EXPECT_FLOAT_EQ(a.orientation.w, c.qw) << c.version;
        // The second point starts where the first record ends, so a wrong record size for a
        // version would shift this 4.
        EXPECT_FLOAT_EQ(p->GetPoint(1).position.x, 4.0f);
    }
}

TEST(PathList, NamesAreFoldedAndTheFirstOfANameIsKept) {
    PathFileWriter file(3, 3);
    file.Path("Alpha", 1).Point(1.0f, 0.0f, 0.0f);
    // Differs from the first name only in case, and has two points where that one has one, so the
    // point count below tells which of them was kept.
    file.Path("alpha", 2).Point(2.0f, 0.0f, 0.0f).Point(3.0f, 0.0f, 0.0f);
    file.Path("beta", 1).Point(4.0f, 0.0f, 0.0f);
    PathList list;
    ASSERT_TRUE(list.LoadBytes(file.Data(), file.Size(), "t.PTH"));
    EXPECT_EQ(list.GetCount(), 2);
    ASSERT_NE(list.Find("ALPHA"), nullptr);
    EXPECT_EQ(list.Find("ALPHA")->GetPointCount(), 1);
    // The dropped path's points were consumed: the next path reads its own.
    ASSERT_NE(list.Find("Beta"), nullptr);
    EXPECT_FLOAT_EQ(list.Find("Beta")->GetPoint(0).position.x, 4.0f);
    EXPECT_EQ(list.Find("gamma"), nullptr);
}

TEST(PathList, BadFilesReadNothingOrStopAtTheCut) {
    PathFileWriter badMagic(6, 1, "PTAH");
    badMagic.Path("a", 1).Point(1.0f, 0.0f, 0.0f);
    PathFileWriter badVersion(7, 1);
    badVersion.Path("a", 1).Point(1.0f, 0.0f, 0.0f);
    // Announces five paths and writes none; it still loads, because version 0 returns before the
    // count is used.
    PathFileWriter none(0, 5);
    PathFileWriter good(6, 2);
    good.Path("a", 2).Point(1.0f, 0.0f, 0.0f).Point(2.0f, 0.0f, 0.0f).Path("b", 1).Point(3.0f, 0.0f, 0.0f);
    const std::string& g = good.Bytes();
    // The file header's 12 bytes and one version 6 path header of 52, so the first point starts at
    // byte 64; points take 44 bytes each.
    const std::size_t headerEnd = 12 + 52;
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        int paths;
        int pointsOfA;
    };
    // The cuts follow from those sizes. The second point is cut at 64 + 44 + 20 = 128, with 20 of
    // its 44 bytes present, so "a" keeps one point. Both points of "a" end at 64 + 88 = 152: a cut
    // there leaves no second header, and one 8 bytes later leaves part of it. In both, "a" keeps
    // two points and "b" is not listed.
    const Case cases[] = {
        {"bad magic", badMagic.Bytes(), false, 0, 0},
        {"version above 6", badVersion.Bytes(), false, 0, 0},
        {"version 0", none.Bytes(), true, 0, 0},
        {"whole", g, true, 2, 2},
        {"cut in the file header", g.substr(0, 10), false, 0, 0},
        {"cut in the first path header", g.substr(0, 40), false, 0, 0},
        {"cut in the second point", g.substr(0, headerEnd + 44 + 20), false, 1, 1},
        {"cut in the second path header", g.substr(0, headerEnd + 88 + 8), false, 1, 2},
        {"count past the end", g.substr(0, headerEnd + 88), false, 1, 2},
    };
    for (const Case& c : cases) {
        PathList list;
        EXPECT_EQ(list.LoadBytes(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), "t.PTH"),
                  c.ok)
            << c.what;
        EXPECT_EQ(list.GetCount(), c.paths) << c.what;
        // With no paths listed, Find gives null and must not be followed.
        if (c.paths > 0) {
            EXPECT_EQ(list.Find("a")->GetPointCount(), c.pointsOfA) << c.what;
        }
    }
}

TEST(PathList, ANameWithoutATerminatorKeeps31Characters) {
    // The name fills its field exactly; the reader overwrites the 32nd byte with the terminator,
    // so 31 letters find it.
    const std::string name32(32, 'n');
    PathFileWriter file(1, 1);
    file.Path(name32, 1).Point(1.0f, 0.0f, 0.0f);
    PathList list;
    ASSERT_TRUE(list.LoadBytes(file.Data(), file.Size(), "t.PTH"));
    EXPECT_NE(list.Find(std::string(31, 'n').c_str()), nullptr);
}

TEST(PathList, TheFileIsNamedAfterTheWorldsStem) {
    struct Case {
        const char* world;
        const char* file;
    };
    // "a.b.wld" is cut at the first dot, not the last, while "..\m\x.wld" and ".hidden" keep their
    // leading dots.
    const Case cases[] = {
        {"demo.wld", "demo.PTH"},         {"demo", "demo.PTH"},       {"a.b.wld", "a.PTH"},
        {"..\\m\\x.wld", "..\\m\\x.PTH"}, {".hidden", ".hidden.PTH"}, {"", ".PTH"},
    };
    for (const Case& c : cases) {
        char out[64];
        PathList::FileName(c.world, out, sizeof out);
        EXPECT_STREQ(out, c.file) << c.world;
    }
}

class PathListDiscTest : public DiscTest {};

TEST_F(PathListDiscTest, LoadingWithAndWithoutClearing) {
    // Both files hold a "b", at x 2 in the first and x 20 in the second, so its position shows
    // which file it came from. Without clearing, the second load adds only "c", for three paths;
    // with clearing, "b" and "c" are left.
    PathFileWriter one(2, 2), two(2, 2);
    one.Path("a", 1).Point(1.0f, 0.0f, 0.0f).Path("b", 1).Point(2.0f, 0.0f, 0.0f);
    two.Path("b", 1).Point(20.0f, 0.0f, 0.0f).Path("c", 1).Point(30.0f, 0.0f, 0.0f);
    Put("one.PTH", one.Bytes());
    Put("two.PTH", two.Bytes());
    Mount();
    KedoFile::AddPath("/", false);
    PathList list;
    ASSERT_TRUE(list.Load("one.wld", true));
    ASSERT_TRUE(list.Load("two.wld", false));
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_FLOAT_EQ(list.Find("b")->GetPoint(0).position.x, 2.0f); // the listed one stays
    ASSERT_TRUE(list.Load("two.wld", true));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_FLOAT_EQ(list.Find("b")->GetPoint(0).position.x, 20.0f);
    // A world without a path file: no paths, and no fault.
    EXPECT_TRUE(list.Load("none.wld", true));
    EXPECT_EQ(list.GetCount(), 0);
}

} // namespace

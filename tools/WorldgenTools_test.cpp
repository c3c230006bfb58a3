// worldgen against descriptions: what it writes for each statement, that two runs write the same
// bytes, and that every bad description gives its message and exit 2 with nothing written.
#include "tools/RunTool_test.h"

namespace {

// Runs the worldgen tool on small descriptions and compares its exit status, its messages and the
// files it leaves. The fixture lays out two class templates in the folder t before a test starts;
// a test then puts its description beside them, runs the tool into out, and reads the results back
// with Get and Names. Paths are relative to the test's own folder, so tests share no files through
// this class. Expected texts are mostly spelled out to the byte, so a change in the tool's number
// format, entry order or wording shows up here and has to be made in both places.
class WorldgenTest : public tooltest::ToolFolderTest {
protected:
    WorldgenTest() : ToolFolderTest("kedo-worldgen") {}

    void SetUp() override {
        ToolFolderTest::SetUp();
        // The values here are chosen to be seen changing: a mesh in a folder, one weapon line, and
        // maxHull ahead of maxShield. The class test below expects exact text derived from this
        // template, comment line included, so editing it means editing that text too.
        Put("t/unit.odf", "// a unit\n[GameObjectClass]\ngeometryName = \"Meshes/buggy.msh\"\n\n"
                          "[Weapons]\nweaponObj1 = \"hp_a\" \"old_gun\" 0 1 0 \"hp_a\" \"\" \"\"\n\n"
                          "[Status]\nmaxHull = 100\nmaxShield = 5\n");
        // The mixed case of the file name matters: objects ask for the class as "prop", so the
        // lookup has to ignore case on hosts whose file names do not.
        Put("t/Prop.ODF", "[GameObjectClass]\nclassLabel = \"gameobject\"\n");
    }

    // Options come first and the caller's arguments last, so one call can name several
    // descriptions. Tests that need another output folder or other templates call Tool directly.
    Run Worldgen(const std::string& arguments) const {
        return Tool(KEDO_WORLDGEN, "--out out --classes t " + arguments);
    }
    // The entry of an object in a world file, from its first line to its closing brace.
    static std::string Entry(const std::string& world, const std::string& head) {
        // The head should end with the label's closing quote, as in Object("a", so that it cannot
        // match a longer label that begins the same way. The entry runs to the first closing brace
        // at a line's end; the 2 keeps that brace and its newline. A missing entry gives a text
        // naming the head, so a failed comparison shows what was not found.
        const size_t at = world.find(head);
        if (at == std::string::npos) return "(no " + head + ")";
        return world.substr(at, world.find("}\n", at) + 2 - at);
    }
};

TEST_F(WorldgenTest, TheHarnessWorldIsWrittenTheSameByTwoRuns) {
    // The harness uses the demo campaign's templates from the source tree, not the two small ones
    // the fixture puts in t.
    const std::string args = std::string("--classes ") + KEDO_SOURCE_DIR + "/data/demo/campaign/templates " +
                             KEDO_SOURCE_DIR + "/data/demo/campaign/harness.wdesc";
    ASSERT_EQ(Tool(KEDO_WORLDGEN, "--out one " + args).status, 0) << Get("stderr");
    ASSERT_EQ(Tool(KEDO_WORLDGEN, "--out two " + args).status, 0) << Get("stderr");
    EXPECT_EQ(Get("stderr"), "");
    const std::vector<std::string> names = Names("one");
    EXPECT_EQ(names, Names("two"));
    // Two runs that both wrote nothing would also compare equal, so the main files are required by
    // name before contents are compared.
    for (const char* name : {"harness.wld", "harness.pth.txt", "harness.CIN", "sounds.txt", "sounds.ssc",
                             "music.txt", "prop.odf", "harness_depot.mesh.txt"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    for (const std::string& name : names) EXPECT_EQ(Get("one/" + name), Get("two/" + name)) << name;
}

TEST_F(WorldgenTest, EachPlaceFormAndYawGivesItsPosition) {
    // Each object takes its position by a different route, and the numbers are picked so that no
    // two routes give the same answer. A line path is start, step and count: 0,0,0 with step
    // 2,0,-1 and count 4 gives points up to 6,0,-3. Object h tests number printing: 1e20 comes out
    // as the digits of the nearest 32-bit float, and 0.00002 keeps its short form.
    Put("w.wdesc", "world w\nscript S\nclass unit like unit\n"
                   "path p type 1 1,2,3 4,5,6\n"
                   "path l line 0,0,0 2,0,-1 4\n"
                   "region r box 10,0,10 2,2,2 yaw 90\n"
                   "region r sphere 30,0,30 5\n"
                   "object a unit at 1.5,-2,3 yaw 90 team 2 player 1\n"
                   "object b unit on p 1 team 1\n"
                   "object c unit on l 3\n"
                   "object d unit in r yaw 180\n"
                   "object e unit near a 1,1,1 wave north\n"
                   "object \"f g\" unit on p\n"
                   "object h unit at 0.00002,1e20,-0 yaw 180\n");
    ASSERT_EQ(Worldgen("w.wdesc").status, 0) << Get("stderr");
    const std::string world = Get("out/w.wld");
    // Properties come out as team, player, position, rotation, though the description gives the
    // yaw first. The rotation is a quaternion with its scalar first, turning about Y by half the
    // yaw: 90 degrees gives cos 45 = sin 45 = 0.7071.
    EXPECT_EQ(Entry(world, "Object(\"a\""),
              "Object(\"a\", \"unit\")\n{\n    Team(2);\n    "
              "playerIndex_bcbbcbcbbbbbcbcccbcbbbbbcbccbccbbbbbbbbb(1);\n"
              "    Position(1.5, -2.0, 3.0);\n    Rotation(0.707106769, 0.0, 0.707106769, 0.0);\n}\n");
    // Path points count from 0, so number 1 is the second point.
    EXPECT_NE(Entry(world, "Object(\"b\"").find("    Position(4.0, 5.0, 6.0);\n"), std::string::npos);
    // Point 3 is the start plus three steps: 3 * 2 = 6 and 3 * -1 = -3.
    EXPECT_NE(Entry(world, "Object(\"c\"").find("    Position(6.0, 0.0, -3.0);\n"), std::string::npos);
    // Region r has two shapes, and the object lands at the centre of the first, the box, not at
    // the sphere's 30,0,30. It takes its own yaw of 180 rather than the box's 90; half of 180
    // makes the scalar cos 90, which must print as 0.0 with no rounding residue.
    EXPECT_NE(Entry(world, "Object(\"d\"")
                  .find("    Position(10.0, 0.0, 10.0);\n    Rotation(0.0, 0.0, 1.0, 0.0);"),
              std::string::npos);
    // The offset is added along the world's axes: 1.5 + 1, -2 + 1, 3 + 1. Neither the yaw nor the
    // team of a is passed on, so the rotation is the identity and the team is the default 0.
    EXPECT_EQ(Entry(world, "Object(\"e\""),
              "Object(\"e\", \"unit\")\n{\n    Team(0);\n    "
              "wave_cbccccbbcbbcbccbccbcbbcbcbbcbccbbbbbbbbb(\"north\");\n"
              "    Position(2.5, -1.0, 4.0);\n    Rotation(1.0, 0.0, 0.0, 0.0);\n}\n");
    // With no number after the path's name the object stands on point 0. The quotes let a label
    // hold a blank.
    EXPECT_NE(Entry(world, "Object(\"f g\"").find("    Position(1.0, 2.0, 3.0);\n"), std::string::npos);
    // The world file's language reads no exponents and no negative zero.
    EXPECT_NE(
        Entry(world, "Object(\"h\"")
            .find("    Position(0.00002, 100000002004087734272.0, 0.0);\n    Rotation(0.0, 0.0, 1.0, 0.0);"),
        std::string::npos)
        << world;
    // Running the search on into "bounds" also pins the order of the two entries.
    EXPECT_NE(world.find("script_bbbbbccbcbbbbcbcccbcbbbcccbbbcbbbbbbbbbb(\"S\");\nbounds"),
              std::string::npos);
    // The description names no terrain, so this is the default.
    EXPECT_NE(world.find("terrainName(\"campaign.ter\");"), std::string::npos);
    // One region of two shapes: the box turned, the sphere by its radius.
    EXPECT_NE(world.find("Region(\"r\", 0)\n{\n    Size(2.0, 2.0, 2.0);\n    Position(10.0, 0.0, 10.0);\n"
                         "    Rotation(0.707106769, 0.0, 0.707106769, 0.0);\n}\nRegion(\"r\", 1)\n{\n"
                         "    Size(5.0, 0.0, 0.0);\n    Position(30.0, 0.0, 30.0);\n}\n"),
              std::string::npos)
        << world;
    // The first number after a path's name is its type, 0 unless given. The count of 4 includes
    // the start point, so l has four points and not five.
    EXPECT_EQ(Get("out/w.pth.txt"),
              "# The paths of world w, written by worldgen.\n"
              "path p 1 0 0\npoint 1.0 2.0 3.0\npoint 4.0 5.0 6.0\n"
              "path l 0 0 0\npoint 0.0 0.0 0.0\npoint 2.0 0.0 -1.0\npoint 4.0 0.0 -2.0\n"
              "point 6.0 0.0 -3.0\n");
}

TEST_F(WorldgenTest, ClassesTakeTheirTemplateWithTheirWeaponsHullAndParts) {
    // The last line declares Big again with equal fields, which is accepted because names compare
    // with case aside; differing fields would be a conflict. Object b uses prop without declaring
    // it, so the template itself serves as the class.
    Put("w.wdesc",
        "class big like UNIT weapon gun_a,gun_b hull 250 parts hatch,mast\n"
        "world w\nobject a big at 0,0,0\nobject b prop at 0,0,0\n"
        "class Big like unit weapon gun_a,gun_b hull 250 parts hatch,mast  # the same, case aside\n");
    ASSERT_EQ(Worldgen("w.wdesc").status, 0) << Get("stderr");
    // The mesh is renamed after the class and loses its folder. The template's weapon line is
    // repeated for each weapon, with the gun's name replaced and the first number counting up from
    // 0. The old maxHull line is dropped and the new one goes at the end of its section, after
    // maxShield. The header keeps the template's name as the description spelled it.
    EXPECT_EQ(Get("out/big.odf"), "// Class big, written by worldgen from template UNIT.\n"
                                  "// a unit\n[GameObjectClass]\ngeometryName = \"big.msh\"\n\n"
                                  "[Weapons]\nweaponObj1 = \"hp_a\" \"gun_a\" 0 1 0 \"hp_a\" \"\" \"\"\n"
                                  "weaponObj2 = \"hp_a\" \"gun_b\" 1 1 0 \"hp_a\" \"\" \"\"\n\n"
                                  "[Status]\nmaxShield = 5\nmaxHull = 250.0\n");
    const std::string mesh = Get("out/big.mesh.txt");
    EXPECT_NE(mesh.find("model hatch\n  parent big\n"), std::string::npos) << mesh;
    EXPECT_NE(mesh.find("model mast\n  parent big\n"), std::string::npos) << mesh;
    // A template named as a class is written as it is.
    EXPECT_EQ(Get("out/prop.odf"), "// Class prop, written by worldgen from template prop.\n"
                                   "[GameObjectClass]\nclassLabel = \"gameobject\"\n");
}

TEST_F(WorldgenTest, CutScenesSoundsAndTheirSilentSamples) {
    Put("w.wdesc",
        "world w\ncin opening 3 2.5 at 1,2,3\nsound v1 2 vo\nsound fx 0.5\nmusic theme\nambience wind\n");
    ASSERT_EQ(Worldgen("w.wdesc").status, 0) << Get("stderr");
    const std::string cin = Get("out/w.CIN");
    size_t shots = 0;
    // Searching again from one past the last match counts each shot once and cannot stall on the
    // same place.
    for (size_t at = cin.find("Shot() { Position(\"opening\");"); at != std::string::npos;
         at = cin.find("Shot() { Position(\"opening\");", at + 1))
        ++shots;
    EXPECT_EQ(shots, 3u) << cin;
    // The cut-scene becomes a path of its own name, and the shot's 2.5 seconds follow the position
    // on its point line.
    EXPECT_NE(Get("out/w.pth.txt").find("path opening 0 0 0\npoint 1.0 2.0 3.0 2.5 0\n"), std::string::npos);
    // The list is sorted by name, so fx comes before v1 although it was declared later. An
    // ambience makes a left and a right sample, both looped; the music goes to music.txt instead.
    EXPECT_EQ(Get("out/sounds.txt"),
              "# The synthetic worlds' sounds (sndbank's list), silent samples written by worldgen.\n"
              "fx fx.wav pcm8\nv1 v1.wav pcm8\nwind_l wind_l.wav pcm8 loop\n"
              "wind_r wind_r.wav pcm8 loop\n");
    EXPECT_NE(Get("out/sounds.ssc").find("sound(\"v1\")\n{\n  file(\"v1\");\n  category(\"vo\");\n}\n"),
              std::string::npos);
    EXPECT_NE(Get("out/music.txt").find("theme theme.wav\n"), std::string::npos);
    // 2 s of 16-bit samples at 4000 a second, after the 44-byte header.
    EXPECT_EQ(Get("out/v1.wav").size(), 44u + 2u * 8000u);
    // Half a second is 2000 samples of two bytes.
    EXPECT_EQ(Get("out/fx.wav").size(), 44u + 2u * 2000u);
}

TEST_F(WorldgenTest, ALabelPlacedTwiceWarnsAndIsWritten) {
    Put("w.wdesc", "world w\nclass unit like unit\nobject a unit at 0,0,0\n\nobject A unit at 1,0,0\n");
    const Run run = Worldgen("w.wdesc");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "worldgen w.wdesc:5: warning: label \"A\" is placed twice\n");
    EXPECT_NE(Get("out/w.wld").find("Object(\"A\""), std::string::npos);
}

TEST_F(WorldgenTest, EveryBadDescriptionGivesItsMessageAndWritesNothing) {
    struct Case {
        const char* text;
        // Begins with the number of the offending line; comment lines count towards it.
        const char* message; // after "worldgen in.wdesc:"
    };
    // One character over the limit of 31 for path and cut-scene names. The 200 characters of the
    // other exceed both the label limit of 63 and the 40 that a message quotes.
    const std::string longName(32, 'n');
    const std::string hugeName(200, 'n');
    // Several pairs differ in case alone (w and W, p and P, s and S) to show that such names
    // clash. Range cases sit at or just past a bound where they can: a path of one point accepts
    // number 0 and nothing else, and a line's count of 0 misses its minimum by one. The
    // twenty-digit count has to be refused as a number, not wrapped into some value in range. An
    // ambience called wind makes wind_l and wind_r, so another sound may not make either name.
    const std::vector<Case> cases = {
        {"world w\nteleport a\n", "2: unknown word \"teleport\""},
        {"script S\nworld w\n", "1: \"script\" comes before \"world\""},
        {"# a comment\nobject a unit at 0,0,0\n", "2: \"object\" comes before \"world\""},
        {"world w\nworld W\n", "2: world \"W\" is already described at in.wdesc:1"},
        {"world w x\n", "1: \"x\" is not a field of \"world\""},
        {"world\n", "1: \"world\" needs a world's name"},
        {"world w\nclock soon\n", "2: \"soon\" is not a whole number"},
        {"world w\nobject a unit at 1,2\n", "2: \"1,2\" is not a vector X,Y,Z"},
        {"world w\nobject a unit at 1,2,nan\n", "2: \"1,2,nan\" is not a vector X,Y,Z"},
        {"world w\nobject a unit at 0,0,0 yaw\n", "2: \"object\" needs the yaw"},
        {"world w\nobject a unit at 0,0,0 team 99\n", "2: the team 99 is not from 0 to 15"},
        {"world w\nobject a unit beside b\n", "2: \"beside\" is not a place (at, on, in or near)"},
        {"world w\nobject a unit at 0,0,0 colour red\n", "2: \"colour\" is not a field of \"object\""},
        {"world w\nobject a unit on nowhere\n", "2: path \"nowhere\" is not declared before"},
        {"world w\nobject a unit in nowhere\n", "2: region \"nowhere\" is not declared before"},
        {"world w\nobject a unit near b 0,0,0\n", "2: object \"b\" is not placed before"},
        {"world w\npath p 0,0,0\nobject a unit on p 1\n", "3: a point's number 1 is not from 0 to 0"},
        {"world w\nobject a ghost at 0,0,0\n", "2: class \"ghost\" is neither declared nor a template"},
        {"class a like ghost\n", "1: template \"ghost\" is not found"},
        {"class a unit\n", "1: \"class NAME\" is followed by \"like TEMPLATE\""},
        {"class a like unit hull 5\nclass A like unit hull 6\n",
         "2: class \"A\" conflicts with its declaration at in.wdesc:1"},
        {"class a like unit parts x\nclass a like unit\n",
         "2: class \"a\" conflicts with its declaration at in.wdesc:1"},
        {"class a like unit hull -1\n", "1: the hull must be above 0"},
        {"world w\npath p\n", "2: path \"p\" has no points"},
        {"world w\npath p type 1\n", "2: path \"p\" has no points"},
        {"world w\npath p type 7 0,0,0\n", "2: the path's type 7 is not from 0 to 2"},
        {"world w\npath p 0,0,0\npath P 1,1,1\n", "3: path \"P\" is declared twice"},
        {"world w\npath p line 0,0,0 1,0,0 100000000000000000000\n",
         "2: \"100000000000000000000\" is not a whole number"},
        {"world w\npath p line 0,0,0 1,0,0 5000\n", "2: the count 5000 is not from 1 to 1000"},
        {"world w\npath p line 0,0,0 1,0,0 0\n", "2: the count 0 is not from 1 to 1000"},
        {"world w\nregion r cube 0,0,0 1,1,1\n", "2: \"cube\" is not a shape (box or sphere)"},
        {"world w\nregion r sphere 0,0,0 -1\n", "2: a radius cannot be below 0"},
        {"world w\ncin c 0 2\n", "2: the shots 0 is not from 1 to 100"},
        {"world w\ncin c 2 0\n", "2: a shot lasts more than 0 and at most 600 seconds"},
        {"world w\ncin c 2 1 at here\n", "2: \"here\" is not a vector X,Y,Z"},
        {"world w\npath c 0,0,0\ncin c 1 1\n",
         "3: cut-scene \"c\" has the name of a path; its camera path takes it"},
        {"sound s 2 loud\n", "1: \"loud\" is not a field of \"sound\""},
        {"sound s 2\nsound S 3\n", "2: sound \"S\" conflicts with its earlier declaration"},
        {"music m 1e9\n", "1: a sound lasts more than 0 and at most 600 seconds"},
        {"ambience wind\nsound wind_r 1\n",
         "2: sound \"wind_r\" makes the sample \"wind_r\" that \"wind\" makes"},
        {"music wind_l\nambience WIND\n",
         "2: sound \"WIND\" makes the sample \"wind_l\" that \"wind_l\" makes"},
        {"world w\nobject \"a unit at 0,0,0\n", "2: a quote is not closed"},
        {"world a/b\n", "1: a world's name \"a/b\" holds a character it cannot hold"},
    };
    std::vector<Case> named = cases;
    const std::string longPath = "world w\npath " + longName + " 0,0,0\n";
    const std::string longPathMessage =
        "2: a path's name \"" + longName + "...\" is longer than 31 characters";
    const std::string longCin = "world w\ncin " + longName + " 1 1\n";
    const std::string longCinMessage =
        "2: a cut-scene's name \"" + longName + "...\" is longer than 31 characters";
    const std::string hugeLabel = "world w\nobject " + hugeName + " unit at 0,0,0\n";
    const std::string hugeLabelMessage =
        "2: an object's label \"" + hugeName.substr(0, 40) + "...\" is longer than 63 characters";
    // Case stores bare pointers, so the strings built above must stay alive and unchanged until
    // the loop ends; passing a temporary here would leave the pointer dangling.
    named.push_back({longPath.c_str(), longPathMessage.c_str()});
    named.push_back({longCin.c_str(), longCinMessage.c_str()});
    named.push_back({hugeLabel.c_str(), hugeLabelMessage.c_str()});
    // An existing file gives the folder something to lose: the loop checks that nothing joins it,
    // and the last line that its contents are untouched.
    Put("out/keep.wld", "as it was\n");
    for (const Case& c : named) {
        Put("in.wdesc", c.text);
        const Run run = Worldgen("in.wdesc");
        EXPECT_EQ(run.status, 2) << c.text;
        // The whole of stderr is compared, so a second message after the first would fail too.
        EXPECT_EQ(run.err, std::string("worldgen in.wdesc:") + c.message + "\n") << c.text;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Names("out"), std::vector<std::string>{"keep.wld"}) << c.text;
    }
    EXPECT_EQ(Get("out/keep.wld"), "as it was\n");
}

TEST_F(WorldgenTest, ABadSecondFileStopsTheFirstFromBeingWritten) {
    Put("a.wdesc", "world a\n");
    // World names are shared by all descriptions of one run, and one description may hold several
    // worlds. The error is in the second file, yet it must also hold back world a from the first,
    // so writing cannot begin until all files have been read.
    Put("b.wdesc", "world b\nworld a\n");
    const Run run = Worldgen("a.wdesc b.wdesc");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "worldgen b.wdesc:2: world \"a\" is already described at a.wdesc:1\n");
    // The fixture never makes out, so its absence shows that the tool did not even create the
    // folder.
    EXPECT_FALSE(std::filesystem::exists(Path("out")));
}

// Status 1 stands for trouble with files, as opposed to 2 for a bad description.
TEST_F(WorldgenTest, AFileThatCannotBeReadOrWrittenExitsOne) {
    Run run = Worldgen("missing.wdesc");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("missing.wdesc"), std::string::npos) << run.err;
    Put("w.wdesc", "world w\n");
    // A plain file stands where the output folder should go, so the folder cannot be made; the
    // file must survive the attempt.
    Put("file", "not a folder\n");
    run = Tool(KEDO_WORLDGEN, "--out file w.wdesc");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Get("file"), "not a folder\n");
    // A folder where the world's file belongs: that file is not written, and the tool says so.
    std::filesystem::create_directories(Path("out/w.wld"));
    run = Worldgen("w.wdesc");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("w.wld"), std::string::npos) << run.err;
}

TEST_F(WorldgenTest, AFullDiskKeepsTheOldFilesAndLeavesNoneBeside) {
    // The sample of 2 s is larger than what the full disk takes.
    Put("w.wdesc", "world w\nsound v 2 vo\n");
    // The old sample must still be there after the failed write, which rules out truncating the
    // target before the new bytes are complete.
    Put("out/v.wav", "the good sample");
    const Run run = ToolOnFullDisk(KEDO_WORLDGEN, "--out out w.wdesc");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("v.wav"), std::string::npos) << run.err;
    EXPECT_EQ(Get("out/v.wav"), "the good sample");
    // The dot after the name matters: it finds leftovers such as a partly written v.wav.something,
    // while v.wav itself does not match.
    for (const std::string& name : Names("out")) EXPECT_EQ(name.find("v.wav."), std::string::npos) << name;
}

} // namespace

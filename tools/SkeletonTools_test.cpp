// Skeleton files through the writer and the reader, and the animpack and animplay programs on
// descriptions and files written here and on the demo disc's figure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/scene/animation/AnimationFileBuilder_test.h"
#include "engine/scene/skeleton/KedoSkeleton.h"
#include "tools/AnimDescription.h"
#include "tools/RunTool_test.h"

namespace {

std::vector<uint8_t> Pack(const std::string& text, bool* ok = nullptr) {
    std::istringstream in(text);
    animdesc::Description d;
    const bool parsed = animdesc::Parse("test.txt", in, d);
    if (ok) *ok = parsed;
    return parsed ? animdesc::Write(d) : std::vector<uint8_t>();
}

KedoSkeleton* Read(const std::vector<uint8_t>& bytes) {
    KedoFile file(nullptr, "rb");
    file.LoadBytesForTests(bytes.data(), int32_t(bytes.size()));
    return new (false) KedoSkeleton(file, "packed.skl");
}

// Both chunk tags, every kind, link lengths and bend factors, behind chunks the reader skips.
TEST(SkeletonWriter, RoundTripsThroughTheReader) {
    for (const char* tag : {"SKEL", "SKL2"}) {
        const std::string text = std::string("chunk ANM2 01020304\n"
                                             "chunk JUNK\n"
                                             "skeleton ") +
                                 tag +
                                 "\n"
                                 "  effector Pelvis free\n"
                                 "  effector arm single upper 0.75\n"
                                 "  effector knee double upper 0.5 lower 0.45 bend -1   # bends back\n"
                                 "  effector odd 7 bend 2.5 lower 3\n"
                                 "end\n";
        KedoSkeleton* s = Read(Pack(text));
        ASSERT_EQ(s->GetEffectorCount(), 4) << tag;
        EXPECT_EQ(s->GetVersion(), std::string(tag) == "SKL2" ? 1 : 0);
        struct Want {
            const char* name;
            int kind;
            float x, y, z;
        };
        const Want want[] = {
            {"pelvis", 0, 0.0f, 0.0f, 0.0f},
            {"arm", 1, 0.75f, 0.0f, 0.0f},
            {"knee", 2, 0.5f, 0.45f, -1.0f},
            {"odd", 0, 0.0f, 3.0f, 2.5f}, // kind 7 reads as free
        };
        for (int i = 0; i < 4; ++i) {
            const KedoSkeletonEndEffectorNode& e = s->GetEffector(i);
            EXPECT_EQ(e.nameCRC, CalcLowerCRC(want[i].name, 0)) << tag << " " << want[i].name;
            EXPECT_EQ(e.GetEffectorType(), want[i].kind) << want[i].name;
            EXPECT_EQ(e.offset.x, want[i].x) << want[i].name;
            EXPECT_EQ(e.offset.y, want[i].y) << want[i].name;
            EXPECT_EQ(e.offset.z, want[i].z) << want[i].name;
        }
        s->Release();
    }
}

TEST(SkeletonWriter, WritesTheChunksInTheirOrder) {
    const std::vector<uint8_t> bytes = Pack("skeleton SKEL\neffector a free\nend\nchunk ABCD ff\n");
    const std::string data(bytes.begin(), bytes.end());
    // HEDR, then SKEL (count 1 and one 20-byte record), then ABCD with its byte.
    ASSERT_EQ(data.size(), 8u + 8 + 4 + 20 + 8 + 1);
    EXPECT_EQ(data.substr(0, 4), "HEDR");
    EXPECT_EQ(uint8_t(data[4]), data.size() - 8);
    EXPECT_EQ(data.substr(8, 4), "SKEL");
    EXPECT_EQ(uint8_t(data[12]), 24);
    EXPECT_EQ(data.substr(40, 4), "ABCD");
    EXPECT_EQ(uint8_t(data[48]), 0xFF);
}

TEST(SkeletonWriter, RejectsBadDescriptions) {
    const char* cases[] = {
        "skeleton SKL3\nend\n",                      // not an effector chunk tag
        "skeleton\neffector a\nend\n",               // kind missing
        "skeleton\neffector a bent\nend\n",          // unknown kind
        "skeleton\neffector a free upper\nend\n",    // value missing
        "skeleton\neffector a free length 2\nend\n", // unknown value
        "skeleton\neffector a free upper x\nend\n",  // not a number
        "skeleton\neffector a free\n",               // no end
        "skeleton\nbone a\nend\n",                   // unknown word in the block
        "chunk ABC 00\n",                            // three-character tag
        "chunk ABCD 0\n",                            // half a byte
        "skeletons\n",                               // unknown word
    };
    for (const char* text : cases) {
        bool ok = true;
        testing::internal::CaptureStderr();
        Pack(text, &ok);
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok) << text;
        EXPECT_NE(message.find("animpack: test.txt:"), std::string::npos) << text;
    }
}

class AnimToolsTest : public tooltest::ToolFolderTest {
protected:
    AnimToolsTest() : ToolFolderTest("kedo-animtools") {}

    static std::string Figure() { return std::string(KEDO_DEMO_DISC) + "/Meshes/figure.gcm"; }
};

TEST_F(AnimToolsTest, AnimpackWritesTheFileOrSaysWhy) {
    Put("s.txt", "skeleton\neffector pelvis free\nend\n");
    Run run = Tool(KEDO_ANIMPACK, "s.txt s.skl");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Get("s.skl").substr(0, 4), "HEDR");
    EXPECT_EQ(Tool(KEDO_ANIMPACK, "s.txt").status, 2);
    run = Tool(KEDO_ANIMPACK, "missing.txt out.skl");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("missing.txt"), std::string::npos);
    Put("bad.txt", "skeleton\neffector a\nend\n");
    run = Tool(KEDO_ANIMPACK, "bad.txt out.skl");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("bad.txt:2"), std::string::npos) << run.err;

    // Nothing to pack (an empty "HEDR" that never loads), or a folder: a message, nothing written.
    std::filesystem::create_directories(Path("folder.txt"));
    Put("empty.txt", "");
    Put("comments.txt", "# a skeleton, some day\n\n");
    for (const char* in : {"empty.txt", "comments.txt", "folder.txt"}) {
        run = Tool(KEDO_ANIMPACK, std::string(in) + " out.skl");
        EXPECT_EQ(run.status, 1) << in;
        EXPECT_NE(run.err.find(in), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(Path("out.skl"))) << in;
    }
}

// The numbers of an output line after its first `skip` words.
std::vector<float> Numbers(const std::string& line, size_t skip) {
    std::istringstream in(line);
    std::vector<float> out;
    std::string w;
    for (size_t i = 0; in >> w; ++i) {
        if (i < skip) continue;
        char* end = nullptr;
        const float v = std::strtof(w.c_str(), &end);
        if (!*end) out.push_back(v);
    }
    return out;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void ExpectNumbers(const std::string& line, size_t skip, const std::vector<float>& want) {
    const std::vector<float> got = Numbers(line, skip);
    ASSERT_EQ(got.size(), want.size()) << line;
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-3f) << line;
}

// A 4-frame cycle played a frame a step on the demo figure: the pelvis walks along x, the left arm
// aims up its y axis, the head is a straight two-link chain, the tail exists nowhere.
TEST_F(AnimToolsTest, AnimplayPrintsEachStepsPoses) {
    Put("f.txt", "skeleton\n"
                 "  effector pelvis free\n"
                 "  effector arm_l single\n"
                 "  effector head double upper 0.3 lower 0.2 bend 1\n"
                 "  effector tail free\n"
                 "end\n");
    ASSERT_EQ(Tool(KEDO_ANIMPACK, "f.txt f.skl").status, 0);
    using namespace animfile;
    std::vector<Bone> bones = {{"pelvis"}, {"arm_l", 1}, {"head", 2}, {"tail"}};
    for (uint32_t f = 0; f <= 4; ++f) {
        bones[0].keys.push_back({f, {0.5f * float(f), 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}});
        bones[1].keys.push_back({f, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}});
        bones[2].keys.push_back({f, {0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}});
        bones[3].keys.push_back({f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}});
    }
    Put("f.anm", Chunk("HEDR", Chunk("ANM2", Cycles({{"wave", 0, 4, 4.0f}}) + KeyFrames("KFR2", bones))));

    const Run run = Tool(KEDO_ANIMPLAY, Figure() + " f.skl f.anm Wave 2 --dt 0.25");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 1u + 2 * 6) << run.out;
    EXPECT_EQ(lines[0], "animplay Wave frames 4 rate 4 effectors 4");
    for (int step = 1; step <= 2; ++step) {
        const size_t at = 1 + size_t(step - 1) * 6;
        EXPECT_EQ(lines[at], "step " + std::to_string(step) + " phase " + (step == 1 ? "0.25" : "0.5"));
        EXPECT_EQ(lines[at + 1].substr(0, 17), "  pelvis rotation");
        ExpectNumbers(lines[at + 1], 2, {0.0f, 0.0f, 0.0f, 1.0f, 0.5f * float(step), 1.0f, 0.0f});
        const float s = std::sqrt(0.5f);
        ExpectNumbers(lines[at + 2], 2, {0.0f, 0.0f, s, s, 0.0f, 0.0f, 0.0f});
        ExpectNumbers(lines[at + 3], 2, {0.0f, 0.0f, 0.0f, 1.0f, 0.3f, 0.0f, 0.0f});
        // The mesh has no node "tail", so no text for its CRC either.
        char tail[32];
        std::snprintf(tail, sizeof tail, "  #%08X unbound", CalcLowerCRC("tail", 0));
        EXPECT_EQ(lines[at + 4], tail);
        EXPECT_EQ(lines[at + 5], "  root delta position 0 0 0 rotation 0 0 0 1");
    }
}

// The demo disc's figure: its skeleton, packed with its cycles in one file, binds every effector to
// the mesh's bone nodes, and a whole cycle's worth of steps comes back to the start.
TEST_F(AnimToolsTest, DemoFigurePlaysItsCyclesOnEveryBone) {
    const std::string anm = std::string(KEDO_DEMO_DISC) + "/Meshes/figure.anm";
    for (const char* cycle : {"idle", "walk"}) {
        const Run header = Tool(KEDO_ANIMPLAY, Figure() + " " + anm + " " + anm + " " + cycle + " 0");
        ASSERT_EQ(header.status, 0) << header.err;
        const std::vector<float> info = Numbers(header.out, 2); // frames N rate R effectors E
        ASSERT_EQ(info.size(), 3u) << header.out;
        const int frames = int(info[0]);
        const int steps = frames;
        // One frame a step: dt = 1 / rate.
        char dt[32];
        std::snprintf(dt, sizeof dt, "%.9g", 1.0 / double(info[1]));
        const Run run = Tool(KEDO_ANIMPLAY, Figure() + " " + anm + " " + anm + " " + cycle + " " +
                                                std::to_string(steps) + " --dt " + dt);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.find("unbound"), std::string::npos) << cycle;
        const std::vector<std::string> lines = Lines(run.out);
        const size_t perStep = 2 + size_t(info[2]);
        ASSERT_EQ(lines.size(), 1 + size_t(steps) * perStep) << cycle;
        // Each step's phase is truncated to 1/65536, so the end may fall short by a step or so each.
        const std::string& last = lines[1 + size_t(steps - 1) * perStep];
        EXPECT_EQ(last.substr(0, 5 + std::to_string(steps).size()), "step " + std::to_string(steps)) << last;
        const std::vector<float> phase = Numbers(last, 3);
        ASSERT_EQ(phase.size(), 1u) << last;
        EXPECT_LE(std::fmin(phase[0], 1.0f - phase[0]), float(steps) / 65536.0f) << cycle << ": " << last;
    }
}

TEST_F(AnimToolsTest, AnimplayFailsOnWhatDoesNotLoad) {
    Put("f.txt", "skeleton\neffector pelvis free\nend\n");
    ASSERT_EQ(Tool(KEDO_ANIMPACK, "f.txt f.skl").status, 0);
    Put("empty.txt", "skeleton\nend\n");
    ASSERT_EQ(Tool(KEDO_ANIMPACK, "empty.txt empty.skl").status, 0);
    using namespace animfile;
    Put("f.anm",
        Chunk("HEDR",
              Chunk("ANM2",
                    Cycles({{"wave", 0, 1}}) +
                        KeyFrames("KFR2", {{"pelvis", 0, {{0, {}, {0, 0, 0, 1}}, {1, {}, {0, 0, 0, 1}}}}}))));
    Put("junk.gcm", "not a mesh");
    struct Case {
        std::string arguments;
        int status;
        const char* says;
    };
    const std::string figure = Figure();
    const Case cases[] = {
        {"", 2, "usage"},
        {figure + " f.skl f.anm wave", 2, "usage"},
        {figure + " f.skl f.anm wave many", 2, "usage"},
        {figure + " f.skl f.anm wave -1", 2, "usage"},
        {figure + " f.skl f.anm wave 1 --dt", 2, "usage"},
        {figure + " f.skl f.anm wave 1 --dt fast", 2, "usage"},
        {figure + " f.skl f.anm wave 1 extra", 2, "usage"},
        {"none.gcm f.skl f.anm wave 1", 1, "none.gcm"},
        {"junk.gcm f.skl f.anm wave 1", 1, "junk.gcm"},
        {figure + " none.skl f.anm wave 1", 1, "none.skl"},
        {figure + " empty.skl f.anm wave 1", 1, "empty.skl"},
        {figure + " f.skl f.anm run 1", 1, "no cycle run"},
        {figure + " f.skl none.anm wave 1", 1, "none.anm"},
    };
    for (const Case& c : cases) {
        const Run run = Tool(KEDO_ANIMPLAY, c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.arguments << "\n" << run.err;
    }
    // Zero steps: the header line only.
    const Run run = Tool(KEDO_ANIMPLAY, figure + " f.skl f.anm wave 0");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "animplay wave frames 1 rate 30 effectors 1\n");
}

} // namespace

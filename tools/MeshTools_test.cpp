// Runs the built meshpack and meshinfo on mesh descriptions written here, and meshinfo on the demo
// disc. The expected trees follow from the descriptions: the mesh's box (the box of every vertex
// unless given) is taken off the top-level nodes, hard points lose their geometry, and the materials'
// kinds come from their attribute words.
#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "tools/RunTool_test.h"

namespace {

class MeshToolsTest : public tooltest::ToolFolderTest {
protected:
    MeshToolsTest() : ToolFolderTest("kedo-meshtools") {}

    // Packs text into name and prints it with meshinfo.
    Run PackAndShow(const std::string& name, const std::string& text) {
        Put(name + ".txt", text);
        const Run pack = Tool(KEDO_MESHPACK, name + ".txt " + name);
        EXPECT_EQ(pack.status, 0) << pack.err;
        return Tool(KEDO_MESHINFO, name);
    }
};

TEST_F(MeshToolsTest, TexturedBoxWithHardPointAndLight) {
    const Run run = PackAndShow("box.msh", R"(
mesh Crate
material
  name wood
  colour 1 0.5 0.5 1
  param 2
  attributes 0
  texture 0 crate.gct
end
model box
  flags 1
  scale 2 2 2
  segment
    material 0
    p -1 -1 -1
    p 1 -1 -1
    p 1 1 -1
    p -1 1 -1
    n 0 0 -1
    n 0 0 -1
    n 0 0 -1
    n 0 0 -1
    uv0 0 0
    uv0 1 0
    uv0 1 1
    uv0 0 1
    tris 0 1 2 0 2 3
  end
end
model hp_top
  parent box
  position 0 1 0
  segment
    p 0 0 0
    p 0.5 0 0
    p 0 -1 0
    tris 0 1 2
  end
end
light point
  colour 1 1 0.5 1
  position 0 3 0
  range 10
end
)");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, R"(mesh box.msh
before re-centring: position 0 0 -0.5 rotation 0 0 0 1 dimensions 1 1 0.5 1
after re-centring: position 0 0 0 rotation 0 0 0 1 dimensions 1 1 0.5 1
Crate position 0 0 0 rotation 0 0 0 1 geometry none
  box position 0 0 0.5 rotation 0 0 0 1 geometry mesh
    segment list vertices 4 faces 2 material NormalMaterial textures crate.gct
    hp_top position 0 1 0 rotation 0 0 0 1 geometry none
  light position 0 3 0.5 rotation 0 0 0 1 light point colour 1 1 0.5 1
)");
}

TEST_F(MeshToolsTest, EverySegmentChunk) {
    const Run run = PackAndShow("segments.msh", R"(
header bare
mesh Chunks
material
  name lit
  attributes 0x10
  texture 0 a.gct
  texture 1 b.gct
  texture 7 h.gct
  texture 8 i.gct
  texture 9 j.gct
end
material
  attributes 0x100
end
model colours
  segment
    material 0
    p 0 0 0
    p 1 0 0
    p 0 1 0
    c 0xFF808080
    c 0xFF808080
    lighting 0xFF808080
    uv3 0 0
    uv8 1 1
    uv9 1 1
    w 0 0.5 1 0.5 0 0 0 0
    strip 0 1 2
  end
  segment
    material 1
    p 0 0 0
    p 1 0 0
    p 0 1 0
    diffuse 0x80FFFFFF
    l 0xFF0000FF
    tris 0 1 2
  end
end
model strips
  flags 1
  segment
    p 0 0 0 1
    p 1 0 0 1
    p 0 1 0 1
    p 1 1 0 1
  end
  segment
    p 0 0 0
    p 1 0 0
    p 0 1 0
    p 1 1 0
    strip 0 1 2 3
    strip 3 2 1
  end
  segment
    shadow
    p 0 0 0
    p 1 0 0
    p 1 1 0
    p 0 1 0
    quad 0 1 3 2
  end
end
model packed
  segment gseg
    p 0 0 0
    p 1 0 0
    p 0 1 0
    n 0 0 1
    c 0xFFFFFFFF
    uv1 0 0
    tris 0 1 2 0 0 0 0 0 0 0 0 0 0 0 0
  end
  segment gseg
    p 0 0 0
    p 1 0 0
    p 0 1 0
    strip 0 1 2
  end
  segment gseg
    p 0 0 0
  end
end
)");
    ASSERT_EQ(run.status, 0) << run.err;
    // Only the first four textures make surfaces. A strip list counts the triangles of each strip
    // between its markers: 0 1 2 3 gives two, 3 2 1 one. A second-layout list holds one block of
    // indices per attribute (positions, normals, colours, and two UV sets, since set 1 counts set
    // 0 in): fifteen indices are three positions, one triangle. A second-layout segment without
    // indices is dropped.
    EXPECT_EQ(run.out, R"(mesh segments.msh
before re-centring: position 0.5 0.5 0 rotation 0 0 0 1 dimensions 0.5 0.5 0 1
after re-centring: position 0 0 0 rotation 0 0 0 1 dimensions 0.5 0.5 0 1
Chunks position 0 0 0 rotation 0 0 0 1 geometry none
  colours position -0.5 -0.5 0 rotation 0 0 0 1 geometry mesh
    segment strip vertices 3 faces 1 material HardEdgedMaterial textures a.gct b.gct
    segment list vertices 3 faces 1 material AdditiveMaterial
  strips position -0.5 -0.5 0 rotation 0 0 0 1 geometry mesh
    segment strip vertices 4 faces 2 material none
    segment strip vertices 4 faces 3 material none
    segment strip vertices 4 faces 2 material none
  packed position -0.5 -0.5 0 rotation 0 0 0 1 geometry mesh
    segment packed-list vertices 3 faces 1 material none
    segment packed-strip vertices 3 faces 1 material none
)");
}

TEST_F(MeshToolsTest, ModelKindsParentsAndSkippedChunks) {
    const Run run = PackAndShow("models.msh", R"(
header shadow 1
bounds 0 0.7071068 0 0.7071068 1 0 0 2 1 1 1
chunk CAMR 00000000
chunk AMBI 0000803f
chunk FOGD
chunk MSET 01
chunk FINF 02
extra ZZZZ 0102030405
model
  position 1 0 0
end
model second
  position 1 0 1
  chunk MNDX 07000000
  chunk QQQQ
end
model wheel
  parn second
  rotation 0 0 0.7071068 0.7071068
end
model lost
  parent nowhere
end
model orphan
  parent lost
end
model bone
  type constraint
  parent second
end
model skin
  type skin
  envelopes 4
  segment
    p 0 0 0
    p 1 0 0
    p 0 1 0
    w 0 1 0 0 0 0 0 0
    w 0 1 0 0 0 0 0 0
    w 0 1 0 0 0 0 0 0
    tris 0 1 2
  end
end
model cloth
  type cloth
  segment
    p 0 0 0
    p 1 0 0
    p 0 1 0
    tris 0 1 2
  end
  cloth
    particle 0 0 0
    particle 1 0 0
    particle 0 1 0
    fixed 0
    triangle 0 1 2
    render 0 1 2
    uv 0 0
    uv 1 0
    uv 0 1
    edge 0 1 1
    edge 1 0 0
    bend 0 2
    volume 0 1 0.5 0 0 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1
  end
end
model sail
  type cloth
  segment
    p 0 0 0
    p 1 0 0
    p 0 1 0
    tris 0 1 2
  end
end
)");
    ASSERT_EQ(run.status, 0) << run.err;
    // The box is turned a quarter about y and centred at (1, 0, 0): top-level nodes lose exactly that.
    // A model without a name prints its CRC, 0; the mesh without a name too. Models without a parent
    // look up name 0, which the first model (it has none) answers before the root: they hang under
    // it and keep the placement the file gives them.
    EXPECT_EQ(run.out, R"(mesh models.msh
before re-centring: position 1 0 0 rotation 0 0.7071 0 0.7071 dimensions 2 1 1 1
after re-centring: position 0 0 0 rotation 0 0 0 1 dimensions 2 1 1 1
#00000000 position 0 0 0 rotation 0 0 0 1 geometry none
  #00000000 position 0 0 0 rotation 0 -0.7071 0 0.7071 geometry constraint
    second position 1 0 1 rotation 0 0 0 1 geometry none
      wheel position 0 0 0 rotation 0 0 0.7071 0.7071 geometry none
      bone position 0 0 0 rotation 0 0 0 1 geometry constraint
    skin position 0 0 0 rotation 0 0 0 1 geometry skin
      segment list vertices 3 faces 1 material none
    cloth position 0 0 0 rotation 0 0 0 1 geometry cloth
      segment list vertices 3 faces 1 material none
    sail position 0 0 0 rotation 0 0 0 1 geometry mesh
      segment list vertices 3 faces 1 material none
)");
    EXPECT_NE(run.err.find("model \"lost\" dropped"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("model \"orphan\" dropped"), std::string::npos) << run.err;
}

TEST_F(MeshToolsTest, LightsOfEveryKind) {
    const Run run = PackAndShow("lamps.msh", R"(
mesh lamps
model post
  segment
    p 0 0 0
    p 0 2 0
    p 0.1 0 0
    tris 0 1 2
  end
end
light point
  name bulb
  colour 1 0.9 0.8 1
  position 0 2 0
  range 5
end
light spot
  colour 0 0 1 1
  position 0 2 0
  target 0 2 4
  range 6
  angles 0.3 0.5
end
light directional
  colour 0.5 0.5 0.5 1
  direction 0 -1 0
end
)");
    ASSERT_EQ(run.status, 0) << run.err;
    // The spot looks along +z (no turn); the sun looks straight down: a quarter turn about x.
    EXPECT_EQ(run.out, R"(mesh lamps.msh
before re-centring: position 0.05 1 0 rotation 0 0 0 1 dimensions 0.05 1 0 1
after re-centring: position 0 0 0 rotation 0 0 0 1 dimensions 0.05 1 0 1
lamps position 0 0 0 rotation 0 0 0 1 geometry none
  post position -0.05 -1 0 rotation 0 0 0 1 geometry mesh
    segment list vertices 3 faces 1 material none
  light position -0.05 1 0 rotation 0 0 0 1 light point colour 1 0.9 0.8 1
  light position -0.05 1 0 rotation 0 0 0 1 light spot colour 0 0 1 1
  light position -0.05 -1 0 rotation 0.7071 0 0 0.7071 light directional colour 0.5 0.5 0.5 1
)");
}

// A camera animation is written inside the mesh body as "CAMR" holding "ANIM", little-endian,
// and the mesh still loads.
TEST_F(MeshToolsTest, CameraAnimationChunk) {
    const Run run = PackAndShow("cam.msh", R"(
mesh bridge
model floor
  segment
    p 0 0 0
    p 1 0 0
    p 0 0 1
    tris 0 1 2
  end
end
camera MAIN
  frame 1 2 3 0 0 0 1 1.25
  frame -4 5.5 6 0 0.5 0 0.866 0.75
end
)");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string bytes = Get("cam.msh");
    const auto u32 = [](const std::string& b, size_t at) {
        return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
               uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
    };
    const auto f32 = [&](size_t at) { return std::bit_cast<float>(u32(bytes, at)); };
    const size_t camr = bytes.find("CAMR");
    ASSERT_NE(camr, std::string::npos);
    EXPECT_EQ(bytes.substr(0, 4), "HEDR");
    EXPECT_LT(bytes.find("MSH2"), camr);
    EXPECT_EQ(u32(bytes, camr + 4), 8u + 32u + 4u + 2u * 36u);
    EXPECT_EQ(bytes.substr(camr + 8, 4), "ANIM");
    const size_t body = camr + 16;
    EXPECT_EQ(bytes.substr(body, 5), std::string("MAIN\0", 5));
    EXPECT_EQ(u32(bytes, body + 32), 2u);
    const size_t second = body + 36 + 36;
    EXPECT_EQ(u32(bytes, second), 0u);
    const float expected[] = {-4, 5.5f, 6, 0, 0.5f, 0, 0.866f, 0.75f};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(f32(second + 4 + 4 * size_t(i)), expected[i]) << i;
    EXPECT_EQ(body + 36 + 2 * 36, bytes.size()); // the last chunk of the body and of the header
}

TEST_F(MeshToolsTest, FileThatDoesNotLoadExitsWithOne) {
    Put("bad.txt", "model a\n  segment\n    p 0 0 0\n    chunk NRML 02000000 " + std::string(48, '0') +
                       "\n  end\nend\n");
    ASSERT_EQ(Tool(KEDO_MESHPACK, "bad.txt bad.msh").status, 0);
    Run run = Tool(KEDO_MESHINFO, "bad.msh");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("Mesh bad.msh: chunk \"NRML\""), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("meshinfo: bad.msh did not load"), std::string::npos) << run.err;

    Put("junk.msh", "not a mesh at all");
    run = Tool(KEDO_MESHINFO, "junk.msh");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("not a mesh file"), std::string::npos) << run.err;

    EXPECT_EQ(Tool(KEDO_MESHINFO, "missing.msh").status, 1);
    EXPECT_EQ(Tool(KEDO_MESHINFO, "").status, 2);
    EXPECT_EQ(Tool(KEDO_MESHINFO, "a.msh b.msh").status, 2);
}

TEST_F(MeshToolsTest, BareNamesOnADiscPreferGcmFiles) {
    Put("disc/Meshes/one.txt", "mesh fromgcm\nmodel a\nend\n");
    Put("disc/Meshes/two.txt", "mesh frommsh\nmodel a\nend\n");
    ASSERT_EQ(Tool(KEDO_MESHPACK, "disc/Meshes/one.txt disc/Meshes/thing.gcm").status, 0);
    ASSERT_EQ(Tool(KEDO_MESHPACK, "disc/Meshes/two.txt disc/Meshes/thing.msh").status, 0);
    const Run run = Tool(KEDO_MESHINFO, "--disc disc thing.msh");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\nfromgcm position"), std::string::npos) << run.out;
}

// The names meshview takes on a disc: a disc path or a bare name, the ".msh" name of a ".gcm"
// file as well; the same tree each time, and nothing but the loader's reason when there is none.
TEST_F(MeshToolsTest, NamesOnTheDemoDiscAreTakenAsMeshviewTakesThem) {
    const std::string disc = std::string("--disc '") + KEDO_DEMO_DISC + "' ";
    const Run bare = Tool(KEDO_MESHINFO, disc + "crate.gcm");
    ASSERT_EQ(bare.status, 0) << bare.err;
    EXPECT_EQ(bare.err, "");
    const std::string tree = bare.out.substr(bare.out.find('\n'));
    for (const char* name : {"crate.msh", "Meshes/crate.gcm", "Meshes/crate.msh"}) {
        const Run run = Tool(KEDO_MESHINFO, disc + name);
        ASSERT_EQ(run.status, 0) << name << ": " << run.err;
        EXPECT_EQ(run.out, "mesh " + std::string(name) + tree) << name;
    }
    const Run stem = Tool(KEDO_MESHINFO, disc + "crate");
    EXPECT_EQ(stem.status, 1);
    EXPECT_EQ(stem.err, "Error: File name crate without extension\nError: File crate not found\n"
                        "meshinfo: crate did not load\n");
}

TEST_F(MeshToolsTest, MeshpackRejectsWhatItCannotWrite) {
    const char* cases[] = {
        "model a\n  segment\n    p 0 0\n  end\nend\n",                   // two components
        "model a\n  segment\n    p 0 0 0\n    tris 0 1 2\n  end\nend\n", // index past the vertices
        "model a\n  segment\n    p 0 0 0\n    tris 0 0\n  end\nend\n",   // not a multiple of 3
        "model a\n  segment\n    p 0 0 0\n",                             // no end
        "material\n  texture 10 x.gct\nend\n",
        "header bare\nextra ABCD\n",
        "widget\n",
        "camera MAIN\nend\n",                                                       // no frames
        "camera MAIN\n  frame 1 2 3 0 0 0 1\nend\n",                                // a value missing
        "camera abcdefghijklmnopqrstuvwxyz0123456\n  frame 1 2 3 0 0 0 1 1\nend\n", // name too long
        "",                                      // nothing at all: a header that never loads
        "# only a comment\n\n  # and another\n", // the same
    };
    for (const char* text : cases) {
        Put("in.txt", text);
        const Run run = Tool(KEDO_MESHPACK, "in.txt out.msh");
        EXPECT_EQ(run.status, 1) << text;
        EXPECT_NE(run.err.find("meshpack: in.txt"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(Path("out.msh"))) << text;
    }
    std::filesystem::create_directories(Path("folder.txt"));
    const Run run = Tool(KEDO_MESHPACK, "folder.txt out.msh");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("folder.txt\" is a folder"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(Path("out.msh")));
}

TEST_F(MeshToolsTest, DemoDiscCrate) {
    const Run run = Tool(KEDO_MESHINFO, std::string("--disc '") + KEDO_DEMO_DISC + "' crate.msh");
    ASSERT_EQ(run.status, 0) << run.err;
    // A box of side 1 resting on the ground: its box centre is half a unit up.
    EXPECT_EQ(run.out, R"(mesh crate.msh
before re-centring: position 0 0.5 0 rotation 0 0 0 1 dimensions 0.5 0.5 0.5 1
after re-centring: position 0 0 0 rotation 0 0 0 1 dimensions 0.5 0.5 0.5 1
crate position 0 0 0 rotation 0 0 0 1 geometry none
  crate position 0 -0.5 0 rotation 0 0 0 1 geometry mesh
    segment list vertices 24 faces 12 material NormalMaterial textures crate.gct
)");
}

} // namespace

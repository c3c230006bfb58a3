/*
 * Runs the mesh context against a null video device that records each surface request, so the
 * tests can see both what was asked for and the alpha word in force at that moment. One group of
 * tests builds small node trees by hand, passes them to OnFileLoaded and looks at the geometry and
 * positions left behind. The other asks the context for materials, surfaces, lights and segments
 * and checks what the device handed back. Reference counts matter throughout: a test releases what
 * it creates once a tree or material has taken its own reference.
 */
#include "engine/render/T4ObjectContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoStartup.h"
#include "engine/render/NullVideo.h"
#include "engine/scene/mesh/KedoEntity.h"
#include "engine/scene/objects/KedoMeshGeometry.h"
#include "engine/scene/objects/KedoSegment.h"
#include "engine/scene/surfaces/KedoLight.h"
#include "engine/scene/surfaces/KedoMaterial.h"

namespace {

// Records the surface requests and the alpha word each was made with.
class RecordingVideo : public NullVideo {
public:
    // Each call returns a new surface whose first reference belongs to the caller, so a request
    // for the same name twice gives two objects. The alpha word is copied out here because the
    // context reuses one structure for all its requests.
    KedoSurface* UseSurface(const char* name, const SURFACE_CONTEXT& context) override {
        requests.push_back(name);
        alphaModes.push_back(context.alphaMode);
        return new (false) KedoSurface(name);
    }
    std::vector<std::string> requests;
    std::vector<uint32_t> alphaModes;
};

class T4ObjectContextTest : public testing::Test {
protected:
    void SetUp() override { KedoStartup::InitEngine(); }
    RecordingVideo video;
    // The context holds a plain pointer to video, so video is declared first and is destroyed
    // last.
    T4ObjectContext context{&video, nullptr};
};

TEST_F(T4ObjectContextTest, HardPointNodesLoseTheirGeometry) {
    // The false cases each break one part of the prefix test: "hpx" has no underscore in third
    // place, "hp" ends too early, "h_p" has it in second place and "gun_hp_" has the mark away
    // from the start.
    struct Case {
        const char* name;
        bool stripped;
    } cases[] = {{"hp_gun", true}, {"HP_Turret", true}, {"Hp_x", true},    {"hpx", false},
                 {"hp", false},    {"h_p", false},      {"gun_hp_", false}};
    KedoEntity* root = new (false) KedoEntity();
    root->SetName("hp_root");
    KedoMeshGeometry* geometry = new (false) KedoMeshGeometry("g");
    root->AttachGeometry(geometry);
    std::vector<KedoObject*> nodes;
    for (const Case& c : cases) {
        KedoObject* o = new (false) KedoObject(c.name);
        // All nodes share one geometry. The test's own reference, dropped on its last line, keeps
        // it alive while the context detaches it from some of them.
        o->AttachGeometry(geometry);
        // Every other node one level deeper.
        o->Attach(nodes.size() % 2 && !nodes.empty() ? nodes.back() : root);
        // The parent now keeps the node, so the bare pointers in nodes stay valid until the root
        // is released.
        o->Release();
        nodes.push_back(o);
    }
    context.OnFileLoaded(root);
    for (size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(nodes[i]->GetGeometry() == nullptr, cases[i].stripped) << cases[i].name;
    EXPECT_EQ(root->GetGeometry(), nullptr); // the root is a node of the tree too
    root->Release();
    geometry->Release();
}

TEST_F(T4ObjectContextTest, LoadedTreeIsReCentredAfterStripping) {
    KedoEntity* root = new (false) KedoEntity();
    root->SetPosition(KedoVector3(0, 2, 0));
    KedoObject* child = new (false) KedoObject("part");
    child->SetPosition(KedoVector3(0, 3, 0));
    child->Attach(root);
    child->Release();
    // Root and child both move down by 2: the root goes from y = 2 to 0 and the child from 3 to 1.
    context.OnFileLoaded(root);
    EXPECT_FLOAT_EQ(root->GetPosition().y, 0.0f);
    EXPECT_FLOAT_EQ(child->GetPosition().y, 1.0f);
    root->Release();
}

TEST_F(T4ObjectContextTest, MaterialRequestSetsTheAlphaWordBeforeTheSurfaces) {
    struct Case {
        unsigned int flags;
        uint32_t alphaMode;
        const char* kind;
    } cases[] = {{0, 2, "NormalMaterial"},
                 {0x8, 1, "TransparentMaterial"},
                 {0x4, 1, "TransparentMaterial"},
                 {0x10, 1, "HardEdgedMaterial"},
                 {0x100, 2, "AdditiveMaterial"}};
    for (const Case& c : cases) {
        video.alphaModes.clear();
        // Only the first two names lead to a request: the third is null, the fourth is empty, and
        // the rest lie beyond the four slots the context reads.
        const char* names[8] = {"a.gct", "b.gct", nullptr, "", "e.gct", "f.gct", "g.gct", "h.gct"};
        KedoMaterial* m = context.GetMaterial("paint", names, c.flags);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(context.GetSurfaceContext().alphaMode, c.alphaMode);
        // Two entries of the same value: both surfaces were requested after the alpha word had
        // been set for this material. A word set too late would show the previous case's value
        // here.
        EXPECT_EQ(video.alphaModes, std::vector<uint32_t>(2, c.alphaMode));
        // The material's name CRC is that of its kind, not of the "paint" passed in.
        EXPECT_EQ(m->GetNameCRC(), CalcLowerCRC(c.kind, 0));
        EXPECT_EQ(m->GetAttributes(), c.flags);
        EXPECT_EQ(m->GetSurface(0)->GetNameCRC(), CalcLowerCRC("a.gct", 0));
        EXPECT_EQ(m->GetSurface(1)->GetNameCRC(), CalcLowerCRC("b.gct", 0));
        for (int i = 2; i < 8; ++i) EXPECT_EQ(m->GetSurface(i), nullptr) << i; // names 4 to 7 are not used
        // The material holds the only reference on its surfaces.
        EXPECT_EQ(m->GetSurface(0)->GetRefCount(), 1);
        m->Release();
    }
    // The request list is not cleared between cases, so five cases with two names each must leave
    // 10 entries.
    EXPECT_EQ(video.requests.size(), 2u * (sizeof cases / sizeof cases[0]));
}

TEST_F(T4ObjectContextTest, DeviceMakesSurfacesLightsAndSegments) {
    EXPECT_EQ(context.VideoManager(), &video);
    EXPECT_EQ(context.MainCamera(), nullptr);
    const SURFACE_CONTEXT& s = context.GetSurfaceContext();
    EXPECT_EQ(s.conversion, 3u);
    EXPECT_EQ(s.flag, 1);
    EXPECT_EQ(s.reserved, 0u);

    KedoLightDescriptor desc{};
    desc.type = KEDO_LIGHT_POINT;
    KedoLight* light = context.GetLight(desc);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetType(), uint32_t(KEDO_LIGHT_POINT));
    light->Release();

    float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    uint16_t indices[3] = {0, 1, 2};
    KedoSegmenData data{};
    data.primitive = KEDO_PRIM_TRIANGLE_LIST;
    // Three indices of a triangle list make the single face expected below.
    data.vertexCount = 3;
    data.indexCount = 3;
    data.indices = indices;
    data.vertices.vertexSize = 3;
    data.vertices.streams[KEDO_STREAM_POSITION] = {positions, 3, 3, 3};
    KedoSegment* segment = context.GetSegment(data);
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(segment->GetVertexCount(), 3);
    EXPECT_EQ(segment->GetFaceCount(), 1);
    segment->Release();

    // With no device the context answers null instead of calling through the pointer.
    T4ObjectContext deviceless(nullptr, nullptr);
    EXPECT_EQ(deviceless.GetSurface("a.gct"), nullptr);
    EXPECT_EQ(deviceless.GetSegment(data), nullptr);
}

} // namespace

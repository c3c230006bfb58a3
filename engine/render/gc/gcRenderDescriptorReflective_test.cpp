/*
 * Checks the environment-mapped batches from descriptor setup to the drawn vertices. A mesh is
 * filled into a descriptor with the planar-reflective material, gcInitRenderDescriptor builds the
 * cooky, and Render's second texture set is compared with coordinates worked out by hand. The
 * other test covers the refusals: a batch without normals, a second setup and a format changed
 * after setup.
 */
#include "engine/render/gc/gcRenderDescriptorReflective.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/render/gc/gcBuffer.h"
#include "engine/render/gc/gcRenderDescriptorCooky.h"
#include "engine/render/gc/gcStaticDescriptorFixture_test.h"

namespace gx = host::gx;

namespace {

TEST_F(StaticDescriptorTest, EnvironmentCoordinatesFollowTheReflectedView) {
    // The camera sits at the origin looking down +z: the view's translation is 0, so d = p.
    struct Case {
        float p[3];
        float n[3];
        float uv[2];
    } cases[] = {
        {{0, 0, 1}, {0, 0, 1}, {0.5f, 0.5f}},                                          // R = (0, 0, 1), m = 4
        {{3, 0, 4}, {0.6f, 0, 0.8f}, {0.5f + 3.0f / (2.0f * std::sqrt(34.0f)), 0.5f}}, // R = d
        {{0, 0, -1}, {0, 0, 1}, {1.0f, 0.5f}}, // R = (0, 0, -1): the rim, not a division by zero
        {{1, 2, 2}, {0, 1, 0}, {0, 0}},        // filled below from the rule
    };
    {
        // Here p = (1, 2, 2) and the normal is (0, 1, 0), so the dot product is 2 and r is (-1, 2,
        // -2). The sum is 1 + 4 + 1 = 6, which gives about (0.296, 0.908).
        Case& c = cases[3];
        const float dot = 2.0f;
        const float r[3] = {-1.0f, 2.0f * dot - 2.0f, -2.0f};
        const float m = 2.0f * std::sqrt(r[0] * r[0] + r[1] * r[1] + (r[2] + 1.0f) * (r[2] + 1.0f));
        c.uv[0] = 0.5f + r[0] / m;
        c.uv[1] = 0.5f + r[1] / m;
    }
    Mesh mesh;
    for (const Case& c : cases) {
        mesh.positions.insert(mesh.positions.end(), c.p, c.p + 3);
        mesh.normals.insert(mesh.normals.end(), c.n, c.n + 3);
        mesh.uvs.insert(mesh.uvs.end(), {0.25f, 0.75f});
    }
    mesh.indices = {0, 1, 2, 3, 0, 2}; // vertices 0 and 2 are shared: written once per index
    KedoRenderDescriptor d(camera);
    d.format = KEDO_FORMAT_NORMAL | KEDO_FORMAT_TEX1;
    d.primitive = KedoRenderDescriptor::kTriangleList;
    d.material = Material(kMaterialIdPlanarReflective);
    mesh.Fill(d);
    gcInitRenderDescriptor(d, false);
    auto* c = static_cast<reflectionRenderDescriptorCooky*>(d.cooky);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->kind, gcRenderDescriptorCooky::kReflection);
    EXPECT_EQ(KedoFormatTexCount(d.format), 2); // the base set stays, the environment set is second
    // Cleared after the setup, so that only the vertices of this Render are compared.
    backend.draws.clear();
    camera->Render(d);
    const auto v = Drawn();
    ASSERT_EQ(v.size(), 6u);
    for (size_t k = 0; k < 6; ++k) {
        // Drawn vertices come one per index, so corners 4 and 5 are compared with cases 0 and 2
        // again.
        const Case& cs = cases[mesh.indices[k]];
        EXPECT_NEAR(v[k].texCoord[1][0], cs.uv[0], 1e-6f) << k;
        EXPECT_NEAR(v[k].texCoord[1][1], cs.uv[1], 1e-6f) << k;
        EXPECT_FLOAT_EQ(v[k].texCoord[0][0], 0.25f) << k;
        EXPECT_FLOAT_EQ(v[k].position[0], cs.p[0]) << k;
    }
}

TEST_F(StaticDescriptorTest, EnvironmentMappingNeedsNormals) {
    Mesh mesh = Grid(2, 2, 1.0f);
    KedoRenderDescriptor d(camera);
    d.format = KEDO_FORMAT_TEX1;
    d.primitive = KedoRenderDescriptor::kTriangleStrip;
    d.material = Material(kMaterialIdPlanarReflective);
    mesh.Fill(d);
    gcInitRenderDescriptor(d, false);
    EXPECT_EQ(d.cooky, nullptr);

    KedoRenderDescriptor n(camera);
    n.format = KEDO_FORMAT_NORMAL | KEDO_FORMAT_TEX1;
    n.primitive = KedoRenderDescriptor::kTriangleStrip;
    n.material = d.material;
    mesh.Fill(n);
    gcInitRenderDescriptor(n, false);
    ASSERT_NE(n.cooky, nullptr);
    // The descriptor already has a cooky, so a second setup panics, which the test sees as a
    // runtime_error.
    EXPECT_THROW(gcInitRenderDescriptor(n, false), std::runtime_error);
    // Dropping the normal bit leaves the cooky in place, so the call below reaches Render's own
    // check of the format.
    n.format &= ~uint32_t(KEDO_FORMAT_NORMAL);
    EXPECT_THROW(static_cast<gcRenderDescriptorCooky*>(n.cooky)->Render(n, camera), std::runtime_error);
}

} // namespace

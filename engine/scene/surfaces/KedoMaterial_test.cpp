/*
 * Tests a material's reference counts, its ownership bits and the order in which it hands state to
 * a camera. A minimal concrete material can allocate its own arrays, and a recording camera turns
 * each call it receives into a short string, so a whole sequence can be compared at once. The
 * fixture holds one reference to each of eight surfaces and checks at the end that no material
 * kept another. Ownership errors in the arrays show up through the sanitizer rather than through
 * an expectation.
 */
#include "engine/scene/surfaces/KedoMaterial.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoStartup.h"
#include "engine/render/KedoCamera.h"
#include "engine/scene/surfaces/KedoSurface.h"

namespace {

// A concrete kind that can mark arrays of its own as owned.
class TestMaterial : public KedoMaterial {
public:
    using KedoMaterial::KedoMaterial;
    KedoUnknown* CreateClone(bool) override { return nullptr; }
    // Attach first, then mark: attaching clears the slot's ownership bit, so the reverse order
    // would leave the new array unowned and never freed.
    void AdoptStages(int i) {
        AttachSurfaceStages(new KedoSurfaceStage[2]{{1, 4}, {}}, i);
        SetOwned(1u << i);
    }
    void AdoptMatrix(int i) {
        // A single object from plain new, because the material frees matrices with delete and not
        // delete[].
        AttachSurfaceMatrix(new KedoMatrix(), i);
        SetOwned(kOwnsMatrix0 << i);
    }
    void AdoptRenderStates() {
        // Allocated with new[], since the material releases an owned state list with delete[].
        AttachRenderStates(new KedoRenderState[2]{{16, 1}, {}});
        SetOwned(kOwnsRenderStates);
    }
};

// Writes one token per call: "R" for the state list, "T<stage>:<surface>/<stages>" with "-" for
// null, "M<stage>" for a matrix.
class RecordingCamera : public KedoCamera {
public:
    RecordingCamera() : KedoCamera(640, 480, 1.0f, 1000.0f, 1.0f, 1.0f) {}
    KedoRenderItem* GetRenderItem(unsigned int) override { return nullptr; }
    void RenderItem(const KedoRenderItem&, unsigned int) override {}
    void SetRenderStates(KedoRenderState*) override { calls.push_back("R"); }
    // Records only whether the pointers are null, so the expected strings do not show which
    // surface or array was passed.
    void SetTextureStages(int stage, KedoSurface* s, KedoSurfaceStage* st, bool) override {
        calls.push_back("T" + std::to_string(stage) + ":" + (s ? "s" : "-") + "/" + (st ? "st" : "-"));
    }
    void SetTextureMatrix(int stage, const KedoMatrix&) const override {
        calls.push_back("M" + std::to_string(stage));
    }
    // Mutable because SetTextureMatrix is const and still has to record its call.
    mutable std::vector<std::string> calls;
};

class KedoMaterialTest : public testing::Test {
protected:
    void SetUp() override {
        KedoStartup::InitEngine();
        // Bound by reference to the pointer so that the loop fills the fixture's array. Each
        // surface starts with one reference, the fixture's.
        for (auto*& s : surfaces) s = new (false) KedoSurface(8, 8, nullptr);
    }
    void TearDown() override {
        // Release returns the count that remains. The tests' materials are locals and are gone by
        // now, so anything above 0 is a reference that was not given back.
        for (auto* s : surfaces) EXPECT_EQ(s->Release(), 0) << "a material kept a surface";
    }
    // The count must be 0 to 8, because the loop indexes both arrays with it unclamped. Entries
    // past the count stay null.
    KedoMaterialDesc Desc(int count, uint32_t attributes = 0) {
        KedoMaterialDesc d = {CalcLowerCRC("NormalMaterial", 0), attributes, count, {}};
        for (int i = 0; i < count; ++i) d.surfaces[i] = surfaces[i];
        return d;
    }
    KedoSurface* surfaces[8] = {};
};

TEST_F(KedoMaterialTest, TakesKindFlagsAndSurfacesFromTheDescriptor) {
    TestMaterial m(Desc(3, 0x1234));
    EXPECT_EQ(m.GetNameCRC(), CalcLowerCRC("NormalMaterial", 0));
    EXPECT_EQ(m.GetAttributes(), 0x1234u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(m.GetSurface(i), i < 3 ? surfaces[i] : nullptr) << i;
        // Two references are the fixture's and the material's; surfaces 3 to 7 were not attached
        // and keep just the fixture's.
        EXPECT_EQ(surfaces[i]->GetRefCount(), i < 3 ? 2 : 1) << i;
        EXPECT_EQ(m.GetSurfaceStages(i), nullptr);
        EXPECT_EQ(m.GetSurfaceMatrix(i), nullptr);
    }
    EXPECT_EQ(m.GetRenderStates(), nullptr);
    EXPECT_EQ(m.GetOwnership(), 0u);
    EXPECT_EQ(m.mReserved, 0u);
    const float color[4] = {1, 1, 1, 1}, second[4] = {0, 0, 0, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m.mColor[i], color[i]);
        EXPECT_EQ(m.mSecondColor[i], second[i]);
    }
    for (float p : m.mParams) EXPECT_EQ(p, 0.0f);
    EXPECT_TRUE(m.IsTypeID(KedoMaterial::rtti));
    EXPECT_TRUE(m.IsTypeID(KedoUnknown::rtti));
    EXPECT_TRUE(m.IsTypeID(KedoRef::rtti));
    EXPECT_EQ(KedoMaterial::rtti, CalcLowerCRC("KedoMaterial", 0));
    EXPECT_STREQ(m.GetTypeName(), "<Unknown>");
}

TEST_F(KedoMaterialTest, AttachSurfaceCountsReferences) {
    TestMaterial m(Desc(1));
    m.AttachSurface(surfaces[1], 0);
    EXPECT_EQ(surfaces[0]->GetRefCount(), 1);
    EXPECT_EQ(surfaces[1]->GetRefCount(), 2);
    // The same surface may sit in several slots, and each slot holds its own reference: fixture,
    // slot 0 and slot 5 make 3. Clearing slot 0 then brings it back to 2.
    m.AttachSurface(surfaces[1], 5);
    EXPECT_EQ(surfaces[1]->GetRefCount(), 3);
    m.AttachSurface(nullptr, 0);
    EXPECT_EQ(surfaces[1]->GetRefCount(), 2);
}

TEST_F(KedoMaterialTest, SetRenderStatesEndsTheStageListAtTheFirstEmptyStage) {
    KedoRenderState states[] = {{3, 0}, {}};
    KedoSurfaceStage stage[] = {{1, 4}, {}};
    KedoMatrix matrix;
    struct Case {
        const char* what;
        std::vector<int> stages;   // slots given a stage array
        std::vector<int> matrices; // slots given a matrix
        bool renderStates;
        std::vector<std::string> calls;
    };
    // Each material gets surfaces 0 to 2 only, which is why stages 3 to 7 of the last case record
    // a null surface and yet do not end the list. In the gap case the loop stops at slot 1, so
    // neither stage 2 nor its matrix is sent.
    const Case cases[] = {
        {"nothing set", {}, {}, false, {"T0:-/-"}},
        {"states only", {}, {}, true, {"R", "T0:-/-"}},
        {"stages 0 and 1", {0, 1}, {}, false, {"T0:s/st", "T1:s/st", "T2:-/-"}},
        {"a matrix follows its stage", {0, 1}, {1}, true, {"R", "T0:s/st", "T1:s/st", "M1", "T2:-/-"}},
        {"a gap ends the list", {0, 2}, {2}, false, {"T0:s/st", "T1:-/-"}},
        {"a matrix without its stage is not set", {0}, {3}, false, {"T0:s/st", "T1:-/-"}},
        {"all eight: no closing stage",
         {0, 1, 2, 3, 4, 5, 6, 7},
         {},
         false,
         {"T0:s/st", "T1:s/st", "T2:s/st", "T3:-/st", "T4:-/st", "T5:-/st", "T6:-/st", "T7:-/st"}},
    };
    for (const Case& c : cases) {
        TestMaterial m(Desc(3));
        if (c.renderStates) m.AttachRenderStates(states);
        // One local array can serve several slots because attached arrays are borrowed and the
        // material does not free them.
        for (int i : c.stages) m.AttachSurfaceStages(stage, i);
        for (int i : c.matrices) m.AttachSurfaceMatrix(&matrix, i);
        RecordingCamera camera;
        m.SetRenderStates(&camera);
        EXPECT_EQ(camera.calls, c.calls) << c.what;
    }
}

// The sanitizer reports an owned array that is not freed, and a borrowed one that is.
TEST_F(KedoMaterialTest, FreesOnlyTheArraysItOwns) {
    // The borrowed objects are locals declared outside the material's scope, so they outlive it
    // and any delete of them would be an error.
    KedoSurfaceStage borrowed[] = {{2, 2}, {}};
    KedoRenderState borrowedStates[] = {{7, 0}, {}};
    KedoMatrix borrowedMatrix;
    {
        TestMaterial m(Desc(0));
        m.AdoptStages(0);
        m.AdoptMatrix(0);
        m.AdoptRenderStates();
        // Bit 31 for the state list, bit 8 for matrix 0 and bit 0 for stage array 0.
        EXPECT_EQ(m.GetOwnership(), 0x80000101u);
        m.AttachSurfaceStages(borrowed, 0); // frees the owned array
        m.AttachSurfaceMatrix(&borrowedMatrix, 0);
        m.AttachRenderStates(borrowedStates);
        EXPECT_EQ(m.GetOwnership(), 0u);
        EXPECT_EQ(m.GetSurfaceStages(0), borrowed);
        m.AttachSurfaceStages(borrowed, 1); // nothing to free
        EXPECT_EQ(m.GetSurfaceStages(1), borrowed);
        // Slot 7 tests the upper end of both bit ranges: bit 7 for its stage array and bit 15 for
        // its matrix.
        m.AdoptStages(7);
        m.AdoptMatrix(7);
        m.AdoptRenderStates();
    } // the destructor frees slot 7's arrays and the states, and leaves the borrowed ones
    // Reads the borrowed array after the material is gone, to confirm its contents were left
    // alone.
    EXPECT_EQ(borrowed[0].kind, KedoSurfaceStageTypes(2));
}

} // namespace

/*
 * Checks how an entity is loaded, copied and destroyed. The loading tests write mesh files to the
 * fixture's disc, mount it, add the search path and then construct an entity by name, with stderr
 * captured so that the messages can be compared. The other tests build entities in memory and
 * attach a collision shape or Tag records to them. Reference counts run through all of them: what
 * is made with new carries one reference for the test, and attaching adds the entity's own.
 */
#include "engine/scene/mesh/KedoEntity.h"

#include <gtest/gtest.h>

#include "engine/core/KedoDiscFixture_test.h"
#include "engine/scene/collision/KedoCollision.h"
#include "engine/scene/mesh/MSHBuilder_test.h"

using namespace mshtest;

namespace {

class KedoEntityTest : public DiscTest {
protected:
    void SetUp() override {
        DiscTest::SetUp();
        KedoStartup::InitEngine();
    }
    // A mesh named `name` whose box is centred at (0, 2, 0) with half sizes (1, 2, 3), holding one
    // model at (0, 3, 0) with one child of its own.
    static std::string Boxed(const std::string& name, const std::string& model) {
        // The eleven BBOX floats are an identity rotation (0, 0, 0, 1), the centre (0, 2, 0), the
        // half sizes (1, 2, 3) and a closing 1. The second argument of Model names the parent, so
        // "tip" hangs under the given model and not under the mesh.
        return Header(
            Mesh(Chunk("SINF", Name(name) + Chunk("BBOX", Floats({0, 0, 0, 1, 0, 2, 0, 1, 2, 3, 1}))) +
                 Model(model, "", Placement(0, 3, 0) + Geometry(Segment(Triangle()))) +
                 Model("tip", model, Placement(0, 0.5f, 0))));
    }
    // Each call overwrites messages with the text of this one load, so check it before loading
    // again. The caller owns the returned reference and must release it.
    KedoEntity* LoadEntity(const char* name, KedoMeshContext* context) {
        testing::internal::CaptureStderr();
        KedoEntity* e = new (false) KedoEntity(name, context);
        messages = testing::internal::GetCapturedStderr();
        return e;
    }
    std::string messages;
};

// The model names tell which file was opened: box exists in both forms and must give the gcm model
// although .msh was asked for, while only.msh has no gcm twin and must still load.
TEST_F(KedoEntityTest, MeshNamesAreOpenedAsGcmFilesFirst) {
    Put("Meshes/box.gcm", Boxed("gcm", "fromgcm"));
    Put("Meshes/box.msh", Boxed("msh", "frommsh"));
    Put("Meshes/only.msh", Boxed("msh", "frommsh"));
    Mount();
    KedoFile::AddPath("/", true);
    KedoMeshContext context;
    for (const auto& [name, model] :
         {std::pair{"Meshes/box.msh", "fromgcm"}, {"Meshes/only.msh", "frommsh"}}) {
        KedoEntity* e = LoadEntity(name, &context);
        EXPECT_NE(FindNamed(e, model), nullptr) << name << messages;
        e->Release();
    }
}

TEST_F(KedoEntityTest, EntityTakesTheTreeAndIsReCentredOnItsBox) {
    Put("tank.msh", Boxed("Tank", "hull"));
    Mount();
    KedoFile::AddPath("/", true);
    KedoMeshContext context;
    KedoEntity* e = LoadEntity("tank.msh", &context);
    // The mesh is called "Tank" in the file; the CRC is taken over lower case, so "tank" matches.
    EXPECT_EQ(e->GetNameCRC(), CalcLowerCRC("tank", 0));
    EXPECT_FLOAT_EQ(e->GetPosition().y, 0.0f);
    EXPECT_FLOAT_EQ(e->GetDimensions().y, 2.0f);
    EXPECT_FLOAT_EQ(e->GetDimensions().z, 3.0f);
    // Only the hull is a direct child; the tip came across with it, still attached below.
    ASSERT_EQ(ChildCount(e), 1);
    const KedoObject* hull = e->GetChild();
    EXPECT_FLOAT_EQ(hull->GetPosition().y, 1.0f); // 3 in the file, 2 above the box centre
    // Re-centring rewrites the direct children only. The tip's 0.5 is relative to the hull and
    // must not change.
    EXPECT_FLOAT_EQ(hull->GetChild()->GetPosition().y, 0.5f);
    EXPECT_NE(hull->GetGeometry(), nullptr);
    EXPECT_FALSE(hull->GetGeometry()->SphereDirty());
    e->Release();

    // Without a context the file's placement stays.
    e = LoadEntity("tank.msh", nullptr);
    EXPECT_FLOAT_EQ(e->GetPosition().y, 2.0f);
    EXPECT_FLOAT_EQ(e->GetChild()->GetPosition().y, 3.0f);
    e->Release();
}

// The context is still called for the empty entity, so this also shows that re-centring leaves
// zero dimensions at zero.
TEST_F(KedoEntityTest, MissingMeshGivesAnEmptyEntityAndAMessage) {
    Mount();
    KedoFile::AddPath("/", true);
    KedoMeshContext context;
    KedoEntity* e = LoadEntity("missing.msh", &context);
    EXPECT_NE(messages.find("Error: File missing.msh not found"), std::string::npos) << messages;
    EXPECT_EQ(e->GetChild(), nullptr);
    EXPECT_FLOAT_EQ(e->GetDimensions().x, 0.0f);
    EXPECT_FLOAT_EQ(e->GetDimensions().y, 0.0f);
    EXPECT_FLOAT_EQ(e->GetDimensions().z, 0.0f);
    e->Release();

    // A missing extension is reported but does not stop the attempt to open the file, hence two
    // messages from one load.
    e = LoadEntity("noextension", &context);
    EXPECT_NE(messages.find("Error: File name noextension without extension"), std::string::npos) << messages;
    EXPECT_NE(messages.find("Error: File noextension not found"), std::string::npos) << messages;
    e->Release();
}

// A file that is there but cannot be read gives the reader's reason only: it was found.
TEST_F(KedoEntityTest, DamagedMeshIsReportedOnceForWhatIsWrong) {
    // The two files fail at different depths: the first has no readable chunk at all, the second
    // has a well-formed header around a mesh without models.
    Put("junk.msh", "not a mesh at all");
    Put("empty.msh", Header(Mesh("")));
    Mount();
    KedoFile::AddPath("/", true);
    KedoMeshContext context;
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {{"junk.msh", "Mesh junk.msh: chunk"}, {"empty.msh", "Mesh empty.msh: no model"}};
    for (const auto& c : cases) {
        KedoEntity* e = LoadEntity(c.name, &context);
        EXPECT_NE(messages.find(c.reason), std::string::npos) << messages;
        EXPECT_EQ(messages.find("not found"), std::string::npos) << messages;
        EXPECT_EQ(e->GetChild(), nullptr);
        e->Release();
    }
}

// A record that copies itself and remembers what it was fixed up against.
class Tag : public KedoUserData {
public:
    Tag(KedoObject* owner, unsigned int id) : KedoUserData(owner, id) {}
    // The clone gets the new owner and the same id, while fixedAgainst starts null again, so a
    // value found there later can only come from CloneFixUp.
    KedoUserData* CreateClone(KedoObject* owner, bool sim) override { return new (sim) Tag(owner, GetID()); }
    void CloneFixUp(const KedoUserData& source) override { fixedAgainst = &source; }
    const KedoUserData* fixedAgainst = nullptr;
};

TEST_F(KedoEntityTest, CopyClonesCollisionAndUserDataInOrder) {
    KedoEntity* source = new (false) KedoEntity();
    source->SetDimensions(KedoVector4(1, 2, 3, 4));
    KedoCollision* shape = new (false) KedoCollision(source);
    source->AttachCollision(shape);
    // From here the entity's reference is the only one, and the raw pointer stays good for
    // comparing as long as source lives.
    shape->Release();
    // The ids descend, 7 before 3, so a list ordered by id instead of by attachment would fail the
    // checks below.
    Tag* first = new (false) Tag(source, 7);
    Tag* second = new (false) Tag(source, 3);
    source->AttachUserData(first);
    source->AttachUserData(second);
    first->Release();
    second->Release();

    // Duplicate has to clone and then fix up: the records exist after the first step, but their
    // fixedAgainst is set only by the second.
    KedoObject* copy = source->Duplicate(false);
    auto* entity = KedoCast<KedoEntity>(copy);
    ASSERT_NE(entity, nullptr);
    EXPECT_FLOAT_EQ(entity->GetDimensions().w, 4.0f);
    ASSERT_NE(entity->GetCollision(), nullptr);
    // The shape must be a clone owned by the copy, not the source's shape shared between two
    // entities.
    EXPECT_NE(entity->GetCollision(), shape);
    EXPECT_EQ(entity->GetCollision()->GetOwner(), entity);
    const auto* node = entity->GetUserDataList().GetFirst();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetValue()->GetID(), 7u);
    EXPECT_EQ(static_cast<Tag*>(node->GetValue())->fixedAgainst, first);
    EXPECT_EQ(node->GetValue()->GetOwner(), entity);
    ASSERT_NE(node->GetNext(), nullptr);
    EXPECT_EQ(static_cast<Tag*>(node->GetNext()->GetValue())->fixedAgainst, second);
    copy->Release();
    source->Release();
}

TEST_F(KedoEntityTest, DestroyingReleasesCollisionAndUserData) {
    KedoEntity* e = new (false) KedoEntity();
    KedoCollision* shape = new (false) KedoCollision(e);
    Tag* tag = new (false) Tag(e, 1);
    e->AttachCollision(shape);
    e->AttachUserData(tag);
    // One reference is the test's and one the entity's. The test keeps its own this time, so both
    // objects outlive the entity and can still be asked for their counts.
    EXPECT_EQ(shape->GetRefCount(), 2);
    EXPECT_EQ(tag->GetRefCount(), 2);
    EXPECT_EQ(e->GetUserData(1), tag);
    e->Release();
    EXPECT_EQ(shape->GetRefCount(), 1);
    EXPECT_EQ(tag->GetRefCount(), 1);
    // The test's reference keeps the record's memory, yet the record no longer counts as live once
    // its entity is gone.
    EXPECT_FALSE(tag->IsLive());
    shape->Release();
    tag->Release();
}

TEST_F(KedoEntityTest, UserDataByIdAndTypeIdentity) {
    KedoEntity* e = new (false) KedoEntity();
    Tag* tag = new (false) Tag(e, 5);
    e->AttachUserData(tag);
    // The list now holds the last reference, so tag must not be used after RemoveUserData(5); the
    // check below asks by id instead.
    tag->Release();
    EXPECT_EQ(e->GetUserData(6), nullptr);
    e->RemoveUserData(5);
    EXPECT_EQ(e->GetUserData(5), nullptr);
    EXPECT_TRUE(e->IsTypeID(KedoEntity::rtti));
    EXPECT_TRUE(e->IsTypeID(KedoObject::rtti));
    EXPECT_TRUE(e->IsTypeID(KedoRef::rtti));
    // The type id is the lower-case CRC of the class name, so renaming the class changes it.
    EXPECT_EQ(e->GetTypeID(), CalcLowerCRC("KedoEntity", 0));
    EXPECT_STREQ(e->GetTypeName(), "<Unknown>");
    const KedoVector4 d = e->GetDimensions();
    EXPECT_FLOAT_EQ(d.w, 1.0f);
    e->Release();
}

} // namespace

// Cloth geometry: copies with their own particles, binding the collision spheres, and the step
// taken at every draw.
#include "engine/scene/cloth/KedoClothGeometry.h"

#include "engine/core/KedoAllocator.h"
#include "engine/core/KedoStack.h"
#include "engine/scene/cloth/KedoClothPhysics.h"
#include "engine/scene/mesh/KedoMeshContext.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/objects/KedoProceduralGeometry.h"
#include "engine/scene/objects/KedoSegment.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "host/os/OS.h"

KEDO_TYPE_DEFINE(KedoClothGeometry);

// Passed on as a bare pointer with no count, so the empty entry has to stay last to end the list.
// The materials keep this very array instead of a copy, so a change to it shows in the cloth
// copies already made.
KedoRenderState KedoClothGeometry::renderStatesFace[3] = {{11u, 2}, {1u, 1}, {}};

namespace {

// Null means either no particles or no memory, so the caller has to look at the count as well to
// tell the two apart.
KedoVector4* NewParticles(int count) {
    if (count <= 0) return nullptr;
    auto* particles = static_cast<KedoVector4*>(KedoMalloc(unsigned(count) * unsigned(sizeof(KedoVector4))));
    if (particles)
        for (int i = 0; i < count; ++i) particles[i] = KedoVector4(0.0f, 0.0f, 0.0f, 0.0f);
    return particles;
}

// A null slot means an unbound sphere. The bones put in here later are borrowed pointers: no
// reference is taken on them.
const KedoTransformContraintGeometry** NewCollisions(int count) {
    if (count <= 0) return nullptr;
    auto** collisions = static_cast<const KedoTransformContraintGeometry**>(
        KedoMalloc(unsigned(count) * unsigned(sizeof(KedoTransformContraintGeometry*))));
    if (collisions)
        for (int i = 0; i < count; ++i) collisions[i] = nullptr;
    return collisions;
}

// Counts the node and everything below it, but not its own siblings: a root with four childless
// children gives 5. The result sizes the lists that EnumerateByTypeID fills.
int CountNodes(const KedoObject* node) {
    int count = 1;
    for (const KedoObject* child = node->GetChild(); child; child = child->GetSibling())
        count += CountNodes(child);
    return count;
}

const char* NameText(const KedoObject* object) {
    const char* name = object ? object->GetName() : nullptr;
    return name ? name : "?";
}

} // namespace

KedoClothGeometry::KedoClothGeometry(const KedoGeometryData& data) : KedoMeshGeometry(data) {
    mPhysics = new (false) KedoClothPhysics(data);
    const int count = mPhysics && data.cloth ? mPhysics->GetSphereCount() : 0;
    mCollisions = NewCollisions(count);
    // The count falls to zero when the array could not be made, so loops bounded by it never index
    // a null pointer.
    mCollisionCount = mCollisions ? count : 0;
    if (KedoSegmentList* segments = GetSegments())
        for (KedoSegmentList::Iterator it(*segments); it; it++) (*it)->FixupData(this);
}

KedoClothGeometry::KedoClothGeometry(const KedoClothGeometry& source)
    : KedoMeshGeometry(source), mWind(source.mWind), mPhysics(source.mPhysics),
      mPreviousTranslation(source.mPreviousTranslation) {
    // The initialiser copied the bare pointer; this takes the reference that the destructor gives
    // back.
    if (mPhysics) mPhysics->AddRef();
    const int n = mPhysics ? mPhysics->GetParticleCount() : 0;
    mPositions = NewParticles(n);
    mVelocities = NewParticles(n);
    mNormals = NewParticles(n);
    // The three arrays are kept all or none, because Render and CloneFixUp test mPositions alone
    // before using the set. A cloth of zero particles also ends with null arrays, but without the
    // message.
    if (n && (!mPositions || !mVelocities || !mNormals)) {
        host::os::Report("KedoClothGeometry: no memory for a copy of %d particles; it is not drawn\n", n);
        KedoFree(mPositions);
        KedoFree(mVelocities);
        KedoFree(mNormals);
        mPositions = mVelocities = mNormals = nullptr;
    }

    // The copy draws one segment of its own whose vertices every step rewrites.
    KedoSegmentList* segments = GetSegments();
    // The base copy left this list holding the source's segments, with a reference on each. The
    // procedural segment has to be made from the first one before the loop below gives those
    // references back.
    KedoSegment* first = segments->GetFirst() ? segments->GetFirst()->GetValue() : nullptr;
    KedoSegment* procedural = first ? first->CreateProceduralSegment() : nullptr;
    if (procedural)
        if (KedoMaterial* material = procedural->GetMaterial())
            material->AttachRenderStates(renderStatesFace);
    for (KedoSegmentList::Iterator it(*segments); it; it++) (*it)->Release();
    segments->RemoveAll();
    if (procedural) {
        AddSegment(procedural);
        // Drops the creation reference; the segment list now keeps the segment alive.
        procedural->Release();
    } else if (first) {
        host::os::Report(
            "KedoClothGeometry: the segment kind has no procedural form; the copy draws nothing\n");
    }

    // The source's bones are not copied, since they sit in the source's tree. The slots stay null
    // until CloneFixUp finds the matching nodes.
    mCollisions = NewCollisions(source.mCollisionCount);
    mCollisionCount = mCollisions ? source.mCollisionCount : 0;
}

KedoClothGeometry::~KedoClothGeometry() {
    // Frees the array alone; its entries were never referenced here, so there is nothing to
    // release one by one.
    KedoFree(mCollisions);
    if (mPhysics) mPhysics->Release();
    KedoFree(mNormals);
    KedoFree(mPositions);
    KedoFree(mVelocities);
}

KedoGeometry* KedoClothGeometry::CreateClone(bool side) {
    return new (side) KedoClothGeometry(*this);
}

// Turns each sphere's object index into a node by listing the whole tree from its root. It stops
// at the first sphere that fails, and by then the earlier spheres are bound and their nodes may
// already carry new constraints.
bool KedoClothGeometry::RemapCollisions(KedoObject* object) {
    // Comes before the null test on the object, so a cloth with no spheres succeeds even without
    // one.
    if (!mCollisions) return true;
    const char* name = NameText(object);
    if (!object) return false;
    // Sphere indices count from the root, whichever node of the tree was passed in.
    KedoObject* root = static_cast<KedoObject*>(object->GetRoot());
    const int nodes = CountNodes(root);
    if (nodes > kMaxTreeNodes) {
        host::os::Report("Cloth %s: a tree of %d nodes, more than %d\n", name, nodes, kMaxTreeNodes);
        return false;
    }
    KedoStack<const KedoBaseNode*> list(nodes);
    int count = 0;
    root->EnumerateByTypeID(KedoObject::rtti, list, count);

    const KedoClothPhysics::CollisionStruct* spheres = mPhysics->GetSourceSpheres();
    for (int i = 0; i < mCollisionCount; ++i) {
        // The index is unsigned, so one comparison covers every bad value: in a tree of 3 nodes, 2
        // is the last accepted and 3 is refused.
        const uint32_t index = spheres[i].objectIndex;
        // The list entries are nodes of the tree this cloth belongs to, which the load still owns.
        KedoObject* node = index < uint32_t(count)
                               ? const_cast<KedoObject*>(static_cast<const KedoObject*>(list[int(index)]))
                               : nullptr;
        if (!node) {
            host::os::Report("Cloth %s: sphere %d rides on node %u of a tree of %d\n", name, i, index, count);
            return false;
        }
        KedoGeometry* geometry = node->GetGeometry();
        // Wrapping the cloth itself would hand every copy the particle-less original to draw.
        if (geometry == this) {
            host::os::Report("Cloth %s: sphere %d rides on the cloth's own node\n", name, i);
            return false;
        }
        // An existing constraint is kept, which also lets two spheres ride on one node: the second
        // finds the constraint made for the first. A node with no geometry comes in here too and
        // gets an empty constraint.
        if (!KedoCast<KedoTransformContraintGeometry>(geometry)) {
            KedoGeometryData data{};
            data.type = KEDO_MODEL_CONSTRAINT;
            // The node's old geometry becomes the inner geometry of the constraint that takes its
            // place on the node.
            data.source = geometry;
            KedoTransformContraintGeometry* constraint =
                geometry ? new (false) KedoTransformContraintGeometry(data)
                         : new (false) KedoTransformContraintGeometry();
            if (!constraint) {
                host::os::Report("Cloth %s: no memory to bind sphere %d\n", name, i);
                return false;
            }
            node->AttachGeometry(constraint);
            constraint->Release();
        }
        // By now the node holds a constraint, found by the cast or attached just above, so no
        // further check is made.
        mCollisions[i] = static_cast<const KedoTransformContraintGeometry*>(node->GetGeometry());
    }
    return true;
}

void KedoClothGeometry::CloneFixUp(const KedoObject& copy, const KedoObject& source) {
    const KedoClothGeometry* from = KedoCast<KedoClothGeometry>(source.GetGeometry());
    if (from && mCollisionCount > 0) {
        // Both lists start from the highest pair of ancestors at the same height, so that a copy
        // hung lower in a larger tree than its source (or the other way round) still lines up.
        const KedoObject* c = &copy;
        const KedoObject* s = &source;
        // Both climb one parent per turn and stop as soon as either has none. A cloth node copied
        // alone has no parent, so both lists then start at the cloth nodes themselves and a bone
        // beside the source is not found.
        while (c->GetParent() && s->GetParent()) {
            c = c->GetParent();
            s = s->GetParent();
        }
        const int copyNodes = CountNodes(c);
        const int sourceNodes = CountNodes(s);
        if (copyNodes > kMaxTreeNodes || sourceNodes > kMaxTreeNodes) {
            host::os::Report("Cloth %s: a tree of more than %d nodes; the copy's spheres stay unbound\n",
                             NameText(&copy), kMaxTreeNodes);
        } else {
            KedoStack<const KedoBaseNode*> copyList(copyNodes);
            KedoStack<const KedoBaseNode*> sourceList(sourceNodes);
            int copyCount = 0, sourceCount = 0;
            c->EnumerateByTypeID(KedoObject::rtti, copyList, copyCount);
            s->EnumerateByTypeID(KedoObject::rtti, sourceList, sourceCount);
            // Positions are compared only as far as both lists reach.
            const int shared = copyCount < sourceCount ? copyCount : sourceCount;
            for (int i = 0; i < mCollisionCount && i < from->mCollisionCount; ++i) {
                const KedoGeometry* bone = from->mCollisions[i];
                if (!bone) continue;
                for (int j = 0; j < shared; ++j) {
                    const auto* node = static_cast<const KedoObject*>(sourceList[j]);
                    // The bone is looked up by its geometry pointer, and its position j in the
                    // source list then picks the node in the copy's list.
                    if (!node || node->GetGeometry() != bone) continue;
                    const auto* target = static_cast<const KedoObject*>(copyList[j]);
                    // A node there without a constraint leaves the sphere unbound.
                    mCollisions[i] =
                        target ? KedoCast<KedoTransformContraintGeometry>(target->GetGeometry()) : nullptr;
                    break;
                }
            }
        }
    }
    // Stands outside the sphere block so that a cloth with no spheres, or with unbound ones, still
    // gets its rest shape; until this call the particles are all at zero.
    if (mPhysics && mPositions) mPhysics->RestorePosition(*this);
}

void KedoClothGeometry::Scale(float s) {
    KedoMeshGeometry::Scale(s);
    // The physics is shared, so scaling through one geometry reaches all that hold it: a factor of
    // 2 applied through two of them gives 4.
    if (mPhysics) mPhysics->Scale(s);
}

void KedoClothGeometry::Render(const KedoObject* object, KedoCamera* camera, const KedoMatrix& world,
                               unsigned int flags) const {
    if (!mPositions || !mPhysics) return;
    // A negative result means rejected; any other value replaces the caller's flags in the base
    // draw below.
    const int r = TrivialRejection(camera, world, flags);
    if (r < 0) return;
    // Drawing is what moves the cloth: the particles and the last translation are this copy's own.
    KedoClothGeometry& self = const_cast<KedoClothGeometry&>(*this);
    // The order matters: the step writes the vertices that the base draw then queues, and during
    // the step mPreviousTranslation still holds the place of the last visible draw. A rejected
    // draw reaches neither, so that translation stays as it was.
    mPhysics->Update(camera, self, world, kStep);
    KedoMeshGeometry::Render(object, camera, world, unsigned(r));
    self.mPreviousTranslation = world.position;
}

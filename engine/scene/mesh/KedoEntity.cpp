// Entities: scene objects loaded from mesh files.
#include "engine/scene/mesh/KedoEntity.h"

#include <cstring>

#include "engine/core/KedoAllocator.h"
#include "engine/core/KedoFile.h"
#include "engine/scene/collision/KedoCollision.h"
#include "engine/scene/mesh/KedoMeshContext.h"
#include "engine/scene/mesh/MSH.h"
#include "engine/scene/objects/KedoGeometry.h"
#include "engine/scene/objects/KedoTransform.h"
#include "host/os/OS.h"

KEDO_TYPE_DEFINE(KedoEntity);

namespace {

// The side (simulation or visual) of the allocator that owns an object's storage.
bool SideOf(const KedoRef* object) {
    // A null slot in mArray gives false, the same value that new (false) takes.
    const KedoAllocator* allocator = KedoAllocator::mArray[object->GetAllocatorIndex()];
    return allocator && allocator->GetFlag();
}

} // namespace

KedoEntity::KedoEntity() = default;

// The base and the members get their defaults first, so when no root comes back the entity keeps
// identity placement and dimensions (0, 0, 0, 1).
KedoEntity::KedoEntity(const char* name, KedoMeshContext* context) {
    // strchr and the %s of the messages need a real string. An empty name has no dot, so it gets
    // the extension message too.
    if (!name) name = "";
    if (!std::strchr(name, '.')) host::os::Report("Error: File name %s without extension\n", name);
    // A file that is there but cannot be read has had its fault reported by the reader; "not found"
    // would be a second, false reason.
    KedoObject* root = nullptr;
    {
        // The inner block ends the reader's file object before the tree is taken over.
        KedoFile file(name, "rb");
        if (file.GetEntry() < 0)
            host::os::Report("Error: File %s not found\n", name);
        else
            root = MSH::Load(file, name, context);
    }
    if (root) {
        SetRotation(root->GetRotation());
        SetPosition(root->GetPosition());
        SetDimensions(root->GetDimensions());
        mNameCRC = root->GetNameCRC();
        if (KedoTransform* transform = root->GetTransform()) {
            // The clone is made with this entity as its owner; the root, which owns the original,
            // is released below.
            KedoTransform* copy = transform->CreateClone(this, SideOf(this));
            AttachTransform(copy);
            if (copy) copy->Release();
        }
        // GetChild gives the current first child, so the loop ends only because each pass detaches
        // it. The extra reference keeps the child alive between leaving the old parent and joining
        // the new one.
        while (KedoObject* child = root->GetChild()) {
            child->AddRef();
            child->Detach();
            child->Attach(this);
            child->Release();
        }
        root->Release();
        // The file's boxes cover what it said; geometries that lack one are measured now.
        for (KedoObject* node = static_cast<KedoObject*>(GetFirst()); node;
             node = static_cast<KedoObject*>(node->GetNext()))
            if (KedoGeometry* geometry = node->GetGeometry(); geometry && geometry->SphereDirty())
                geometry->SetSphere();
    }
    // Runs after a failed load too, with the empty entity. A derived class is not yet constructed
    // here, so virtual calls the context makes on the entity reach KedoEntity's versions.
    if (context) context->OnFileLoaded(this);
}

KedoEntity::KedoEntity(const KedoEntity& source) : KedoObject(source), mDimensions(source.mDimensions) {
    // Asked of the copy's own storage, not the source's, so the shape and the records are cloned
    // on the side the copy was made on.
    const bool side = SideOf(this);
    if (source.mCollision) mCollision = source.mCollision->CreateClone(this, side);
    for (auto* node = source.mUserData.GetFirst(); node; node = node->GetNext()) {
        KedoUserData* copy = node->GetValue()->CreateClone(this, side);
        if (!copy) continue;
        mUserData.AttachData(copy);
        // The list holds its own reference; this gives up the one from CreateClone.
        copy->Release();
    }
}

KedoEntity::~KedoEntity() {
    AttachCollision(nullptr);
    mUserData.Purge();
}

KedoUnknown* KedoEntity::CreateClone(bool side) {
    return new (side) KedoEntity(*this);
}

void KedoEntity::CloneFixUp(const KedoBaseNode& source) {
    if (const KedoEntity* entity = KedoCast<KedoEntity>(&source)) {
        // Both lists are walked in step and pairing is by place, not by id, which works because
        // the copy constructor attaches the clones in source order. The walk stops at the end of
        // the shorter list.
        auto* from = entity->mUserData.GetFirst();
        for (auto* node = mUserData.GetFirst(); node && from; node = node->GetNext(), from = from->GetNext())
            node->GetValue()->CloneFixUp(*from->GetValue());
    }
    KedoObject::CloneFixUp(source);
}

void KedoEntity::PurgeUserData() {
    mUserData.Purge();
}

void KedoEntity::AttachUserData(KedoUserData* data) {
    mUserData.AttachData(data);
}

void KedoEntity::RemoveUserData(unsigned int id) {
    mUserData.RemoveUserData(id);
}

KedoUserData* KedoEntity::GetUserData(unsigned int id) const {
    return mUserData.FindUserData(id);
}

// The entity takes its own reference to the new shape and drops the one it held; null just drops
// it, as the destructor does.
void KedoEntity::AttachCollision(KedoCollision* shape) {
    AttachObject(&mCollision, shape);
}

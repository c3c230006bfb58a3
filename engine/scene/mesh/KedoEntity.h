// The scene object made from a mesh file: a KedoObject that also keeps its dimensions (half sizes of
// its bounding box), a collision shape and user data, so that game objects can derive from it.
#pragma once

#include "engine/core/KedoUserData.h"
#include "engine/scene/objects/KedoObject.h"

class KedoMeshContext;

class KedoEntity : public KedoObject {
public:
    KEDO_TYPE(KedoEntity, KedoObject)

    // Identity placement, dimensions (0, 0, 0, 1), no collision, no user data.
    KedoEntity();
    // Loads the mesh file and takes over its tree: placement, dimensions, name and children. The
    // context then finishes the tree (hard points stripped, the tree re-centred on its box). A file
    // that does not load leaves an empty entity with zero dimensions, after a message.
    KedoEntity(const char* name, KedoMeshContext* context);
    // The object copy with the dimensions, a clone of the collision shape and clones of the user
    // data in order.
    KedoEntity(const KedoEntity& source);
    KedoEntity& operator=(const KedoEntity&) = delete;
    ~KedoEntity() override;

    KedoUnknown* CreateClone(bool side) override;
    // Fixes each user-data record up against the source's record at the same place, then the object.
    void CloneFixUp(const KedoBaseNode& source) override;
    void PurgeUserData() override;
    void AttachUserData(KedoUserData* data) override;
    void RemoveUserData(unsigned int id) override;
    KedoUserData* GetUserData(unsigned int id) const override;
    void AttachCollision(KedoCollision* shape) override;
    KedoCollision* GetCollision() const override { return mCollision; }
    void SetDimensions(const KedoVector4& dims) override { mDimensions = dims; }
    const KedoVector4& GetDimensions() const override { return mDimensions; }

    const KedoUserDataList& GetUserDataList() const { return mUserData; }

private:
    KedoVector4 mDimensions{0.0f, 0.0f, 0.0f, 1.0f};
    KedoCollision* mCollision = nullptr;
    KedoUserDataList mUserData;
};

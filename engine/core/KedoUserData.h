// Records that game code attaches to a scene object under a 32-bit id (the record's name CRC), and
// the per-object list that keeps at most one record per id.
#pragma once

#include "engine/core/KedoList.h"
#include "engine/core/KedoUnknown.h"

class KedoObject;

class KedoUserData : public KedoUnknown {
public:
    KEDO_TYPE(KedoUserData, KedoUnknown)

    // The owner is not reference counted: the record lives in the owner's list.
    explicit KedoUserData(KedoObject* owner = nullptr, unsigned int id = 0) : mOwner(owner) { mNameCRC = id; }

    using KedoUnknown::CreateClone;
    // A copy for a new owner; null for a plain record.
    virtual KedoUserData* CreateClone(KedoObject* owner);
    // Adjusts a copy after cloning from `source`.
    virtual void CloneFixUp(const KedoUserData& source);
    // A plain record with this record's id for `owner`, on the side `sim` chooses.
    virtual KedoUserData* CreateClone(KedoObject* owner, bool sim);
    // Each returns where the next record's data goes.
    virtual void* Save(void* buffer);
    virtual void* Load(void* buffer);
    virtual void Update(float dt);

    unsigned int GetID() const { return mNameCRC; }
    KedoObject* GetOwner() const { return mOwner; }
    void SetOwner(KedoObject* owner) { mOwner = owner; }

private:
    KedoObject* mOwner;
};

// The user data of one object, in attach order. The list holds one reference on each record; a
// record that leaves the list is killed first, so other holders see it as gone.
class KedoUserDataList : public KedoVisList<KedoUserData*> {
public:
    KedoUserDataList() = default;
    ~KedoUserDataList();

    // The first record with that id, or null.
    KedoUserData* FindUserData(unsigned int id) const {
        if (mIndexed < 0) return FindSlow(id);
        for (int i = 0; i < mIndexed; ++i)
            if (mIds[i] == id) return mRecords[i];
        return nullptr;
    }
    // Replaces a record with the same id (killed and dropped), then appends `data` with a
    // reference. Nothing for null.
    void AttachData(KedoUserData* data);
    void RemoveUserData(unsigned int id);
    // Drops the records that were killed elsewhere while attached.
    void Purge();

private:
    // Records are looked up many times a turn and change rarely: the ids of a short list are kept
    // side by side here, so that a look-up reads them in one place instead of walking the nodes.
    static constexpr int kIndexCapacity = 6;

    KedoListNode* FindNode(unsigned int id) const;
    [[gnu::noinline]] KedoUserData* FindSlow(unsigned int id) const;
    void Drop(KedoListNode* node);
    // Copies the list into the index after every change (-1: too long, look-ups walk the list).
    void Reindex();

    int mIndexed = 0;
    unsigned int mIds[kIndexCapacity] = {};
    KedoUserData* mRecords[kIndexCapacity] = {};
};

// User-data records and the per-object list that holds them.
#include "engine/core/KedoUserData.h"

KEDO_TYPE_DEFINE(KedoUserData);

KedoUserData* KedoUserData::CreateClone(KedoObject*) {
    return nullptr;
}

void KedoUserData::CloneFixUp(const KedoUserData&) {}

KedoUserData* KedoUserData::CreateClone(KedoObject* owner, bool sim) {
    return new (sim) KedoUserData(owner, GetID());
}

void* KedoUserData::Save(void* buffer) {
    return buffer;
}

void* KedoUserData::Load(void* buffer) {
    return buffer;
}

void KedoUserData::Update(float) {}

KedoUserDataList::~KedoUserDataList() {
    // Nodes stay in place until RemoveAll, so GetNext is still valid after a record has been
    // released.
    for (KedoListNode* node = GetFirst(); node; node = node->GetNext()) {
        node->GetValue()->Kill();
        node->GetValue()->Release();
    }
    RemoveAll();
}

KedoUserDataList::KedoListNode* KedoUserDataList::FindNode(unsigned int id) const {
    for (KedoListNode* node = GetFirst(); node; node = node->GetNext())
        if (node->GetValue()->GetID() == id) return node;
    return nullptr;
}

KedoUserData* KedoUserDataList::FindSlow(unsigned int id) const {
    KedoListNode* node = FindNode(id);
    return node ? node->GetValue() : nullptr;
}

void KedoUserDataList::Reindex() {
    // Six records are still indexed; a seventh switches look-ups to the list walk.
    if (GetCount() > kIndexCapacity) {
        mIndexed = -1;
        return;
    }
    // Slots past mIndexed may keep old pointers, which FindUserData never reaches.
    mIndexed = 0;
    for (KedoListNode* node = GetFirst(); node; node = node->GetNext()) {
        mIds[mIndexed] = node->GetValue()->GetID();
        mRecords[mIndexed++] = node->GetValue();
    }
}

// Leaves the index out of date, so callers run Reindex afterwards. Kill comes before Release,
// which may destroy the record.
void KedoUserDataList::Drop(KedoListNode* node) {
    KedoUserData* data = node->GetValue();
    data->Kill();
    data->Release();
    Remove(node);
}

void KedoUserDataList::AttachData(KedoUserData* data) {
    if (!data) return;
    if (KedoListNode* old = FindNode(data->GetID())) Drop(old);
    // The list takes its reference only once Append has succeeded, so a failed append leaves the
    // count as it was.
    if (Append(data)) data->AddRef();
    Reindex();
}

void KedoUserDataList::RemoveUserData(unsigned int id) {
    if (KedoListNode* node = FindNode(id)) Drop(node);
    Reindex();
}

void KedoUserDataList::Purge() {
    for (KedoListNode* node = GetFirst(); node;) {
        // Read before the node may be removed. Records dropped here are already killed, so they
        // are released without another Kill.
        KedoListNode* next = node->GetNext();
        if (!node->GetValue()->IsLive()) {
            node->GetValue()->Release();
            Remove(node);
        }
        node = next;
    }
    Reindex();
}

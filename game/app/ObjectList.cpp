/*
 * Keeps the tree, the sequence table and one reference per registered object in step. Add takes
 * the reference and fills the table slot; Reap undoes both, whether called by the per-turn
 * Simulate pass or by RemoveAll. Between turns, cursor remembers where the sweep of a large
 * registry resumes.
 */
#include "game/app/ObjectList.h"

#include <algorithm>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoJournal.h"
#include "game/app/EventTrace.h"
#include "game/entity/GameEntity.h"

ObjectList::~ObjectList() {
    RemoveAll();
}

bool ObjectList::Add(GameEntity* obj) {
    KedoValue::Record(obj->GetNameCRC(), KedoValue::kTurnExtra);
    const unsigned int seq = obj->GetSeqNo();
    // Inserting first means that a refused duplicate leaves the reference count and the table
    // untouched.
    if (!Insert(obj, seq)) return false;
    obj->AddRef();
    if (seq < kTableLimit) {
        if (seq >= table.size()) {
            // Doubling keeps regrowth rare: with 6 entries, number 6 grows the table to 12.
            const std::size_t grown = std::max<std::size_t>(seq + 1, table.size() * 2);
            table.resize(std::min<std::size_t>(grown, kTableLimit), nullptr);
        }
        table[seq] = obj;
    }
    EventTrace::Build(*obj);
    if (sAddHook) sAddHook(obj->GetNameCRC());
    return true;
}

GameObject* ObjectList::FindSequence(unsigned int seq) const {
    if (seq < kTableLimit) {
        GameEntity* obj = seq < table.size() ? table[seq] : nullptr;
        return obj && obj->IsLive() ? obj->AsObject() : nullptr;
    }
    KedoTreeNode* node = Find(seq);
    if (!node || !node->GetValue()->IsLive()) return nullptr;
    return node->GetValue()->AsObject();
}

GameObject* ObjectList::FindNameCRC(unsigned int crc) const {
    for (KedoTreeNode* node = GetFirst(); node; node = node->Next()) {
        if (node->GetValue()->GetNameCRC() == crc) return node->GetValue()->AsObject();
    }
    return nullptr;
}

GameObject* ObjectList::FindName(const char* name) const {
    return FindNameCRC(CalcLowerCRC(name, 0));
}

// The object is used for the trace before Release, which may drop its last reference, and the key
// is read before the node is removed.
void ObjectList::Reap(KedoTreeNode* node) {
    GameEntity* obj = node->GetValue();
    // Only the dead are reaped as an event; emptying the registry between missions is not one.
    if (!obj->IsLive()) EventTrace::Remove(*obj);
    const unsigned int seq = node->GetKey();
    if (seq < table.size()) table[seq] = nullptr;
    Remove(node);
    obj->Release();
}

void ObjectList::Simulate() {
    int n = GetCount();
    KedoValue::Record(n, KedoValue::kTurnExtra);
    if (n < kSweep) {
        for (KedoTreeNode* node = GetFirst(); node;) {
            KedoTreeNode* next = node->Next();
            GameEntity* obj = node->GetValue();
            KedoValue::Record(obj->GetNameCRC(), KedoValue::kTurnExtra);
            if (!obj->IsLive()) {
                // Moves the sweep position off a node about to be removed, since a later large
                // pass would start from it.
                if (node == cursor) cursor = next;
                Reap(node);
                KedoValue::Record(1031, KedoValue::kTurnExtra);
            } else {
                KedoValue::Record(obj->GetPosition().x, KedoValue::kTurnExtra);
            }
            node = next;
        }
        return;
    }
    for (int i = 0; i < kSweep; ++i) {
        if (!cursor) cursor = GetFirst();
        if (!cursor) break;
        KedoTreeNode* node = cursor;
        // Advanced before Reap can remove the node; null after the last node makes the next step
        // wrap to the front.
        cursor = node->Next();
        GameEntity* obj = node->GetValue();
        KedoValue::Record(obj->GetNameCRC(), KedoValue::kTurnExtra);
        if (!obj->IsLive()) {
            Reap(node);
        } else {
            KedoValue::Record(obj->GetPosition().x, KedoValue::kTurnExtra);
        }
    }
}

void ObjectList::RemoveAll() {
    while (KedoTreeNode* node = GetFirst()) Reap(node);
    cursor = nullptr;
}

// The registry of the game objects that take part in the simulation, keyed by sequence number.
// It hands out sequence numbers (objects and teams draw from one counter, so a number names
// exactly one of them) and drops dead objects once per lock-step turn.
//
// Beside the tree, a table indexed by sequence number holds every registered object whose number
// is below kTableLimit, so that the per-frame look-ups of handles (AI targets, shot owners) read one
// entry instead of walking the tree. Invariant: table[seq] is the registered object numbered seq,
// or null; entries are set by Add and cleared by Reap, the only ways in and out of the registry.
#pragma once

#include <vector>

#include "engine/core/KedoTree.h"

class GameEntity;
class GameObject;

class ObjectList : public KedoVisTree<GameEntity*, unsigned int> {
public:
    // Objects examined per turn once the registry holds this many or more.
    static constexpr int kSweep = 16;
    // Numbers from here on (a world file may name any) are found through the tree alone.
    static constexpr unsigned int kTableLimit = 1u << 20;

    ObjectList() = default;
    ~ObjectList() override;
    ObjectList(const ObjectList&) = delete;
    ObjectList& operator=(const ObjectList&) = delete;

    // Told the name CRC of every object that enters the registry (the name audit's presence).
    static inline void (*sAddHook)(unsigned int nameCrc) = nullptr;

    // False (and no reference taken) when the object's sequence number is already registered.
    bool Add(GameEntity* obj);
    // Null for an absent number or a dead object.
    GameObject* FindSequence(unsigned int seq) const;
    // First in ascending sequence order, dead or alive.
    GameObject* FindNameCRC(unsigned int crc) const;
    GameObject* FindName(const char* name) const;
    // The per-turn pass: reaps dead objects (all of a small registry, 16 a turn of a large one).
    void Simulate();
    // Releases every object; the next sequence number stays.
    void RemoveAll();

    unsigned int GetNextSequence() const { return nextSequence; }
    void SetNextSequence(unsigned int seq) { nextSequence = seq; }
    // The next number, which is then advanced.
    unsigned int TakeSequence() { return nextSequence++; }

private:
    using Tree = KedoVisTree<GameEntity*, unsigned int>;
    // Objects enter and leave through Add and Reap only, which keep the table.
    using Tree::Insert;
    using Tree::Remove;
    using Tree::RemoveSubTree;

    void Reap(KedoTreeNode* node);

    std::vector<GameEntity*> table;

    KedoTreeNode* cursor = nullptr;
    unsigned int nextSequence = 1;
};

// Tree links shared by scene objects, configuration scopes and variables: a named, reference-counted
// node with a parent, a first child and a next sibling. A parent owns one reference on each child.
#pragma once

#include <cstdint>

#include "engine/core/KedoUnknown.h"

class KedoFile;

class KedoBaseNode : public KedoUnknown {
public:
    KEDO_TYPE(KedoBaseNode, KedoUnknown)

    KedoBaseNode() = default;
    explicit KedoBaseNode(const char* name) : KedoUnknown(name) {}
    // Deep copy: a fresh reference header and the source's name, then a clone of every child of
    // the source, each made by its own CreateClone on the side of this node's storage. The caller
    // runs CloneFixUp(source) on the copy's root once the whole tree is copied.
    KedoBaseNode(const KedoBaseNode& source);
    KedoBaseNode& operator=(const KedoBaseNode&) = delete;
    // Gives back this node's reference on each child; children held elsewhere survive, killed and
    // unlinked.
    ~KedoBaseNode() override;

    // Re-points references into the source tree at the copy; the base walks both trees in step.
    virtual void CloneFixUp(const KedoBaseNode& source);
    // Hook for kinds that list the tree, one line per node indented two blanks a level; the base
    // writes nothing and passes a deeper prefix to each child.
    virtual void PrintHierarchy(KedoFile& file, char* prefix) const;
    // Appends this node as the parent's last child and gives the parent a reference. It does not
    // detach the node from a previous parent nor clear its next-sibling link: callers detach first.
    virtual void Attach(KedoBaseNode* parent);
    // Unlinks the node from its parent and drops the parent's reference (which may destroy it).
    virtual void Detach();

    KedoBaseNode* GetParentNode() const { return mParent; }
    KedoBaseNode* GetChildNode() const { return mChild; }
    KedoBaseNode* GetSiblingNode() const { return mSibling; }

    KedoBaseNode* GetRoot() const;
    // Post-order walk: GetFirst is the deepest first child, GetNext the node after this one (the
    // next sibling's deepest first child, else the parent). From a root it visits the whole tree,
    // children before their parent and the root last.
    KedoBaseNode* GetFirst() const;
    KedoBaseNode* GetNext() const;
    // The first node of this node's subtree, in walk order, whose name CRC is `crc`; the node
    // itself is tested last. Null when none.
    KedoBaseNode* Find(unsigned int crc) const;
    // Pre-order over the subtree: writes out[count] for every node (the node when it has the type,
    // else null) and advances count. `out` needs one entry per node of the subtree.
    void EnumerateByTypeID(unsigned int typeId, const KedoBaseNode** out, int& count) const;
    // Puts `other` in this node's place: this node's children move to the end of other's child
    // list in their order, and other takes this node's exact place among its siblings.
    void ReplaceNode(KedoBaseNode* other);

    // Changes whenever a node is linked to or unlinked from a parent, and whenever a scene object is
    // placed anew: a cache of world placements taken at one value holds for as long as it is unchanged.
    static uint32_t PlacementStamp() { return sPlacementStamp; }
    static void PlacementChanged() { ++sPlacementStamp; }

protected:
    // Told on the parent after a child is linked to it or unlinked from it (not while the parent
    // itself is being destroyed), for kinds that keep an answer about their whole subtree.
    virtual void ChildrenChanged() {}

    KedoBaseNode* mParent = nullptr; // holds no reference
    KedoBaseNode* mChild = nullptr;
    KedoBaseNode* mSibling = nullptr;

private:
    static inline uint32_t sPlacementStamp = 0;
};

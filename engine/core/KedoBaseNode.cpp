// Scene-node tree links: attaching, detaching, the post-order walk, search, deep copy and teardown.
#include "engine/core/KedoBaseNode.h"

#include <cstring>

#include "engine/core/KedoAllocator.h"

KEDO_TYPE_DEFINE(KedoBaseNode);

KedoBaseNode::KedoBaseNode(const KedoBaseNode& source) : KedoUnknown() {
    mNameCRC = source.mNameCRC;
    // Children are cloned onto the side of the storage this node lives in.
    KedoAllocator* own = KedoAllocator::mArray[GetAllocatorIndex()];
    bool side = own && own->GetFlag();
    for (KedoBaseNode* child = source.mChild; child; child = child->mSibling) {
        // A child that cannot be copied (no storage left) is left out of the copy rather than
        // attached as a null: the copy stays a well-formed, if smaller, tree.
        KedoBaseNode* clone = static_cast<KedoBaseNode*>(child->CreateClone(side));
        if (!clone) continue;
        clone->Attach(this);
        clone->Release();
    }
}

// The parent's reference on each child is given back in list order. This walks the list itself
// rather than letting each dying child carry on with its later siblings, so the stack depth stays
// that of the tree, not that of the longest sibling list; the order of releases is the same.
KedoBaseNode::~KedoBaseNode() {
    KedoBaseNode* child = mChild;
    mChild = nullptr;
    while (child) {
        KedoBaseNode* next = child->mSibling;
        if (child->Release() > 0) {
            child->Kill();
            child->mParent = nullptr;
            PlacementChanged();
            child->mSibling = nullptr;
        }
        child = next;
    }
}

void KedoBaseNode::CloneFixUp(const KedoBaseNode& source) {
    KedoBaseNode* mine = mChild;
    const KedoBaseNode* theirs = source.mChild;
    for (; mine && theirs; mine = mine->mSibling, theirs = theirs->mSibling) mine->CloneFixUp(*theirs);
}

void KedoBaseNode::PrintHierarchy(KedoFile& file, char* prefix) const {
    char buffer[512];
    // Two more blanks a level; a prefix that would not fit stays as it is.
    std::size_t length = std::strlen(prefix);
    if (length + 3 > sizeof buffer) length = sizeof buffer - 3;
    std::memcpy(buffer, prefix, length);
    std::memcpy(buffer + length, "  ", 3);
    for (const KedoBaseNode* child = mChild; child; child = child->mSibling)
        child->PrintHierarchy(file, buffer);
}

void KedoBaseNode::Attach(KedoBaseNode* parent) {
    if (!parent) return;
    mParent = parent;
    PlacementChanged();
    KedoBaseNode** link = &parent->mChild;
    while (*link) link = &(*link)->mSibling;
    *link = this;
    AddRef();
    parent->ChildrenChanged();
}

void KedoBaseNode::Detach() {
    if (!mParent) return;
    KedoBaseNode* parent = mParent;
    KedoBaseNode** link = &parent->mChild;
    while (*link && *link != this) link = &(*link)->mSibling;
    if (*link) *link = mSibling;
    mParent = nullptr;
    PlacementChanged();
    mSibling = nullptr;
    // Told before the release, which may destroy this node.
    parent->ChildrenChanged();
    Release();
}

KedoBaseNode* KedoBaseNode::GetRoot() const {
    const KedoBaseNode* node = this;
    while (node->mParent) node = node->mParent;
    return const_cast<KedoBaseNode*>(node);
}

KedoBaseNode* KedoBaseNode::GetFirst() const {
    const KedoBaseNode* node = this;
    while (node->mChild) node = node->mChild;
    return const_cast<KedoBaseNode*>(node);
}

KedoBaseNode* KedoBaseNode::GetNext() const {
    return mSibling ? mSibling->GetFirst() : mParent;
}

// Every caller asks for a part of its own subtree (a named part of a unit's mesh, a model's parent
// inside the mesh being read), so the walk ends at this node, the last of its subtree in post-order,
// instead of running on through later siblings and ancestors.
KedoBaseNode* KedoBaseNode::Find(unsigned int crc) const {
    for (const KedoBaseNode* node = GetFirst();; node = node->GetNext()) {
        if (node->mNameCRC == crc) return const_cast<KedoBaseNode*>(node);
        if (node == this) return nullptr;
    }
}

void KedoBaseNode::EnumerateByTypeID(unsigned int typeId, const KedoBaseNode** out, int& count) const {
    out[count++] = IsTypeID(typeId) ? this : nullptr;
    for (const KedoBaseNode* child = mChild; child; child = child->mSibling)
        child->EnumerateByTypeID(typeId, out, count);
}

void KedoBaseNode::ReplaceNode(KedoBaseNode* other) {
    while (KedoBaseNode* child = mChild) {
        child->AddRef();
        child->Detach();
        child->Attach(other);
        child->Release();
    }
    if (mParent) {
        if (mSibling) {
            other->mSibling = mSibling;
            mSibling = nullptr;
        }
        // This node is now the last of the list as far as the walk to the end is concerned, so
        // other lands right behind it, and detaching this node closes the gap.
        other->Attach(mParent);
        Detach();
    }
}

// Typed view of the tree links for one node kind: typed parent, child and sibling, and a clone that
// copies the node as a T.
#pragma once

#include "engine/core/KedoBaseNode.h"

template <class T>
class KedoNode : public KedoBaseNode {
public:
    using KedoBaseNode::KedoBaseNode;
    KedoNode() = default;
    KedoNode(const KedoNode& source) = default;

    T* GetParent() const { return static_cast<T*>(mParent); }
    T* GetChild() const { return static_cast<T*>(mChild); }
    T* GetSibling() const { return static_cast<T*>(mSibling); }

    // A copy of this node as a T, with its storage on the given side; null when there is none.
    // A class deriving from T overrides this again to copy itself as its own type.
    KedoUnknown* CreateClone(bool side) override { return new (side) T(static_cast<const T&>(*this)); }
    void CloneFixUp(const KedoBaseNode& source) override { KedoBaseNode::CloneFixUp(source); }
};

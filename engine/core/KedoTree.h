// Ordered map of the engine: a red-black tree of reference-counted nodes keyed by a 32-bit value.
//
// Invariants: keys are unique and ordered by Key's own less-than (signed for int, unsigned for
// unsigned int); the tree holds one reference on each of its nodes; a node removed from the tree
// keeps its key and value until its last holder releases it. Values are never touched by the tree:
// owners that keep references in values release them themselves.
#pragma once

#include <cstddef>
#include <new>

#include "engine/core/KedoAllocator.h"
#include "engine/core/RedBlackNode.h"

template <class T, class Key>
class KedoTree {
public:
    class KedoTreeNode : public RedBlackNode {
    public:
        // Live, one reference, red, in the tree; the allocator index is that of the node's storage.
        KedoTreeNode(const T& value, const Key& key, KedoTreeNode* parent, unsigned allocatorIndex)
            : RedBlackNode(allocatorIndex, parent), mKey(key), mValue(value) {}

        // Count - 1; at 0 the node is destroyed and its storage returns to its allocator.
        int Release() {
            int count = DropRef();
            if (count == 0) {
                KedoAllocator* allocator = KedoAllocator::mArray[GetAllocatorIndex()];
                this->~KedoTreeNode();
                if (allocator) allocator->free(this);
            }
            return count;
        }

        const Key& GetKey() const { return mKey; }
        T& GetValue() { return mValue; }
        const T& GetValue() const { return mValue; }

        KedoTreeNode* GetLeft() const { return static_cast<KedoTreeNode*>(RedBlackNode::GetLeft()); }
        KedoTreeNode* GetRight() const { return static_cast<KedoTreeNode*>(RedBlackNode::GetRight()); }
        KedoTreeNode* GetParent() const { return static_cast<KedoTreeNode*>(RedBlackNode::GetParent()); }
        KedoTreeNode* Minimum() const { return static_cast<KedoTreeNode*>(RedBlackNode::Minimum()); }
        KedoTreeNode* Next() const { return static_cast<KedoTreeNode*>(RedBlackNode::Next()); }

    private:
        friend class KedoTree;
        ~KedoTreeNode() = default;

        Key mKey;
        T mValue;
    };

    // Walks the nodes in ascending key order. A loop that removes the current node steps first.
    class Iterator {
    public:
        explicit Iterator(const KedoTree& tree) : mTree(&tree), mNode(tree.GetFirst()) {}
        void Begin() { mNode = mTree->GetFirst(); }
        operator int() const { return mNode != nullptr; }
        T& operator*() const { return mNode->GetValue(); }
        Iterator operator++(int) {
            Iterator old = *this;
            mNode = mNode->Next();
            return old;
        }
        KedoTreeNode* GetNode() const { return mNode; }
        const Key& GetKey() const { return mNode->GetKey(); }

    private:
        const KedoTree* mTree;
        KedoTreeNode* mNode;
    };

    explicit KedoTree(KedoAllocator* nodeAllocator) : mNodeAllocator(nodeAllocator) {}
    KedoTree(const KedoTree&) = delete;
    KedoTree& operator=(const KedoTree&) = delete;
    virtual ~KedoTree() { RemoveAll(); }
    // Hook for classes built on the tree.
    virtual void DoNothing() {}

    // Null when the key is already present (nothing changes) or no node storage is left.
    KedoTreeNode* Insert(const T& value, Key key) {
        RedBlackNode* parent = nullptr;
        bool left = false;
        for (RedBlackNode* n = mRoot; n;) {
            const Key& k = static_cast<KedoTreeNode*>(n)->GetKey();
            if (key < k) {
                parent = n;
                left = true;
                n = n->GetLeft();
            } else if (k < key) {
                parent = n;
                left = false;
                n = n->GetRight();
            } else {
                return nullptr;
            }
        }
        void* storage = mNodeAllocator ? mNodeAllocator->malloc(sizeof(KedoTreeNode)) : nullptr;
        if (!storage) return nullptr;
        auto* node = new (storage)
            KedoTreeNode(value, key, static_cast<KedoTreeNode*>(parent), mNodeAllocator->GetIndex());
        node->LinkAsChild(parent, left, &mRoot);
        node->InsertFixup(&mRoot);
        ++mCount;
        return node;
    }

    // One comparison a level down to a leaf, keeping the lowest node not below the key: the
    // branch depends on the data only through a select, which beats a three-way walk that stops
    // early on random lookups.
    KedoTreeNode* Find(Key key) const {
        RedBlackNode* n = mRoot;
        KedoTreeNode* candidate = nullptr;
        while (n) {
            auto* node = static_cast<KedoTreeNode*>(n);
            // Both children are fetched while this key is compared, so the next level's miss
            // overlaps this one on trees larger than the cache.
            __builtin_prefetch(n->GetLeft());
            __builtin_prefetch(n->GetRight());
            bool below = node->GetKey() < key;
            if (!below) candidate = node;
            n = below ? n->GetRight() : n->GetLeft();
        }
        return candidate && !(key < candidate->GetKey()) ? candidate : nullptr;
    }

    // Takes the node out of this tree, kills it and drops the tree's reference.
    void Remove(KedoTreeNode* node) {
        --mCount;
        node->RedBlackNode::Remove(&mRoot);
        node->Kill();
        node->Release();
    }

    // Drops every node without rebalancing; nodes held elsewhere stay readable, dead.
    void RemoveAll() {
        if (mRoot) RemoveSubTree(GetRoot());
        mRoot = nullptr;
        mCount = 0;
    }

    // Post-order: children first, then the node; the in-tree flag is left as it was.
    void RemoveSubTree(KedoTreeNode* node) {
        if (KedoTreeNode* l = node->GetLeft()) {
            RemoveSubTree(l);
            node->ClearLeft();
        }
        if (KedoTreeNode* r = node->GetRight()) {
            RemoveSubTree(r);
            node->ClearRight();
        }
        node->ClearParent();
        node->Kill();
        node->Release();
    }

    int GetCount() const { return mCount; }
    KedoTreeNode* GetRoot() const { return static_cast<KedoTreeNode*>(mRoot); }
    KedoTreeNode* GetFirst() const { return mRoot ? GetRoot()->Minimum() : nullptr; }
    KedoAllocator* GetNodeAllocator() const { return mNodeAllocator; }

protected:
    int mCount = 0;
    RedBlackNode* mRoot = nullptr;
    KedoAllocator* mNodeAllocator;
};

// Tree whose nodes and own storage come from the visual pools. The deleting destructor finds the
// pool again from the object's size: there is one pool per element size, so it is the same one
// that operator new used.
template <class T, class Key>
class KedoVisTree : public KedoTree<T, Key> {
public:
    KedoVisTree()
        : KedoTree<T, Key>(
              KedoAllocator::GetVisAllocator(32, int(sizeof(typename KedoTree<T, Key>::KedoTreeNode)))) {}
    static void* operator new(std::size_t size) noexcept {
        KedoAllocator* pool = KedoAllocator::GetVisAllocator(16, int(size));
        return pool ? pool->malloc(unsigned(size)) : nullptr;
    }
    static void operator delete(void* p, std::size_t size) {
        if (p) KedoAllocator::GetVisAllocator(16, int(size))->free(p);
    }
};

// Tree whose nodes and own storage come from the simulation pools.
template <class T, class Key>
class KedoSimTree : public KedoTree<T, Key> {
public:
    KedoSimTree()
        : KedoTree<T, Key>(
              KedoAllocator::GetSimAllocator(32, int(sizeof(typename KedoTree<T, Key>::KedoTreeNode)))) {}
    static void* operator new(std::size_t size) noexcept {
        KedoAllocator* pool = KedoAllocator::GetSimAllocator(16, int(size));
        return pool ? pool->malloc(unsigned(size)) : nullptr;
    }
    static void operator delete(void* p, std::size_t size) {
        if (p) KedoAllocator::GetSimAllocator(16, int(size))->free(p);
    }
};

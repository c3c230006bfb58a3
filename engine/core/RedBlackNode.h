// Shared node base and balancing code of every red-black tree map in the engine.
//
// Header word: bits 24-31 allocator table index, bit 23 live flag, bits 1-22 reference count,
// bit 0 colour (1 black, 0 red). The flags byte's bit 7 is set while the node is linked into a tree.
// Removal relinks nodes and never copies keys or values, because outside holders keep node pointers.
#pragma once

#include <cstdint>

class RedBlackNode {
public:
    static constexpr uint32_t kIndexShift = 24;
    static constexpr uint32_t kLiveBit = 1u << 23;
    static constexpr uint32_t kCountOne = 1u << 1;
    static constexpr uint32_t kCountMask = 0x7FFFFEu;
    static constexpr uint32_t kBlackBit = 1u;
    static constexpr uint8_t kInTreeFlag = 0x80;

    RedBlackNode(const RedBlackNode&) = delete;
    RedBlackNode& operator=(const RedBlackNode&) = delete;

    unsigned GetAllocatorIndex() const { return mHeader >> kIndexShift; }
    bool IsLive() const { return (mHeader & kLiveBit) != 0; }
    void Kill() { mHeader &= ~kLiveBit; }
    int GetRefCount() const { return int((mHeader & kCountMask) >> 1); }
    int AddRef() {
        mHeader = (mHeader & ~kCountMask) | ((mHeader + kCountOne) & kCountMask);
        return GetRefCount();
    }

    bool IsBlack() const { return (mHeader & kBlackBit) != 0; }
    bool IsRed() const { return !IsBlack(); }
    bool IsInTree() const { return (mFlags & kInTreeFlag) != 0; }

    RedBlackNode* GetLeft() const { return mLeft; }
    RedBlackNode* GetRight() const { return mRight; }
    RedBlackNode* GetParent() const { return mParent; }

    // Leftmost node of this subtree.
    RedBlackNode* Minimum() const;
    // In-order successor; null past the last node.
    RedBlackNode* Next() const;

    // Restores the colour rules after this node was linked in as a red leaf.
    void InsertFixup(RedBlackNode** root);
    // Unlinks this node from the tree rooted at *root and rebalances. Links of the removed node are
    // cleared so that it never points into the tree it left.
    void Remove(RedBlackNode** root);
    // Deletion fix-up with an explicit parent, since x may be null.
    static void RemoveFixup(RedBlackNode* parent, RedBlackNode* x, RedBlackNode** root);

protected:
    // Live, one reference, red, in the tree, no children.
    RedBlackNode(unsigned allocatorIndex, RedBlackNode* parent)
        : mHeader((uint32_t(allocatorIndex) << kIndexShift) | kLiveBit | kCountOne), mFlags(kInTreeFlag),
          mLeft(nullptr), mRight(nullptr), mParent(parent) {}
    ~RedBlackNode() = default;

    // Count - 1 within its bits; the caller destroys the node at 0.
    int DropRef() {
        mHeader = (mHeader & ~kCountMask) | ((mHeader - kCountOne) & kCountMask);
        return GetRefCount();
    }

    // Links a new node under parent (or as the root when parent is null).
    void LinkAsChild(RedBlackNode* parent, bool left, RedBlackNode** root);
    // Used when a whole subtree is dropped without rebalancing.
    void ClearLeft() { mLeft = nullptr; }
    void ClearRight() { mRight = nullptr; }
    void ClearParent() { mParent = nullptr; }

private:
    void SetBlack() { mHeader |= kBlackBit; }
    void SetRed() { mHeader &= ~kBlackBit; }
    void SetBlack(bool black) { black ? SetBlack() : SetRed(); }
    static bool IsBlackOrNull(const RedBlackNode* n) { return n == nullptr || n->IsBlack(); }
    static void RotateLeft(RedBlackNode* x, RedBlackNode** root);
    static void RotateRight(RedBlackNode* x, RedBlackNode** root);
    // Puts `with` where `node` hangs under node's parent (or the root).
    static void ReplaceInParent(RedBlackNode* node, RedBlackNode* with, RedBlackNode** root);

    uint32_t mHeader;
    uint8_t mFlags;
    RedBlackNode* mLeft;
    RedBlackNode* mRight;
    RedBlackNode* mParent;
};

// Doubly linked list of reference-counted nodes, each holding one value by copy.
//
// Invariants: count is the number of linked nodes; first and last are both null or both set; the
// list holds one reference on each linked node. The list never changes reference counts of objects
// its values point to: owners do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "engine/core/KedoAllocator.h"

template <class T>
class KedoList {
public:
    class KedoListNode {
    public:
        static constexpr uint32_t kIndexShift = 24;
        static constexpr uint32_t kLiveBit = 1u << 23;
        static constexpr unsigned kCountShift = 8;

        KedoListNode(const T& value, unsigned allocatorIndex)
            : mHeader((uint32_t(allocatorIndex) << kIndexShift) | kLiveBit), mRefs(1u << kCountShift),
              mValue(value) {}
        KedoListNode(const KedoListNode&) = delete;
        KedoListNode& operator=(const KedoListNode&) = delete;

        KedoListNode* GetNext() const { return mNext; }
        KedoListNode* GetPrev() const { return mPrev; }
        T& GetValue() { return mValue; }
        const T& GetValue() const { return mValue; }

        unsigned GetAllocatorIndex() const { return mHeader >> kIndexShift; }
        bool IsLive() const { return (mHeader & kLiveBit) != 0; }
        void Kill() { mHeader &= ~kLiveBit; }
        int GetRefCount() const { return int(mRefs >> kCountShift); }
        int AddRef() {
            mRefs += 1u << kCountShift;
            return GetRefCount();
        }

        // Count - 1; at 0 the value is destroyed and the storage returns to the node's allocator.
        int Release() {
            mRefs -= 1u << kCountShift;
            int count = GetRefCount();
            if (count == 0) {
                KedoAllocator* allocator = KedoAllocator::mArray[GetAllocatorIndex()];
                this->~KedoListNode();
                if (allocator) allocator->free(this);
            }
            return count;
        }

        // Kills the node, joins its neighbours and drops the list's reference. The list's count
        // and ends are the caller's business (KedoList::Remove does both).
        void Remove() {
            Kill();
            if (mPrev) mPrev->mNext = mNext;
            if (mNext) mNext->mPrev = mPrev;
            mNext = mPrev = nullptr;
            Release();
        }

    private:
        friend class KedoList;
        ~KedoListNode() = default;

        uint32_t mHeader;
        uint32_t mRefs;
        KedoListNode* mNext = nullptr;
        KedoListNode* mPrev = nullptr;
        T mValue;
    };

    class Iterator {
    public:
        explicit Iterator(const KedoList& list) : mList(&list), mNode(list.mFirst) {}
        void Begin() { mNode = mList->mFirst; }
        operator int() const { return mNode != nullptr; }
        T& operator*() const { return mNode->GetValue(); }
        Iterator operator++(int) {
            Iterator old = *this;
            mNode = mNode->GetNext();
            return old;
        }
        Iterator operator--(int) {
            Iterator old = *this;
            mNode = mNode->GetPrev();
            return old;
        }
        KedoListNode* GetNode() const { return mNode; }

    private:
        const KedoList* mList;
        KedoListNode* mNode;
    };

    explicit KedoList(KedoAllocator* nodeAllocator) : mNodeAllocator(nodeAllocator) {}
    KedoList(const KedoList&) = delete;
    KedoList& operator=(const KedoList&) = delete;
    ~KedoList() { RemoveAll(); }

    // Links a new node after the last one. Null when no node storage is left.
    KedoListNode* Append(const T& value) { return InsertAfter(mLast, value); }

    // Links a new node right after `after`, a node of this list; after the last it becomes the last,
    // and a null `after` appends. Null when no node storage is left (the list is unchanged then).
    KedoListNode* InsertAfter(KedoListNode* after, const T& value) {
        if (!after) after = mLast;
        KedoListNode* node = MakeNode(value);
        if (!node) return nullptr;
        node->mPrev = after;
        node->mNext = after ? after->mNext : nullptr;
        if (node->mNext)
            node->mNext->mPrev = node;
        else
            mLast = node;
        if (after)
            after->mNext = node;
        else
            mFirst = node;
        ++mCount;
        return node;
    }

    // Links a new node ahead of the first one (lists kept newest first).
    KedoListNode* Prepend(const T& value) {
        KedoListNode* node = MakeNode(value);
        if (!node) return nullptr;
        node->mNext = mFirst;
        if (mFirst)
            mFirst->mPrev = node;
        else
            mLast = node;
        mFirst = node;
        ++mCount;
        return node;
    }

    // Puts a node of this list ahead of the first one, where taking it out and prepending its value
    // would put a new node, keeping the node itself (and any reference held on it).
    void MoveToFront(KedoListNode* node) {
        if (node == mFirst) return;
        // Not the first, so it has a previous node.
        node->mPrev->mNext = node->mNext;
        if (node->mNext)
            node->mNext->mPrev = node->mPrev;
        else
            mLast = node->mPrev;
        node->mPrev = nullptr;
        node->mNext = mFirst;
        mFirst->mPrev = node;
        mFirst = node;
    }

    // Takes a node of this list out: fixes the count and the ends, then the node removes itself.
    void Remove(KedoListNode* node) {
        --mCount;
        if (node == mFirst) mFirst = node->mNext;
        if (node == mLast) mLast = node->mPrev;
        node->Remove();
    }

    void RemoveAll() {
        while (KedoListNode* node = mFirst) {
            --mCount;
            mFirst = node->mNext;
            node->Remove();
        }
        mFirst = mLast = nullptr;
    }

    int GetCount() const { return mCount; }
    KedoListNode* GetFirst() const { return mFirst; }
    KedoListNode* GetLast() const { return mLast; }
    KedoAllocator* GetNodeAllocator() const { return mNodeAllocator; }

private:
    KedoListNode* MakeNode(const T& value) {
        void* storage = mNodeAllocator ? mNodeAllocator->malloc(sizeof(KedoListNode)) : nullptr;
        if (!storage) return nullptr;
        return new (storage) KedoListNode(value, mNodeAllocator->GetIndex());
    }

    int mCount = 0;
    KedoListNode* mLast = nullptr;
    KedoListNode* mFirst = nullptr;
    KedoAllocator* mNodeAllocator;
};

// List whose nodes and own storage come from the visual pools. The deleting form finds the pool
// again from the object's size (one pool per element size).
template <class T>
class KedoVisList : public KedoList<T> {
public:
    explicit KedoVisList(int count = 32)
        : KedoList<T>(
              KedoAllocator::GetVisAllocator(count, int(sizeof(typename KedoList<T>::KedoListNode)))) {}
    static void* operator new(std::size_t size) noexcept {
        KedoAllocator* pool = KedoAllocator::GetVisAllocator(16, int(size));
        return pool ? pool->malloc(unsigned(size)) : nullptr;
    }
    static void operator delete(void* p, std::size_t size) {
        if (p) KedoAllocator::GetVisAllocator(16, int(size))->free(p);
    }
};

// List whose nodes and own storage come from the simulation pools.
template <class T>
class KedoSimList : public KedoList<T> {
public:
    KedoSimList()
        : KedoList<T>(KedoAllocator::GetSimAllocator(32, int(sizeof(typename KedoList<T>::KedoListNode)))) {}
    static void* operator new(std::size_t size) noexcept {
        KedoAllocator* pool = KedoAllocator::GetSimAllocator(16, int(size));
        return pool ? pool->malloc(unsigned(size)) : nullptr;
    }
    static void operator delete(void* p, std::size_t size) {
        if (p) KedoAllocator::GetSimAllocator(16, int(size))->free(p);
    }
};

// List whose nodes come from the temporary pools.
template <class T>
class KedoTempList : public KedoList<T> {
public:
    KedoTempList()
        : KedoList<T>(KedoAllocator::GetTempAllocator(32, int(sizeof(typename KedoList<T>::KedoListNode)))) {}
};

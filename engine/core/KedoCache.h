// Name-keyed caches of reference-counted objects over a visual tree map from name CRC to object.
//
// Invariants: one entry per name CRC; the cache holds exactly one reference on each stored object
// and drops it when the entry is evicted or flushed. Names become keys through CalcStrCRC(name, 0),
// which records the text for messages.
#pragma once

#include <type_traits>
#include <utility>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoTree.h"

namespace KedoCacheDetail {
// A cached object comes from the visual side: through T's (size, side) allocation form when it has
// one, else through T's own operator new (classes that always take visual storage). Kinds that
// cannot be built from these arguments (entries only ever added with AddItem) yield null.
template <class T, class... Args>
T* NewVisual(Args&&... args) {
    if constexpr (!std::is_constructible_v<T, Args...>)
        return nullptr;
    else if constexpr (requires { new (false) T(std::forward<Args>(args)...); })
        return new (false) T(std::forward<Args>(args)...);
    else
        return new T(std::forward<Args>(args)...);
}
} // namespace KedoCacheDetail

template <class T>
class KedoBaseCache : public KedoVisTree<T*, unsigned int> {
public:
    using Node = typename KedoTree<T*, unsigned int>::KedoTreeNode;

    explicit KedoBaseCache(const char* name) : mName(name) {}
    ~KedoBaseCache() override { Flush(); }

    // The stored object with one more reference, or a new one built from the name and stored.
    virtual T* UseItem(const char* name) {
        unsigned int key = CalcStrCRC(name, 0);
        if (Node* node = this->Find(key)) {
            node->GetValue()->AddRef();
            return node->GetValue();
        }
        return Store(key, KedoCacheDetail::NewVisual<T>(name));
    }

    // Nothing when the key is present (the stored object stays); otherwise stores the object with
    // one more reference.
    virtual void AddItem(int crc, T* object) {
        unsigned int key = unsigned(crc);
        if (this->Find(key)) return;
        if (this->Insert(object, key)) object->AddRef();
    }
    virtual void AddItem(const char* name, T* object) { AddItem(int(CalcStrCRC(name, 0)), object); }

    // The stored object or null; no reference is added.
    virtual T* FindItem(int crc) const {
        Node* node = this->Find(unsigned(crc));
        return node ? node->GetValue() : nullptr;
    }
    virtual T* FindItem(const char* name) const { return FindItem(int(CalcStrCRC(name, 0))); }

    // Drops the entry and the cache's reference on its object.
    virtual void EvictItem(int crc) {
        if (Node* node = this->Find(unsigned(crc))) Evict(node);
    }
    virtual void EvictItem(const char* name) { EvictItem(int(CalcStrCRC(name, 0))); }

    virtual void Flush() {
        for (Node* node = this->GetFirst(); node;) {
            Node* next = node->Next();
            Evict(node);
            node = next;
        }
    }

    const char* GetName() const { return mName; }

protected:
    // Files a newly built object (holding its construction reference) under key and returns it
    // with a reference for the caller. The constructor may itself have filed an entry under the
    // key; then the object is not stored, and its construction reference goes to the caller as it
    // is, since nobody else would ever drop it.
    T* Store(unsigned int key, T* object) {
        if (!object) return nullptr;
        if (this->Find(key)) return object;
        if (!this->Insert(object, key)) return object;
        object->AddRef();
        return object;
    }

    void Evict(Node* node) {
        T* object = node->GetValue();
        this->Remove(node);
        object->Release();
    }

private:
    const char* mName;
};

// A cache that can also build a missing object from its name and a loading context.
template <class T, class Ctx>
class KedoCache : public KedoBaseCache<T> {
public:
    using KedoBaseCache<T>::KedoBaseCache;
    using KedoBaseCache<T>::UseItem;

    virtual T* UseItem(const char* name, Ctx* context) {
        unsigned int key = CalcStrCRC(name, 0);
        if (auto* node = this->Find(key)) {
            node->GetValue()->AddRef();
            return node->GetValue();
        }
        return this->Store(key, KedoCacheDetail::NewVisual<T>(name, context));
    }
};

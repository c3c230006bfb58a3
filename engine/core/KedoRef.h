// Reference-counted base of the engine's shared objects, and type identity by name CRC.
//
// Header word: bits 0-22 reference count (1 after construction, counted modulo 2^23), bit 23 live
// flag, bits 24-31 table index of the allocator that owns the object's storage. Objects made with
// one of the class's operator new forms go back to that allocator when Release drops the count to
// 0; objects elsewhere (static, stack, members) keep index 0 and must never reach 0 through Release.
//
// Type identity: a class declares KEDO_TYPE(Class, Base) in its public section and
// KEDO_TYPE_DEFINE(Class) in its source file. Its id is the CRC of its lower-cased name; IsTypeID
// answers for the class and each base with an id. KedoCast<T> is the checked down-cast.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "engine/core/KedoCRC.h"

class KedoAllocator;

// Declares the type id and its two overrides. Place it in the class's public section.
#define KEDO_TYPE(Class, Base)                                                                               \
    static unsigned int rtti;                                                                                \
    bool IsTypeID(unsigned int id) const override {                                                          \
        return id == Class::rtti || Base::IsTypeID(id);                                                      \
    }                                                                                                        \
    unsigned int GetTypeID() const override {                                                                \
        return Class::rtti;                                                                                  \
    }

// Defines the type id: the CRC of the class name as written, lower-cased, seed 0. The initialiser is
// a constant expression, so the id is set before any dynamic initialiser can read it.
#define KEDO_TYPE_DEFINE(Class) unsigned int Class::rtti = CalcLowerCRC(#Class, 0)

class KedoRef {
public:
    static constexpr uint32_t kCountMask = 0x007FFFFFu;
    static constexpr uint32_t kLiveBit = 1u << 23;
    static constexpr uint32_t kIndexShift = 24;

    static unsigned int rtti;

    // Live, count 1. When this object is the one the latest operator new made, its allocator index
    // goes into the header; otherwise the index stays 0.
    KedoRef();
    // A copy is a new object: its header is made as by the constructor above, never copied. An
    // assignment leaves the header alone. So clones (CreateClone) can use the copy constructors.
    KedoRef(const KedoRef&) : KedoRef() {}
    KedoRef& operator=(const KedoRef&) { return *this; }
    virtual ~KedoRef();

    virtual bool IsTypeID(unsigned int id) const { return id == rtti; }
    virtual unsigned int GetTypeID() const { return rtti; }
    virtual const char* GetTypeName() const { return "<Unknown>"; }
    virtual void Kill() { mHeader &= ~kLiveBit; }
    virtual void Unkill() { mHeader |= kLiveBit; }

    void AddRef() { mHeader = (mHeader & ~kCountMask) | ((mHeader + 1) & kCountMask); }
    // Count - 1; at 0 the object is destroyed and its storage returns to its allocator.
    int Release();

    int GetRefCount() const { return int(mHeader & kCountMask); }
    bool IsLive() const { return (mHeader & kLiveBit) != 0; }
    unsigned int GetAllocatorIndex() const { return mHeader >> kIndexShift; }
    uint32_t GetHeader() const { return mHeader; }

    // The storage comes from the allocator; null (and no construction) when it has none.
    static void* operator new(std::size_t size, KedoAllocator* allocator) noexcept;
    // Simulation or visual pools, 16 elements per pool for a new element size.
    static void* operator new(std::size_t size, bool sim) noexcept;
    // Reference-counted objects are made through one of the forms above; this one yields null.
    static void* operator new(std::size_t size) noexcept;
    // Placing an object in storage of the caller's would pick the form that takes a bool (a pointer
    // converts to true) and quietly take simulation storage instead; Release could not give
    // storage of the caller's back anyway.
    static void* operator new(std::size_t size, void* where) = delete;

    // Reads the allocator index from the header while the object is still alive, runs the whole
    // destructor chain through the virtual destructor, then hands the storage to that allocator.
    // A plain operator delete would only see the storage after the object's lifetime had ended,
    // when the compiler no longer has to keep the header's contents.
    static void operator delete(KedoRef* object, std::destroying_delete_t);
    // Only for storage whose construction never completed (a new-expression whose constructor
    // left by an exception): the block goes back to the allocator that operator new used.
    static void operator delete(void* block) noexcept;
    static void operator delete(void* block, bool sim) noexcept;
    static void operator delete(void* block, KedoAllocator* allocator) noexcept;

protected:
    // The storage of an object about to be constructed: taken from the allocator and remembered
    // with its index until the KedoRef constructor claims it. Used by the operator new forms of
    // subclasses that choose their own allocator.
    static void* AllocateFrom(KedoAllocator* allocator, std::size_t size);

private:
    uint32_t mHeader;
};

// Reference-counted assignment of an owning pointer: nothing when the slot already holds `object`;
// otherwise the old object is released and the new one, when not null, gets a reference.
// The new object gets its reference before the old one is released, so that an object kept alive
// only by the old one survives the exchange.
template <class T>
void AttachObject(T** slot, std::type_identity_t<T>* object) {
    if (*slot == object) return;
    if (object) object->AddRef();
    T* old = *slot;
    *slot = object;
    if (old) old->Release();
}

// The object as a T when it has T's type id (or a class derived from T), else null.
template <class T, class U>
T* KedoCast(U* object) {
    return object && object->IsTypeID(T::rtti) ? static_cast<T*>(object) : nullptr;
}
template <class T, class U>
const T* KedoCast(const U* object) {
    return object && object->IsTypeID(T::rtti) ? static_cast<const T*>(object) : nullptr;
}

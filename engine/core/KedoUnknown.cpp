// Named reference-counted objects and their simulation and visual storage.
#include "engine/core/KedoUnknown.h"

#include "engine/core/KedoAllocator.h"

KEDO_TYPE_DEFINE(KedoUnknown);

KedoUnknown* KedoUnknown::CreateClone(bool) {
    return nullptr;
}

void KedoUnknown::SetName(const char* name) {
    // A null name gives 0, the same as an object that was never named.
    mNameCRC = name ? CalcStrID(name, 0) : 0;
}

const char* KedoUnknown::GetName() const {
    return InvertStrID(mNameCRC);
}

void* KedoSimUnknown::operator new(std::size_t size) noexcept {
    // The size both selects the pool and is passed on for the allocation. Since the operator is
    // noexcept, a null result makes the new expression yield null without running the constructor.
    return AllocateFrom(KedoAllocator::GetSimAllocator(16, int(size)), size);
}

// The side asked for does not matter: these objects belong to the simulation.
void* KedoSimUnknown::operator new(std::size_t size, bool) noexcept {
    return AllocateFrom(KedoAllocator::GetSimAllocator(16, int(size)), size);
}

void KedoSimUnknown::operator delete(void* block) noexcept {
    KedoRef::operator delete(block);
}

void KedoSimUnknown::operator delete(void* block, bool sim) noexcept {
    KedoRef::operator delete(block, sim);
}

void* KedoVisUnknown::operator new(std::size_t size) noexcept {
    // Declaring just this form hides the inherited ones, so new (sim) does not compile for this
    // class.
    return AllocateFrom(KedoAllocator::GetVisAllocator(16, int(size)), size);
}

void KedoVisUnknown::operator delete(void* block) noexcept {
    KedoRef::operator delete(block);
}

// A reference-counted object with a name kept only as its CRC, and the variants whose storage comes
// from the simulation or the visual pools.
#pragma once

#include <cstddef>

#include "engine/core/KedoRef.h"

class KedoUnknown : public KedoRef {
public:
    KEDO_TYPE(KedoUnknown, KedoRef)

    KedoUnknown() = default;
    explicit KedoUnknown(const char* name) { SetName(name); }

    // Null: classes that can be copied override it; `sim` picks the side the copy's storage is on.
    virtual KedoUnknown* CreateClone(bool sim);
    // The name's CRC (its text recorded for messages), or 0 for a null name.
    virtual void SetName(const char* name);

    unsigned int GetNameCRC() const { return mNameCRC; }
    // The text recorded for the name's CRC, or null.
    const char* GetName() const;

protected:
    unsigned int mNameCRC = 0;
};

// Storage from the simulation pools, whatever side a caller asks for.
//
// A class that declares operator new forms of its own also declares the matching operator delete
// forms (those that clean up after a constructor that did not complete) and brings in KedoRef's
// others with a using-declaration: a bare operator delete of its own would hide the destroying
// form that reads the header.
class KedoSimUnknown : public KedoUnknown {
public:
    using KedoUnknown::KedoUnknown;

    static void* operator new(std::size_t size) noexcept;
    static void* operator new(std::size_t size, bool sim) noexcept;
    using KedoRef::operator delete;
    static void operator delete(void* block) noexcept;
    static void operator delete(void* block, bool sim) noexcept;
};

// Storage from the visual pools.
class KedoVisUnknown : public KedoUnknown {
public:
    using KedoUnknown::KedoUnknown;

    static void* operator new(std::size_t size) noexcept;
    using KedoRef::operator delete;
    static void operator delete(void* block) noexcept;
};

// A device that holds save files: its display name, geometry, free space and the list of this
// game's files on it.
#pragma once

#include <cstdint>

#include "engine/core/KedoList.h"
#include "platform/card/SaveFile.h"

class SaveDevice {
public:
    static constexpr int kNameUnits = 48;

    SaveDevice();
    SaveDevice(const SaveDevice&) = delete;
    SaveDevice& operator=(const SaveDevice&) = delete;
    ~SaveDevice() = default;

    // The first listed file whose name equals `name` byte for byte, else null.
    SaveFile* FindFile(const char* name);

    const char16_t* GetName() const { return mName; }
    uint8_t GetKind() const { return mKind; }
    uint32_t GetSectorSize() const { return mSectorSize; }
    uint32_t GetFreeBytes() const { return mFreeBytes; }
    uint32_t GetCardSize() const { return mCardSize; }
    KedoList<SaveFile*>& GetFiles() { return mFiles; }

protected:
    char16_t mName[kNameUnits] = {};
    uint8_t mKind = 0;
    uint32_t mSectorSize = 0;
    uint32_t mFreeBytes = 0;
    uint32_t mCardSize = 0;
    KedoList<SaveFile*> mFiles;
};

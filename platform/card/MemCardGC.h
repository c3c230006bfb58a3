// The memory card in one slot as a save device: probing and mounting, this game's file list,
// opening, creating, deleting and formatting, and the translation of the card library's results
// into the program's codes (0 or negative).
//
// Called from the main thread only. The removal callback runs at interrupt level and touches only
// the registered device's mounted and present flags and its work area.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/card/SaveDevice.h"

class MemCardGC : public SaveDevice {
public:
    // Program result codes.
    static constexpr int kOk = 0;
    static constexpr int kBusy = -1;
    static constexpr int kNewCard = -10;
    static constexpr int kWrongDevice = -11;
    static constexpr int kNoCard = -12;
    static constexpr int kDamaged = -13;
    static constexpr int kNoSpace = -14;
    static constexpr int kBadSectorSize = -15;
    static constexpr int kWrongRegion = -16;
    static constexpr int kFileNotFound = -20;
    static constexpr int kFileExists = -21;
    static constexpr int kNoPermission = -22;
    static constexpr int kNameTooLong = -23;
    static constexpr int kTooManyFiles = -25;
    static constexpr int kNotInDirectory = -30;
    static constexpr int kUnexpected = -254;
    static constexpr int kFatal = -255;

    static MemCardGC* sActiveCards[2];

    MemCardGC();
    // Unmounts a mounted card, drops its registration and destroys every file object it made.
    ~MemCardGC();

    static void InitSaveSystem();
    static int ConvertResultCode(int result);
    static void HandleCardRemoval(long channel, long result);

    int Init(long channel);
    int Done();
    int GetStatus();
    int ListFiles();
    int OpenFile(const char* name, SaveFile** out, bool create, unsigned long size);
    int OpenFile(SaveFile* file);
    int DeleteFile(const char* name);
    int Format(bool async);
    int WriteIconInfo(SaveFile* file);
    int GetSerialNum(unsigned long long* serial);
    int GetNumFreeFiles() const { return mFreeFiles; }

    int32_t GetChannel() const { return mChannel; }
    bool IsMounted() const { return mMounted; }
    bool IsPresent() const { return mPresent; }
    const void* GetWorkArea() const { return mWorkArea; }

private:
    void ReadFreeSpace();
    // Takes every file off the list; the objects stay alive (callers may still hold them) until
    // the device is destroyed.
    void EmptyList();
    void FreeWorkArea();

    int32_t mChannel = -1;
    int32_t mFreeFiles = 0;
    uint8_t mMounted = 0;
    uint8_t mPresent = 0;
    void* mWorkArea = nullptr;
    std::vector<SaveFileGC*> mMadeFiles; // every file object made, for the destructor
};

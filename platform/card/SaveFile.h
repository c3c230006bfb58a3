// A file of a save device, and its memory-card form that carries the card library's open-file
// record and a copy of the file's status block.
#pragma once

#include <cstdint>

#include "host/card/CARD.h"

class SaveFile {
public:
    SaveFile() = default;
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;
    ~SaveFile() = default;

    const char* GetName() const { return mName; }
    int32_t GetFileNum() const { return mFileNum; }
    int32_t GetLength() const { return mLength; }

protected:
    const char* mName = nullptr;
    int32_t mFileNum = -1;
    int32_t mLength = 0;
};

class SaveFileGC : public SaveFile {
public:
    // Copies both records; the name is the status block's.
    SaveFileGC(const host::card::FileInfo* info, const host::card::Stat* stat);

    // Read and write `length` bytes at the current offset, with the card library's asynchronous
    // call (no completion callback) when `async` is set. Converted result codes.
    int Read(unsigned char* buffer, int length, bool async);
    int Write(unsigned char* buffer, int length, bool unused, bool async);
    // Closes the card file; the current offset goes back to 0.
    int Close();

    host::card::FileInfo& GetFileInfo() { return mFileInfo; }
    host::card::Stat& GetStat() { return mStat; }
    int32_t GetOffset() const { return mOffset; }

private:
    host::card::FileInfo mFileInfo;
    host::card::Stat mStat;
    int32_t mOffset = 0;
    // The status block's name field may use all 32 bytes without a terminator; the name handed
    // out is this terminated copy of it.
    char mNameText[host::card::kFileNameMax + 1] = {};
};

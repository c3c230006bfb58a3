// Memory-card save files: reads and writes at the file's current offset.
#include "platform/card/SaveFile.h"

#include <cstring>

#include "platform/card/MemCardGC.h"

// The offset starts at the one held in info and changes again only in Close, so a second Read or
// Write goes to the same place as the first.
SaveFileGC::SaveFileGC(const host::card::FileInfo* info, const host::card::Stat* stat)
    : mFileInfo(*info), mStat(*stat), mOffset(info->offset) {
    std::memcpy(mNameText, mStat.fileName, host::card::kFileNameMax);
    // Points into this object's own buffer, so the name must not be used after the file object is
    // gone.
    mName = mNameText;
    mFileNum = mFileInfo.fileNo;
    mLength = int32_t(mStat.length);
}

int SaveFileGC::Read(unsigned char* buffer, int length, bool async) {
    int32_t r = async ? host::card::ReadAsync(&mFileInfo, buffer, length, mOffset, nullptr)
                      : host::card::Read(&mFileInfo, buffer, length, mOffset);
    return MemCardGC::ConvertResultCode(r);
}

int SaveFileGC::Write(unsigned char* buffer, int length, bool, bool async) {
    int32_t r = async ? host::card::WriteAsync(&mFileInfo, buffer, length, mOffset, nullptr)
                      : host::card::Write(&mFileInfo, buffer, length, mOffset);
    return MemCardGC::ConvertResultCode(r);
}

int SaveFileGC::Close() {
    int32_t r = host::card::Close(&mFileInfo);
    // Reset whatever the card library answered, so a failed close rewinds too.
    mOffset = 0;
    return MemCardGC::ConvertResultCode(r);
}

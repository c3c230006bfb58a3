// Buffered and asynchronous reads of a disc file for the sound back end.
#include "platform/disc/GCFile.h"

#include <algorithm>
#include <bit>
#include <new>

#include "engine/core/KedoFile.h"
#include "platform/disc/DVDReadPrio.h"

namespace {

// Used for window fills and asynchronous reads alike.
constexpr int32_t kPriority = 2;

} // namespace

// A failed allocation leaves buffer null instead of throwing, and Open checks for that. The
// alignment must match the one given to operator delete[] in the destructor.
GCFile::GCFile() : buffer(new (std::align_val_t(32), std::nothrow) uint8_t[kWindowSize]) {}

GCFile::~GCFile() {
    ::operator delete[](buffer, std::align_val_t(32));
    // open is set only after FastOpen succeeded, so a half-made file is not closed.
    if (open) host::dvd::Close(&fileInfo);
}

GCFile* GCFile::Open(const char* path) {
    if (!path) return nullptr;
    const int entry = KedoFile::FindCookie(path);
    if (entry < 0) return nullptr;
    GCFile* file = new GCFile();
    if (!file) return nullptr;
    file->entry = entry;
    if (!file->buffer || !host::dvd::FastOpen(entry, &file->fileInfo)) {
        // Drops the only reference, which destroys the file.
        file->Release();
        return nullptr;
    }
    file->fileLength = static_cast<int32_t>(file->fileInfo.length);
    file->open = 1;
    return file;
}

// The window is left as it is; Read compares the new position with it and refills only when
// needed.
int GCFile::SeekSet(int offset) {
    position = std::clamp(offset, 0, fileLength);
    return position;
}

// Loads the 4,096-byte window around position. In a 10,000-byte file, position 8200 gives
// windowStart 8192 and 1,808 bytes left, read as 1,824 to make whole 32-byte blocks. A failed read
// leaves an empty window and returns false.
bool GCFile::FillWindow() {
    windowStart = position & ~(kWindowSize - 1);
    const int32_t length = std::min(kWindowSize, (fileLength - windowStart + 31) & ~31);
    const int result = _DVDReadPrio(&fileInfo, buffer, length, windowStart, kPriority);
    // The bytes a whole-block read brings past the end of the file are not the file's.
    windowLength = std::clamp(result, 0, fileLength - windowStart);
    return position < windowStart + windowLength;
}

int GCFile::Read(void* dest, int size, int count) {
    if (size != 1 && size != 2 && size != 4) return 0;
    if (!dest || count <= 0 || !open) return 0;
    auto* out = static_cast<uint8_t*>(dest);
    int stored = 0;
    for (int element = 0; element < count; ++element) {
        for (int k = 0; k < size; ++k) {
            // An empty window fails this test for any position, so the first read and a read after
            // ReadAsync both fill it.
            if (position < windowStart || position >= windowStart + windowLength) {
                if (position >= fileLength || !FillWindow()) return stored;
            }
            // The disc holds little-endian values: byte k of an element is its k-th least
            // significant byte, wherever that sits in a native value.
            const int at = std::endian::native == std::endian::little ? k : size - 1 - k;
            out[element * size + at] = buffer[position - windowStart];
            ++position;
            ++stored;
        }
    }
    return stored;
}

// Holds one request at a time in its fields, so a second must wait for the first to complete. With
// 150 bytes in the file, position 100 and length 100, requested is 50 and transfer 64, and
// position moves to 164 at once.
void GCFile::ReadAsync(void* dest, int length, Callback done, void* context) {
    int requested = length;
    position = std::min((position + 3) & ~3, fileLength);
    int transfer = length;
    if (length > 0 && position + length >= fileLength) {
        requested = fileLength - position;
        transfer = requested > 0 ? (requested + 31) & ~31 : 0;
    }
    callback = done;
    user = context;
    transferLength = transfer;
    requestedLength = requested;
    // This reference belongs to the pending read and keeps the file alive until GCFileCallback. It
    // is taken before the request starts, and given back here if none does.
    AddRef();
    fileInfo.userData = this;
    if (transfer < 1) {
        if (Release() > 0 && callback) callback(0, user);
    } else if (!dest ||
               !host::dvd::ReadAsyncPrio(&fileInfo, dest, transfer, position, GCFileCallback, kPriority)) {
        if (Release() > 0 && callback) callback(-1, user);
    }
    position += std::max(transfer, 0);
    windowStart = 0;
    windowLength = 0;
}

void GCFile::GCFileCallback(int32_t result, host::dvd::FileInfo* info) {
    auto* file = static_cast<GCFile*>(info->userData);
    if (!file) return;
    // Copied out first, because the Release below may destroy the file.
    const Callback done = file->callback;
    void* const context = file->user;
    const int32_t transfer = file->transferLength;
    const int32_t requested = file->requestedLength;
    // The read held the last reference: the owner has let go, so its callback is not called.
    if (file->Release() <= 0) return;
    if (!done) return;
    if (result < 0) {
        done(result, context);
        return;
    }
    // Takes off the padding of the last block: 64 bytes transferred for 50 requested are reported
    // as 50.
    done(std::clamp(std::min(result, transfer), 0, std::max(requested, 0)), context);
}

bool GCFile::IsBusy() const {
    return host::dvd::GetCommandBlockStatus(&fileInfo) != host::dvd::kStateEnd;
}

// Asks about the drive, not about one file; states outside this list, such as a retry, are not
// errors.
bool GCFile::IsError() {
    switch (host::dvd::GetDriveStatus()) {
    case host::dvd::kStateFatalError:
    case host::dvd::kStateNoDisk:
    case host::dvd::kStateCoverOpen:
    case host::dvd::kStateWrongDisk:
        return true;
    default:
        return false;
    }
}

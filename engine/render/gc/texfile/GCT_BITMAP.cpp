// Reading the header and the image bytes of ".gct" texture files.
#include "engine/render/gc/texfile/GCT_BITMAP.h"

#include <cstdint>

#include "engine/core/KedoFile.h"
#include "host/os/Endian.h"

bool GCT_BITMAP::GetDimension(const char* name, int& width, int& height) {
    width = 0;
    height = 0;
    KedoFile file(name, "rb");
    uint8_t header[kHeaderBytes];
    // The open check comes first, so a failed open never reaches the read; a short read returns
    // with both sizes still at the zeros set above.
    if (file.GetEntry() < 0 || file.Read8(header, 1, kHeaderBytes) != kHeaderBytes) return false;
    width = int(host::os::LoadBE32(header));
    height = int(host::os::LoadBE32(header + 4));
    return true;
}

bool GCT_BITMAP::Load(const char* name, unsigned char* buffer, int, int&, int&, KedoPixelFormat&, bool&) {
    KedoFile file(name, "rb");
    if (file.GetEntry() < 0) return false;
    // A file of 32 bytes or fewer leaves the buffer untouched and still returns true; for one of
    // 2080 bytes the read asks for 2048.
    if (file.Size() > kHeaderBytes) {
        file.SeekCur(kHeaderBytes);
        file.Read8(buffer, 1, file.Size() - kHeaderBytes);
    }
    return true;
}

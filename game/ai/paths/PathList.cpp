/*
 * Turns a world's path file into a list of reference-counted paths that are looked up by name CRC.
 * Load derives the file name and hands the file's bytes to LoadBytes, which moves forward through
 * them with one Reader, checking that a whole header or point record is left before taking its
 * fields. A path joins the list as soon as its header is read and its points are appended in
 * place, so a cut file leaves its last path with the points read so far.
 */
#include "game/ai/paths/PathList.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "game/ai/paths/Path.h"
#include "host/os/OS.h"

#include <cstdio>
#include <cstring>

namespace {

// Little-endian fields from a byte range; a read past the end fails and reads nothing.
class Reader {
public:
    Reader(const uint8_t* data, std::size_t size) : mData(data), mSize(size) {}
    // Compares n with what is left instead of adding it to mAt, so a large n cannot wrap; mAt must
    // not have passed mSize.
    bool Has(std::size_t n) const { return mSize - mAt >= n; }
    // Does not check the range itself: the caller must have covered these four bytes with Has.
    uint32_t U32() {
        const uint8_t* p = mData + mAt;
        mAt += 4;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    float F32() {
        const uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    const uint8_t* Bytes(std::size_t n) {
        const uint8_t* p = mData + mAt;
        mAt += n;
        return p;
    }

private:
    const uint8_t* mData;
    std::size_t mSize;
    std::size_t mAt = 0;
};

std::size_t HeaderBytes(unsigned version) {
    // Name 32, id 4 and point count 4 make 40; the type adds 4, the speed type and value 8 more.
    return version >= 5 ? 52 : version >= 2 ? 44 : 40;
}

std::size_t PointBytes(unsigned version) {
    // Position 12, first 4 and flags 4 make 20; travel adds 4, hold 4 and the orientation 16.
    return version >= 6 ? 44 : version >= 4 ? 28 : version >= 3 ? 24 : 20;
}

} // namespace

void PathList::FileName(const char* worldName, char* out, std::size_t size) {
    if (!out || size == 0) return;
    char name[1025];
    std::snprintf(name, sizeof name, "%s", worldName ? worldName : "");
    // The search for a dot starts after the leading ones, but the output is printed from name,
    // which still has them.
    char* p = name;
    while (*p == '.') ++p;
    if (char* dot = std::strchr(p, '.')) *dot = '\0';
    std::snprintf(out, size, "%s.PTH", name);
}

bool PathList::Load(const char* worldName, bool clear) {
    if (clear) RemoveAll();
    char fileName[1100];
    FileName(worldName, fileName, sizeof fileName);
    KedoFile file(fileName, "rb");
    if (file.GetEntry() < 0) return true; // a world without designer paths
    return LoadBytes(file.GetData(), std::size_t(file.Size() > 0 ? file.Size() : 0), fileName);
}

bool PathList::LoadBytes(const uint8_t* data, std::size_t size, const char* fileName) {
    if (!fileName) fileName = "";
    // Null data counts as zero bytes, so the check below fails before anything is read.
    Reader in(data, data ? size : 0);
    // The 12 bytes also cover the version and the count, which are read without another check.
    if (!in.Has(12) || std::memcmp(in.Bytes(4), "PATH", 4) != 0) {
        host::os::Report("path file '%s' is not a path file; no paths read\n", fileName);
        return false;
    }
    const unsigned version = in.U32();
    const uint32_t count = in.U32();
    if (version > kMaxVersion) {
        host::os::Report("path file '%s' has version %u, above %u; no paths read\n", fileName, version,
                         kMaxVersion);
        return false;
    }
    // Version 0 succeeds with no paths, whatever its count says.
    if (version == 0) return true;
    for (uint32_t i = 0; i < count; ++i) {
        if (!in.Has(HeaderBytes(version))) {
            host::os::Report("path file '%s' ends in the header of path %u of %u; the rest is dropped\n",
                             fileName, i + 1, count);
            return false;
        }
        // A name fills its 32 bytes without a terminator only in a damaged file: 31 characters
        // are kept.
        char name[kNameBytes];
        std::memcpy(name, in.Bytes(kNameBytes), kNameBytes);
        name[kNameBytes - 1] = '\0';
        const uint32_t id = in.U32();
        const int type = version >= 2 ? int(in.U32()) : 0;
        const int speedType = version >= 5 ? int(in.U32()) : 0;
        const float speedValue = version >= 5 ? in.F32() : 0.0f;
        const uint32_t points = in.U32();

        Path* path = nullptr;
        // The name may be listed from an earlier load or earlier in this file. The path then stays
        // null, but its points are still read below, because the next header starts after them.
        if (!FindCRC(CalcLowerCRC(name, 0))) {
            path = new (true) Path(name, id, type, speedType, speedValue);
            if (!path) {
                host::os::Report("path file '%s': no memory for path '%s'\n", fileName, name);
                return false;
            }
            // The list keeps the reference the path was created with; RemoveAll releases it.
            mPaths.Append(path);
        }
        for (uint32_t p = 0; p < points; ++p) {
            if (!in.Has(PointBytes(version))) {
                host::os::Report("path file '%s' ends in point %u of %u of path '%s'; the rest is dropped\n",
                                 fileName, p + 1, points, name);
                return false;
            }
            // Fields the version does not store keep the values PathPoint starts with.
            PathPoint point;
            point.position.x = in.F32();
            point.position.y = in.F32();
            point.position.z = in.F32();
            point.first = in.F32();
            point.flags = in.U32();
            if (version >= 3) point.travel = in.F32();
            if (version >= 4) point.hold = in.F32();
            if (version >= 6) {
                point.orientation.x = in.F32();
                point.orientation.y = in.F32();
                point.orientation.z = in.F32();
                point.orientation.w = in.F32();
            }
            if (path) path->Append(point);
        }
    }
    return true;
}

// Only the CRCs are compared, so two names with the same CRC count as one path.
Path* PathList::FindCRC(unsigned int nameCRC) const {
    for (auto* n = mPaths.GetFirst(); n; n = n->GetNext())
        if (n->GetValue()->GetNameCRC() == nameCRC) return n->GetValue();
    return nullptr;
}

Path* PathList::Find(const char* name) const {
    return name ? FindCRC(CalcLowerCRC(name, 0)) : nullptr;
}

Path* PathList::Get(int i) const {
    auto* n = mPaths.GetFirst();
    while (n && i-- > 0) n = n->GetNext();
    return n ? n->GetValue() : nullptr;
}

void PathList::RemoveAll() {
    while (auto* n = mPaths.GetFirst()) {
        // The pointer is taken out before its node is removed.
        Path* path = n->GetValue();
        mPaths.Remove(n);
        path->Release();
    }
}

// The animation file reader and the animation cache.
//
// Layout (every word little-endian, read with KedoFile's Read32; a tag is four ASCII bytes in file
// order; a chunk is a tag, a u32 body length and the body):
//   "HEDR" container: the animation chunk "ANIM" or "ANM2", the blend chunk "BLND" or "BLN2";
//          others (the skeleton's "SKEL"/"SKL2" among them) skipped.
//   Animation chunk: the cycle chunk, then directly the key-frame chunk.
//   "CYCL": u32 cycle count c, then c records of 80 bytes (the body is exactly 4 + 80c):
//          0x00 name, 64 bytes of 8-bit text ended by a 0 byte; 0x40 f32 rate (frames per second);
//          0x44 u32 mode (0 or not 0); 0x48 u32 first frame; 0x4C u32 last frame.
//   "KFRM", "KFR2", "KFR3": u32 bone count b, then b bone records in the skeleton's effector order:
//          u32 name CRC, u32 kind (0 free, 1 single link, 2 double link), u32 key count n, and for
//          "KFR3" a u32 rotation key count m. Keys, ascending by frame over the whole timeline:
//          "KFRM" n x 28 bytes: u32 frame, f32 position x, y, z, f32 pitch, yaw, roll (radians);
//          "KFR2" n x 32 bytes: u32 frame, f32 position x, y, z, f32 rotation x, y, z, w;
//          "KFR3" n x 16 bytes: u32 frame, f32 x, y, z; then m x 20 bytes: u32 frame, f32 x, y, z, w.
//   "BLND", "BLN2": u32 record count r; r records: u32 bone name CRC, u32 entry count e, then e
//          entries of u32 animation name CRC and f32 weight.
// Every length and count is checked against the chunk that holds it, and every chunk against the
// one around it and the file's end.
#include "engine/scene/animation/KedoAnimationCache.h"

#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoStack.h"
#include "engine/core/MemProfiler.h"
#include "host/os/Endian.h"
#include "host/os/OS.h"

namespace {

constexpr uint32_t Tag(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}

constexpr int kNameBytes = 64;
constexpr int kCycleBytes = 80;
// The memory profiler's category of animation loads.
constexpr unsigned kProfileCategory = 2;

enum class KeyFormat { kAngles, kQuaternions, kSeparate };

// Field reads that stay inside one chunk: a read that would pass its end reads nothing.
class ChunkReader {
public:
    ChunkReader(const KedoFile& file, int end) : mFile(file), mEnd(end < file.Size() ? end : file.Size()) {}

    int Left() const { return mEnd - mFile.Tell(); }
    int End() const { return mEnd; }

    bool Word(uint32_t& value) const {
        if (Left() < 4) return false;
        uint8_t bytes[4];
        mFile.Read32(bytes, 4, 1);
        value = host::os::LoadBE32(bytes);
        return true;
    }
    bool Float(float& value) const {
        uint32_t bits = 0;
        if (!Word(bits)) return false;
        value = std::bit_cast<float>(bits);
        return true;
    }
    bool Bytes(void* out, int count) const {
        if (Left() < count) return false;
        mFile.Read8(out, 1, count);
        return true;
    }
    // A chunk header whose body lies inside this chunk; bodyEnd is the body's end.
    bool Header(uint32_t& tag, uint32_t& length, int& bodyEnd) const {
        if (!Word(tag) || !Word(length)) return false;
        if (length > uint32_t(Left())) return false;
        bodyEnd = mFile.Tell() + int(length);
        return true;
    }
    void SeekTo(int offset) const { mFile.SeekCur(offset - mFile.Tell()); }

private:
    const KedoFile& mFile;
    int mEnd;
};

// Where the cycle table and the chunks around it lie.
struct CycleTable {
    int headerEnd;
    int animationEnd;
    int records;    // offset of record 0
    int recordsEnd; // end of the cycle chunk
    int count;
};

// Walks "HEDR" > animation chunk > "CYCL". A missing chunk is not an error (false, silently); a
// chunk running past what holds it, or a cycle table of the wrong size, is reported when `name`
// is given.
bool FindCycles(const KedoFile& file, const char* name, CycleTable& table) {
    file.Rewind();
    const ChunkReader whole(file, file.Size());
    uint32_t tag = 0, length = 0;
    if (!whole.Word(tag) || tag != Tag("HEDR") || !whole.Word(length)) return false;
    if (length > uint32_t(whole.Left())) {
        if (name)
            host::os::Report("Animation file %s: header of %u bytes runs past the end of the file\n", name,
                             length);
        return false;
    }
    table.headerEnd = file.Tell() + int(length);
    const ChunkReader header(file, table.headerEnd);
    bool found = false;
    while (header.Left() >= 8) {
        int end = 0;
        if (!header.Header(tag, length, end)) {
            if (name)
                host::os::Report("Animation file %s: chunk of %u bytes runs past the end of the header\n",
                                 name, length);
            return false;
        }
        if (tag == Tag("ANIM") || tag == Tag("ANM2")) {
            table.animationEnd = end;
            found = true;
            break;
        }
        header.SeekTo(end);
    }
    if (!found) return false;

    const ChunkReader animation(file, table.animationEnd);
    int end = 0;
    uint32_t count = 0;
    if (!animation.Header(tag, length, end) || tag != Tag("CYCL") || !animation.Word(count)) return false;
    if (int64_t(length) != 4 + int64_t(kCycleBytes) * count) {
        if (name)
            host::os::Report("Animation file %s: cycle table of %u bytes for %u cycles\n", name, length,
                             count);
        return false;
    }
    table.records = file.Tell();
    table.recordsEnd = end;
    table.count = int(count);
    return true;
}

struct CycleRecord {
    char name[kNameBytes + 1];
    bool terminated;
    float rate;
    uint32_t mode;
    uint32_t first;
    uint32_t last;
};

// Record i of the table; the name always ends within its 64 bytes.
bool ReadCycle(const KedoFile& file, const CycleTable& table, int i, CycleRecord& record) {
    const ChunkReader cycles(file, table.recordsEnd);
    cycles.SeekTo(table.records + i * kCycleBytes);
    if (!cycles.Bytes(record.name, kNameBytes)) return false;
    record.terminated = std::memchr(record.name, 0, kNameBytes) != nullptr;
    record.name[kNameBytes] = 0;
    return cycles.Float(record.rate) && cycles.Word(record.mode) && cycles.Word(record.first) &&
           cycles.Word(record.last);
}

// Scratch blocks are whole multiples of the stack's alignment.
int64_t ScratchBytes(int64_t bytes) {
    return (bytes + InternalStack::kAlign - 1) / InternalStack::kAlign * InternalStack::kAlign;
}

bool ScratchFits(int64_t bytes) {
    return ScratchBytes(bytes) <= InternalStack::GetFreeBytes();
}

// One bone's keys as read, in scratch that lives for one call of the handler.
struct BoneKeys {
    uint32_t nameCRC;
    uint32_t kind;
    const KedoFullKeyFrame* positions;
    int positionCount;
    const KedoFullKeyFrame* rotations;
    int rotationCount;
};

// The key-frame chunk: its format, its bone count and where the bone records start and end.
struct KeyChunk {
    KeyFormat format;
    int bones;
    int start; // first bone record
    int end;
};

bool ReadKey(const ChunkReader& r, KeyFormat format, uint32_t kind, KedoFullKeyFrame& key) {
    uint32_t frame = 0;
    if (!r.Word(frame)) return false;
    key.frame = int(frame);
    if (!r.Float(key.position.x) || !r.Float(key.position.y) || !r.Float(key.position.z)) return false;
    if (format == KeyFormat::kAngles) {
        float pitch = 0, yaw = 0, roll = 0;
        if (!r.Float(pitch) || !r.Float(yaw) || !r.Float(roll)) return false;
        // Link bones turn about one axis only: the solvers aim them, the keys only pitch them.
        if (kind != 0) yaw = roll = 0.0f;
        key.rotation = KedoQuaternion(PitchYawRollMatrix(pitch, yaw, roll, KedoVector3(0.0f, 0.0f, 0.0f)));
        return true;
    }
    if (format == KeyFormat::kQuaternions)
        return r.Float(key.rotation.x) && r.Float(key.rotation.y) && r.Float(key.rotation.z) &&
               r.Float(key.rotation.w);
    key.rotation = identityQuaternion;
    return true;
}

bool ReadRotationKey(const ChunkReader& r, KedoFullKeyFrame& key) {
    uint32_t frame = 0;
    if (!r.Word(frame)) return false;
    key.frame = int(frame);
    key.position = KedoVector3(0.0f, 0.0f, 0.0f);
    return r.Float(key.rotation.x) && r.Float(key.rotation.y) && r.Float(key.rotation.z) &&
           r.Float(key.rotation.w);
}

// Reads the bones of the key-frame chunk one by one and hands each to `handle`. False, after a
// message, when a bone's header or keys run past the chunk or its keys do not fit the scratch stack.
template <class Handler>
bool WalkBones(const KedoFile& file, const char* name, const KeyChunk& chunk, Handler&& handle) {
    const ChunkReader r(file, chunk.end);
    r.SeekTo(chunk.start);
    const bool separate = chunk.format == KeyFormat::kSeparate;
    const int64_t keyBytes = chunk.format == KeyFormat::kAngles        ? 28
                             : chunk.format == KeyFormat::kQuaternions ? 32
                                                                       : 16;
    for (int b = 0; b < chunk.bones; ++b) {
        uint32_t crc = 0, kind = 0, n = 0, m = 0;
        if (!r.Word(crc) || !r.Word(kind) || !r.Word(n) || (separate && !r.Word(m))) {
            host::os::Report("Animation file %s: bone %d of %d runs past the key-frame chunk\n", name, b,
                             chunk.bones);
            return false;
        }
        if (!separate) m = n;
        const int64_t bytes = keyBytes * n + (separate ? 20 * int64_t(m) : 0);
        if (bytes > r.Left()) {
            host::os::Report("Animation file %s: keys of bone %08x run past the key-frame chunk\n", name,
                             crc);
            return false;
        }
        // Position and rotation keys share their records (and scratch) unless stored apart.
        const int64_t keyCount = int64_t(n) + (separate ? int64_t(m) : 0);
        if (!ScratchFits(keyCount * int64_t(sizeof(KedoFullKeyFrame)))) {
            host::os::Report("Animation file %s: %lld keys of bone %08x do not fit the scratch stack\n", name,
                             static_cast<long long>(keyCount), crc);
            return false;
        }
        KedoStack<KedoFullKeyFrame> scratch(static_cast<int>(keyCount));
        for (uint32_t i = 0; i < n; ++i) ReadKey(r, chunk.format, kind, scratch[int(i)]);
        for (uint32_t i = 0; separate && i < m; ++i) ReadRotationKey(r, scratch[int(n + i)]);
        const BoneKeys bone{crc, kind, scratch, int(n), separate ? scratch + n : scratch.Get(), int(m)};
        handle(bone);
    }
    return true;
}

// A cycle chosen for loading, in load order.
struct LoadedCycle {
    int record; // index in the cycle table
    int first;
    int frameCount;
    float rate;
    uint32_t mode;
    bool rejected;
    KedoAnimation* animation;
};

struct Request {
    unsigned int crc;
    bool taken;
};

// Closes the profiler bracket on every way out of a load.
struct ProfileBracket {
    explicit ProfileBracket(const char* name) { MemProfiler::Start(name, kProfileCategory); }
    ~ProfileBracket() { MemProfiler::End(); }
    ProfileBracket(const ProfileBracket&) = delete;
    ProfileBracket& operator=(const ProfileBracket&) = delete;
};

} // namespace

void KedoAnimationCache::LoadAnimations(const char* fileName, bool batch, int excludedCount,
                                        const unsigned int* excluded) {
    KedoFile file(fileName, "rb");
    if (file.GetEntry() < 0) return;
    LoadAnimations(file, fileName, batch, excludedCount, excluded);
}

void KedoAnimationCache::LoadAnimations(const KedoFile& file, const char* fileName, bool, int excludedCount,
                                        const unsigned int* excluded) {
    if (!ScratchFits(int64_t(kMaxDirectoryCycles) * int64_t(sizeof(unsigned int)))) {
        host::os::Report("Animation file %s: no scratch for its cycle list\n", fileName ? fileName : "?");
        return;
    }
    KedoStack<unsigned int> crcs(kMaxDirectoryCycles);
    const int count = LoadAnimationsDirectory(file, crcs, kMaxDirectoryCycles, excludedCount, excluded);
    if (count) {
        LoadAnimations(file, fileName, count, crcs);
    } else {
        // The directory pass is quiet; say what is wrong with a damaged file.
        CycleTable table;
        FindCycles(file, fileName ? fileName : "?", table);
    }
}

int KedoAnimationCache::LoadAnimationsDirectory(const char* fileName, unsigned int* crcs, int maxCount,
                                                int excludedCount, const unsigned int* excluded) const {
    KedoFile file(fileName, "rb");
    if (file.GetEntry() < 0) return 0;
    return LoadAnimationsDirectory(file, crcs, maxCount, excludedCount, excluded);
}

int KedoAnimationCache::LoadAnimationsDirectory(const KedoFile& file, unsigned int* crcs, int maxCount,
                                                int excludedCount, const unsigned int* excluded) const {
    CycleTable table;
    if (!crcs || !FindCycles(file, nullptr, table)) return 0;
    const int count = table.count < maxCount ? table.count : maxCount;
    int written = 0;
    for (int i = 0; i < count; ++i) {
        CycleRecord record;
        if (!ReadCycle(file, table, i, record)) break;
        const unsigned int crc = CalcLowerCRC(record.name, 0);
        bool skip = false;
        for (int j = 0; excluded && j < excludedCount && !skip; ++j) skip = excluded[j] == crc;
        if (!skip) crcs[written++] = crc;
    }
    return written;
}

void KedoAnimationCache::LoadAnimations(const char* fileName, int count, const unsigned int* crcs) {
    KedoFile file(fileName, "rb");
    if (file.GetEntry() < 0) return;
    LoadAnimations(file, fileName, count, crcs);
}

void KedoAnimationCache::LoadAnimations(const KedoFile& file, const char* fileName, int count,
                                        const unsigned int* crcs) {
    const char* name = fileName ? fileName : "?";
    CycleTable table;
    if (!FindCycles(file, name, table)) return;
    ProfileBracket bracket(fileName);
    if (count < 0 || !crcs) count = 0;

    if (!ScratchFits(ScratchBytes(int64_t(count) * int64_t(sizeof(Request))) +
                     int64_t(table.count) * int64_t(sizeof(LoadedCycle)))) {
        host::os::Report("Animation file %s: no scratch for %d cycles\n", name, table.count);
        return;
    }
    KedoStack<Request> requests(count);
    for (int i = 0; i < count; ++i) requests[i] = {crcs[i], false};
    KedoStack<LoadedCycle> cycles(table.count);
    int loaded = 0;

    // Which cycles to load: each takes the first request of its name still open, so a second
    // cycle of one name loads only when the name is asked for twice.
    for (int i = 0; i < table.count; ++i) {
        CycleRecord record;
        if (!ReadCycle(file, table, i, record)) return;
        const unsigned int crc = CalcLowerCRC(record.name, 0);
        int j = 0;
        while (j < count && (requests[j].taken || requests[j].crc != crc)) ++j;
        if (j == count) continue;
        requests[j].taken = true;
        if (!record.terminated)
            host::os::Report("Animation file %s: cycle name \"%s\" has no end within %d bytes\n", name,
                             record.name, kNameBytes);
        // Frames become 16-bit offsets from the first frame, with a closing key one past the last.
        const int64_t frames = int64_t(record.last) - int64_t(record.first);
        if (frames < 0 || frames > KedoKeyFrameSet::kMaxFrameCount || record.last > uint32_t(INT_MAX)) {
            host::os::Report(
                "Animation file %s: cycle \"%s\" spans frames %u to %u, which cannot be played\n", name,
                record.name, record.first, record.last);
            continue;
        }
        cycles[loaded++] = {i, int(record.first), int(frames), record.rate, record.mode, false, nullptr};
    }

    // The key-frame chunk follows the cycle table directly, inside the animation chunk.
    const ChunkReader animation(file, table.animationEnd);
    animation.SeekTo(table.recordsEnd);
    uint32_t tag = 0, length = 0;
    int keysEnd = 0;
    KeyChunk keys{KeyFormat::kAngles, 0, 0, 0};
    bool haveKeys = false;
    if (animation.Left() >= 8) {
        if (!animation.Header(tag, length, keysEnd)) {
            if (tag == Tag("KFRM") || tag == Tag("KFR2") || tag == Tag("KFR3")) {
                host::os::Report(
                    "Animation file %s: key-frame chunk of %u bytes runs past the animation chunk\n", name,
                    length);
                return;
            }
        } else if (tag == Tag("KFRM") || tag == Tag("KFR2") || tag == Tag("KFR3")) {
            keys.format = tag == Tag("KFRM")   ? KeyFormat::kAngles
                          : tag == Tag("KFR2") ? KeyFormat::kQuaternions
                                               : KeyFormat::kSeparate;
            const ChunkReader body(file, keysEnd);
            uint32_t bones = 0;
            const int64_t headerBytes = keys.format == KeyFormat::kSeparate ? 16 : 12;
            if (!body.Word(bones) || int64_t(bones) * headerBytes > body.Left()) {
                host::os::Report("Animation file %s: %u bones do not fit the key-frame chunk\n", name, bones);
                return;
            }
            keys = {keys.format, int(bones), file.Tell(), keysEnd};
            haveKeys = true;
        }
    }

    // A cycle that lacks a key on its first frame for some bone cannot be compressed (its bounds
    // would stay at the float limits): such cycles are left out before anything is made.
    if (haveKeys) {
        const bool ok = WalkBones(file, name, keys, [&](const BoneKeys& bone) {
            for (int c = 0; c < loaded; ++c) {
                LoadedCycle& cycle = cycles[c];
                if (cycle.rejected) continue;
                const int p = KedoBinarySearch(bone.positions, bone.positionCount - 1, cycle.first);
                const int r = KedoBinarySearch(bone.rotations, bone.rotationCount - 1, cycle.first);
                if (p >= 0 && bone.positions[p].frame == cycle.first && r >= 0 &&
                    bone.rotations[r].frame == cycle.first)
                    continue;
                CycleRecord record;
                ReadCycle(file, table, cycle.record, record);
                host::os::Report(
                    "Animation file %s: cycle \"%s\" has no key of bone %08x on its first frame %d\n", name,
                    record.name, bone.nameCRC, cycle.first);
                cycle.rejected = true;
            }
        });
        if (!ok) return;
    }

    for (int c = 0; c < loaded; ++c) {
        LoadedCycle& cycle = cycles[c];
        if (cycle.rejected) continue;
        CycleRecord record;
        ReadCycle(file, table, cycle.record, record);
        KedoAnimation* a = UseItem(record.name);
        if (!a) {
            cycle.rejected = true;
            continue;
        }
        // The cache keeps its own reference. An animation the cache could not file would die with
        // ours; it is not loaded.
        const bool cached = FindItem(record.name) == a;
        a->Release();
        if (!cached) {
            cycle.rejected = true;
            continue;
        }
        a->SetFrameCount(cycle.frameCount);
        a->SetRate(cycle.rate);
        a->SetModeFlag(cycle.mode != 0 ? 1 : 0);
        cycle.animation = a;
    }
    if (!haveKeys) return;

    for (int c = 0; c < loaded; ++c)
        if (!cycles[c].rejected) cycles[c].animation->SetCount(keys.bones);
    int bone = 0;
    WalkBones(file, name, keys, [&](const BoneKeys& keysOfBone) {
        for (int c = 0; c < loaded; ++c) {
            const LoadedCycle& cycle = cycles[c];
            if (cycle.rejected || bone >= cycle.animation->GetCount()) continue;
            KedoKeyFrameSet& set = (*cycle.animation)[bone];
            set.nameCRC = keysOfBone.nameCRC;
            set.freeFlag = keysOfBone.kind == 0 ? 1 : 0;
            set.CopyKeyFrameFromSource(cycle.first, cycle.first + cycle.frameCount, keysOfBone.positions,
                                       keysOfBone.positionCount, keysOfBone.rotations,
                                       keysOfBone.rotationCount);
        }
        ++bone;
    });

    // Blend weights, for every animation of this cache the file names.
    const ChunkReader header(file, table.headerEnd);
    header.SeekTo(8);
    int blendEnd = -1;
    while (header.Left() >= 8) {
        int end = 0;
        if (!header.Header(tag, length, end)) return;
        if (tag == Tag("BLND") || tag == Tag("BLN2")) {
            blendEnd = end;
            break;
        }
        header.SeekTo(end);
    }
    if (blendEnd < 0) return;
    const ChunkReader blend(file, blendEnd);
    uint32_t records = 0;
    if (!blend.Word(records)) return;
    for (uint32_t i = 0; i < records; ++i) {
        uint32_t boneCRC = 0, entries = 0;
        if (!blend.Word(boneCRC) || !blend.Word(entries) || int64_t(entries) * 8 > blend.Left()) {
            host::os::Report("Animation file %s: blend record %u runs past the blend chunk\n", name, i);
            return;
        }
        for (uint32_t e = 0; e < entries; ++e) {
            uint32_t animationCRC = 0;
            float weight = 0.0f;
            blend.Word(animationCRC);
            blend.Float(weight);
            KedoAnimation* a = FindItem(int(animationCRC));
            if (!a) continue;
            for (int s = 0; s < a->GetCount(); ++s) {
                if ((*a)[s].nameCRC == boneCRC) {
                    (*a)[s].weight = weight;
                    break;
                }
            }
        }
    }
}

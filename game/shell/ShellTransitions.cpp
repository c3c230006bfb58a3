// The background's configuration ("commandBridge.cfg": figures and camera transitions) and the
// camera-animation chunks of mesh files.
#include <cstring>

#include "engine/config/FScope.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "game/shell/ShellBGManager.h"
#include "game/shell/widgets/IFMesh.h"
#include "host/os/OS.h"

namespace {

// Hashed at compile time, to be compared with the name CRCs of the configuration's scopes.
constexpr unsigned int kUnitCrc = CalcLowerCRC("unit", 0);
constexpr unsigned int kAnimationCrc = CalcLowerCRC("animation", 0);
constexpr unsigned int kTransitionCrc = CalcLowerCRC("transition", 0);
constexpr unsigned int kCameraAnimationCrc = CalcLowerCRC("cameraanimation", 0);

// Byte sizes of the file layout. A chunk header is a four-character tag and a 32-bit body size; a
// frame record is nine 4-byte words, hence 36.
constexpr int kHeaderBytes = 8;
constexpr int kAnimNameBytes = 32;
constexpr int kFrameBytes = 36;

// Puts a little-endian word together byte by byte, so neither the host's byte order nor the
// alignment of p matters: 24 00 00 00 gives 36.
uint32_t Word(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

float Float(const uint8_t* p) {
    const uint32_t w = Word(p);
    float f;
    // Copies the bits; reading the word through a float pointer would break the aliasing rules.
    std::memcpy(&f, &w, sizeof f);
    return f;
}

// The array size of 5 includes the literal's terminator, which the file's tags do not have, so 4
// bytes are compared.
bool IsTag(const uint8_t* p, const char (&tag)[5]) {
    return std::memcmp(p, tag, 4) == 0;
}

// Walks the chunks of data[begin, end) for the next level of the path; every child must fit its
// parent. Sets `found` to the body offset of the first child with the path's rest, -1 when none.
// False (with `fault`) when a chunk does not fit.
bool FindPath(const uint8_t* data, int begin, int end, const char* const* path, int depth, int& found,
              const char*& fault) {
    found = -1;
    int at = begin;
    while (at < end) {
        if (end - at < kHeaderBytes) {
            fault = "a chunk header runs past its parent";
            return false;
        }
        const uint32_t size = Word(data + at + 4);
        const int body = at + kHeaderBytes;
        // Compared as unsigned before the size becomes an int, so 0xFFFFFFFF is refused here
        // instead of turning into -1 and moving the walk backwards.
        if (size > uint32_t(end - body)) {
            fault = "a chunk runs past its parent";
            return false;
        }
        const int bodyEnd = body + int(size);
        if (std::memcmp(data + at, path[0], 4) == 0) {
            if (depth == 1) {
                found = body;
                return true;
            }
            if (!FindPath(data, body, bodyEnd, path + 1, depth - 1, found, fault)) return false;
            // A matching chunk without the rest of the path does not end the search; a later
            // sibling with the same tag may still hold it.
            if (found >= 0) return true;
        }
        // Siblings follow each other without padding. Even an empty chunk moves the walk on by its
        // 8 header bytes, so the loop ends.
        at = bodyEnd;
    }
    return true;
}

// The "ANIM" body's end, read again from the header just before it.
int AnimEnd(const uint8_t* data, int body) {
    // The size is the second word of the 8-byte header, so it lies 4 bytes before the body. Valid
    // only for a body offset from FindPath, which has checked that size.
    return body + int(Word(data + body - 4));
}

} // namespace

// On success the file stands at the "ANIM" body, where ReadCameraAnimation picks it up with Tell.
// False with a null fault means there is simply no such animation; false with a text means a chunk
// does not fit.
bool ShellBGManager::FindCameraAnimation(KedoFile& file, const char** fault) {
    const char* why = nullptr;
    bool ok = false;
    const uint8_t* data = file.GetData();
    const int size = data ? file.Size() : 0;
    if (size >= kHeaderBytes && IsTag(data, "HEDR")) {
        const uint32_t hedr = Word(data + 4);
        if (hedr > uint32_t(size - kHeaderBytes)) {
            why = "the header chunk runs past the file";
        } else {
            static const char* const kPath[] = {"MSH2", "CAMR", "ANIM"};
            int found = -1;
            if (FindPath(data, kHeaderBytes, kHeaderBytes + int(hedr), kPath, 3, found, why) && found >= 0) {
                file.Rewind();
                file.SeekCur(found);
                ok = true;
            }
        }
    }
    if (fault) *fault = why;
    return ok;
}

// Writes to `out` only after every check has passed, so a failed read leaves it as it was.
bool ShellBGManager::ReadCameraAnimation(KedoFile& file, Transition& out, const char** fault) {
    const char* why = nullptr;
    if (fault) *fault = nullptr;
    if (!FindCameraAnimation(file, &why)) {
        if (fault) *fault = why;
        return false;
    }
    const uint8_t* data = file.GetData();
    const int body = file.Tell();
    const int end = AnimEnd(data, body);
    // The body must hold at least the 32-byte name and the 4-byte count, 36 bytes in all.
    if (end - body < kAnimNameBytes + 4) {
        if (fault) *fault = "the camera animation has no frame count";
        return false;
    }
    const int32_t count = int32_t(Word(data + body + kAnimNameBytes));
    const int frames = body + kAnimNameBytes + 4;
    if (count <= 0) {
        if (fault) *fault = "the camera animation has no frames";
        return false;
    }
    // Multiplied in 64 bits, as a large count times 36 would overflow an int. Once this has
    // passed, the int products below fit.
    if (int64_t(count) * kFrameBytes > int64_t(end - frames)) {
        if (fault) *fault = "the camera animation's frames run past its chunk";
        return false;
    }
    out.frameCount = count;
    out.keys.assign(size_t(count), TransitionKeyframe{});
    for (int i = 0; i < count; ++i) {
        const uint8_t* r = data + frames + i * kFrameBytes; // the record's first word is not used
        TransitionKeyframe& k = out.keys[size_t(i)];
        // Words 1 to 3 are the position, 4 to 7 the rotation and 8 the field of view; only the
        // position is scaled.
        k.pos = KedoVector3(Float(r + 4) * mScale, Float(r + 8) * mScale, Float(r + 12) * mScale);
        k.rot = KedoQuaternion(Float(r + 16), Float(r + 20), Float(r + 24), Float(r + 28));
        k.fov = Float(r + 32);
    }
    // The records were read through the data pointer, so the file still stands at the body; two
    // frames move it on by 36 + 72 = 108 bytes.
    file.SeekCur(kAnimNameBytes + 4 + count * kFrameBytes);
    return true;
}

bool ShellBGManager::AddTransition(const char* name, const char* file) {
    KedoFile in(file, "rb");
    if (in.GetEntry() < 0) return false;
    auto transition = std::make_unique<Transition>();
    const char* fault = nullptr;
    if (!ReadCameraAnimation(in, *transition, &fault)) {
        // A file without a camera animation is skipped silently; only a damaged one is reported.
        if (fault) host::os::Report("shell: \"%s\" skipped: %s\n", file, fault);
        return false;
    }
    // The earlier of two transitions with one name is the one found; both stay until removed.
    m_Transitions.emplace(CalcStrCRC(name, 0), transition.get());
    // Moving the owner does not move the Transition, so the pointer just put in the map stays
    // valid.
    mTransitionList.push_back(std::move(transition));
    return true;
}

void ShellBGManager::RemoveTransitions() {
    // Frees the transitions the map points to, so both are emptied together and no pointer from
    // FindTransition may be used afterwards.
    mTransitionList.clear();
    m_Transitions.clear();
}

const Transition* ShellBGManager::FindTransition(unsigned int crc) {
    // Matches only a CRC made as in AddTransition, by CalcStrCRC with a start value of 0.
    const auto it = m_Transitions.find(crc);
    return it == m_Transitions.end() ? nullptr : it->second;
}

void ShellBGManager::ShellConfigHandler(FScope* scope) {
    const unsigned int kind = scope->GetNameCRC();
    if (kind == kUnitCrc) {
        const char* name = scope->NextArgString();
        auto* figure = new IFAnimatedMesh();
        figure->Init(name, name, true, 320.0f, 240.0f, 1.0f, false);
        while (FScope* entry = scope->NextFunction()) {
            if (entry->GetNameCRC() == kAnimationCrc) figure->SetAnimation(entry->NextArgString());
        }
        mObjList.push_back(figure);
    } else if (kind == kTransitionCrc) {
        const char* name = scope->NextArgString();
        while (FScope* entry = scope->NextFunction()) {
            // Several animations may be added under one name; one that fails does not stop the
            // rest.
            if (entry->GetNameCRC() == kCameraAnimationCrc) AddTransition(name, entry->NextArgString());
        }
    }
}

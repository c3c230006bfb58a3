// Skeleton and animation files described in animpack's text form (see tools/animpack.cpp): what is
// parsed from the text, and the writer of the file's bytes. Tests and the demo disc build their
// files through it.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <utility>
#include <vector>

#include "tools/DescriptionLineReader.h"

namespace animdesc {

// ---- Description ------------------------------------------------------------------------------

using textdesc::RawChunk;

// One end effector: the node it drives, by name, and how.
struct Effector {
    std::string name;
    uint32_t kind = 0; // 0 free, 1 single link, 2 double link; any other value is written as given
    float upper = 0.0f, lower = 0.0f, bend = 0.0f;
};

struct Skeleton {
    std::string tag = "SKL2"; // "SKEL" binds link effectors to their node's parent
    std::vector<Effector> effectors;
};

// One key of a bone: its frame, its position, and its rotation as three angles (pitch, yaw, roll in
// radians, "KFRM") or a quaternion (x, y, z, w, "KFR2" and the rotation keys of "KFR3").
struct AnimKey {
    uint32_t frame;
    float position[3];
    float rotation[4];
};

// The keys of one bone over the whole timeline, in ascending frame order. With "KFR3" keys holds
// the position keys and rotations the rotation keys; otherwise each key holds both.
struct AnimBone {
    std::string name;
    uint32_t kind = 0; // as an effector's
    std::vector<AnimKey> keys;
    std::vector<AnimKey> rotations;
};

// A named frame range of the timeline.
struct Cycle {
    std::string name; // at most 63 characters
    uint32_t first = 0, last = 0;
    float rate = 30.0f; // frames per second
    uint32_t mode = 1;
};

// The animation chunk: cycles, then the key-frame chunk of every bone in the skeleton's effector
// order.
struct Animation {
    std::string tag = "ANIM";    // or "ANM2"
    std::string keyTag = "KFR2"; // "KFRM", "KFR2" or "KFR3"
    std::vector<Cycle> cycles;
    std::vector<AnimBone> bones;
};

// Per-bone weights of cycles, by name.
struct BlendRecord {
    std::string bone;
    std::vector<std::pair<std::string, float>> weights;
};

struct Blend {
    std::string tag = "BLND"; // or "BLN2"
    std::vector<BlendRecord> records;
};

// The header's chunks in the order their blocks stand.
struct Item {
    enum Kind { kSkeleton, kRaw, kAnimation, kBlend } kind;
    size_t index;
};

struct Description {
    std::vector<Skeleton> skeletons;
    std::vector<RawChunk> raw;
    std::vector<Animation> animations;
    std::vector<Blend> blends;
    std::vector<Item> items;
};

// Reads the description; false after a message naming the file and line.
bool Parse(const char* path, std::istream& in, Description& description);
// The file's bytes: one "HEDR" chunk holding the items' chunks.
std::vector<uint8_t> Write(const Description& description);

// ---- Byte helpers for the writers ---------------------------------------------------------------

// Little-endian words and chunks (tag, u32 body length, body); Begin/End nest, End patches the
// length.
class ChunkWriter {
public:
    void Word(uint32_t v);
    void Float(float v);
    void Bytes(const void* data, size_t size);
    void Begin(const std::string& tag);
    void End();
    void Raw(const RawChunk& raw);

    const std::vector<uint8_t>& Data() const { return mData; }

private:
    std::vector<uint8_t> mData;
    std::vector<size_t> mOpen; // offsets of the open chunks' length words
};

// The skeleton's effector chunk: u32 count, then per effector u32 name CRC (of the lower-cased
// name), u32 kind, f32 bend, f32 upper length, f32 lower length.
void WriteSkeleton(ChunkWriter& w, const Skeleton& skeleton);
// The animation chunk: the cycle chunk "CYCL" (u32 count; per cycle the 0-padded 64-byte name, f32
// rate, u32 mode, u32 first and last frame), then the key-frame chunk (u32 bone count; per bone
// u32 name CRC, u32 kind, u32 key count, for "KFR3" u32 rotation key count, then the keys).
void WriteAnimation(ChunkWriter& w, const Animation& animation);
// The blend chunk: u32 record count; per record u32 bone CRC, u32 entry count, then per entry u32
// cycle name CRC and f32 weight.
void WriteBlend(ChunkWriter& w, const Blend& blend);

} // namespace animdesc

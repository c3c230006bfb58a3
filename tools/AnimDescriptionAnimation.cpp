// The animation part of animpack's text form: the animation block (cycles and per-bone keys) and
// the blend block, their checks, and their chunks.
#include <cstring>

#include "engine/core/KedoCRC.h"
#include "tools/AnimDescription.h"
#include "tools/AnimDescriptionParser.h"

namespace animdesc {

namespace {

// Frames are stored relative to a cycle's first frame in 16 bits, with a closing key one past the
// last frame.
constexpr uint32_t kMaxCycleFrames = 32766;
// Cycle names are 64 bytes with their terminator.
constexpr size_t kMaxCycleName = 63;

// "double" and "2" give the same kind; a word that is none of the three names is read as a number,
// so "7" stays 7.
uint32_t Kind(LineReader& r, size_t i) {
    const std::string kind = r.Word(i);
    return kind == "free" ? 0 : kind == "single" ? 1 : kind == "double" ? 2 : r.Uint(i);
}

// Components that are not read stay 0 from the initializer, so a KFR3 position key has a zero
// rotation and a KFR3 rotation key a zero position.
AnimKey ReadKey(LineReader& r, int rotationValues, bool position) {
    AnimKey k{};
    k.frame = r.Uint(1);
    size_t i = 2;
    if (position)
        for (float& v : k.position) v = r.Float(i++);
    for (int j = 0; j < rotationValues; ++j) k.rotation[j] = r.Float(i++);
    // By now i counts the keyword and every expected value, so extra values are caught. For a KFRM
    // key i ends at 2 + 3 + 3 = 8, and the message asks for 7 values.
    if (!r.Failed() && r.Count() != i)
        r.Fail("\"" + r.Word(0) + "\" takes " + std::to_string(i - 1) + " values");
    return k;
}

AnimBone ParseBone(LineReader& r, const std::string& keyTag) {
    AnimBone b;
    b.name = r.Word(1);
    b.kind = Kind(r, 2);
    // KFR3 keeps two lists whose keys may stand on different frames, hence its separate "position"
    // and "rotation" lines; the other tags take only "key", which holds both.
    const bool separate = keyTag == "KFR3";
    while (r.BlockLine() && !r.Failed()) {
        const std::string w = r.Word(0);
        if (w == "key" && !separate) {
            b.keys.push_back(ReadKey(r, keyTag == "KFRM" ? 3 : 4, true));
        } else if (w == "position" && separate) {
            b.keys.push_back(ReadKey(r, 0, true));
        } else if (w == "rotation" && separate) {
            b.rotations.push_back(ReadKey(r, 4, false));
        } else {
            r.Fail("\"" + w + "\" is not a key of a " + keyTag + " bone");
        }
    }
    return b;
}

// Two keys on one frame fail as well; a list of no keys or one passes.
bool Ascending(const std::vector<AnimKey>& keys) {
    for (size_t i = 1; i < keys.size(); ++i)
        if (keys[i].frame <= keys[i - 1].frame) return false;
    return true;
}

bool HasKeyAt(const std::vector<AnimKey>& keys, uint32_t frame) {
    for (const AnimKey& k : keys)
        if (k.frame == frame) return true;
    return false;
}

// What the reader needs to play every cycle: keys in frame order, and for every bone a position
// and a rotation key on each cycle's first frame.
void Check(LineReader& r, const Animation& a) {
    for (const AnimBone& b : a.bones) {
        if (!Ascending(b.keys) || !Ascending(b.rotations))
            return r.Fail("bone " + b.name + ": keys must be in ascending frame order");
        // KFRM and KFR2 keys carry both parts, so one list serves both tests. A cycle starting on
        // frame 10 fails a bone with keys on 0 and 20 only: a neighbouring key does not count.
        const std::vector<AnimKey>& rotations = a.keyTag == "KFR3" ? b.rotations : b.keys;
        for (const Cycle& c : a.cycles)
            if (!HasKeyAt(b.keys, c.first) || !HasKeyAt(rotations, c.first))
                return r.Fail("bone " + b.name + " has no key on frame " + std::to_string(c.first) +
                              ", where cycle " + c.name + " starts");
    }
}

} // namespace

Animation ParseAnimation(LineReader& r) {
    Animation a;
    // The tags may come in either order, and one left out keeps its default. They are settled
    // before the block is read because ParseBone picks its key lines by keyTag.
    for (size_t i = 1; i < r.Count(); ++i) {
        const std::string w = r.Word(i);
        if (w == "ANIM" || w == "ANM2")
            a.tag = w;
        else if (w == "KFRM" || w == "KFR2" || w == "KFR3")
            a.keyTag = w;
        else
            r.Fail("an animation's chunks are \"ANIM\" or \"ANM2\" and \"KFRM\", \"KFR2\" or \"KFR3\"");
    }
    while (r.BlockLine() && !r.Failed()) {
        const std::string w = r.Word(0);
        if (w == "cycle") {
            Cycle c;
            c.name = r.Word(1);
            c.first = r.Uint(2);
            c.last = r.Uint(3);
            for (size_t i = 4; i < r.Count() && !r.Failed(); i += 2) {
                const std::string key = r.Word(i);
                if (key == "rate")
                    c.rate = r.Float(i + 1);
                else if (key == "mode")
                    c.mode = r.Uint(i + 1);
                else
                    r.Fail("unknown cycle value \"" + key + "\"");
            }
            if (c.name.size() > kMaxCycleName)
                r.Fail("cycle name " + c.name + " is longer than 63 characters");
            // The first test also guards the unsigned subtraction: a cycle from 4294967295 to 0
            // would wrap to a length of 1. Frames 0 to 32766 pass, which puts the closing key at
            // relative frame 32767.
            if (c.last < c.first || c.last - c.first > kMaxCycleFrames)
                r.Fail("cycle " + c.name +
                       " must end on or after its first frame and last at most 32766 frames");
            a.cycles.push_back(c);
        } else if (w == "bone") {
            a.bones.push_back(ParseBone(r, a.keyTag));
        } else {
            r.Fail("unknown animation word \"" + w + "\"");
        }
    }
    // Cycles and bones may be mixed in any order within the block, so they can be compared only
    // once all of it is read.
    if (!r.Failed()) Check(r, a);
    return a;
}

Blend ParseBlend(LineReader& r) {
    Blend b;
    if (r.Count() > 1) {
        b.tag = r.Word(1);
        if (b.tag != "BLND" && b.tag != "BLN2") r.Fail("a blend chunk is \"BLND\" or \"BLN2\"");
    }
    while (r.BlockLine() && !r.Failed()) {
        // The word "bone", a name and whole pairs make an even count: "bone hip walk 1 run 0.5"
        // has 6 words. "bone hip" passes too, as a record without weights.
        if (r.Word(0) != "bone" || r.Count() % 2) {
            r.Fail("a blend line is \"bone NAME CYCLE WEIGHT [CYCLE WEIGHT...]\"");
            break;
        }
        BlendRecord record;
        record.bone = r.Word(1);
        for (size_t i = 2; i + 1 < r.Count(); i += 2) record.weights.push_back({r.Word(i), r.Float(i + 1)});
        b.records.push_back(record);
    }
    return b;
}

void WriteAnimation(ChunkWriter& w, const Animation& a) {
    w.Begin(a.tag);
    w.Begin("CYCL");
    w.Word(uint32_t(a.cycles.size()));
    for (const Cycle& c : a.cycles) {
        char name[64] = {};
        // The zeroed buffer pads short names, and the cap keeps the copy inside it for an
        // Animation that did not come through ParseAnimation's length check.
        std::memcpy(name, c.name.data(), c.name.size() < sizeof name ? c.name.size() : sizeof name);
        w.Bytes(name, sizeof name);
        w.Float(c.rate);
        w.Word(c.mode);
        w.Word(c.first);
        w.Word(c.last);
    }
    w.End();
    const bool separate = a.keyTag == "KFR3";
    w.Begin(a.keyTag);
    w.Word(uint32_t(a.bones.size()));
    for (const AnimBone& b : a.bones) {
        w.Word(CalcLowerCRC(b.name.c_str(), 0));
        w.Word(b.kind);
        w.Word(uint32_t(b.keys.size()));
        if (separate) w.Word(uint32_t(b.rotations.size()));
        for (const AnimKey& k : b.keys) {
            w.Word(k.frame);
            for (float v : k.position) w.Float(v);
            // A key takes 7 words with KFRM, 8 with KFR2, and 4 with KFR3, whose rotations follow
            // in their own list.
            if (!separate)
                for (int j = 0; j < (a.keyTag == "KFRM" ? 3 : 4); ++j) w.Float(k.rotation[j]);
        }
        // The rotations must be empty unless the tag is KFR3, since only then is their count
        // written; ParseBone keeps to this.
        for (const AnimKey& k : b.rotations) {
            w.Word(k.frame);
            for (float v : k.rotation) w.Float(v);
        }
    }
    // Closes the key-frame chunk, then the animation chunk around it, so that both lengths are
    // patched.
    w.End();
    w.End();
}

void WriteBlend(ChunkWriter& w, const Blend& b) {
    w.Begin(b.tag);
    w.Word(uint32_t(b.records.size()));
    for (const BlendRecord& record : b.records) {
        w.Word(CalcLowerCRC(record.bone.c_str(), 0));
        w.Word(uint32_t(record.weights.size()));
        for (const auto& [cycle, weight] : record.weights) {
            w.Word(CalcLowerCRC(cycle.c_str(), 0));
            w.Float(weight);
        }
    }
    w.End();
}

} // namespace animdesc

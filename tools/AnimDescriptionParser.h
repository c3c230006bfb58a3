// The line reader under animpack's text form: words of the current line, numbers, blocks and the
// first error's message. Each part of the description (skeleton, animations) parses its blocks
// with it.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "tools/AnimDescription.h"

namespace animdesc {

class LineReader {
public:
    LineReader(const char* path, std::istream& in) : mPath(path), mIn(in) {}

    // Reads the next line that has words; false at the end of the input or after an error.
    bool Next();
    // Lines up to the block's "end"; false (after a message) when the input ends first.
    bool BlockLine();
    // Keeps the first message only; everything after it is ignored.
    void Fail(const std::string& message);
    bool Failed() const { return mFailed; }

    const std::vector<std::string>& Words() const { return mWords; }
    size_t Count() const { return mWords.size(); }
    // Word i of the line; a message when the line is too short.
    std::string Word(size_t i);
    float Float(size_t i);
    uint32_t Uint(size_t i);
    // "TAG [HEX...]": a chunk of whole bytes written in hexadecimal.
    RawChunk Raw();

private:
    const char* mPath;
    std::istream& mIn;
    std::vector<std::string> mWords;
    int mLine = 0;
    bool mFailed = false;
};

// The block after a "skeleton [TAG]" line, up to its "end".
Skeleton ParseSkeleton(LineReader& r);
// The block after an "animation [ANIM|ANM2] [KFRM|KFR2|KFR3]" line, up to its "end", checked to be
// playable.
Animation ParseAnimation(LineReader& r);
// The block after a "blend [BLND|BLN2]" line, up to its "end".
Blend ParseBlend(LineReader& r);

} // namespace animdesc

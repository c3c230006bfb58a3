// The line reader under the packers' text forms (animpack's and meshpack's): words of the current
// line, numbers, blocks, raw chunks and the first error's message, which names the tool, the file
// and the line.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace textdesc {

// A chunk written out as given: its tag and its body's bytes.
struct RawChunk {
    std::string tag;
    std::vector<uint8_t> bytes;
};

class LineReader {
public:
    LineReader(const char* tool, const char* path, std::istream& in) : mTool(tool), mPath(path), mIn(in) {}

    // Reads the next line that has words ('#' starts a comment); false at the end of the input or
    // after an error.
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
    const char* mTool;
    const char* mPath;
    std::istream& mIn;
    std::vector<std::string> mWords;
    int mLine = 0;
    bool mFailed = false;
};

// Reads a whole description file into text; false after a message ("TOOL: <why>") when it is
// missing, a folder or unreadable.
bool ReadText(const char* tool, const std::string& path, std::string& text);

} // namespace textdesc

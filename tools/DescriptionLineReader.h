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

    // Words may be quoted ("two words" is one word, '#' inside quotes is text); a quote left open
    // at the end of its line is an error.
    void AllowQuotes() { mQuotes = true; }
    // Messages read "TOOL FILE:LINE: ..." instead of "TOOL: FILE:LINE: ...".
    void NameToolBare() { mBare = true; }

    // Reads the next line that has words ('#' starts a comment); false at the end of the input or
    // after an error.
    bool Next();
    // Lines up to the block's "end"; false (after a message) when the input ends first.
    bool BlockLine();
    // Keeps the first message only; everything after it is ignored.
    void Fail(const std::string& message);
    // A message about the current line that is not an error ("... warning: MESSAGE").
    void Warn(const std::string& message) const;
    // The same forms for another line of the same file.
    void FailAt(int line, const std::string& message);
    bool Failed() const { return mFailed; }
    int Line() const { return mLine; }
    const char* Path() const { return mPath; }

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
    bool mQuotes = false;
    bool mBare = false;

    // Splits a line into words, with or without quotes; false for a quote left open.
    bool Split(const std::string& line);
};

// Reads a whole description file into text; false after a message ("TOOL: <why>") when it is
// missing, a folder or unreadable.
bool ReadText(const char* tool, const std::string& path, std::string& text);

} // namespace textdesc

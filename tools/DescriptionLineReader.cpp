// The line reader under the packers' text forms.
#include "tools/DescriptionLineReader.h"

#include "host/os/HostFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace textdesc {

// Without quotes the words are what a string stream splits at whitespace. With quotes the line is
// walked by character, and bare and quoted pieces that touch make one word: a"b c"d is the word ab
// cd.
bool LineReader::Split(const std::string& line) {
    mWords.clear();
    if (!mQuotes) {
        std::istringstream words(line.substr(0, line.find('#')));
        for (std::string w; words >> w;) mWords.push_back(w);
        return true;
    }
    std::string word;
    bool inWord = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '#') break;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') {
            if (inWord) mWords.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        // Set before the quote is looked at, so that "" counts as a word, an empty one.
        inWord = true;
        if (c != '"') {
            word.push_back(c);
            continue;
        }
        const size_t close = line.find('"', i + 1);
        if (close == std::string::npos) return false;
        word.append(line, i + 1, close - i - 1);
        i = close;
    }
    if (inWord) mWords.push_back(word);
    return true;
}

bool LineReader::Next() {
    std::string line;
    while (!mFailed && std::getline(mIn, line)) {
        ++mLine;
        if (!Split(line)) {
            mWords.clear();
            Fail("a quote is not closed");
            return false;
        }
        // Blank and comment lines are skipped but counted, so mLine stays the line number in the
        // file.
        if (!mWords.empty()) return true;
    }
    return false;
}

bool LineReader::BlockLine() {
    // Next also stops after an earlier error; Fail then prints nothing, since only the first
    // message counts.
    if (!Next()) {
        Fail("missing \"end\"");
        return false;
    }
    return mWords[0] != "end";
}

void LineReader::Fail(const std::string& message) {
    FailAt(mLine, message);
}

void LineReader::FailAt(int line, const std::string& message) {
    if (!mFailed)
        std::fprintf(stderr, "%s%s %s:%d: %s\n", mTool, mBare ? "" : ":", mPath, line, message.c_str());
    mFailed = true;
}

void LineReader::Warn(const std::string& message) const {
    std::fprintf(stderr, "%s%s %s:%d: warning: %s\n", mTool, mBare ? "" : ":", mPath, mLine, message.c_str());
}

std::string LineReader::Word(size_t i) {
    if (i < mWords.size()) return mWords[i];
    // The caller gets an empty word and goes on; it must look at Failed() before using what it
    // read.
    Fail("\"" + (mWords.empty() ? std::string() : mWords[0]) + "\" needs more values");
    return {};
}

float LineReader::Float(size_t i) {
    const std::string w = Word(i);
    char* end = nullptr;
    const float v = std::strtof(w.c_str(), &end);
    // *end is what strtof left over, as the x in 1.5x. An empty word leaves nothing over, so it is
    // tested by itself.
    if (!mFailed && (w.empty() || *end)) Fail("\"" + w + "\" is not a number");
    // "nan", "inf" and what overflows a float (1e40) are numbers to strtof, but no file holds them
    // usefully.
    if (!mFailed && !std::isfinite(v)) Fail("\"" + w + "\" is not a finite number");
    return v;
}

uint32_t LineReader::Uint(size_t i) {
    const std::string w = Word(i);
    char* end = nullptr;
    // Base 0 takes 0x10 as 16 and 010 as 8. strtoull accepts a minus sign and wraps the value, so
    // a leading '-' is refused apart from the range.
    const unsigned long long v = std::strtoull(w.c_str(), &end, 0);
    if (!mFailed && (w.empty() || *end || w[0] == '-' || v > 0xFFFFFFFFull))
        Fail("\"" + w + "\" is not an unsigned 32-bit number");
    return uint32_t(v);
}

RawChunk LineReader::Raw() {
    RawChunk raw;
    raw.tag = Word(1);
    if (raw.tag.size() != 4) Fail("a chunk tag has four characters");
    // The bytes may be spread over several words: 0a0b 0c gives three bytes. Each word needs an
    // even number of digits.
    for (size_t i = 2; i < mWords.size(); ++i) {
        const std::string& hex = mWords[i];
        if (hex.size() % 2) Fail("\"" + hex + "\" is not whole bytes of hexadecimal");
        for (size_t j = 0; j + 1 < hex.size(); j += 2) {
            char* end = nullptr;
            const std::string pair = hex.substr(j, 2);
            raw.bytes.push_back(uint8_t(std::strtoul(pair.c_str(), &end, 16)));
            if (*end) Fail("\"" + hex + "\" is not hexadecimal");
        }
    }
    return raw;
}

bool ReadText(const char* tool, const std::string& path, std::string& text) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!host::os::ReadHostFile(path, bytes, error)) {
        std::fprintf(stderr, "%s: %s\n", tool, error.c_str());
        return false;
    }
    // The bytes are copied as they are, carriage returns included; Split treats those as spaces.
    text.assign(bytes.begin(), bytes.end());
    return true;
}

} // namespace textdesc

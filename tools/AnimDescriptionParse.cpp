// Parsing animpack's text form: the line reader, the top level and the skeleton block.
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "tools/AnimDescriptionParser.h"

namespace animdesc {

bool LineReader::Next() {
    std::string line;
    while (!mFailed && std::getline(mIn, line)) {
        ++mLine;
        if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        mWords.clear();
        for (std::string w; words >> w;) mWords.push_back(w);
        if (!mWords.empty()) return true;
    }
    return false;
}

bool LineReader::BlockLine() {
    if (!Next()) {
        Fail("missing \"end\"");
        return false;
    }
    return mWords[0] != "end";
}

void LineReader::Fail(const std::string& message) {
    if (!mFailed) std::fprintf(stderr, "animpack: %s:%d: %s\n", mPath, mLine, message.c_str());
    mFailed = true;
}

std::string LineReader::Word(size_t i) {
    if (i < mWords.size()) return mWords[i];
    Fail("\"" + (mWords.empty() ? std::string() : mWords[0]) + "\" needs more values");
    return {};
}

float LineReader::Float(size_t i) {
    const std::string w = Word(i);
    char* end = nullptr;
    const float v = std::strtof(w.c_str(), &end);
    if (!mFailed && (w.empty() || *end)) Fail("\"" + w + "\" is not a number");
    return v;
}

uint32_t LineReader::Uint(size_t i) {
    const std::string w = Word(i);
    char* end = nullptr;
    const unsigned long long v = std::strtoull(w.c_str(), &end, 0);
    if (!mFailed && (w.empty() || *end || w[0] == '-' || v > 0xFFFFFFFFull))
        Fail("\"" + w + "\" is not an unsigned 32-bit number");
    return uint32_t(v);
}

RawChunk LineReader::Raw() {
    RawChunk raw;
    raw.tag = Word(1);
    if (raw.tag.size() != 4) Fail("a chunk tag has four characters");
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

Skeleton ParseSkeleton(LineReader& r) {
    Skeleton s;
    if (r.Count() > 1) {
        s.tag = r.Word(1);
        if (s.tag != "SKEL" && s.tag != "SKL2") r.Fail("a skeleton's chunk is \"SKEL\" or \"SKL2\"");
    }
    while (r.BlockLine()) {
        if (r.Word(0) != "effector") {
            r.Fail("unknown skeleton word \"" + r.Word(0) + "\"");
            break;
        }
        Effector e;
        e.name = r.Word(1);
        const std::string kind = r.Word(2);
        e.kind = kind == "free" ? 0 : kind == "single" ? 1 : kind == "double" ? 2 : r.Uint(2);
        for (size_t i = 3; i < r.Count() && !r.Failed(); i += 2) {
            const std::string key = r.Word(i);
            const float v = r.Float(i + 1);
            if (key == "upper")
                e.upper = v;
            else if (key == "lower")
                e.lower = v;
            else if (key == "bend")
                e.bend = v;
            else
                r.Fail("unknown effector value \"" + key + "\"");
        }
        s.effectors.push_back(e);
    }
    return s;
}

bool Parse(const char* path, std::istream& in, Description& d) {
    LineReader r(path, in);
    while (r.Next()) {
        const std::string w = r.Word(0);
        if (w == "skeleton") {
            d.items.push_back({Item::kSkeleton, d.skeletons.size()});
            d.skeletons.push_back(ParseSkeleton(r));
        } else if (w == "animation") {
            d.items.push_back({Item::kAnimation, d.animations.size()});
            d.animations.push_back(ParseAnimation(r));
        } else if (w == "blend") {
            d.items.push_back({Item::kBlend, d.blends.size()});
            d.blends.push_back(ParseBlend(r));
        } else if (w == "chunk") {
            d.items.push_back({Item::kRaw, d.raw.size()});
            d.raw.push_back(r.Raw());
        } else {
            r.Fail("unknown word \"" + w + "\"");
        }
    }
    return !r.Failed();
}

} // namespace animdesc

// Tests only: pre-parsed files built byte by byte, and a disc to read them from.
#pragma once

#include "engine/config/PTree.h"
#include "engine/config/ScopePrinter.h"
#include "engine/core/KedoDiscFixture_test.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace binary_test {

// The header of version `version` followed by body bytes added field by field, big-endian.
class BinaryFile {
public:
    explicit BinaryFile(uint32_t version = 1) {
        bytes = "ALAL";
        for (int shift = 0; shift < 32; shift += 8) bytes += char(version >> shift);
        bytes.append(32, '\0');
    }
    BinaryFile& U8(uint8_t v) {
        bytes += char(v);
        return *this;
    }
    BinaryFile& U16(uint16_t v) { return U8(uint8_t(v >> 8)).U8(uint8_t(v)); }
    BinaryFile& U32(uint32_t v) { return U16(uint16_t(v >> 16)).U16(uint16_t(v)); }
    // Scope heads and arguments.
    BinaryFile& Scope(uint32_t crc, uint8_t arguments) { return U32(crc).U8(arguments); }
    BinaryFile& Int(int32_t v) { return U8(1).U32(uint32_t(v)); }
    BinaryFile& Float(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return U8(2).U32(bits);
    }
    BinaryFile& Str(const std::string& text) {
        U8(0).U16(uint16_t(text.size()));
        bytes += text;
        return *this;
    }
    std::string bytes;
};

// Reads files from a disc of their own, with the disc root as the search path.
class ReadTest : public DiscTest {
protected:
    struct Result {
        bool ok;
        std::string tree;     // the listing of the root
        std::string messages; // everything reported while reading
    };

    // Puts the file on the disc and reads it into `tree`.
    Result ReadInto(PTree& tree, const std::string& name, const std::string& bytes) {
        Put(name, bytes);
        Remount();
        testing::internal::CaptureStderr();
        Result result;
        result.ok = tree.AddFile(name.c_str());
        result.messages = testing::internal::GetCapturedStderr();
        ScopePrinter::Print(*tree.GetGlobalScope(), result.tree);
        return result;
    }
    Result Read(const std::string& bytes) {
        PTree tree;
        return ReadInto(tree, "file.bin", bytes);
    }
    void Remount() {
        KedoFile::ClearPaths();
        Mount();
        KedoFile::AddPath("/", false);
    }
};

// How many times `text` occurs in `in`.
inline int Count(const std::string& in, const std::string& text) {
    int n = 0;
    for (size_t at = in.find(text); at != std::string::npos; at = in.find(text, at + 1)) ++n;
    return n;
}

} // namespace binary_test

// Tests only: path files written field by field, little-endian.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Calls append in file order: a Path, then the Points it announces. The counts are written as
// given and not checked against the calls, so a test can announce paths or points that it does not
// write.
class PathFileWriter {
public:
    PathFileWriter(uint32_t version, uint32_t count, const char* magic = "PATH") : mVersion(version) {
        mBytes.append(magic, 4);
        U32(version);
        U32(count);
    }
    // A path header of the file's version; `name` is written into 32 bytes as given (so a
    // 32-character name has no terminator).
    PathFileWriter& Path(const std::string& name, uint32_t points, uint32_t id = 0, uint32_t type = 0,
                         uint32_t speedType = 0, float speed = 0.0f) {
        // The zero fill ends and pads a name shorter than 32 bytes.
        char field[32] = {};
        std::memcpy(field, name.data(), name.size() < 32 ? name.size() : 32);
        mBytes.append(field, 32);
        U32(id);
        // Headers take 40 bytes below version 2, 44 from version 2 and 52 from version 5.
        if (mVersion >= 2) U32(type);
        if (mVersion >= 5) {
            U32(speedType);
            F32(speed);
        }
        U32(points);
        return *this;
    }
    PathFileWriter& Point(float x, float y, float z, float travel = 1.0f, float hold = 0.0f, float qx = 0.0f,
                          float qy = 0.0f, float qz = 0.0f, float qw = 1.0f, float first = 0.0f,
                          uint32_t flags = 0) {
        F32(x);
        F32(y);
        F32(z);
        // The argument order is not the file order: first and flags come last in the call but are
        // stored straight after the position.
        F32(first);
        U32(flags);
        if (mVersion >= 3) F32(travel);
        if (mVersion >= 4) F32(hold);
        if (mVersion >= 6) {
            F32(qx);
            F32(qy);
            F32(qz);
            F32(qw);
        }
        return *this;
    }
    const std::string& Bytes() const { return mBytes; }
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(mBytes.data()); }
    std::size_t Size() const { return mBytes.size(); }

private:
    void U32(uint32_t v) {
        // Low byte first whatever the host's order: 5 becomes 05 00 00 00.
        for (int i = 0; i < 4; ++i) mBytes.push_back(char(uint8_t(v >> (8 * i))));
    }
    void F32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, sizeof v);
        U32(v);
    }
    uint32_t mVersion;
    std::string mBytes;
};

// Reading a pre-parsed configuration file shaped like a world: objects with a class, a name and a
// handful of small child scopes (position, orientation, team, health, flags), with a patrol path
// and a region every twentieth object. Each iteration reads the file from the disc into a fresh
// tree; releasing the tree is not timed. The argument is the file size in MiB: about 1 MiB of this
// form is what the tree of scopes it makes leaves room for in the console's 24 MiB (a 2 MiB world
// no longer fits), so larger files are not measured.
#include "bench/BenchDisc.h"
#include "engine/config/PTree.h"
#include "engine/core/KedoAllocator.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "host/dvd/DVD.h"
#include "host/os/Endian.h"
#include "host/os/OS.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The binary form written field by field; a scope's child count is patched once its children are
// written.
class Body {
public:
    Body() : bytes(40, 0) { std::memcpy(bytes.data(), "ALAL\x01\0\0\0", 8); }
    size_t Count() {
        U32(0);
        return bytes.size() - 4;
    }
    void SetCount(size_t at, uint32_t count) { host::os::StoreBE32(bytes.data() + at, count); }
    void Scope(const char* name, uint8_t arguments) {
        U32(CalcLowerCRC(name, 0));
        bytes.push_back(arguments);
    }
    void Int(int32_t v) {
        bytes.push_back(1);
        U32(uint32_t(v));
    }
    void Float(float v) {
        bytes.push_back(2);
        uint8_t b[4];
        host::os::StoreBEFloat(b, v);
        bytes.insert(bytes.end(), b, b + 4);
    }
    void Str(const std::string& text) {
        bytes.push_back(0);
        uint8_t b[2];
        host::os::StoreBE16(b, uint16_t(text.size()));
        bytes.insert(bytes.end(), b, b + 2);
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    // A scope without children.
    void Leaf() { U32(0); }

    std::vector<uint8_t> bytes;

private:
    void U32(uint32_t v) {
        uint8_t b[4];
        host::os::StoreBE32(b, v);
        bytes.insert(bytes.end(), b, b + 4);
    }
};

std::vector<uint8_t> World(size_t targetBytes) {
    Body body;
    const size_t top = body.Count();
    body.SetCount(top, 1);
    body.Scope("World", 1);
    body.Str("bench");
    const size_t world = body.Count();
    uint32_t children = 0;
    for (int i = 0; body.bytes.size() < targetBytes; ++i) {
        const float x = float(i % 1024) * 7.5f, z = float(i / 1024) * 3.25f;
        char name[32];
        std::snprintf(name, sizeof(name), "unit_%06d", i);
        body.Scope("Object", 2);
        body.Str(name);
        body.Str(i % 3 ? "hover_tank.odf" : "scout.odf");
        body.SetCount(body.Count(), 5);
        body.Scope("Position", 3), body.Float(x), body.Float(12.5f + float(i % 17)), body.Float(z),
            body.Leaf();
        body.Scope("Orientation", 3), body.Float(0), body.Float(float(i % 360)), body.Float(0), body.Leaf();
        body.Scope("Team", 1), body.Int(i % 4), body.Leaf();
        body.Scope("Health", 1), body.Int(100 + i % 50), body.Leaf();
        body.Scope("Flags", 1), body.Int(i & 0xFF), body.Leaf();
        ++children;
        if (i % 20 == 0) {
            body.Scope("Path", 1);
            body.Str("patrol_" + std::to_string(i));
            body.SetCount(body.Count(), 6);
            for (int p = 0; p < 6; ++p)
                body.Scope("Point", 3), body.Float(x + float(p) * 10), body.Float(0),
                    body.Float(z - float(p)), body.Leaf();
            body.Scope("Region", 2);
            body.Str("area_" + std::to_string(i));
            body.Int(2);
            body.SetCount(body.Count(), 1);
            body.Scope("Box", 6);
            for (float v : {x, 0.0f, z, x + 40, 50.0f, z + 40}) body.Float(v);
            body.Leaf();
            children += 2;
        }
    }
    body.SetCount(world, children);
    return body.bytes;
}

// A disc folder holding world files, made once and removed at exit.
struct Disc {
    BenchDisc disc{"cfgbin"};
    std::map<int, size_t> sizes;
    Disc() {
        for (int mib : {1}) {
            const std::vector<uint8_t> bytes = World(size_t(mib) << 20);
            disc.Put("world" + std::to_string(mib) + ".bin", bytes.data(), bytes.size());
            sizes[mib] = bytes.size();
        }
        disc.Mount();
        KedoFile::ClearPaths();
        KedoFile::AddPath("/", false);
    }
};

Disc& TheDisc() {
    static Disc disc;
    return disc;
}

void ReadWorldBinary(benchmark::State& state) {
    Disc& disc = TheDisc();
    const int mib = int(state.range(0));
    const std::string name = "world" + std::to_string(mib) + ".bin";
    uint32_t held = 0;
    for (auto _ : state) {
        auto tree = std::make_unique<PTree>();
        if (!tree->AddFile(name.c_str()) || !tree->GetGlobalScope()->GetChild()) {
            state.SkipWithError("the binary world could not be read");
            break;
        }
        state.PauseTiming();
        held = host::os::HeapUsedBytes(host::os::GetCurrentHeap());
        tree.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(disc.sizes[mib]));
    // Console memory in use with the tree read, against what the heap has.
    state.counters["used_MiB"] = double(held) / (1 << 20);
    state.counters["heap_MiB"] = double(host::os::HeapCapacity(host::os::GetCurrentHeap())) / (1 << 20);
}
BENCHMARK(ReadWorldBinary)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

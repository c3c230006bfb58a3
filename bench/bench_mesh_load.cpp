// Loading a 5 MB mesh file of 200 segments (20 models of 10 segments, each with positions, normals,
// texture coordinates and a triangle list) on the headless video device: the reader alone over bytes
// in memory, and a whole entity from the disc (file read, reader, re-centring). Throughput is bytes
// of file per second.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/core/KedoFile.h"
#include "engine/core/KedoStartup.h"
#include "engine/render/EngineSteps.h"
#include "engine/render/NullVideo.h"
#include "engine/render/T4ObjectContext.h"
#include "engine/scene/mesh/KedoEntity.h"
#include "engine/scene/mesh/MSH.h"
#include "host/dvd/DVD.h"
#include "host/os/Endian.h"

namespace {

// Builds a mesh file in memory from nested tagged chunks and times reading it back in two ways.
// Segments are gathered into models and models into one file, which a shared fixture keeps as
// bytes and also writes to a folder mounted as the disc. One benchmark hands the bytes straight to
// the reader, and the other goes through the file. A segment takes 26,228 bytes with its chunk
// heads, so 200 of them make about 5.2 MB.
constexpr int kModels = 20;
constexpr int kSegmentsPerModel = 10;
constexpr int kVertices = 690;
constexpr int kTriangles = 680;

// Stores the low byte first whatever the host's own byte order is.
void U32(std::string& out, uint32_t v) {
    uint8_t b[4];
    host::os::StoreLE32(b, v);
    out.append(reinterpret_cast<char*>(b), 4);
}
void F32(std::string& out, float v) {
    U32(out, std::bit_cast<uint32_t>(v));
}
// A chunk is four tag bytes, the size and the body. The size counts the body alone, so a body of 4
// bytes makes a chunk of 12 with 4 as its size.
std::string Chunk(const char* tag, const std::string& body) {
    std::string out(tag, 4);
    U32(out, uint32_t(body.size()));
    return out + body;
}

// Each array starts with its element count, and the seed shifts positions and texture coordinates
// so that segments differ.
std::string Segment(int seed) {
    std::string pos, nrm, uv, ndx;
    U32(pos, kVertices);
    U32(nrm, kVertices);
    U32(uv, kVertices);
    for (int i = 0; i < kVertices; ++i) {
        const float a = float(i + seed) * 0.01f;
        for (float v : {a, a * 0.5f, -a}) F32(pos, v);
        for (float v : {0.0f, 1.0f, 0.0f}) F32(nrm, v);
        for (float v : {a, 1.0f - a}) F32(uv, v);
    }
    U32(ndx, kTriangles);
    for (int t = 0; t < kTriangles; ++t)
        for (int k = 0; k < 3; ++k) {
            // Triangles overlap like a strip: 0 1 2, then 1 2 3, up to 679 680 681. That stays
            // below the 690 vertices, a bound to keep when changing either constant.
            const uint16_t index = uint16_t(t + k);
            uint8_t b[2];
            host::os::StoreLE16(b, index);
            ndx.append(reinterpret_cast<char*>(b), 2);
        }
    std::string mati;
    U32(mati, 0);
    return Chunk("SEGM", Chunk("MATI", mati) + Chunk("POSL", pos) + Chunk("NRML", nrm) + Chunk("UV0L", uv) +
                             Chunk("NDXL", ndx));
}

std::string MeshFile() {
    std::string matl;
    U32(matl, 1);
    std::string attributes;
    U32(attributes, 0);
    // The explicit length of 6 keeps the closing zero, which a plain string literal would lose.
    matl += Chunk("MATD", Chunk("NAME", std::string("paint\0", 6)) + Chunk("ATRB", attributes));
    std::string body = Chunk("MATL", matl);
    for (int m = 0; m < kModels; ++m) {
        std::string type;
        U32(type, 0);
        std::string geom;
        // The seeds run from 0 to 199 without repeats.
        for (int s = 0; s < kSegmentsPerModel; ++s) geom += Segment(m * kSegmentsPerModel + s);
        const std::string name = "part" + std::to_string(m);
        body += Chunk("MODL",
                      Chunk("MTYP", type) + Chunk("NAME", name + std::string(1, '\0')) + Chunk("GEOM", geom));
    }
    return Chunk("HEDR", Chunk("MSH2", body));
}

// The bytes are made by the member initialiser, before the constructor body writes them out.
struct Fixture {
    std::string bytes = MeshFile();
    std::filesystem::path folder;
    NullVideo* video;
    T4ObjectContext* context;

    Fixture() {
        RegisterEngineSteps();
        KedoStartup::InitEngine();
        // The process number keeps two runs at the same time out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("kedo-bench-mesh-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        std::FILE* out = std::fopen((folder / "big.gcm").string().c_str(), "wb");
        if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) std::abort();
        std::fclose(out);
        if (!host::dvd::Mount(folder.string())) std::abort();
        video = new (false) NullVideo();
        context = new T4ObjectContext(video, nullptr);
    }
    ~Fixture() {
        // The disc is unmounted before the folder under it is deleted.
        host::dvd::Unmount();
        std::filesystem::remove_all(folder);
    }
};

// Built on the first call and shared by both benchmarks, which fetch it before their loops, so the
// set-up is not timed.
Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

void ReaderFromMemory(benchmark::State& state) {
    Fixture& f = TheFixture();
    KedoFile file(nullptr, "rb");
    for (auto _ : state) {
        // The bytes are loaded afresh each time because the previous read has used the file up;
        // this load is part of the timing, as is the release of the mesh.
        file.LoadBytesForTests(f.bytes.data(), int32_t(f.bytes.size()));
        KedoObject* root = MSH::Load(file, "big.msh", f.context);
        if (!root)
            state.SkipWithError("the mesh did not load");
        else
            root->Release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}
BENCHMARK(ReaderFromMemory)->Unit(benchmark::kMillisecond);

void EntityFromDisc(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) {
        KedoEntity* entity = new (false) KedoEntity("/big.msh", f.context);
        // The entity exists even when its mesh failed to load, so the child is what tells.
        if (!entity->GetChild()) state.SkipWithError("the mesh did not load");
        entity->Release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}
BENCHMARK(EntityFromDisc)->Unit(benchmark::kMillisecond);

} // namespace

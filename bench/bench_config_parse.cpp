// Parsing configuration-language text: about 10 MB of generated world-like text (object types,
// placed objects with positions and orientations, paths, enumerations, variables and comments)
// read through PTree from a disc folder, and the tokenizer alone over the same text.
//
// The text is ten files of about 1 MB, each read into its own tree and freed, as a level loads its
// many files: the tree of one 10 MB file (some seven times the text) does not fit in the console's
// memory, not even the development unit's.
#include "bench/BenchDisc.h"
#include "engine/config/PTree.h"
#include "engine/config/TBuf.h"
#include "engine/core/KedoFile.h"
#include "host/dvd/DVD.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int kFiles = 10;
constexpr size_t kFileBytes = 1u << 20;

// Deterministic numbers for the generated text.
struct Numbers {
    uint32_t state = 12345;
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    double Coordinate() { return double(Next() % 800000) / 64.0 - 6000.0; }
};

std::string WorldText(uint32_t seed) {
    Numbers n{seed};
    std::string text;
    text.reserve(kFileBytes + 4096);
    char line[512];
    text += "// Generated world for the parser benchmark\n"
            "enum { TEAM_NONE, TEAM_ONE, TEAM_TWO, TEAM_NEUTRAL = 10 };\n"
            "worldScale = 1.0;\ngravity = -9.81;\nfogColor = 0x8090A0;\nsunAngle = &worldScale;\n\n";
    static const char* const kinds[] = {"tank_light", "tank_heavy", "scout", "turret",
                                        "factory",    "tree_pine",  "rock"};
    for (int i = 0; i < 7; ++i) {
        std::snprintf(line, sizeof(line),
                      "CreateObjectType(\"%s\", \"%s\")\n{\n    Health(%u);\n    Armor(%.2f, %uk);\n"
                      "    Weapon(\"cannon_%d\", 0x%X, %.1f);\n    Flags(1011b);\n}\n\n",
                      kinds[i], i < 4 ? "vehicle" : "prop", 100 + n.Next() % 900,
                      double(n.Next() % 100) / 100.0, n.Next() % 20, i, n.Next() % 256,
                      double(n.Next() % 50) / 10.0);
        text += line;
    }
    for (unsigned id = 1; text.size() < kFileBytes; ++id) {
        const double x = n.Coordinate(), y = double(n.Next() % 4000) / 16.0, z = n.Coordinate();
        std::snprintf(line, sizeof(line),
                      "Object(%u, \"%s\")\n{\n    Team(%s);\n    Position(%.4f, %.4f, %.4f);\n"
                      "    Orientation(%.5f, %.5f, 0.0, 0.0, 1.0, 0.0);\n    Scale(worldScale);\n",
                      id, kinds[n.Next() % 7], n.Next() % 3 ? "TEAM_ONE" : "TEAM_TWO", x, y, z,
                      double(n.Next() % 20000) / 10000.0 - 1.0, double(n.Next() % 20000) / 10000.0 - 1.0);
        text += line;
        if (id % 8 == 0) {
            std::snprintf(
                line, sizeof(line),
                "    Path(\"patrol_%u\")\n    {\n        Point(%.2f, %.2f);\n        Point(%.2f, %.2f);\n"
                "        Point(%.2f, %.2f);\n        Loop(1);\n    }\n",
                id, x + 10, z - 5, x + 40, z + 12, x - 8, z + 30);
            text += line;
        }
        if (id % 16 == 0) text += "    // spawned by the mission script\n    Spawn(5s, 30%, -2.5m);\n";
        text += "}\n";
    }
    return text;
}

// A disc folder holding the generated world files, made once and removed at exit.
struct Disc {
    BenchDisc disc{"config"};
    std::string texts[kFiles];
    size_t bytes = 0;
    Disc() {
        for (int i = 0; i < kFiles; ++i) {
            texts[i] = WorldText(12345u + uint32_t(i));
            bytes += texts[i].size();
            disc.Put("world" + std::to_string(i) + ".cfg", texts[i].data(), texts[i].size());
        }
        disc.Mount();
    }
};

Disc& TheDisc() {
    static Disc disc;
    return disc;
}

// Reading the files into their trees; freeing each tree is left out of the timing.
void ParseWorldFiles(benchmark::State& state) {
    Disc& disc = TheDisc();
    for (auto _ : state) {
        for (int i = 0; i < kFiles; ++i) {
            auto* tree = new PTree;
            const std::string name = "/world" + std::to_string(i) + ".cfg";
            const bool read = tree->AddFile(name.c_str());
            benchmark::DoNotOptimize(tree->GetGlobalScope()->GetChild());
            state.PauseTiming();
            if (!read) state.SkipWithError(tree->LastError());
            delete tree;
            state.ResumeTiming();
            if (!read) return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(disc.bytes));
}
BENCHMARK(ParseWorldFiles)->Unit(benchmark::kMillisecond);

// The whole life of each tree, as ProcessConfig has it: read, then freed.
void ParseAndFreeWorldFiles(benchmark::State& state) {
    Disc& disc = TheDisc();
    for (auto _ : state) {
        for (int i = 0; i < kFiles; ++i) {
            PTree tree;
            const std::string name = "/world" + std::to_string(i) + ".cfg";
            if (!tree.AddFile(name.c_str())) {
                state.SkipWithError(tree.LastError());
                return;
            }
            benchmark::DoNotOptimize(tree.GetGlobalScope()->GetChild());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(disc.bytes));
}
BENCHMARK(ParseAndFreeWorldFiles)->Unit(benchmark::kMillisecond);

void TokenizeWorldText(benchmark::State& state) {
    Disc& disc = TheDisc();
    for (auto _ : state) {
        for (const std::string& text : disc.texts) {
            TBuf tbuf;
            tbuf.SetCharType(PTREE_PUNCTUATION, TBUF_PUNCTUATION);
            tbuf.SetCharType("/", TBUF_COMMENT);
            tbuf.Setup(text.data(), unsigned(text.size()), "world.cfg", nullptr);
            unsigned tokens = 0;
            while (tbuf.NextToken() != TBuf::TOKEN_END) ++tokens;
            benchmark::DoNotOptimize(tokens);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(disc.bytes));
}
BENCHMARK(TokenizeWorldText)->Unit(benchmark::kMillisecond);

} // namespace

// clsnray [--disc DIR] FILE X0 Y0 Z0 X1 Y1 Z1: loads a collision file (one "ABT1" block) as the game
// does and prints where the segment from the first point to the second first meets it:
//
//   hit T normal X Y Z polygon ID
//   miss
//
// T is the segment parameter (0 at the first point, 1 at the second), the normal is the polygon's
// plane normal as the engine computes it (not normalised), ID is the polygon's id (0 in a soup of one
// polygon, which keeps none). Numbers are printed with %g (six significant digits), never as -0.
// Polygons are hit only from their front. Without --disc, FILE is a host path; with it, a disc path
// or a bare name found anywhere on the disc. Engine messages go to stderr.
// Exit status: 0 hit or miss, 1 the file did not load, 2 a wrong command line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/KedoFile.h"
#include "engine/core/KedoStartup.h"
#include "engine/scene/collision/KedoAABB.h"
#include "tools/ToolDisc.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: clsnray [--disc DIR] FILE X0 Y0 Z0 X1 Y1 Z1\n");
    return 2;
}

bool ParseFloat(const char* text, float& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtof(text, &end);
    return *text != '\0' && *end == '\0' && errno == 0;
}

// The soup's nearest hit, as its RayHit finds it, with the id of the polygon that gave it.
struct Nearest {
    const KedoAABB* soup;
    KedoPolySoupRayHit hit;
    int polygon = 0;

    static KedoIntersectStatus Visit(void* context, const int* indices, int count, const float* vertices,
                                     int stride) {
        auto* n = static_cast<Nearest*>(context);
        const float before = n->hit.t;
        KedoPolySoupRayHit::RayHit(&n->hit, indices, count, vertices, stride);
        if (n->hit.t != before) n->polygon = n->soup->GetPolygonId(indices);
        return 1;
    }
};

// Adding 0 turns -0 into 0.
double Number(float v) {
    return double(v + 0.0f);
}

} // namespace

int main(int argc, char** argv) {
    const char* disc = nullptr;
    const char* args[7];
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--disc") == 0) {
            if (++i >= argc || disc) return Usage();
            disc = argv[i];
        } else if (std::strncmp(argv[i], "--", 2) == 0 || count == 7) {
            return Usage();
        } else {
            args[count++] = argv[i];
        }
    }
    if (count != 7) return Usage();
    float xyz[6];
    for (int i = 0; i < 6; ++i)
        if (!ParseFloat(args[1 + i], xyz[i])) return Usage();
    const KedoVector3 p0(xyz[0], xyz[1], xyz[2]), p1(xyz[3], xyz[4], xyz[5]);

    KedoStartup::RegisterStep(KedoStartup::kCollision, InternalAABB::Startup);
    KedoStartup::InitEngine();
    const char* file = args[0];
    std::string name;
    if (!tooldisc::UseDiscOrHostFile("clsnray", disc, file, name)) return 1;

    KedoFile in(name.c_str(), "rb");
    if (in.GetEntry() < 0) {
        std::fprintf(stderr, "clsnray: cannot open %s\n", file);
        return 1;
    }
    KedoAABB* soup = new (false) KedoAABB();
    if (!soup->Load___(in)) {
        std::fprintf(stderr, "clsnray: %s is not a collision block\n", file);
        soup->Release();
        return 1;
    }
    Nearest nearest{soup, {}, 0};
    nearest.hit.p0 = p0;
    nearest.hit.p1 = p1;
    soup->ForAllSectorsRayHit(p0, p1, Nearest::Visit, &nearest);
    if (nearest.hit.t < 1.1f) {
        const KedoVector3& n = nearest.hit.normal;
        std::printf("hit %g normal %g %g %g polygon %d\n", Number(nearest.hit.t), Number(n.x), Number(n.y),
                    Number(n.z), nearest.polygon);
    } else {
        std::printf("miss\n");
    }
    soup->Release();
    return 0;
}

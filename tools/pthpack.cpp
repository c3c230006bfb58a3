// pthpack: writes a path file (".PTH") from a text form.
//
//   pthpack IN.txt OUT.PTH [--version N]
//
// One item per line ('#' starts a comment):
//   path NAME TYPE SPEEDTYPE SPEED            starts a path (a name of at most 31 characters)
//   point X Y Z [TRAVEL [HOLD [QW QX QY QZ]]] adds a point to the path (travel 1, hold 0 and the
//                                             identity orientation unless given)
// The file is of version 6 unless N (0 to 6) is given; the fields a version cannot hold are left
// out (a version-0 file holds no paths). Path ids and the points' two carried values are written
// as 0.
// Every number must be finite, and the file must describe at least one path, each with a point.
// Exit status 0 on success, 1 with a message on stderr otherwise, 2 for a wrong command line.
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "host/os/HostFile.h"
#include "tools/DescriptionLineReader.h"

namespace {

struct Point {
    float x, y, z, travel = 1.0f, hold = 0.0f, qx = 0.0f, qy = 0.0f, qz = 0.0f, qw = 1.0f;
};
struct PathText {
    std::string name;
    int type = 0, speedType = 0;
    float speed = 0.0f;
    std::vector<Point> points;
};

int Usage() {
    std::fprintf(stderr, "usage: pthpack IN.txt OUT.PTH [--version N]\n");
    return 2;
}

void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char(uint8_t(v >> (8 * i))));
}
void PutF(std::string& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    Put32(out, v);
}

} // namespace

int main(int argc, char** argv) {
    const char* in = nullptr;
    const char* outName = nullptr;
    int version = 6;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            if (++i >= argc) return Usage();
            const std::string v = argv[i];
            if (v.size() != 1 || v[0] < '0' || v[0] > '6') return Usage();
            version = v[0] - '0';
        } else if (std::strncmp(argv[i], "--", 2) == 0) {
            return Usage();
        } else if (!in) {
            in = argv[i];
        } else if (!outName) {
            outName = argv[i];
        } else {
            return Usage();
        }
    }
    if (!in || !outName) return Usage();

    std::string text;
    if (!textdesc::ReadText("pthpack", in, text)) return 1;
    std::istringstream stream(text);
    textdesc::LineReader lines("pthpack", in, stream);
    std::vector<PathText> paths;
    while (lines.Next()) {
        const std::string keyword = lines.Word(0);
        if (keyword == "path") {
            if (lines.Count() != 5) {
                lines.Fail("a path line is: path NAME TYPE SPEEDTYPE SPEED");
                break;
            }
            PathText p;
            p.name = lines.Word(1);
            if (p.name.size() > 31) lines.Fail("a path name has at most 31 characters");
            p.type = int(lines.Uint(2));
            p.speedType = int(lines.Uint(3));
            p.speed = lines.Float(4);
            paths.push_back(p);
        } else if (keyword == "point") {
            const std::size_t n = lines.Count();
            if (paths.empty()) {
                lines.Fail("a point comes before any path");
                break;
            }
            if (n != 4 && n != 5 && n != 6 && n != 10) {
                lines.Fail("a point line is: point X Y Z [TRAVEL [HOLD [QW QX QY QZ]]]");
                break;
            }
            Point p{lines.Float(1), lines.Float(2), lines.Float(3)};
            if (n >= 5) p.travel = lines.Float(4);
            if (n >= 6) p.hold = lines.Float(5);
            if (n == 10) {
                p.qw = lines.Float(6);
                p.qx = lines.Float(7);
                p.qy = lines.Float(8);
                p.qz = lines.Float(9);
            }
            paths.back().points.push_back(p);
        } else {
            lines.Fail("unknown line '" + keyword + "'");
        }
    }
    // A description that cannot be used is refused as worldgen refuses one: status 2, nothing
    // written; a file that cannot be read or written is status 1.
    if (lines.Failed()) return 2;
    // A path file without a path, or a path without a point, gives the game nothing to follow.
    if (paths.empty()) {
        std::fprintf(stderr, "pthpack: %s describes no path; nothing written\n", in);
        return 2;
    }
    for (const PathText& p : paths) {
        if (p.points.empty()) {
            std::fprintf(stderr, "pthpack: %s: path %s has no point; nothing written\n", in, p.name.c_str());
            return 2;
        }
    }

    std::string out = "PATH";
    Put32(out, uint32_t(version));
    Put32(out, uint32_t(paths.size()));
    for (const PathText& p : paths) {
        if (version == 0) break;
        char name[32] = {};
        std::memcpy(name, p.name.data(), p.name.size());
        out.append(name, sizeof name);
        Put32(out, 0); // id
        if (version >= 2) Put32(out, uint32_t(p.type));
        if (version >= 5) {
            Put32(out, uint32_t(p.speedType));
            PutF(out, p.speed);
        }
        Put32(out, uint32_t(p.points.size()));
        for (const Point& q : p.points) {
            PutF(out, q.x);
            PutF(out, q.y);
            PutF(out, q.z);
            PutF(out, 0.0f);
            Put32(out, 0);
            if (version >= 3) PutF(out, q.travel);
            if (version >= 4) PutF(out, q.hold);
            if (version >= 6) {
                PutF(out, q.qx);
                PutF(out, q.qy);
                PutF(out, q.qz);
                PutF(out, q.qw);
            }
        }
    }
    std::string error;
    if (!host::os::WriteHostFile(outName, out.data(), out.size(), error)) {
        std::fprintf(stderr, "pthpack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

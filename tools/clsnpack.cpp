// clsnpack SOUP OUT: builds the bounding-box tree of a polygon soup, as the engine's builder does,
// and writes it as a collision file: one "ABT1" block (the layout is documented beside its reader,
// engine/scene/collision/KedoAABB.cpp).
//
// The soup is text, one statement a line; blank lines and lines starting with "#" are skipped:
//
//   v X Y Z               a vertex; vertices are numbered from 0 in the order given
//   p ID V0 V1 V2 ...     a convex planar polygon: its id (a 32-bit integer the game reads back from
//                         collisions) and 3 to 127 vertex numbers, counter-clockwise seen from its
//                         front: segments hit a polygon only coming from its front
//
// A soup of one polygon gets no tree and keeps no id (the queries then report it as 0).
// Exit status: 0 written, 1 a bad soup or a file that cannot be read or written, 2 a wrong command
// line.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/KedoStartup.h"
#include "engine/scene/collision/KedoAABB.h"
#include "host/os/Endian.h"
#include "host/os/HostFile.h"
#include "tools/DescriptionLineReader.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: clsnpack SOUP OUT\n");
    return 2;
}

bool Fail(const std::string& file, int line, const std::string& message) {
    std::fprintf(stderr, "clsnpack: %s:%d: %s\n", file.c_str(), line, message.c_str());
    return false;
}

bool ParseFloat(const std::string& word, float& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtof(word.c_str(), &end);
    return !word.empty() && *end == '\0' && errno == 0;
}

bool ParseInt(const std::string& word, long min, long max, long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtol(word.c_str(), &end, 10);
    return !word.empty() && *end == '\0' && errno == 0 && value >= min && value <= max;
}

bool ReadSoup(const std::string& path, KedoPolySoupBuilder& soup) {
    std::string whole;
    if (!textdesc::ReadText("clsnpack", path, whole)) return false;
    std::istringstream in(whole);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        std::istringstream words(text);
        std::string kind;
        if (!(words >> kind) || kind[0] == '#') continue;
        std::vector<std::string> args;
        for (std::string w; words >> w;) args.push_back(w);
        if (kind == "v") {
            float xyz[3];
            if (args.size() != 3 || !ParseFloat(args[0], xyz[0]) || !ParseFloat(args[1], xyz[1]) ||
                !ParseFloat(args[2], xyz[2]))
                return Fail(path, line, "a vertex is \"v X Y Z\"");
            soup.vertices.push_back({xyz[0], xyz[1], xyz[2]});
        } else if (kind == "p") {
            long id;
            if (args.empty() || !ParseInt(args[0], INT32_MIN, INT32_MAX, id))
                return Fail(path, line, "a polygon is \"p ID V0 V1 V2 ...\" with a 32-bit id");
            const size_t count = args.size() - 1;
            if (count < 3) return Fail(path, line, "a polygon needs at least 3 vertices");
            if (count > size_t(KedoAABBTree::kMaxLeafIndices))
                return Fail(path, line,
                            std::to_string(count) +
                                " vertices: a polygon of more than 127 cannot be encoded");
            soup.faceWords.push_back(int(count) + 1);
            soup.indices.push_back(int(id));
            for (size_t i = 1; i < args.size(); ++i) {
                long v;
                if (!ParseInt(args[i], 0, long(soup.vertices.size()) - 1, v))
                    return Fail(path, line, "\"" + args[i] + "\" is not the number of a vertex given above");
                soup.indices.push_back(int(v));
            }
        } else {
            return Fail(path, line, "unknown statement \"" + kind + "\"");
        }
    }
    soup.faceCount = int(soup.faceWords.size());
    soup.vertexCount = int(soup.vertices.size());
    soup.indexCount = int(soup.indices.size());
    if (soup.faceCount == 0) return Fail(path, 0, "no polygons");
    return true;
}

void PutWord(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4];
    host::os::StoreLE32(b, v);
    out.insert(out.end(), b, b + 4);
}

void PutFloat(std::vector<uint8_t>& out, float v) {
    uint8_t b[4];
    host::os::StoreLEFloat(b, v);
    out.insert(out.end(), b, b + 4);
}

// The block, field by field in the reader's order, every 4-byte unit little-endian.
std::vector<uint8_t> Block(const KedoAABB& soup) {
    std::vector<uint8_t> out = {'A', 'B', 'T', '1'};
    PutWord(out, uint32_t(soup.GetVertexCount()));
    for (int i = 0; i < 3 * soup.GetVertexCount(); ++i) PutFloat(out, soup.GetVertices()[i]);
    PutWord(out, uint32_t(soup.GetIndexCount()));
    for (int i = 0; i < soup.GetIndexCount(); ++i) PutWord(out, uint32_t(soup.GetIndices()[i]));
    const KedoVector3& scale = soup.GetScale();
    PutFloat(out, scale.x);
    PutFloat(out, scale.y);
    PutFloat(out, scale.z);
    PutWord(out, uint32_t(soup.GetNodeArrayCount()));
    for (int n = 0; n < soup.GetNodeArrayCount(); ++n) {
        const KedoAABBTree& node = soup.GetNodes()[n];
        for (int8_t cell : node.cellMin) out.push_back(uint8_t(cell));
        for (int8_t cell : node.cellMax) out.push_back(uint8_t(cell));
        PutWord(out, node.child[0]);
        PutWord(out, node.child[1]);
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-') return Usage();
    KedoStartup::InitEngine();
    KedoPolySoupBuilder builder;
    if (!ReadSoup(argv[1], builder)) return 1;

    KedoAABB* soup = new (false) KedoAABB();
    soup->Create___(builder, nullptr);
    // The builder reports what it refuses; the soup then stays empty.
    const bool built = soup->GetIndexCount() > 0;
    const std::vector<uint8_t> bytes = built ? Block(*soup) : std::vector<uint8_t>();
    soup->Release();
    if (!built) return 1;

    std::string error;
    if (!host::os::WriteHostFile(argv[2], bytes.data(), bytes.size(), error)) {
        std::fprintf(stderr, "clsnpack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// A mesh described in meshpack's text form (see tools/meshpack.cpp): what is parsed from the text and
// written as a mesh file.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "tools/DescriptionLineReader.h"

namespace meshdesc {

// ---- Description ------------------------------------------------------------------------------

using textdesc::RawChunk;

struct Box {
    bool automatic = true;
    bool none = false;
    std::array<float, 11> values{}; // quaternion, centre, half sizes, fourth value
};

struct Material {
    std::string name;
    std::optional<std::array<float, 4>> colour, second;
    float param = 0.0f;
    bool hasData = false;
    std::optional<uint32_t> attributes;
    std::array<std::string, 10> textures;
};

struct Segment {
    bool gseg = false;
    bool shadow = false;
    std::optional<uint32_t> material;
    int components = 0;
    std::vector<float> positions;
    std::vector<float> normals;
    std::array<std::vector<float>, 10> uvs;
    std::vector<uint32_t> diffuse, lighting;
    std::optional<uint32_t> diffuseAll, lightingAll;
    std::vector<std::array<uint32_t, 8>> weights;
    std::vector<uint16_t> tris;
    std::vector<uint16_t> strips;
    std::vector<uint16_t> quads;
    std::vector<RawChunk> raw;

    int VertexCount() const { return components ? int(positions.size()) / components : 0; }
};

struct Cloth {
    std::vector<float> particles, uvs;
    std::vector<uint32_t> fixed, triangles, render;
    std::vector<uint16_t> edges, bends;
    std::vector<std::array<uint32_t, 21>> volumes;
};

struct Model {
    std::string name, parent;
    bool parentContainer = false;
    uint32_t type = 0;
    std::optional<uint32_t> flags;
    std::array<float, 3> position{0, 0, 0}, scale{1, 1, 1};
    std::array<float, 4> rotation{0, 0, 0, 1};
    Box bounds;
    std::optional<std::vector<uint32_t>> envelopes;
    std::vector<Segment> segments;
    std::optional<Cloth> cloth;
    std::vector<RawChunk> raw;
};

struct Light {
    std::string kind, name;
    std::array<float, 4> colour{1, 1, 1, 1};
    std::array<float, 3> position{0, 0, 0}, target{0, 0, -1}, direction{0, -1, 0};
    float range = 10.0f;
    std::array<float, 2> angles{0.5f, 0.7f};
};

// A camera animation: keyframes of position x y z, rotation x y z w and field of view, 1/30 s apart.
struct Camera {
    std::string name;
    std::vector<std::array<float, 8>> frames;
};

// Models, lights, camera animations and raw chunks of the mesh body, in file order.
struct Item {
    enum Kind { kModel, kLight, kRaw, kCamera } kind;
    size_t index;
};

struct Mesh {
    std::string name;
    bool bare = false;
    std::optional<uint32_t> shadow;
    Box bounds;
    std::vector<Material> materials;
    std::vector<Model> models;
    std::vector<Light> lights;
    std::vector<Camera> cameras;
    std::vector<RawChunk> raw;
    std::vector<Item> items;
    std::vector<RawChunk> extras;
};

// Reads the description; false after a message naming the file and line.
bool Parse(const char* path, std::istream& in, Mesh& mesh);
// The mesh file's bytes.
std::vector<uint8_t> Write(const Mesh& mesh);

} // namespace meshdesc

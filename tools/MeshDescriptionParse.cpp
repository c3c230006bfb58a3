// Parsing meshpack's text form.
#include <bit>

#include "tools/MeshDescription.h"

namespace meshdesc {

namespace {

// Parse takes the top-level words and hands each block to a method that reads through the block's
// own "end"; ParseModel does the same for segments and cloth. Fail does not throw: the rest of the
// line is still read, with whatever values come out, and the next BlockLine returns false, so the
// blocks unwind and Parse returns false. Quotes are not switched on, so words cannot hold spaces
// or '#'.
class Parser : textdesc::LineReader {
public:
    Parser(const char* path, std::istream& in) : LineReader("meshpack", path, in) {}

    bool Parse(Mesh& mesh) {
        while (Next()) {
            // w refers to the reader's current words, which a nested block replaces line by line,
            // so it must not be used after the method for a block has returned.
            const std::string& w = Words()[0];
            if (w == "mesh") {
                mesh.name = Word(1);
            } else if (w == "header") {
                if (Word(1) == "bare") {
                    mesh.bare = true;
                } else if (Word(1) == "shadow") {
                    mesh.shadow = Uint(2);
                } else {
                    Fail("header takes \"shadow N\" or \"bare\"");
                }
            } else if (w == "bounds") {
                mesh.bounds = ParseBox(11);
            } else if (w == "extra") {
                mesh.extras.push_back(Raw());
            } else if (w == "chunk") {
                // The size before the push is the index the new element will get. items keeps the
                // order of models, lights, cameras and chunks among each other, which the separate
                // lists lose.
                mesh.items.push_back({Item::kRaw, mesh.raw.size()});
                mesh.raw.push_back(Raw());
            } else if (w == "material") {
                mesh.materials.push_back(ParseMaterial());
            } else if (w == "model") {
                mesh.items.push_back({Item::kModel, mesh.models.size()});
                mesh.models.push_back(ParseModel());
            } else if (w == "light") {
                mesh.items.push_back({Item::kLight, mesh.lights.size()});
                mesh.lights.push_back(ParseLight());
            } else if (w == "camera") {
                mesh.items.push_back({Item::kCamera, mesh.cameras.size()});
                mesh.cameras.push_back(ParseCamera());
            } else {
                Fail("unknown word \"" + w + "\"");
            }
            if (Failed()) return false;
        }
        return !Failed();
    }

private:
    uint16_t Index(size_t i) {
        const uint32_t v = Uint(i);
        // 15 bits, because strips use the top bit 0x8000 as a mark.
        if (v > 0x7FFF) Fail("index " + std::to_string(v) + " above 32767");
        return uint16_t(v);
    }
    template <size_t N>
    std::array<float, N> Floats(size_t first) {
        std::array<float, N> v{};
        for (size_t i = 0; i < N; ++i) v[i] = Float(first + i);
        return v;
    }
    // n counts the leading word too: Exactly(4) wants a word and three values.
    void Exactly(size_t n) {
        if (Count() != n) Fail("\"" + Words()[0] + "\" takes " + std::to_string(n - 1) + " values");
    }

    // count is 11 for the mesh and 10 for a model, whose values[10] stays 0. A Box starts out
    // automatic, so "auto" returns it as it is.
    Box ParseBox(size_t count) {
        Box box;
        if (Word(1) == "auto") return box;
        box.automatic = false;
        if (Word(1) == "none") {
            box.none = true;
            return box;
        }
        Exactly(count + 1);
        for (size_t i = 0; i < count; ++i) box.values[i] = Float(1 + i);
        return box;
    }

    Material ParseMaterial() {
        Material m;
        while (BlockLine()) {
            const std::string& w = Words()[0];
            if (w == "name") {
                m.name = Word(1);
            } else if (w == "colour") {
                m.colour = Floats<4>(1);
                // Only colour, second and param set hasData; a material with just a name,
                // attributes or textures leaves it false.
                m.hasData = true;
            } else if (w == "second") {
                m.second = Floats<4>(1);
                m.hasData = true;
            } else if (w == "param") {
                m.param = Float(1);
                m.hasData = true;
            } else if (w == "attributes") {
                m.attributes = Uint(1);
            } else if (w == "texture") {
                const uint32_t stage = Uint(1);
                if (stage > 9) Fail("texture stages are 0 to 9");
                // Fail returns, so the remainder keeps the index inside the array: stage 12 gets
                // its message and then writes slot 2 of a mesh that is rejected.
                m.textures[stage % 10] = Word(2);
            } else {
                Fail("unknown material word \"" + w + "\"");
            }
        }
        return m;
    }

    Model ParseModel() {
        Model m;
        if (Count() > 1) m.name = Words()[1];
        while (BlockLine()) {
            const std::string& w = Words()[0];
            if (w == "type") {
                const std::string t = Word(1);
                // A word that is not one of the four goes to Uint, so "type 5" gives 5 and a
                // misspelt name fails as not a number.
                m.type = t == "static"       ? 0
                         : t == "skin"       ? 1
                         : t == "cloth"      ? 2
                         : t == "constraint" ? 3
                                             : Uint(1);
            } else if (w == "parent" || w == "parn") {
                m.parent = Word(1);
                m.parentContainer = w == "parn";
            } else if (w == "flags") {
                m.flags = Uint(1);
            } else if (w == "position") {
                m.position = Floats<3>(1);
            } else if (w == "rotation") {
                m.rotation = Floats<4>(1);
            } else if (w == "scale") {
                m.scale = Floats<3>(1);
            } else if (w == "bounds") {
                m.bounds = ParseBox(10);
            } else if (w == "envelopes") {
                // Makes the list even when no values follow, so an empty list differs from no
                // "envelopes" line. A second line starts the list again.
                m.envelopes.emplace();
                for (size_t i = 1; i < Count(); ++i) m.envelopes->push_back(Uint(i));
            } else if (w == "segment") {
                m.segments.push_back(ParseSegment(Count() > 1 && Words()[1] == "gseg"));
            } else if (w == "cloth") {
                m.cloth = ParseCloth();
            } else if (w == "chunk") {
                m.raw.push_back(Raw());
            } else {
                Fail("unknown model word \"" + w + "\"");
            }
        }
        return m;
    }

    // Vertices and indices may come in any order, since the indices are compared with the vertex
    // count only after "end", when the positions and boxes are all in.
    Segment ParseSegment(bool gseg) {
        Segment s;
        s.gseg = gseg;
        while (BlockLine()) {
            const std::string& w = Words()[0];
            if (w == "material") {
                s.material = Uint(1);
            } else if (w == "p") {
                const int n = int(Count()) - 1;
                if (n != 3 && n != 4) Fail("a position has 3 or 4 components");
                // components is 0 until the first position. One size must hold for the whole
                // segment, as VertexCount divides the number of floats by it.
                if (s.components && s.components != n) Fail("positions mix 3 and 4 components");
                s.components = n;
                for (int i = 0; i < n; ++i) s.positions.push_back(Float(1 + i));
            } else if (w == "n") {
                Exactly(4);
                for (int i = 0; i < 3; ++i) s.normals.push_back(Float(1 + i));
            } else if (w.size() == 3 && w[0] == 'u' && w[1] == 'v' && w[2] >= '0' && w[2] <= '9') {
                Exactly(3);
                // The digit picks one of ten sets: "uv3 0.5 1" appends 0.5 and 1 to uvs[3].
                s.uvs[w[2] - '0'].push_back(Float(1));
                s.uvs[w[2] - '0'].push_back(Float(2));
            } else if (w == "c" || w == "l") {
                Exactly(2);
                (w == "c" ? s.diffuse : s.lighting).push_back(Uint(1));
            } else if (w == "diffuse") {
                s.diffuseAll = Uint(1);
            } else if (w == "lighting") {
                s.lightingAll = Uint(1);
            } else if (w == "w") {
                Exactly(9);
                std::array<uint32_t, 8> v{};
                // Four pairs of an integer and a float, the float kept as its bits: 1.0 becomes
                // 0x3F800000.
                for (int i = 0; i < 8; ++i)
                    v[i] = i % 2 ? std::bit_cast<uint32_t>(Float(1 + i)) : Uint(1 + i);
                s.weights.push_back(v);
            } else if (w == "tris") {
                for (size_t i = 1; i < Count(); ++i) s.tris.push_back(Index(i));
            } else if (w == "strip") {
                if (Count() < 4) Fail("a strip has at least 3 indices");
                // Strips share one list, and the mark on the first two indices shows where each
                // begins: "strip 0 1 2 3" gives 0x8000, 0x8001, 2, 3.
                for (size_t i = 1; i < Count(); ++i)
                    s.strips.push_back(uint16_t(Index(i) | (i <= 2 ? 0x8000 : 0)));
            } else if (w == "box") {
                if (Count() != 7 && !(Count() == 9 && Words()[7] == "bone"))
                    Fail("box takes a centre, half sizes and optionally \"bone N\"");
                AddBox(s, Floats<3>(1), Floats<3>(4),
                       Count() == 9 ? std::optional<uint32_t>(Uint(8)) : std::nullopt);
            } else if (w == "shadow") {
                s.shadow = true;
            } else if (w == "quad") {
                Exactly(5);
                for (int i = 0; i < 4; ++i) s.quads.push_back(Index(1 + i));
            } else if (w == "chunk") {
                s.raw.push_back(Raw());
            } else {
                Fail("unknown segment word \"" + w + "\"");
            }
        }
        // Counted over the whole segment, so a triangle may be split between lines. A box adds 36
        // indices here and so cannot share a segment with strips.
        if (s.tris.size() % 3) Fail("triangle indices come in threes");
        if (!s.tris.empty() && !s.strips.empty()) Fail("a segment has either triangles or strips");
        const uint32_t v = uint32_t(s.VertexCount());
        for (uint16_t i : s.tris)
            if (i >= v) Fail("triangle index " + std::to_string(i) + " past the vertices");
        // The mark is masked off before the test: 0x8005 is vertex 5.
        for (uint16_t i : s.strips)
            if ((i & 0x7FFF) >= v) Fail("strip index " + std::to_string(i & 0x7FFF) + " past the vertices");
        for (uint16_t i : s.quads)
            if (i >= v) Fail("quad index " + std::to_string(i) + " past the vertices");
        if (s.shadow && s.components == 4) Fail("shadow positions have 3 components");
        return s;
    }

    // Six faces of four corners each, wound counter-clockwise seen from outside (right-handed).
    void AddBox(Segment& s, const std::array<float, 3>& c, const std::array<float, 3>& h,
                std::optional<uint32_t> bone) {
        if (s.components == 4) Fail("a box has 3-component positions");
        s.components = 3;
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int axis = 0; axis < 3; ++axis) {
            // u and v follow axis in cyclic order (y and z for x, z and x for y, x and y for z),
            // so u cross v points along the positive axis, and the corners, listed
            // counter-clockwise in u and v, face outward there.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            for (float sign : {1.0f, -1.0f}) {
                // Each face has four vertices of its own because normals and texture coordinates
                // differ at the shared corners: 24 vertices for a box.
                const uint32_t first = uint32_t(s.VertexCount());
                for (const auto& corner : corners) {
                    std::array<float, 3> p{}, n{};
                    p[axis] = c[axis] + sign * h[axis];
                    // On the negative face u runs the other way, so that it winds outward too.
                    p[u] = c[u] + sign * corner[0] * h[u];
                    p[v] = c[v] + corner[1] * h[v];
                    n[axis] = sign;
                    s.positions.insert(s.positions.end(), p.begin(), p.end());
                    s.normals.insert(s.normals.end(), n.begin(), n.end());
                    // Maps -1 to 1 onto 0 to 1, with the second coordinate turned over: corner
                    // (-1, 1) gets (0, 0).
                    s.uvs[0].push_back((corner[0] + 1) / 2);
                    s.uvs[0].push_back((1 - corner[1]) / 2);
                    if (bone) s.weights.push_back({*bone, std::bit_cast<uint32_t>(1.0f), 0, 0, 0, 0, 0, 0});
                }
                for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) s.tris.push_back(uint16_t(first + k));
            }
        }
    }

    // The lists are flat, with a fixed number of entries a line: three for a particle, triangle or
    // edge, two for a uv or bend. "fixed" and "render" take any number and add to what earlier
    // lines gave.
    Cloth ParseCloth() {
        Cloth c;
        while (BlockLine()) {
            const std::string& w = Words()[0];
            if (w == "particle") {
                Exactly(4);
                for (int i = 0; i < 3; ++i) c.particles.push_back(Float(1 + i));
            } else if (w == "fixed" || w == "render") {
                for (size_t i = 1; i < Count(); ++i) (w == "fixed" ? c.fixed : c.render).push_back(Uint(i));
            } else if (w == "triangle") {
                Exactly(4);
                for (int i = 0; i < 3; ++i) c.triangles.push_back(Uint(1 + i));
            } else if (w == "uv") {
                Exactly(3);
                c.uvs.push_back(Float(1));
                c.uvs.push_back(Float(2));
            } else if (w == "edge") {
                Exactly(4);
                for (int i = 0; i < 3; ++i) c.edges.push_back(Index(1 + i));
            } else if (w == "bend") {
                Exactly(3);
                for (int i = 0; i < 2; ++i) c.bends.push_back(Index(1 + i));
            } else if (w == "volume") {
                Exactly(22);
                std::array<uint32_t, 21> v{};
                // Two integers, then 19 floats kept as their bits, so that all 21 fit one array.
                // v[i] comes from word i + 1.
                v[0] = Uint(1);
                v[1] = Uint(2);
                for (int i = 2; i < 21; ++i) v[i] = std::bit_cast<uint32_t>(Float(1 + i));
                c.volumes.push_back(v);
            } else {
                Fail("unknown cloth word \"" + w + "\"");
            }
        }
        return c;
    }

    Camera ParseCamera() {
        Camera c;
        if (Count() > 1) c.name = Words()[1];
        if (c.name.size() > 31) Fail("a camera animation's name has at most 31 characters");
        while (BlockLine()) {
            const std::string& w = Words()[0];
            if (w == "frame") {
                Exactly(9);
                c.frames.push_back(Floats<8>(1));
            } else {
                Fail("unknown camera word \"" + w + "\"");
            }
        }
        if (c.frames.empty()) Fail("a camera animation has at least one frame");
        return c;
    }

    // The kind stands on the opening line, the name inside the block. The same words are accepted
    // for all three kinds, and fields not given keep the defaults in Light.
    Light ParseLight() {
        Light l;
        l.kind = Word(1);
        if (l.kind != "point" && l.kind != "spot" && l.kind != "directional")
            Fail("lights are point, spot or directional");
        while (BlockLine()) {
            const std::string& w = Words()[0];
            if (w == "name") {
                l.name = Word(1);
            } else if (w == "colour") {
                l.colour = Floats<4>(1);
            } else if (w == "position") {
                l.position = Floats<3>(1);
            } else if (w == "target") {
                l.target = Floats<3>(1);
            } else if (w == "direction") {
                l.direction = Floats<3>(1);
            } else if (w == "range") {
                l.range = Float(1);
            } else if (w == "angles") {
                l.angles = Floats<2>(1);
            } else {
                Fail("unknown light word \"" + w + "\"");
            }
        }
        return l;
    }
};

} // namespace

bool Parse(const char* path, std::istream& in, Mesh& mesh) {
    return Parser(path, in).Parse(mesh);
}

} // namespace meshdesc

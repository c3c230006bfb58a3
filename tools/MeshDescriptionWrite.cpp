// Writing a described mesh as a mesh file: chunks of a 4-character tag, a little-endian body size and
// the body; numbers little-endian.
#include <bit>
#include <cmath>

#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoQuaternion.h"
#include "host/os/Endian.h"
#include "tools/MeshDescription.h"

namespace meshdesc {

namespace {

// ---- Output -----------------------------------------------------------------------------------

// Chunks: tag, little-endian body size, body. Begin/End nest; End patches the size.
class ChunkWriter {
public:
    // A tag shorter than four characters is filled with spaces and a longer one is cut. The offset
    // pushed here is that of the size word, which holds 0 until the matching End.
    void Begin(const std::string& tag) {
        for (int i = 0; i < 4; ++i) mOut.push_back(uint8_t(i < int(tag.size()) ? tag[i] : ' '));
        mOpen.push_back(mOut.size());
        U32(0);
    }
    // Closes the innermost open chunk, so there must have been a Begin without its End.
    void End() {
        const size_t at = mOpen.back();
        mOpen.pop_back();
        // The size leaves out the tag and the size word itself. With the size word at offset 4 and
        // one U32 as the body, mOut is 12 bytes long and 12 - 4 - 4 = 4 is stored. No padding is
        // added after an odd-sized body.
        host::os::StoreLE32(&mOut[at], uint32_t(mOut.size() - at - 4));
    }
    void U32(uint32_t v) {
        uint8_t b[4];
        host::os::StoreLE32(b, v);
        mOut.insert(mOut.end(), b, b + 4);
    }
    void U16(uint16_t v) {
        uint8_t b[2];
        host::os::StoreLE16(b, v);
        mOut.insert(mOut.end(), b, b + 2);
    }
    void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
    void Bytes(const std::vector<uint8_t>& bytes) { mOut.insert(mOut.end(), bytes.begin(), bytes.end()); }
    // Text ended by a 0 byte.
    void Text(const std::string& s) {
        mOut.insert(mOut.end(), s.begin(), s.end());
        mOut.push_back(0);
    }
    void Leaf(const std::string& tag, uint32_t v) {
        Begin(tag);
        U32(v);
        End();
    }
    void Name(const std::string& tag, const std::string& text) {
        Begin(tag);
        Text(text);
        End();
    }
    const std::vector<uint8_t>& Data() const { return mOut; }

private:
    std::vector<uint8_t> mOut;
    // Offsets of the size words still to be patched, innermost last. They are offsets and not
    // pointers because mOut may move its storage as it grows.
    std::vector<size_t> mOpen;
};

// ---- Bounds -----------------------------------------------------------------------------------

struct Extent {
    // Starts inside out, so that the first point added replaces both corners.
    KedoVector3 min{1e30f, 1e30f, 1e30f}, max{-1e30f, -1e30f, -1e30f};
    bool empty = true;

    void Add(const KedoVector3& p) {
        // fmin and fmax return the other operand when one is NaN, so a NaN coordinate leaves the
        // corner as it was.
        min = {std::fmin(min.x, p.x), std::fmin(min.y, p.y), std::fmin(min.z, p.z)};
        max = {std::fmax(max.x, p.x), std::fmax(max.y, p.y), std::fmax(max.z, p.z)};
        empty = false;
    }
    // Rotation identity, the centre, the half sizes.
    void Write(ChunkWriter& w) const {
        for (float v : {0.0f, 0.0f, 0.0f, 1.0f}) w.F32(v);
        // With z from -1 to 0 the centre is -0.5 and the half size 0.5. On an empty extent the
        // half sizes would come out hugely negative, so callers check empty before calling Write.
        for (float v : {(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2}) w.F32(v);
        for (float v : {(max.x - min.x) / 2, (max.y - min.y) / 2, (max.z - min.z) / 2}) w.F32(v);
    }
};

// Each vertex of a model through the matrix m.
void AddModel(Extent& e, const Model& model, const KedoMatrix& m) {
    // Positions lie flat, s.components floats to a vertex; only the first three are read, and with
    // four components the fourth is stepped over. A w of 1 lets the matrix's translation take
    // part.
    for (const Segment& s : model.segments)
        for (size_t i = 0; i + 2 < s.positions.size(); i += size_t(s.components)) {
            const KedoVector4 p =
                m.TransformVector({s.positions[i], s.positions[i + 1], s.positions[i + 2], 1.0f});
            e.Add(p);
        }
}

// The scale is left out, although WriteModel writes it, so a model scaled by 2 does not widen the
// mesh's box.
KedoMatrix ModelMatrix(const Model& m) {
    return KedoMatrix(KedoQuaternion(m.rotation[0], m.rotation[1], m.rotation[2], m.rotation[3]),
                      KedoVector3(m.position[0], m.position[1], m.position[2]));
}

// The box of every vertex in the mesh's frame; models whose parent chain breaks are left out.
Extent MeshExtent(const Mesh& mesh) {
    Extent e;
    std::vector<KedoMatrix> world(mesh.models.size());
    std::vector<bool> placed(mesh.models.size(), false);
    for (size_t i = 0; i < mesh.models.size(); ++i) {
        const Model& m = mesh.models[i];
        KedoMatrix parent;
        bool found = m.parent.empty();
        // Only models earlier in the list can be found, so a parent must stand before its
        // children. Among equal names the first placed one wins.
        for (size_t j = 0; j < i && !found; ++j)
            if (placed[j] && mesh.models[j].name == m.parent) {
                parent = world[j];
                found = true;
            }
        // The model stays unplaced, so its own children, which look only at placed models, are
        // left out as well.
        if (!found) continue;
        // The model's own transform applies first, then its parent's, which already includes the
        // ancestors further up.
        world[i] = ModelMatrix(m) * parent;
        placed[i] = true;
        AddModel(e, m, world[i]);
    }
    return e;
}

// ---- Writing ----------------------------------------------------------------------------------

void WriteRaw(ChunkWriter& w, const RawChunk& raw) {
    w.Begin(raw.tag);
    w.Bytes(raw.bytes);
    w.End();
}

void WriteMaterial(ChunkWriter& w, const Material& m) {
    w.Begin("MATD");
    if (!m.name.empty()) w.Name("NAME", m.name);
    if (m.hasData) {
        // The body has a fixed length of 13 floats: two colours of four, four zeros and the
        // parameter. Missing colours therefore get defaults instead of being skipped.
        w.Begin("DATA");
        const std::array<float, 4> white{1, 1, 1, 1}, black{0, 0, 0, 1};
        for (float v : m.colour.value_or(white)) w.F32(v);
        for (float v : m.second.value_or(black)) w.F32(v);
        for (int i = 0; i < 4; ++i) w.F32(0.0f);
        w.F32(m.param);
        w.End();
    }
    if (m.attributes) w.Leaf("ATRB", *m.attributes);
    // The stage number lives in the tag: stage 0 gives "TEXD", stage 1 "TX1D", stage 9 "TX9D".
    // Empty stages can be skipped without shifting the others, and a single digit keeps the tag at
    // four characters.
    for (int stage = 0; stage < 10; ++stage)
        if (!m.textures[stage].empty())
            w.Name(stage == 0 ? std::string("TEXD") : "TX" + std::to_string(stage) + "D", m.textures[stage]);
    w.End();
}

void WriteColours(ChunkWriter& w, const char* tag, const std::vector<uint32_t>& colours) {
    if (colours.empty()) return;
    w.Begin(tag);
    w.U32(uint32_t(colours.size()));
    for (uint32_t c : colours) w.U32(c);
    w.End();
}

void WriteSegment(ChunkWriter& w, const Segment& s) {
    w.Begin(s.gseg ? "GSEG" : "SEGM");
    if (s.material) w.Leaf("MATI", *s.material);
    const uint32_t v = uint32_t(s.VertexCount());
    // A shadow segment puts positions and quads into one chunk, written even with no vertices;
    // otherwise an empty position list writes no chunk.
    if (s.shadow) {
        w.Begin("SHDW");
        w.U32(v);
        for (float f : s.positions) w.F32(f);
        // Four indices make a quad, so 8 indices give a count of 2.
        w.U32(uint32_t(s.quads.size() / 4));
        for (uint16_t i : s.quads) w.U16(i);
        w.End();
    } else if (v) {
        w.Begin("POSL");
        w.U32(v);
        for (float f : s.positions) w.F32(f);
        w.End();
    }
    if (!s.normals.empty()) {
        w.Begin("NRML");
        w.U32(uint32_t(s.normals.size() / 3));
        for (float f : s.normals) w.F32(f);
        w.End();
    }
    if (!s.weights.empty()) {
        w.Begin("WGHT");
        w.U32(uint32_t(s.weights.size()));
        for (const auto& vertex : s.weights)
            for (uint32_t word : vertex) w.U32(word);
        w.End();
    }
    // The list forms carry a count and one colour per entry; the "B" forms below hold a single
    // value without a count. Both are written if both are set.
    WriteColours(w, "CLRL", s.diffuse);
    if (s.diffuseAll) w.Leaf("CLRB", *s.diffuseAll);
    WriteColours(w, "VLTL", s.lighting);
    if (s.lightingAll) w.Leaf("VLTB", *s.lightingAll);
    for (int set = 0; set < 10; ++set) {
        if (s.uvs[set].empty()) continue;
        w.Begin("UV" + std::to_string(set) + "L");
        w.U32(uint32_t(s.uvs[set].size() / 2));
        for (float f : s.uvs[set]) w.F32(f);
        w.End();
    }
    if (!s.tris.empty()) {
        w.Begin(s.gseg ? "NDXT" : "NDXL");
        // The count is indices over three in both layouts. A gseg list that keeps a block of
        // indices per attribute is counted the same way: 15 indices write 5.
        w.U32(uint32_t(s.tris.size() / 3));
        for (uint16_t i : s.tris) w.U16(i);
        w.End();
    }
    if (!s.strips.empty()) {
        w.Begin("STRP");
        // Counts indices, not strips; the values go out unchanged, including whatever marks where
        // a strip starts.
        w.U32(uint32_t(s.strips.size()));
        for (uint16_t i : s.strips) w.U16(i);
        w.End();
    }
    for (const RawChunk& raw : s.raw) WriteRaw(w, raw);
    w.End();
}

// The lists follow one another without tags, so only their order and counts tell them apart. An
// empty list must still write its 0 count.
void WriteCloth(ChunkWriter& w, const Cloth& c) {
    w.Begin("CLTH");
    w.U32(uint32_t(c.particles.size() / 3));
    for (float f : c.particles) w.F32(f);
    w.U32(uint32_t(c.fixed.size()));
    for (uint32_t i : c.fixed) w.U32(i);
    w.U32(uint32_t(c.triangles.size() / 3));
    for (uint32_t i : c.triangles) w.U32(i);
    w.U32(uint32_t(c.render.size()));
    for (uint32_t i : c.render) w.U32(i);
    w.U32(uint32_t(c.uvs.size() / 2));
    for (float f : c.uvs) w.F32(f);
    // Edges are three 16-bit numbers and bends two, unlike the 32-bit indices above. One edge
    // takes 6 bytes and nothing pads it, so the next count may not be aligned to four.
    w.U32(uint32_t(c.edges.size() / 3));
    for (uint16_t i : c.edges) w.U16(i);
    w.U32(uint32_t(c.bends.size() / 2));
    for (uint16_t i : c.bends) w.U16(i);
    w.U32(uint32_t(c.volumes.size()));
    for (const auto& volume : c.volumes)
        for (uint32_t word : volume) w.U32(word);
    w.End();
}

void WriteModel(ChunkWriter& w, const Model& m) {
    w.Begin("MODL");
    w.Leaf("MTYP", m.type);
    if (!m.name.empty()) w.Name("NAME", m.name);
    // The parent's name is written either as a NAME chunk nested in PARN or directly as the text
    // of PRNT.
    if (!m.parent.empty()) {
        if (m.parentContainer) {
            w.Begin("PARN");
            w.Name("NAME", m.parent);
            w.End();
        } else {
            w.Name("PRNT", m.parent);
        }
    }
    if (m.flags) w.Leaf("FLGS", *m.flags);
    w.Begin("TRAN");
    for (float f : m.scale) w.F32(f);
    for (float f : m.rotation) w.F32(f);
    for (float f : m.position) w.F32(f);
    w.End();
    // The model's box is written only inside GEOM, so bounds given to a model without segments,
    // envelopes or cloth are not written.
    if (!m.segments.empty() || m.envelopes || m.cloth) {
        w.Begin("GEOM");
        if (!m.bounds.none) {
            Extent e;
            // Taken in the model's own frame, without its rotation and position, unlike the mesh's
            // box. With no vertices the extent stays empty and no BBOX is written.
            if (m.bounds.automatic) AddModel(e, m, KedoMatrix());
            if (!m.bounds.automatic || !e.empty) {
                w.Begin("BBOX");
                if (m.bounds.automatic) {
                    e.Write(w);
                } else {
                    for (int i = 0; i < 10; ++i) w.F32(m.bounds.values[i]);
                }
                // An eleventh float ends the box: 0 here, but 1 for the mesh's automatic box in
                // Write.
                w.F32(0.0f);
                w.End();
            }
        }
        if (m.envelopes) {
            w.Begin("ENVL");
            w.U32(uint32_t(m.envelopes->size()));
            for (uint32_t e : *m.envelopes) w.U32(e);
            w.End();
        }
        for (const Segment& s : m.segments) WriteSegment(w, s);
        if (m.cloth) WriteCloth(w, *m.cloth);
        w.End();
    }
    for (const RawChunk& raw : m.raw) WriteRaw(w, raw);
    w.End();
}

void WriteLight(ChunkWriter& w, const Light& l) {
    const bool point = l.kind == "point", spot = l.kind == "spot";
    // Any kind other than "point" and "spot" is written as LGTI with a direction.
    w.Begin(point ? "LGTP" : spot ? "LGTS" : "LGTI");
    if (!l.name.empty()) w.Name("NAME", l.name);
    w.Begin("DATA");
    for (float f : l.colour) w.F32(f);
    if (point || spot) {
        for (float f : l.position) w.F32(f);
        if (spot)
            for (float f : l.target) w.F32(f);
        w.F32(0.0f);
        w.F32(l.range);
        if (spot)
            for (float f : l.angles) w.F32(f);
    } else {
        for (float f : l.direction) w.F32(f);
    }
    w.End();
    w.End();
}

// "CAMR" holding "ANIM": a 32-byte name, the frame count, then per frame an unused word, the
// position, the rotation and the field of view.
void WriteCamera(ChunkWriter& w, const Camera& c) {
    w.Begin("CAMR");
    w.Begin("ANIM");
    // The field has a fixed width, padded with zeros. The copy does not check the length, so a
    // name must be 32 bytes at most before it gets here; meshpack rejects longer ones.
    std::vector<uint8_t> name(32, 0);
    std::copy(c.name.begin(), c.name.end(), name.begin());
    w.Bytes(name);
    w.U32(uint32_t(c.frames.size()));
    // A frame takes 36 bytes, a word and eight floats, so two frames make an ANIM body of 32 + 4 +
    // 72 = 108 bytes.
    for (const auto& frame : c.frames) {
        w.U32(0);
        for (float f : frame) w.F32(f);
    }
    w.End();
    w.End();
}

} // namespace

std::vector<uint8_t> Write(const Mesh& mesh) {
    ChunkWriter w;
    // A bare mesh has no HEDR around it, so the shadow value and the extras, which belong to the
    // header, are not written.
    if (!mesh.bare) {
        w.Begin("HEDR");
        if (mesh.shadow) w.Leaf("SHVO", *mesh.shadow);
    }
    w.Begin("MSH2");
    w.Begin("SINF");
    if (!mesh.name.empty()) w.Name("NAME", mesh.name);
    const Extent e = MeshExtent(mesh);
    if (!mesh.bounds.automatic || !e.empty) {
        w.Begin("BBOX");
        if (mesh.bounds.automatic) {
            e.Write(w);
            w.F32(1.0f);
        } else {
            for (float f : mesh.bounds.values) w.F32(f);
        }
        w.End();
    }
    w.End();
    if (!mesh.materials.empty()) {
        w.Begin("MATL");
        w.U32(uint32_t(mesh.materials.size()));
        for (const Material& m : mesh.materials) WriteMaterial(w, m);
        w.End();
    }
    // Items keep the order of the description across kinds; index points into the list of the
    // item's own kind.
    for (const Item& item : mesh.items) {
        if (item.kind == Item::kModel) WriteModel(w, mesh.models[item.index]);
        if (item.kind == Item::kLight) WriteLight(w, mesh.lights[item.index]);
        if (item.kind == Item::kCamera) WriteCamera(w, mesh.cameras[item.index]);
        if (item.kind == Item::kRaw) WriteRaw(w, mesh.raw[item.index]);
    }
    w.End();
    if (!mesh.bare) {
        // Extras come after MSH2 has been closed, so they are its siblings inside HEDR, whereas
        // raw items lie within MSH2.
        for (const RawChunk& raw : mesh.extras) WriteRaw(w, raw);
        w.End();
    }
    return w.Data();
}

} // namespace meshdesc

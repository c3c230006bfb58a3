// Descriptor cookies: their lists, their buffers and the draws of the easy and fast kinds.
#include "engine/render/gc/gcRenderDescriptorCooky.h"

#include "engine/render/gc/gcBuffer.h"
#include "engine/render/gc/gcCamera.h"
#include "engine/render/gc/gcRenderDescriptor.h"
#include "host/gx/GX.h"
#include "host/os/OS.h"

#include <cstring>
#include <vector>

namespace gx = host::gx;

// Keeps descriptor cookies in one linked list per kind and turns the easy and fast kinds into GX
// draws, while skinned draws are handed to the camera. Create functions append to a list, and a
// cooky's Release goes back through the same list, which unlinks it and frees it at the last
// reference. An easy draw replays its display list, sends indices or sends values straight from
// the vertex buffer. For the last two, Declare must run first: it sets the vertex layout and
// returns the attributes that the writers then send for each vertex. Indexed draws normally
// collect in one static command buffer that is reused from draw to draw.
void gcSetBuffer(gcBuffer*& slot, gcBuffer* buffer) {
    if (buffer) buffer->AddRef();
    if (slot) slot->Release();
    slot = buffer;
}

gcRenderDescriptorCooky::~gcRenderDescriptorCooky() {
    gcSetBuffer(indexBuffer, nullptr);
    gcSetBuffer(vertexBuffer, nullptr);
}

// ---- Lists -------------------------------------------------------------------------------------

template <typename Cooky>
Cooky* gcCookyList<Cooky>::Append() {
    // The new node joins at the tail, so the list keeps creation order. The list can still delete
    // it in Clear, so the returned pointer is not the caller's to delete.
    Node* n = new Node();
    n->prev = tail;
    n->linked = true;
    if (tail)
        tail->next = n;
    else
        head = n;
    tail = n;
    ++count;
    return n;
}

template <typename Cooky>
void gcCookyList<Cooky>::Release(Cooky* cooky) {
    // Once sGone is set the call returns before touching the node or the list.
    if (!cooky || sGone) return;
    Node* n = NodeOf(cooky);
    // The first release takes the node out of the list even when references remain. The linked
    // flag keeps later releases from unlinking again or lowering count twice.
    if (n->linked) {
        if (n->prev)
            n->prev->next = n->next;
        else
            head = n->next;
        // A node without a next was the tail, so tail steps back; for a sole node both head and
        // tail end up null.
        if (n->next)
            n->next->prev = n->prev;
        else
            tail = n->prev;
        n->prev = n->next = nullptr;
        n->linked = false;
        --count;
    }
    // A node that still has references lives on outside the list, where Clear no longer reaches
    // it; its last release deletes it here.
    if (--n->refs == 0) delete n;
}

template <typename Cooky>
void gcCookyList<Cooky>::Clear() {
    // Deletes what is still linked whatever its reference count, so pointers to those cookies
    // dangle afterwards. head moves on before the delete because n->next cannot be read after it.
    while (head) {
        Node* n = head;
        head = n->next;
        delete n;
    }
    tail = nullptr;
    count = 0;
}

// The member templates are defined in this source file, so other sources can link against them
// only for the kinds instantiated here. A new kind of cooky needs its own line.
template struct gcCookyList<easyRenderDescriptorCooky>;
template struct gcCookyList<fastRenderDescriptorCooky>;
template struct gcCookyList<skinRenderDescriptorCooky>;
template struct gcCookyList<reflectionRenderDescriptorCooky>;

// Each list is made on first use and destroyed, with every cooky still in it, at program exit.
gcCookyList<easyRenderDescriptorCooky>& EasyRenderDescriptorCookies() {
    static gcCookyList<easyRenderDescriptorCooky> list;
    return list;
}
gcCookyList<fastRenderDescriptorCooky>& RenderDescriptorCookies() {
    static gcCookyList<fastRenderDescriptorCooky> list;
    return list;
}
gcCookyList<reflectionRenderDescriptorCooky>& ReflectionRenderDescriptorCookies() {
    static gcCookyList<reflectionRenderDescriptorCooky> list;
    return list;
}
gcCookyList<skinRenderDescriptorCooky>& SkinRenderDescriptorCookies() {
    static gcCookyList<skinRenderDescriptorCooky> list;
    return list;
}

easyRenderDescriptorCooky* CreateEasyCooky() {
    return EasyRenderDescriptorCookies().Append();
}
fastRenderDescriptorCooky* CreateFastCooky() {
    return RenderDescriptorCookies().Append();
}
reflectionRenderDescriptorCooky* CreateReflectionCooky() {
    return ReflectionRenderDescriptorCookies().Append();
}
skinRenderDescriptorCooky* CreateSkinCooky() {
    return SkinRenderDescriptorCookies().Append();
}

// ---- Kinds -------------------------------------------------------------------------------------

easyRenderDescriptorCooky::~easyRenderDescriptorCooky() {
    gcSetBuffer(displayList, nullptr);
}
void easyRenderDescriptorCooky::Release() {
    // This may delete the object, so nothing may use the cooky's members after the call.
    EasyRenderDescriptorCookies().Release(this);
}

// Tries the ways to draw in a fixed order: weights, display list, indices, then direct values.
// Paths that return early add their own primitive count, so a draw is not counted twice.
void easyRenderDescriptorCooky::Render(const KedoRenderDescriptor& d, gcCamera* camera) {
    if (d.format & KEDO_FORMAT_WEIGHTS) {
        // Skinned float data is drawn through its indices; without them there is nothing to draw.
        if (indexCount <= 0 || !indices || !camera) return;
        camera->RenderUncompressedSkin(d);
        KedoCamera::AddPrimitivesDrawn(primitiveCount);
        return;
    }
    if (d.format & KEDO_FORMAT_DISPLAY_LIST) {
        // A size of zero means no list is available. Formats with the direct bit then stop, and
        // others fall through to the buffer draw below.
        if (displayListSize) {
            gx::CallDisplayList(displayListAddress, displayListSize);
            KedoCamera::AddPrimitivesDrawn(primitiveCount);
            return;
        }
        if (d.format & KEDO_FORMAT_DIRECT) return; // nothing was recorded
        // A list that could not be recorded: draw from the buffer instead.
    }
    if (indexCount > 0) {
        if (dynamic && vertexBuffer) {
            // The graphics processor fetches indexed vertices from main memory, so values still in
            // the CPU cache must be written out first. Its own vertex cache is then invalidated,
            // or it could reuse entries from before the last change.
            host::os::DCFlushRange(vertexBuffer->GetBuffer(), vertexBuffer->GetSize());
            gx::InvalidateVtxCache();
        }
        RenderIndexedStatic(d, false);
    } else {
        // No flush is needed on this path: the CPU reads the values itself and sends them through
        // the FIFO.
        RenderDirect(d);
    }
    KedoCamera::AddPrimitivesDrawn(primitiveCount);
}

fastRenderDescriptorCooky::~fastRenderDescriptorCooky() {
    gcSetBuffer(displayList, nullptr);
}
void fastRenderDescriptorCooky::Release() {
    RenderDescriptorCookies().Release(this);
}
void fastRenderDescriptorCooky::Render(const KedoRenderDescriptor&, gcCamera*) {
    // The whole draw is in the list, so neither the descriptor nor the camera is consulted; an
    // empty list draws nothing.
    if (displayListSize) gx::CallDisplayList(displayListAddress, displayListSize);
}

skinRenderDescriptorCooky::~skinRenderDescriptorCooky() {
    gcSetBuffer(indexList, nullptr);
    gcSetBuffer(skinnedBuffer, nullptr);
}
void skinRenderDescriptorCooky::Release() {
    SkinRenderDescriptorCookies().Release(this);
}
void skinRenderDescriptorCooky::Render(const KedoRenderDescriptor& d, gcCamera* camera) {
    // Without an index list or a camera the draw is dropped, and its primitives are not counted.
    if (!indexListSize || !camera) return;
    camera->RenderGamecubeIndexedSkin(d);
    KedoCamera::AddPrimitivesDrawn(primitiveCount);
}

reflectionRenderDescriptorCooky::~reflectionRenderDescriptorCooky() {
    gcSetBuffer(displayList, nullptr);
    gcSetBuffer(positionIndexBuffer, nullptr);
    gcSetBuffer(normalIndexBuffer, nullptr);
}
void reflectionRenderDescriptorCooky::Release() {
    ReflectionRenderDescriptorCookies().Release(this);
}

void gcCamera::InvalidateSkinCache() {
    // Only flags the cookies; nothing is rebuilt here. A cooky already released from the list is
    // not reached, even if references keep it alive.
    for (auto* n = SkinRenderDescriptorCookies().head; n; n = n->next) n->rebuild = 1;
}

// ---- Draws from an easy cooky's buffer ---------------------------------------------------------

namespace {

// The attributes enabled for the current draw. The writers must send exactly these, because the
// processor splits the vertex data by the declared layout. nbt is set only together with nrm.
struct Declared {
    bool pos = false, nrm = false, nbt = false, clr0 = false, clr1 = false, tex0 = false, tex1 = false;
};

// Texture sets are drawn only for stages with a surface bound.
Declared Declare(const KedoRenderDescriptor& d, const easyRenderDescriptorCooky& c, gx::AttrType type) {
    const uint32_t f = d.format;
    const bool compressed = (f & (KEDO_FORMAT_POS16 | KEDO_FORMAT_UV16)) != 0;
    // GetVertexSize counts 16-bit units. Compressed vertices keep that unit and float ones are
    // halved to 32-bit units, so a size of 16 gives 16 x 2 or 8 x 4, 32 bytes either way. The
    // stride is narrowed to one byte, so it must not exceed 255.
    const int size = GetVertexSize(f);
    const int stride = compressed ? size : size / 2;
    const uint8_t strideBytes = uint8_t(stride * (compressed ? 2 : 4));
    const bool indexed = type != gx::DIRECT;
    Declared out;
    // Clears what the previous draw enabled; a leftover attribute would make the processor expect
    // data that is not sent.
    gx::ClearVtxDesc();
    auto declare = [&](gx::Attr attr, const void* data, gx::CompCnt cnt, gx::CompType ct, uint8_t frac) {
        gx::SetVtxDesc(attr, type);
        gx::SetVtxAttrFmt(gx::VTXFMT0, attr, cnt, ct, frac);
        // Only indexed attributes need an array address and stride; direct ones carry their values
        // in the vertex data.
        if (indexed) gx::SetArray(attr, data, strideBytes);
    };
    // 16-bit positions are fixed point with positionShift fraction bits: with a shift of 8, a
    // stored 384 stands for 1.5.
    if (c.positions) {
        if (f & KEDO_FORMAT_POS16)
            declare(gx::VA_POS, c.positions, gx::POS_XYZ, gx::S16, uint8_t(d.positionShift));
        else
            declare(gx::VA_POS, c.positions, gx::POS_XYZ, gx::F32, 0);
        out.pos = true;
    }
    if (c.normals) {
        // Normal, binormal and tangent form one attribute. Setting nrm as well makes an indexed
        // draw send a single index for all three, while a direct draw checks nbt and sends three
        // vectors.
        if (f & KEDO_FORMAT_NBT) {
            declare(gx::VA_NBT, c.normals, gx::NRM_NBT, gx::F32, 0);
            out.nbt = true;
        } else {
            declare(gx::VA_NRM, c.normals, gx::NRM_XYZ, gx::F32, 0);
        }
        out.nrm = true;
    }
    if (c.diffuse) {
        declare(gx::VA_CLR0, c.diffuse, gx::CLR_RGBA, gx::RGBA8, 0);
        out.clr0 = true;
    }
    if (c.specular) {
        declare(gx::VA_CLR1, c.specular, gx::CLR_RGBA, gx::RGBA8, 0);
        out.clr1 = true;
    }
    const gx::CompType uvType = (f & KEDO_FORMAT_UV16) ? gx::S16 : gx::F32;
    const uint8_t uvFrac = (f & KEDO_FORMAT_UV16) ? uint8_t(d.textureShift) : 0;
    // Needs both a stream in the cooky and a bound stage. The stages are tested separately, so set
    // 1 can be declared without set 0.
    if (c.uv0 && gcCamera::tex_stage[0]) {
        declare(gx::VA_TEX0, c.uv0, gx::TEX_ST, uvType, uvFrac);
        out.tex0 = true;
    }
    if (c.uv1 && gcCamera::tex_stage[1]) {
        declare(gx::VA_TEX1, c.uv1, gx::TEX_ST, uvType, uvFrac);
        out.tex1 = true;
    }
    return out;
}

// The vertex writers: each index goes to the processor in its own call.
struct WriterOut {
    Declared on;
    void Begin(gx::Primitive prim, uint16_t count) { gx::Begin(prim, gx::VTXFMT0, count); }
    void End() { gx::End(); }
    void Position(uint16_t i) { gx::Position1x16(i); }
    void Normal(uint16_t i) { gx::Normal1x16(i); }
    void Color(uint16_t i) { gx::Color1x16(i); }
    void TexCoord(uint16_t i) { gx::TexCoord1x16(i); }
    // Vertices whose attributes all take the one index.
    void Shared(const uint16_t* idx, int count) {
        for (int k = 0; k < count; ++k) {
            // The mask takes off the strip marker, which would otherwise be read as part of the
            // vertex number.
            const uint16_t i = uint16_t(idx[k] & kKedoIndexMask);
            // The order is fixed by the hardware: position, normal, colours, then texture
            // coordinates. Changing it would shift every later value in the vertex.
            if (on.pos) Position(i);
            if (on.nrm) Normal(i);
            if (on.clr0) Color(i);
            if (on.clr1) Color(i);
            if (on.tex0) TexCoord(i);
            if (on.tex1) TexCoord(i);
        }
    }
};

// The same indices laid out as display-list primitive commands (primitive and vertex format in one
// byte, the vertex count, then each vertex's indices in attribute order) and handed over in one
// call: a batch of text or particles is thousands of indices, and a call per index cost more than
// the rest of the draw. The buffer is kept from draw to draw.
class CommandOut {
public:
    // Counts the indices of one vertex. nbt is left out because it shares the normal's index;
    // position, normal, one colour and one texture set make 4 indices, or 8 bytes.
    explicit CommandOut(const Declared& on)
        : perVertex(on.pos + on.nrm + on.clr0 + on.clr1 + on.tex0 + on.tex1) {}
    void Begin(gx::Primitive prim, uint16_t count) {
        const size_t at = used;
        // Makes room for the 3-byte header and all the vertices at once: 4 vertices of 3 indices
        // need 3 + 4 x 3 x 2 = 27 bytes. This must come before data() is taken, since growing the
        // vector can move it.
        Reserve(3 + size_t(count) * perVertex * 2);
        uint8_t* b = Buffer().data();
        b[at] = uint8_t(uint32_t(prim) | uint32_t(gx::VTXFMT0));
        // Copied bytewise because the count can fall on an odd address.
        std::memcpy(b + at + 1, &count, 2);
        used = at + 3;
    }
    // The vertex count is already in the header, so a command needs no closing bytes.
    void End() {}
    void Position(uint16_t i) { Put(i); }
    void Normal(uint16_t i) { Put(i); }
    void Color(uint16_t i) { Put(i); }
    void TexCoord(uint16_t i) { Put(i); }
    void Shared(const uint16_t* idx, int count) {
        // Unrolled for each count of attributes a vertex can have (a position at least).
        static constexpr void (*kRepeat[7])(uint8_t*, const uint16_t*, int) = {
            nullptr, Repeat<1>, Repeat<2>, Repeat<3>, Repeat<4>, Repeat<5>, Repeat<6>};
        // Entry 0 is null, so perVertex must be at least 1. RenderIndexedStatic ensures it by
        // sending draws without positions through WriterOut instead.
        kRepeat[perVertex](Buffer().data() + used, idx, count);
        used += size_t(count) * size_t(perVertex) * 2;
    }
    void Submit() {
        // All batches of the draw go out together, one command after another. used stays 0 when
        // every batch was refused, and then nothing is called.
        if (used) gx::CallDisplayList(Buffer().data(), uint32_t(used));
    }

private:
    // Each vertex's index `N` times over.
    template <int N>
    static void Repeat(uint8_t* p, const uint16_t* idx, int count) {
        for (int k = 0; k < count; ++k) {
            const uint16_t i = uint16_t(idx[k] & kKedoIndexMask);
            for (int a = 0; a < N; ++a, p += 2) std::memcpy(p, &i, 2);
        }
    }
    void Put(uint16_t i) {
        // Has no bounds check: it relies on Begin having reserved room for count vertices of
        // perVertex indices each.
        std::memcpy(Buffer().data() + used, &i, 2);
        used += 2;
    }
    void Reserve(size_t more) {
        std::vector<uint8_t>& b = Buffer();
        // Only ever grows the buffer, and resizing keeps the commands already written before used.
        if (b.size() < used + more) b.resize(used + more);
    }
    static std::vector<uint8_t>& Buffer() {
        // Shared by all CommandOut objects, and each starts writing at offset 0, so only one may
        // be in use at a time.
        static std::vector<uint8_t> b;
        return b;
    }
    int perVertex;
    size_t used = 0;
};

// Begin takes at most 65535 vertices: longer lists go in pieces of whole primitives. send(first, n)
// writes the vertices first to first + n - 1.
template <typename Out, typename Send>
void DrawBatch(gx::Primitive prim, int count, Out& out, Send&& send) {
    // 65535 is 3 x 21845, so whole triangles fit without adjustment; lines need an even limit.
    int per = 65535;
    if (prim == gx::LINES) per = 65534;
    const bool splittable = prim == gx::TRIANGLES || prim == gx::LINES || prim == gx::POINTS;
    // A strip or fan cut in two would lose the vertices its pieces share, so an overlong one is
    // reported and skipped.
    if (count > per && !splittable) {
        host::os::Report("gcCamera: a strip of %d vertices is too long to draw\n", count);
        return;
    }
    for (int first = 0; first < count; first += per) {
        // The last piece takes the remainder: 100000 line vertices go as 65534 and 34466.
        const int n = count - first < per ? count - first : per;
        out.Begin(prim, uint16_t(n));
        send(first, n);
        out.End();
    }
}

template <typename Out>
void SendIndexed(const KedoRenderDescriptor& d, const easyRenderDescriptorCooky& c, const Declared& on,
                 Out& out) {
    // c.primitive is used as the hardware primitive, while d.primitive is the engine's code, which
    // tells whether the list is multi-index.
    const auto prim = gx::Primitive(c.primitive);
    const uint16_t* idx = c.indices;
    const bool multi = gcIsMultiIndex(d.primitive);
    const int blocks = multi ? gcMultiIndexBlocks(d.format) : 1;
    // Indices per block, and so the vertex count of the draw: 24 indices in 4 blocks give n = 6.
    const int n = c.indexCount / blocks;
    // Block of each attribute in a multi-index list (single-index lists use block 0 for all).
    int block = 0;
    // Blocks are numbered in the order they are stored, and absent attributes take no number. With
    // normals, diffuse and one texture set they are 1, 2 and 3; without diffuse the texture set
    // moves to 2.
    const int nrmBlock = (multi && (d.format & KEDO_FORMAT_NORMAL)) ? ++block : 0;
    const int clrBlock = (multi && (d.format & KEDO_FORMAT_DIFFUSE)) ? ++block : 0;
    const int sets = KedoFormatTexCount(d.format);
    const int tex0Block = (multi && sets >= 1 && sets <= 2) ? ++block : 0;
    const int tex1Block = (multi && sets == 2) ? ++block : 0;

    auto send = [&](int first, int count) {
        // With a single index per vertex the whole run is written at once, without looking up a
        // block for each attribute.
        if (!multi) return out.Shared(idx + first, count);
        for (int k = first; k < first + count; ++k) {
            // Vertex k of block b lies at b x n + k: with n = 6, vertex 2 of block 3 is index 20.
            auto at = [&](int b) { return uint16_t(idx[b * n + k] & kKedoIndexMask); };
            if (on.pos) out.Position(at(0));
            if (on.nrm) out.Normal(at(nrmBlock));
            if (on.clr0) out.Color(at(clrBlock));
            // The second colour has no block of its own and follows the diffuse indices.
            if (on.clr1) out.Color(at(clrBlock));
            if (on.tex0) out.TexCoord(at(tex0Block));
            if (on.tex1) out.TexCoord(at(tex1Block));
        }
    };
    if (prim == gx::TRIANGLESTRIP) {
        // Strips are found from the markers in block 0, and the same ranges apply to the other
        // blocks. With markers at 0, 1, 5 and 6 in 9 indices the strips are (0, 5) and (5, 4).
        gcForEachStrip(idx, n, [&](int first, int count) {
            // DrawBatch counts from the start of the strip, so first is added to get back to a
            // position in the list.
            DrawBatch(prim, count, out, [&](int f, int m) { send(first + f, m); });
        });
    } else {
        DrawBatch(prim, n, out, send);
    }
}

} // namespace

void RenderIndexedStatic(const KedoRenderDescriptor& d, bool recording) {
    // The cast is unchecked: the descriptor must hold an easy cooky.
    const auto* c = static_cast<const easyRenderDescriptorCooky*>(d.cooky);
    if (!c || !c->indices || c->indexCount <= 0) return;
    // Sets the layout and arrays before any indices go out. The commands hold only indices, so
    // they are read against this state.
    const Declared on = Declare(d, *c, gx::INDEX16);
    // Without a position the writers report the draw as they refuse it.
    if (recording || !on.pos) {
        // With recording set, the indices go through the individual GX calls so that an open
        // display list captures them; a display list cannot call another one.
        WriterOut out{on};
        SendIndexed(d, *c, on, out);
        return;
    }
    CommandOut out(on);
    SendIndexed(d, *c, on, out);
    // Nothing reaches the processor on this path until here, after all strips have been laid out.
    out.Submit();
}

// Sends each vertex's values from the interleaved buffer in storage order, without indices. It
// therefore knows no strip markers: a strip is drawn as one run of vertexCount vertices.
void RenderDirect(const KedoRenderDescriptor& d) {
    const auto* c = static_cast<const easyRenderDescriptorCooky*>(d.cooky);
    if (!c || !c->positions || c->vertexCount <= 0) return;
    const Declared on = Declare(d, *c, gx::DIRECT);
    const uint32_t f = d.format;
    const bool compressed = (f & (KEDO_FORMAT_POS16 | KEDO_FORMAT_UV16)) != 0;
    // The same stride as in Declare, in bytes but not narrowed to 8 bits: a size of 10 gives 20
    // bytes for both compressed and float data.
    const size_t step = size_t(compressed ? GetVertexSize(f) * 2 : GetVertexSize(f) / 2 * 4);
    // Each stream pointer addresses its attribute in vertex 0, so one step reaches that attribute
    // in vertex k for all of them.
    auto field = [&](const void* base, int k) {
        return static_cast<const uint8_t*>(base) + step * size_t(k);
    };
    auto f32 = [](const uint8_t* p, int i) {
        float v;
        // Copying the bytes avoids reading a float through a byte pointer, which alignment and
        // aliasing rules do not allow.
        std::memcpy(&v, p + 4 * i, 4);
        return v;
    };
    auto s16 = [](const uint8_t* p, int i) {
        int16_t v;
        std::memcpy(&v, p + 2 * i, 2);
        return v;
    };
    auto send = [&](int k) {
        if (on.pos) {
            const uint8_t* p = field(c->positions, k);
            if (f & KEDO_FORMAT_POS16)
                gx::Position3s16(s16(p, 0), s16(p, 1), s16(p, 2));
            else
                gx::Position3f32(f32(p, 0), f32(p, 1), f32(p, 2));
        }
        if (on.nrm) {
            const uint8_t* p = field(c->normals, k);
            // A full frame is nine floats in a row; the third vector, v = 2, reads floats 6 to 8.
            for (int v = 0; v < (on.nbt ? 3 : 1); ++v)
                gx::Normal3f32(f32(p, 3 * v), f32(p, 3 * v + 1), f32(p, 3 * v + 2));
        }
        if (on.clr0) {
            const uint8_t* p = field(c->diffuse, k);
            gx::Color4u8(p[0], p[1], p[2], p[3]);
        }
        if (on.clr1) {
            const uint8_t* p = field(c->specular, k);
            gx::Color4u8(p[0], p[1], p[2], p[3]);
        }
        for (int set = 0; set < 2; ++set) {
            // An undeclared set must be skipped, or its values would be taken for the data that
            // follows.
            if (!(set == 0 ? on.tex0 : on.tex1)) continue;
            const uint8_t* p = field(set == 0 ? c->uv0 : c->uv1, k);
            if (f & KEDO_FORMAT_UV16)
                gx::TexCoord2s16(s16(p, 0), s16(p, 1));
            else
                gx::TexCoord2f32(f32(p, 0), f32(p, 1));
        }
    };
    WriterOut out{on};
    // Begin and End come from WriterOut, while the values are sent by the lambda above, since
    // WriterOut itself only writes indices.
    DrawBatch(gx::Primitive(c->primitive), c->vertexCount, out, [&](int first, int count) {
        for (int k = first; k < first + count; ++k) send(k);
    });
}

#include "game/views/Font.h"

#include <cstring>

#include "engine/config/VarSys.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "engine/scene/surfaces/KedoRenderState.h"

// Glyphs blend by source alpha with no culling, fog, depth test or depth write. Kind 26 is stored
// by the renderer and means nothing to it.
KedoRenderState Font::renderStates[9] = {{26u, 0}, {16u, 1}, {10u, 5}, {11u, 6}, {1u, 1},
                                         {17u, 0}, {3u, 0},  {7u, 0},  {}};
// The texel times the vertex colour; linear filtering without mip levels, addressing left as the
// renderer has it.
KedoSurfaceStage Font::surfaceStages[12] = {{24u, 0}, {11u, 0}, {2u, 2},  {3u, 1},  {1u, 4},  {5u, 2},
                                            {6u, 1},  {4u, 4},  {17u, 2}, {16u, 2}, {18u, 0}, {}};

Font::Font() {
    Clear();
}

Font::~Font() {
    for (KedoMaterial*& page : pages) {
        if (page) page->Release();
        page = nullptr;
    }
    for (Bucket& b : buckets) {
        delete[] b.chars;
        b = Bucket{0, nullptr};
    }
}

void Font::Clear() {
    height = headerValue2 = headerValue3 = 0;
    for (Bucket& b : buckets) b = Bucket{0, nullptr};
    std::memset(name, 0, sizeof name);
    for (KedoMaterial*& page : pages) page = nullptr;
    drawOffsetX = drawOffsetY = drawGrowX = drawGrowY = 0.0f;
}

const Font::CharData* Font::FindChar(unsigned int code) const {
    const Bucket& b = buckets[code & 0xFF];
    for (unsigned i = 0; i < b.count; ++i)
        if (b.chars[i].code == code) return &b.chars[i];
    return nullptr;
}

int Font::GetPageCount() const {
    int n = 0;
    while (n < kMaxPages && pages[n]) ++n;
    return n;
}

namespace {

// An 8-bit character is looked up as its unsigned value, so bytes of 0x80 and above find the codes
// 128 to 255 (read as signed they would be codes no font holds).
unsigned int CodeOf(char c) {
    return static_cast<unsigned char>(c);
}
unsigned int CodeOf(char16_t c) {
    return c;
}

// The locked position, colour and texture-coordinate streams of a screen-space vertex format with
// float values, written straight in: text is thousands of vertices a frame, and the writers cost a
// call per attribute. A camera that gives no streams (or too short ones) is written through its
// writers instead.
struct VertexStreams {
    VertexStreams(const KedoRenderVertexRecord& r, int vertices) {
        const KedoStridedArray& p = r.streams[KEDO_STREAM_POSITION];
        const KedoStridedArray& c = r.streams[KEDO_STREAM_DIFFUSE];
        const KedoStridedArray& t = r.streams[KEDO_STREAM_UV0];
        direct = p.data && c.data && t.data && p.count >= vertices && c.count >= vertices &&
                 t.count >= vertices && p.components == 4 && t.components == 2;
        pos = static_cast<float*>(p.data);
        col = static_cast<uint32_t*>(c.data);
        uv = static_cast<float*>(t.data);
        posStride = p.stride;
        colStride = c.stride;
        uvStride = t.stride;
    }
    // Strides are in 32-bit words; the pointers and strides are copies, so the writes below
    // cannot make the compiler read them again.
    void Put(int i, float x, float y, uint32_t colour, float u, float v) const {
        float* p = pos + i * posStride;
        p[0] = x;
        p[1] = y;
        p[2] = 0.0f;
        p[3] = 1.0f;
        col[i * colStride] = colour;
        float* t = uv + i * uvStride;
        t[0] = u;
        t[1] = v;
    }
    float* pos;
    uint32_t* col;
    float* uv;
    int posStride, colStride, uvStride;
    bool direct;
};

} // namespace

void Font::DrawQuads(KedoCamera* camera, const Quad* quads, int count, const KedoColor& colour) const {
    static const uint16_t kQuad[6] = {0, 1, 2, 0, 2, 3};
    bool done[kQuadBatch] = {};
    for (int first = 0; first < count; ++first) {
        if (done[first]) continue;
        const uint16_t page = quads[first].glyph->page;
        int n = 0;
        for (int i = first; i < count; ++i) n += !done[i] && quads[i].glyph->page == page;
        KedoMaterial* material = page < kMaxPages ? pages[page] : nullptr;
        if (!material) {
            for (int i = first; i < count; ++i) done[i] = done[i] || quads[i].glyph->page == page;
            continue;
        }
        KedoRenderDescriptor d(camera);
        d.format = KEDO_FORMAT_SCREEN | KEDO_FORMAT_DIFFUSE | KEDO_FORMAT_TEX1;
        d.material = material;
        d.primitive = KedoRenderDescriptor::kTriangleList;
        d.vertexCount = 4 * n;
        d.indexCount = 6 * n;
        camera->Lock(d, true);
        const VertexStreams streams(d.vertexRecord, 4 * n);
        uint32_t packed;
        std::memcpy(&packed, &colour, sizeof packed);
        int k = 0;
        for (int i = first; i < count; ++i) {
            if (done[i] || quads[i].glyph->page != page) continue;
            done[i] = true;
            const Quad& q = quads[i];
            const CharData& g = *q.glyph;
            // Top-left, top-right, bottom-right, bottom-left.
            if (streams.direct) {
                streams.Put(4 * k, q.x0, q.y0, packed, g.uLeft, g.vTop);
                streams.Put(4 * k + 1, q.x1, q.y0, packed, g.uRight, g.vTop);
                streams.Put(4 * k + 2, q.x1, q.y1, packed, g.uRight, g.vBottom);
                streams.Put(4 * k + 3, q.x0, q.y1, packed, g.uLeft, g.vBottom);
            } else {
                const float xs[4] = {q.x0, q.x1, q.x1, q.x0};
                const float ys[4] = {q.y0, q.y0, q.y1, q.y1};
                const float us[4] = {g.uLeft, g.uRight, g.uRight, g.uLeft};
                const float vs[4] = {g.vTop, g.vTop, g.vBottom, g.vBottom};
                for (int v = 0; v < 4; ++v) {
                    d.vertexRecord.Position(xs[v], ys[v], 0.0f, 1.0f);
                    d.vertexRecord.Color(colour);
                    d.vertexRecord.UV(us[v], vs[v]);
                }
            }
            if (uint16_t* idx = d.indices)
                for (int j = 0; j < 6; ++j) idx[6 * k + j] = uint16_t(4 * k + kQuad[j]);
            ++k;
        }
        camera->Unlock(d);
        camera->Render(d);
    }
}

template <class Char>
void Font::DrawChars(KedoCamera* camera, int x, int y, const Char* text, unsigned int count,
                     const KedoColor& colour, float scale) const {
    if (!camera || !text) return;
    // The glyphs of a page go to the renderer together, a batch of them at a time: one draw per
    // glyph would cost the renderer's whole set-up for every letter.
    Quad quads[kQuadBatch];
    int queued = 0;
    for (unsigned int i = 0; i < count; ++i) {
        const unsigned int code = CodeOf(text[i]);
        const CharData* g = FindChar(code);
        if (!g) continue;
        float x0 = float(x) + scale * float(g->left);
        float y0 = float(y) + scale * float(g->top);
        float x1 = float(x) + scale * float(g->right);
        float y1 = float(y) + scale * float(g->bottom);
        if (code != 32) {
            x0 += scale * drawOffsetX;
            y0 += scale * drawOffsetY;
            x1 += scale * (drawOffsetX + drawGrowX);
            y1 += scale * (drawOffsetY + drawGrowY);
        }
        // Spaces and other glyphs without image have nothing to draw.
        if (g->right > g->left || g->bottom > g->top) {
            quads[queued++] = Quad{g, x0, y0, x1, y1};
            if (queued == kQuadBatch) {
                DrawQuads(camera, quads, queued, colour);
                queued = 0;
            }
        }
        // The pen stays on whole pixels: the scaled advance is truncated toward 0.
        x = int(float(x) + scale * float(g->advance));
    }
    DrawQuads(camera, quads, queued, colour);
}

void Font::Draw(KedoCamera* camera, int x, int y, const char* text, unsigned int count,
                const KedoColor& colour, bool localised, float scale) const {
    if (!text) return;
    if (localised) {
        const char16_t* text16 = nullptr;
        unsigned int length = 0;
        if (VarSys::GetLocalizedString(text, text16, length)) {
            DrawChars(camera, x, y, text16, length, colour, scale);
        } else {
            DrawChars(camera, x, y, "<<NULL>>", 8, colour, scale);
        }
        return;
    }
    DrawChars(camera, x, y, text, count, colour, scale);
}

void Font::DrawDB(KedoCamera* camera, int x, int y, const char16_t* text, unsigned int count,
                  const KedoColor& colour, float scale) const {
    DrawChars(camera, x, y, text, count, colour, scale);
}

template <class Char>
unsigned int Font::Widths(const Char* text, int count) const {
    if (!text || count < 1) return 0;
    unsigned int width = 0;
    for (int i = 0; i < count; ++i)
        if (const CharData* g = FindChar(CodeOf(text[i]))) width += g->advance;
    return width;
}

unsigned int Font::Width(const char* text, int count) const {
    return Widths(text, count);
}

unsigned int Font::WidthDB(const char16_t* text, int count) const {
    return Widths(text, count);
}

char16_t* Font::SplitStringDB(char16_t* text, int maxWidth) const {
    if (!text) return nullptr;
    long width = 0;
    char16_t* lastSpace = nullptr;
    for (char16_t* p = text;; ++p) {
        if (const CharData* g = FindChar(*p)) width += long(g->advance);
        if (width > maxWidth) {
            if (!lastSpace) return nullptr;
            *lastSpace = 0;
            return lastSpace + 1;
        }
        if (*p == 0) return nullptr;
        if (*p == 10) {
            *p = 0;
            return p + 1;
        }
        if (*p == 32) lastSpace = p;
    }
}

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

} // namespace

void Font::DrawGlyph(KedoCamera* camera, const CharData& glyph, float x0, float y0, float x1, float y1,
                     const KedoColor& colour) const {
    KedoMaterial* material = glyph.page < kMaxPages ? pages[glyph.page] : nullptr;
    if (!material) return;
    KedoRenderDescriptor d(camera);
    d.format = KEDO_FORMAT_SCREEN | KEDO_FORMAT_DIFFUSE | KEDO_FORMAT_TEX1;
    d.material = material;
    d.primitive = KedoRenderDescriptor::kTriangleList;
    d.vertexCount = 4;
    d.indexCount = 6;
    camera->Lock(d, true);
    const float xs[4] = {x0, x1, x1, x0};
    const float ys[4] = {y0, y0, y1, y1};
    const float us[4] = {glyph.uLeft, glyph.uRight, glyph.uRight, glyph.uLeft};
    const float vs[4] = {glyph.vTop, glyph.vTop, glyph.vBottom, glyph.vBottom};
    for (int i = 0; i < 4; ++i) {
        d.vertexRecord.Position(xs[i], ys[i], 0.0f, 1.0f);
        d.vertexRecord.Color(colour);
        d.vertexRecord.UV(us[i], vs[i]);
    }
    if (d.indices) {
        static const uint16_t kQuad[6] = {0, 1, 2, 0, 2, 3};
        std::memcpy(d.indices, kQuad, sizeof kQuad);
    }
    camera->Unlock(d);
    camera->Render(d);
}

template <class Char>
void Font::DrawChars(KedoCamera* camera, int x, int y, const Char* text, unsigned int count,
                     const KedoColor& colour, float scale) const {
    if (!camera || !text) return;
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
        if (g->right > g->left || g->bottom > g->top) DrawGlyph(camera, *g, x0, y0, x1, y1, colour);
        // The pen stays on whole pixels: the scaled advance is truncated toward 0.
        x = int(float(x) + scale * float(g->advance));
    }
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

// Reading a font file and packing its glyph bitmaps into texture pages.
#include "game/views/Font.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "host/os/OS.h"

namespace {

// A little-endian cursor over the file's bytes that never reads past the end.
class ByteReader {
public:
    // A negative size counts as zero, so the first Has fails and no byte is touched.
    ByteReader(const uint8_t* data, int size) : mData(data), mSize(size > 0 ? size : 0) {}
    // The reads below check nothing themselves: the caller must ask Has for the bytes of a whole
    // block first. Comparing with what is left, rather than adding to the offset, keeps a large
    // request from overflowing.
    bool Has(long bytes) const { return bytes >= 0 && bytes <= long(mSize) - long(mAt); }
    uint8_t U8() { return mData[mAt++]; }
    uint16_t U16() {
        const uint16_t v = uint16_t(mData[mAt] | (mData[mAt + 1] << 8));
        mAt += 2;
        return v;
    }
    uint32_t U32() {
        const uint32_t v = uint32_t(mData[mAt]) | (uint32_t(mData[mAt + 1]) << 8) |
                           (uint32_t(mData[mAt + 2]) << 16) | (uint32_t(mData[mAt + 3]) << 24);
        mAt += 4;
        return v;
    }
    const uint8_t* Here() const { return mData + mAt; }
    void Skip(int bytes) { mAt += bytes; }
    int Offset() const { return mAt; }

private:
    const uint8_t* mData;
    int mSize;
    int mAt = 0;
};

struct Record {
    uint16_t code;
    uint8_t advance, left, top, right, bottom;
};

struct Bitmap {
    int width;
    int height;
    // Borrowed, not copied, so the file's bytes must stay in place until the bitmap has been
    // written to its page.
    const uint8_t* coverage; // width x height bytes inside the file's data
};

// Fills texture pages glyph by glyph, row by row, keeping a free column right of each glyph and a
// free row below it; the first row and column of a page stay empty.
class PagePacker {
public:
    PagePacker(Font& font, KedoVideo* video) : mFont(font), mVideo(video) {}
    // The last page is still open when packing ends; the destructor is what turns it into a
    // material.
    ~PagePacker() { ClosePage(); }

    // Places the bitmap; false when it would need a page beyond the last one.
    bool Place(const Bitmap& b, Font::CharData& glyph) {
        // Works on copies of the cursor and commits them only once the glyph fits. A second pass
        // happens only after a full page was closed. It ends there because a glyph of at most
        // kMaxGlyphSide fits an empty page: 1 + 125 + 1 = 127, which is not above the limit. The
        // caller must therefore sort out larger glyphs first.
        for (;;) {
            if (!mOpen && !OpenPage()) return false;
            int x = mX, y = mY, rowHeight = mRowHeight;
            // With a width of 10, a glyph at x = 116 still fits (116 + 10 + 1 = 127); at x = 117
            // it starts a new row at x = 1.
            if (x + b.width + 1 > Font::kPageSize - 1) {
                y += rowHeight;
                x = 1;
                rowHeight = 0;
            }
            // The row is as high as its tallest glyph plus the free row, so a late tall glyph can
            // still push the whole row over the page's end.
            if (b.height + 1 > rowHeight) rowHeight = b.height + 1;
            if (y + rowHeight > Font::kPageSize - 1) {
                ClosePage();
                continue;
            }
            Write(b, x, y);
            glyph.page = uint16_t(mPageCount - 1);
            // A 10 pixel wide glyph at x = 1 gets uLeft = 1/128 and uRight = 11/128, the right
            // edge being exclusive.
            glyph.uLeft = float(x) / Font::kPageSize;
            glyph.vTop = float(y) / Font::kPageSize;
            glyph.uRight = float(x + b.width) / Font::kPageSize;
            glyph.vBottom = float(y + b.height) / Font::kPageSize;
            mX = x + b.width + 1;
            mY = y;
            mRowHeight = rowHeight;
            return true;
        }
    }

    // Opens the first page when none is open yet (a font of spaces alone still gets one).
    void Touch() {
        if (!mOpen && mPageCount == 0) OpenPage();
    }

private:
    // Succeeds without a video device or surface too: pages are then still counted and glyphs
    // still get their places, but nothing is drawn. Once the last page is used up, this fails for
    // every later glyph.
    bool OpenPage() {
        if (mPageCount >= Font::kMaxPages) return false;
        mOpen = true;
        ++mPageCount;
        mX = mY = 1;
        mRowHeight = 0;
        if (mVideo) {
            SURFACE_CONTEXT context;
            context.conversion = 0x11; // intensity: the coverage is both colour and alpha
            context.flag = 1;
            mSurface = mVideo->MakeSurface(Font::kPageSize, Font::kPageSize, context);
            // The surface stays locked for all glyphs of the page and is unlocked in ClosePage,
            // before a material takes it.
            if (mSurface) mSurface->Lock(0);
        }
        return true;
    }

    // Does nothing when no page is open, so Place and the destructor can both call it. A surface
    // exists only if there is a video device, hence mVideo is used unchecked further down.
    void ClosePage() {
        if (!mOpen) return;
        mOpen = false;
        if (!mSurface) return;
        mSurface->Unlock(0);
        KedoMaterialDesc desc{};
        desc.kind = CalcStrID("FlexibleMaterial", 0);
        KedoMaterial* material = mVideo->CreateMaterial(desc);
        if (material) {
            material->AttachSurface(mSurface, 0);
            material->AttachRenderStates(Font::renderStates);
            material->AttachSurfaceStages(Font::surfaceStages, 0);
        }
        // The page count was raised when the page opened, so the open page's index is one less,
        // the same index Place stores in the glyph.
        mFont.pages[mPageCount - 1] = material;
        mSurface->Release(); // the material holds it
        mSurface = nullptr;
    }

    void Write(const Bitmap& b, int x, int y) {
        if (!mSurface) return;
        for (int r = 0; r < b.height; ++r) {
            const uint8_t* row = b.coverage + r * b.width;
            for (int c = 0; c < b.width; ++c)
                mSurface->SetPixel(x + c, y + r, KedoColor(row[c], row[c], row[c], row[c]));
        }
    }

    Font& mFont;
    KedoVideo* mVideo;
    KedoSurface* mSurface = nullptr;
    bool mOpen = false;
    int mPageCount = 0;
    int mX = 1, mY = 1, mRowHeight = 0;
};

} // namespace

bool Font::Read(const char* fileName, KedoVideo* video, const char*) {
    KedoFile file(fileName ? fileName : "", "rb");
    if (file.GetEntry() < 0 || !file.GetData()) {
        host::os::Report("Font: cannot open '%s'\n", fileName ? fileName : "");
        return false;
    }
    return ReadBytes(fileName, file.GetData(), file.Size(), video);
}

// Parses and checks the whole file before the first glyph is built, so a false return has changed
// nothing in the font but its name.
bool Font::ReadBytes(const char* fileName, const uint8_t* data, int size, KedoVideo* video) {
    const char* shown = fileName ? fileName : "";
    // A name longer than 255 characters is cut here, while messages show it in full.
    std::snprintf(name, sizeof name, "%s", shown);
    // Null data is given a size of 0 and fails the first check.
    ByteReader in(data, data ? size : 0);
    if (!in.Has(4)) {
        host::os::Report("Font '%s': too short for a font file\n", shown);
        return false;
    }
    const uint32_t magic = in.U32();
    if (magic != kMagicFont && magic != kMagicBork) {
        host::os::Report("Font '%s': not a font file\n", shown);
        return false;
    }
    const bool wide = magic == kMagicBork;
    // The glyph count takes two bytes in the wide kind and one in the other, followed by three
    // single bytes.
    if (!in.Has(wide ? 5 : 4)) {
        host::os::Report("Font '%s': the header is cut short\n", shown);
        return false;
    }
    const int count = wide ? in.U16() : in.U8();
    const uint32_t lineHeight = in.U8();
    const uint32_t value2 = in.U8();
    const uint32_t value3 = in.U8();
    const int recordSize = wide ? 7 : 6;
    if (!in.Has(long(count) * recordSize)) {
        host::os::Report("Font '%s': %d glyph records run past the end of the file\n", shown, count);
        return false;
    }
    std::vector<Record> records(static_cast<size_t>(count));
    for (Record& r : records) {
        // Each read moves the cursor, so these statements must keep the order of the fields in the
        // file.
        r.code = wide ? in.U16() : in.U8();
        r.advance = in.U8();
        r.left = in.U8();
        r.top = in.U8();
        r.right = in.U8();
        r.bottom = in.U8();
    }
    std::vector<Bitmap> bitmaps(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (!in.Has(2)) {
            host::os::Report("Font '%s': the file ends before bitmap %d of %d\n", shown, i, count);
            return false;
        }
        Bitmap& b = bitmaps[size_t(i)];
        b.width = in.U8();
        b.height = in.U8();
        if (!in.Has(long(b.width) * b.height)) {
            host::os::Report("Font '%s': bitmap %d of %d runs past the end of the file\n", shown, i, count);
            return false;
        }
        b.coverage = in.Here();
        in.Skip(b.width * b.height);
    }

    height = lineHeight;
    headerValue2 = value2;
    headerValue3 = value3;
    // Each bucket holds its glyphs in file order.
    uint16_t perBucket[256] = {};
    // Counting first lets each bucket be allocated once at its exact size. Codes 0x0041 and 0x3041
    // both fall into bucket 0x41, and repeated codes each keep their own entry.
    for (const Record& r : records) ++perBucket[r.code & 0xFF];
    for (int i = 0; i < 256; ++i) {
        if (!perBucket[i]) continue;
        // The trailing parentheses zero the entries, so a glyph skipped below has an empty box and
        // zero texture coordinates.
        buckets[i].chars = new CharData[perBucket[i]]();
        buckets[i].count = perBucket[i];
    }
    uint16_t filled[256] = {};
    int noRoom = 0;
    // Declared after the buffers and destroyed on return, which closes the last page and hands it
    // to the font.
    PagePacker packer(*this, video);
    for (int i = 0; i < count; ++i) {
        const Record& r = records[size_t(i)];
        const Bitmap& b = bitmaps[size_t(i)];
        // The running index per bucket keeps file order, on which finding the first glyph of a
        // repeated code depends.
        CharData& g = buckets[r.code & 0xFF].chars[filled[r.code & 0xFF]++];
        g.advance = r.advance;
        g.code = r.code;
        packer.Touch();
        // The advance is already set, so a space still moves the pen.
        if (b.width == 0) continue; // no image: it takes no room
        if (b.width > kMaxGlyphSide || b.height > kMaxGlyphSide) {
            host::os::Report("Font '%s': glyph %u is %d x %d, larger than a page holds; drawn blank\n", shown,
                             unsigned(r.code), b.width, b.height);
            continue;
        }
        if (!packer.Place(b, g)) {
            ++noRoom;
            continue;
        }
        // The box comes from the record, not from the bitmap's size, and is set only once the
        // glyph has a place on a page.
        g.left = r.left;
        g.top = r.top;
        g.right = r.right;
        g.bottom = r.bottom;
    }
    if (noRoom)
        host::os::Report("Font '%s': %d glyphs do not fit on %d pages; drawn blank\n", shown, noRoom,
                         kMaxPages);
    return true;
}

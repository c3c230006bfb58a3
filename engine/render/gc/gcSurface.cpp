// Console textures: ".gct" loading, CPU-filled images tiled on unlock, texture objects, the cache
// by name and texture-memory accounting.
#include "engine/render/gc/gcSurface.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/KedoAllocator.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/core/KedoTree.h"
#include "engine/render/KedoVideo.h"
#include "engine/render/gc/gcRenderState.h"
#include "engine/render/gc/gcTextureStages.h"
#include "engine/render/gc/gcVTM.h"
#include "engine/render/texfile/GCT_BITMAP.h"
#include "host/gx/TexFormat.h"
#include "host/os/Endian.h"
#include "host/os/OS.h"

namespace gx = host::gx;

// Keeps one shared surface per texture stem and takes its pixels along one of two routes. A ".gct"
// file is checked, copied already tiled into memory the pager hands out, and given its texture
// objects. Other images start as linear R, G, B, A rows from Lock, are filled by a loader or by
// SetPixel, and are tiled by Unlock; mLinear tells the two layouts apart and mModified tells
// Unlock there is work. Each surface records its counted bytes in mTexBytes, so the shared total
// can be corrected when images are replaced or freed.
KEDO_TYPE_DEFINE(gcSurface);

namespace {

// The sum of all surfaces' mTexBytes. CountBytes and FreeImages change both sides together; an
// image swapped without them would leave the total wrong for good.
int32_t totaltexturemem = 0;
int32_t total32bittexturemem = 0;

// These are cast directly to gx::TexFormat, so the values must stay equal to that enumeration's.
constexpr uint32_t kFormatI8 = 1;
constexpr uint32_t kFormatIA8 = 3;
constexpr uint32_t kFormatRGBA8 = 6;
constexpr uint32_t kFormatCMPR = 14;
// The largest texture the graphics processor samples.
constexpr int kMaxSize = 1024;

using SurfaceCache = KedoVisTree<gcSurface*, unsigned int>;

// The cache does not hold references: a surface removes its own entry when destroyed.
SurfaceCache& Cache() {
    // Allocated on first use and never deleted, so a surface destroyed late in program exit can
    // still remove its entry.
    static SurfaceCache* cache = new SurfaceCache();
    return *cache;
}

gx::TexObj* TexObjOf(KedoSurface* surface, bool alpha) {
    // The type check must come before the cast: a stage may bind a surface of another class, which
    // has no texture objects of this kind and yields null.
    if (!surface || !surface->IsTypeID(gcSurface::rtti)) return nullptr;
    auto* s = static_cast<gcSurface*>(surface);
    return alpha ? s->GetAlphaTexObj() : s->GetColorTexObj();
}

// A stage list's wrap setting (-1: keep that axis) and filters reach the console surface it binds.
void SetWrapOf(KedoSurface* surface, int wrapS, int wrapT) {
    if (!surface || !surface->IsTypeID(gcSurface::rtti)) return;
    auto* s = static_cast<gcSurface*>(surface);
    // Each axis is decided separately: (-1, 0) keeps the present S mode and sets T to 0.
    // SetWrapMode takes both at once, so the kept axis is passed back its own value.
    s->SetWrapMode(wrapS < 0 ? s->GetWrapS() : uint32_t(wrapS), wrapT < 0 ? s->GetWrapT() : uint32_t(wrapT));
}

void SetFilterOf(KedoSurface* surface, uint32_t minFilter, uint32_t magFilter) {
    if (surface && surface->IsTypeID(gcSurface::rtti))
        static_cast<gcSurface*>(surface)->SetFilterMode(minFilter, magFilter);
}

// Intensity of a pixel: 0.6 green + 0.3 red + 0.1 blue, single precision, truncated.
uint8_t Intensity(const uint8_t* p) {
    // For example, the pixel (100, 200, 50) gives 120 + 30 + 5 = 155. Alpha takes no part.
    float i = 0.6f * float(p[1]);
    i += 0.3f * float(p[0]);
    i += 0.1f * float(p[2]);
    return uint8_t(i);
}

// Tiles a linear image of 4-byte pixels (R, G, B, A) into `out` in the format's layout; texels
// past the edge of a partial tile are zero.
void Tile(const uint8_t* linear, int width, int height, uint32_t format, uint8_t* out) {
    // Works tile by tile, left to right and then down. A tile is 8 x 4 texels for I8 and 4 x 4 for
    // the other two formats; it takes 64 bytes for RGBA8 and 32 otherwise. The divisions round up,
    // so a 5 x 5 RGBA8 image needs 2 x 2 tiles and `out` must hold 256 bytes, more than the 100 of
    // the linear image.
    const int tw = format == kFormatI8 ? 8 : 4;
    const int th = 4;
    const int blockBytes = format == kFormatRGBA8 ? 64 : 32;
    const int tilesX = (width + tw - 1) / tw;
    const int tilesY = (height + th - 1) / th;
    for (int ty = 0; ty < tilesY; ++ty) {
        for (int tx = 0; tx < tilesX; ++tx) {
            uint8_t* block = out + (ty * tilesX + tx) * blockBytes;
            // Cleared first because the loop below skips texels outside the image and would
            // otherwise leave heap contents in the padding.
            std::memset(block, 0, std::size_t(blockBytes));
            for (int r = 0; r < th; ++r) {
                for (int c = 0; c < tw; ++c) {
                    const int x = tx * tw + c;
                    const int y = ty * th + r;
                    if (x >= width || y >= height) continue;
                    const uint8_t* p = linear + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
                    const int i = r * tw + c;
                    if (format == kFormatRGBA8) {
                        // An RGBA8 tile is split in two halves: 32 bytes of alpha and red pairs,
                        // then 32 of green and blue pairs. In an image 8 wide, pixel (5, 2) falls
                        // in tile 1 with i = 9, so its alpha and red go to bytes 82 and 83 and its
                        // green and blue to 114 and 115.
                        block[i * 2] = p[3];
                        block[i * 2 + 1] = p[0];
                        block[32 + i * 2] = p[1];
                        block[32 + i * 2 + 1] = p[2];
                    } else if (format == kFormatIA8) {
                        // Alpha comes first in each pair, intensity second.
                        block[i * 2] = p[3];
                        block[i * 2 + 1] = Intensity(p);
                    } else {
                        block[i] = Intensity(p);
                    }
                }
            }
        }
    }
}

KedoColor Expand565(uint16_t c) {
    // The low bits are left zero instead of being filled from the high ones, so 0xFFFF becomes
    // (248, 252, 248) and not full white.
    return KedoColor(uint8_t((c >> 8) & 0xF8), uint8_t((c >> 3) & 0xFC), uint8_t((c << 3) & 0xF8), 255);
}

uint8_t Blend(float a, uint8_t x, float b, uint8_t y) {
    // Truncates, and relies on the weights adding up to 1 to stay within a byte.
    return uint8_t(a * float(x) + b * float(y));
}

} // namespace

int GetTotalTextureMemory() {
    return totaltexturemem;
}

int GetTotal32BitTextureMemory() {
    return total32bittexturemem;
}

void gcSurface::InstallTexObjHook() {
    // The stage code reaches console surfaces through these three function pointers; installing
    // them again just stores the same values.
    gcSurfaceTexObj = TexObjOf;
    gcSurfaceSetWrap = SetWrapOf;
    gcSurfaceSetFilter = SetFilterOf;
}

void gcSurface::ResetPeakTexMem() {
    // Restarts from what is in use now, not from zero, so the peak is not below the live total.
    sPeakTexMem = totaltexturemem;
}

uint32_t gcSurface::ImageBytes(uint32_t width, uint32_t height, uint32_t format, bool mipMapped,
                               uint8_t maxLevels) {
    if (format == kFormatCMPR) {
        uint32_t total = 0;
        do {
            // Half a byte a texel, but at least one 32-byte tile a level. A mipmapped 16 x 16
            // texture takes 128 + 32 + 32 + 32 + 32 = 256 bytes. The loop runs until both sides
            // have reached 0, so a long, narrow texture still counts 32 bytes for each level after
            // its short side is gone.
            const uint32_t level = width * height / 2;
            total += level < 32 ? 32 : level;
            width /= 2;
            height /= 2;
        } while (mipMapped && (width > 0 || height > 0));
        return total;
    }
    return gx::GetTexBufferSize(uint16_t(width), uint16_t(height), gx::TexFormat(format), mipMapped,
                                maxLevels);
}

// ---- Construction -------------------------------------------------------------------------------

void gcSurface::InitDefaults(const SURFACE_CONTEXT* context) {
    mWrapS = mWrapT = 1;
    mMinFilter = mMagFilter = 1;
    mColorFormat = kFormatRGBA8;
    mAlphaFormat = kNoAlpha;
    mMipMapped = false;
    mConversion = context ? context->conversion : 0;
    // Must be zero before any image is made or freed, because FreeImages subtracts it from the
    // shared total.
    mTexBytes = 0;
    mSortId = gSortId++;
}

gcSurface::gcSurface(int width, int height, const SURFACE_CONTEXT* context)
    : KedoSurface(width, height, context) {
    // Raised to one tile's side: a 1 x 1 request becomes 4 x 4, so callers must go by the
    // surface's own size, not the one they asked for.
    if (mWidth < 4) mWidth = 4;
    if (mHeight < 4) mHeight = 4;
    InitDefaults(context);
    mPixelFormat = KedoPixelFormat::FromMasks(32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u);
}

gcSurface::gcSurface(const char* name, const SURFACE_CONTEXT* context) : KedoSurface(name, context) {
    // Has to run before LoadBitmap, which reads mConversion and may end in MakeFallback, where
    // mTexBytes is subtracted.
    InitDefaults(context);
    mPixelFormat = KedoPixelFormat::FromMasks(32, 0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu);
    LoadBitmap();
}

gcSurface::gcSurface(const char* name) : KedoSurface(name) {
    mSortId = gSortId++;
    mTexBytes = 0;
}

gcSurface::~gcSurface() {
    if (mCached) {
        SurfaceCache& cache = Cache();
        // The cache holds bare pointers, so an entry left behind would dangle. The comparison with
        // this keeps the surface from removing an entry that belongs to another one under the same
        // key.
        if (auto* node = cache.Find(mCacheKey); node && node->GetValue() == this) cache.Remove(node);
    }
    FreeImages();
}

void gcSurface::CountBytes(int32_t bytes) {
    // Signed, because tiling can shrink an image: 64 x 64 pixels go from 16,384 linear bytes to
    // 4,096 as I8, a change of -12,288.
    mTexBytes += bytes;
    totaltexturemem += bytes;
}

void gcSurface::FreeImages() {
    // Paged images go back to the pager's blocks, plain ones to the heap.
    gcVTMFree(this);
    // Cleared only after the pager call, which is given nothing but the surface to find the images
    // by.
    mColorImage = mAlphaImage = nullptr;
    mColorBytes = mAlphaBytes = 0;
    // Subtracts exactly what this surface had counted and then zeroes it, so a second call takes
    // nothing more off the total.
    totaltexturemem -= mTexBytes;
    mTexBytes = 0;
    mLinear = false;
}

void gcSurface::InitTexObjs() {
    // An object is built only for an image that exists. Both share size, wrap modes and mipmap
    // flag and differ in format and data. Needed again whenever one of those inputs changes, as in
    // SetWrapMode.
    if (mColorImage)
        gx::InitTexObj(&mColorTexObj, mColorImage, uint16_t(mWidth), uint16_t(mHeight),
                       gx::TexFormat(mColorFormat), gx::TexWrapMode(mWrapS), gx::TexWrapMode(mWrapT),
                       mMipMapped);
    if (mAlphaImage)
        gx::InitTexObj(&mAlphaTexObj, mAlphaImage, uint16_t(mWidth), uint16_t(mHeight),
                       gx::TexFormat(mAlphaFormat), gx::TexWrapMode(mWrapS), gx::TexWrapMode(mWrapT),
                       mMipMapped);
}

void gcSurface::MakeFallback() {
    // Drops whatever a failed load left behind, such as the linear image from Lock, before the
    // size and format fields are overwritten.
    FreeImages();
    mWidth = mHeight = 4;
    mColorFormat = kFormatRGBA8;
    mAlphaFormat = kNoAlpha;
    mMipMapped = false;
    mMinFilter = 1;
    // 2 x 2 checks of magenta and black: plainly not the texture that was asked for.
    uint8_t linear[4 * 4 * 4];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = linear + (y * 4 + x) * 4;
            // Texel (0, 0) gives 0 + 0 and is magenta, (2, 0) gives 1 + 0 and is black, (2, 2)
            // gives 1 + 1 and is magenta again.
            const bool on = ((x / 2) + (y / 2)) % 2 == 0;
            p[0] = on ? 255 : 0;
            p[1] = 0;
            p[2] = on ? 255 : 0;
            p[3] = 255;
        }
    const uint32_t bytes = gx::TexLevelBytes(4, 4, gx::TexFormat::RGBA8);
    int size = 0, other = 0, skip = 0;
    // The size and format fields must already be set here, since the surface is the only
    // description of the image the allocator gets.
    gcVTMAllocColor(size, other, skip, this);
    // Without memory even for this, the surface stays without an image and mFallback stays unset.
    if (!mColorImage) return;
    Tile(linear, 4, 4, kFormatRGBA8, mColorImage);
    mColorBytes = bytes;
    CountBytes(int32_t(bytes));
    host::os::DCFlushRange(mColorImage, bytes);
    gcVTMInitTex(this);
    mFallback = true;
}

// ---- Loading ------------------------------------------------------------------------------------

bool gcSurface::LoadBitmap() {
    // The surface stores only the checksum of its name, so the text is looked up from it. The
    // ".gct" test decides the route: already tiled data is copied as it is, while other files go
    // through Lock, the base class loader and Unlock.
    const char* name = InvertStrID(mNameCRC);
    if (!name || !std::strstr(name, ".gct")) {
        // The portable loaders' path: 32-bit pixels, tiled on unlock.
        total32bittexturemem += mWidth * mHeight * 4;
        void* image = Lock(0);
        bool ok = false;
        if (image) {
            // Set by hand because the loader writes through the raw pointer, not through SetPixel;
            // with it at 0 Unlock would return at once and leave the image linear.
            mModified = 1;
            ok = KedoSurface::LoadBitmap(image, mWidth * 4);
            Unlock(0);
            CreateMipMaps();
        }
        if (!ok) {
            host::os::Report("gcSurface: cannot load \"%s\"; using a fallback texture\n", name ? name : "");
            MakeFallback();
        }
        return ok;
    }

    if (KedoFile::FindCookie(name) < 0) {
        host::os::Report("Cannot find file \"%s\"\n", name);
        MakeFallback();
        return false;
    }
    KedoFile file(name, "rb");
    const uint8_t* bytes = file.GetData();
    if (file.GetEntry() < 0 || !bytes) {
        host::os::Report("Cannot open file \"%s\"\n", name);
        MakeFallback();
        return false;
    }
    const std::size_t size = std::size_t(file.Size());
    GCT_HEADER header;
    GCT_LAYOUT layout;
    std::string error;
    // The order matters: Validate fills the header that GetLayout then reads, and the || stops
    // before GetLayout when the header is bad. Mip levels are asked for only if the file has them
    // and the conversion flags allow them.
    if (!GCT_BITMAP::Validate(bytes, size, name, header, error) ||
        !GCT_BITMAP::GetLayout(header, GCT_BITMAP::IsExactLevelsName(name),
                               header.MipMapped() && (mConversion & kAllowMips), size, layout, error)) {
        host::os::Report("\"%s\": %s; using a fallback texture\n", name, error.c_str());
        MakeFallback();
        return false;
    }

    // The surface takes on the file's size and formats before the allocations, which read them
    // from the surface.
    mWidth = int(header.width);
    mHeight = int(header.height);
    mColorFormat = header.colorFormat;
    mAlphaFormat = header.alphaFormat;
    mMipMapped = layout.mipMapped;
    mMinFilter = mMipMapped ? 5 : 1;

    // The pager places the images: large compressed textures in its blocks, the rest in the heap.
    int colorSize = 0, alphaSize = 0, other = 0, skip = 0;
    gcVTMAllocColor(colorSize, other, skip, this);
    if (layout.alphaBytes) gcVTMAllocAlpha(alphaSize, other, skip, this);
    // The pager works out its sizes from the surface, the layout works out its own from the file.
    // Both copies below trust the layout's counts, so a smaller allocation is refused here and not
    // overrun.
    if (!mColorImage || (layout.alphaBytes && !mAlphaImage) || uint32_t(colorSize) < layout.colorBytes ||
        uint32_t(alphaSize) < layout.alphaBytes) {
        gcVTMFree(this);
        mColorImage = mAlphaImage = nullptr;
        mAlphaFormat = kNoAlpha;
        host::os::Report("\"%s\": no memory for its %u texture bytes\n", name,
                         unsigned(layout.colorBytes + layout.alphaBytes));
        return false;
    }
    std::memcpy(mColorImage, bytes + layout.colorOffset, layout.colorBytes);
    mColorBytes = layout.colorBytes;
    if (mAlphaImage) {
        std::memcpy(mAlphaImage, bytes + layout.alphaOffset, layout.alphaBytes);
        mAlphaBytes = layout.alphaBytes;
    }
    // The graphics processor reads main memory, not the CPU's cache, so the copied bytes must be
    // written back before the texture is drawn.
    host::os::DCFlushRange(mColorImage, mColorBytes);
    if (mAlphaImage) host::os::DCFlushRange(mAlphaImage, mAlphaBytes);
    gcVTMInitTex(this);
    CountBytes(int32_t(mColorBytes + mAlphaBytes));
    if (totaltexturemem > sPeakTexMem) sPeakTexMem = totaltexturemem;
    return true;
}

gcSurface* gcSurface::GetSurface(const char* name, const SURFACE_CONTEXT* context) {
    if (!name) return nullptr;
    const std::size_t length = std::strlen(name);
    // Exactly kNameBuffer - 1 characters still fit, with the terminator in the last byte.
    if (length >= std::size_t(kNameBuffer)) {
        host::os::Report("gcSurface: a texture name of %u characters is longer than %d\n", unsigned(length),
                         kNameBuffer - 1);
        return nullptr;
    }
    char stem[kNameBuffer];
    std::memcpy(stem, name, length + 1);
    // Only the last extension is cut, so "tree.tga", "tree.gct" and "tree" share one key and one
    // surface, whichever is asked for first.
    if (char* dot = std::strrchr(stem, '.')) *dot = '\0';
    const unsigned int key = CalcStrCRC(stem, 0);

    SurfaceCache& cache = Cache();
    if (auto* node = cache.Find(key)) {
        gcSurface* s = node->GetValue();
        // The cache owns no reference, so each caller that gets an existing surface needs one of
        // its own to release.
        s->AddRef();
        return s;
    }

    // Room for the stem and ".gct" in the one buffer.
    char gct[kNameBuffer + 4];
    std::snprintf(gct, sizeof gct, "%s.gct", stem);
    gcSurface* s = nullptr;
    // A tiled ".gct" of the same stem wins over the file actually named. If neither exists, null
    // is returned and nothing is cached, so a later call looks again.
    if (KedoFile::FindCookie(gct) >= 0)
        s = new (false) gcSurface(gct, context);
    else if (KedoFile::FindCookie(name) >= 0)
        s = new (false) gcSurface(name, context);
    if (!s) return nullptr;
    // Inserted whether or not the load succeeded: a surface that fell back to the checks is handed
    // out again under this key while it lives, without another attempt to read the file.
    cache.Insert(s, key);
    s->mCached = true;
    s->mCacheKey = key;
    return s;
}

// ---- CPU access ---------------------------------------------------------------------------------

void* gcSurface::Lock(unsigned int) {
    // Allocates only when there is no image; otherwise the present one is returned in whatever
    // layout it has. Check mLinear before treating it as rows of pixels.
    if (!mColorImage) {
        if (mWidth <= 0 || mHeight <= 0 || mWidth > kMaxSize || mHeight > kMaxSize) {
            host::os::Report("gcSurface: no image for a %d x %d surface\n", mWidth, mHeight);
            return nullptr;
        }
        // The size limits above keep this to 1024 * 1024 * 4 bytes at most, well inside 32 bits.
        const uint32_t bytes = uint32_t(mWidth) * uint32_t(mHeight) * 4;
        mColorImage = static_cast<uint8_t*>(KedoMalloc(bytes));
        if (!mColorImage) return nullptr;
        mColorBytes = bytes;
        mLinear = true;
        CountBytes(int32_t(bytes));
    }
    return mColorImage;
}

void gcSurface::Unlock(unsigned int) {
    // Nothing is tiled unless something was written, so a Lock and Unlock without changes leaves
    // the image as it was.
    if (!mModified) return;
    mModified = 0;
    // An image that is already tiled must not go through Tile again, which would read it as linear
    // rows.
    if (!mColorImage || !mLinear) return;
    // When both conversion flags are set, IA8 wins.
    const uint32_t format = (mConversion & kConvertIA8)  ? kFormatIA8
                            : (mConversion & kConvertI8) ? kFormatI8
                                                         : kFormatRGBA8;
    // Partial tiles are padded, so the tiled image may be larger than the linear one.
    const uint32_t bytes = gx::TexLevelBytes(uint16_t(mWidth), uint16_t(mHeight), gx::TexFormat(format));
    auto* tiled = static_cast<uint8_t*>(KedoMalloc(bytes));
    if (!tiled) {
        host::os::Report("gcSurface: no memory to tile a %d x %d image\n", mWidth, mHeight);
        return;
    }
    Tile(mColorImage, mWidth, mHeight, format, tiled);
    // The linear image can go only now, as Tile has just read from it. The byte count on the next
    // line still needs the old mColorBytes, so that field is replaced last.
    KedoFree(mColorImage);
    CountBytes(int32_t(bytes) - int32_t(mColorBytes));
    mColorImage = tiled;
    mColorBytes = bytes;
    mLinear = false;
    host::os::DCFlushRange(mColorImage, bytes);
    mColorFormat = format;
    // Only the one full-size level was tiled, so the texture object must not promise any smaller
    // ones.
    mMipMapped = false;
    gx::InitTexObj(&mColorTexObj, mColorImage, uint16_t(mWidth), uint16_t(mHeight),
                   gx::TexFormat(mColorFormat), gx::TexWrapMode(mWrapS), gx::TexWrapMode(mWrapT), false);
}

void gcSurface::SetPixel(int x, int y, KedoColor color) {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) {
        host::os::Report("gcSurface::SetPixel: (%d, %d) is outside the %d x %d surface\n", x, y, mWidth,
                         mHeight);
        return;
    }
    // Pixels can be addressed by row and column only while the image is linear, that is between
    // the first Lock and the Unlock that tiles it.
    if (!mColorImage || !mLinear) {
        host::os::Report("gcSurface::SetPixel: the surface is not locked for writing\n");
        return;
    }
    uint8_t* p = mColorImage + (std::size_t(x) + std::size_t(y) * std::size_t(mWidth)) * 4;
    p[0] = color.r;
    p[1] = color.g;
    p[2] = color.b;
    p[3] = color.a;
    // Tells the next Unlock that the image has to be tiled.
    mModified = 1;
}

KedoColor gcSurface::GetPixel(int x, int y) const {
    if (!mColorImage || x < 0 || y < 0 || x >= mWidth || y >= mHeight) return KedoColor(0, 0, 0, 0);
    if (mColorFormat == kFormatCMPR && !mLinear) {
        // Compressed images are stored as 8 x 8 tiles of 32 bytes, each holding four 4 x 4 blocks
        // of 8 bytes: upper left, upper right, lower left, lower right. In a texture 16 wide,
        // pixel (13, 6) is in tile 1, block 3, at offset 32 + 24 = 56.
        const std::size_t tilesPerRow = std::size_t((mWidth + 7) / 8);
        const std::size_t tile = std::size_t(y / 8) * tilesPerRow + std::size_t(x / 8);
        const std::size_t block = std::size_t(((y % 8) / 4) * 2 + (x % 8) / 4);
        const std::size_t offset = tile * 32 + block * 8;
        if (offset + 8 > mColorBytes) return KedoColor(0, 0, 0, 0);
        const uint8_t* b = mColorImage + offset;
        const uint16_t c0 = host::os::LoadBE16(b);
        const uint16_t c1 = host::os::LoadBE16(b + 2);
        // One byte a row, two bits a texel, leftmost in the high bits: for pixel (13, 6) that is
        // byte b[6] shifted right by 4.
        const int index = (b[4 + y % 4] >> (6 - 2 * (x % 4))) & 3;
        const KedoColor e0 = Expand565(c0);
        const KedoColor e1 = Expand565(c1);
        switch (index) {
        case 0:
            return e0;
        case 1:
            return e1;
        case 2:
            // The order of the two stored colours selects the palette. With c0 > c1, entries 2 and
            // 3 lie a third and two thirds of the way from e0 to e1: reds of 248 and 0 give 166
            // and 81. Otherwise entry 2 is the halfway mix.
            if (c0 > c1)
                return KedoColor(Blend(0.67f, e0.r, 0.33f, e1.r), Blend(0.67f, e0.g, 0.33f, e1.g),
                                 Blend(0.67f, e0.b, 0.33f, e1.b), 255);
            return KedoColor(Blend(0.5f, e0.r, 0.5f, e1.r), Blend(0.5f, e0.g, 0.5f, e1.g),
                             Blend(0.5f, e0.b, 0.5f, e1.b), 255);
        default:
            if (c0 > c1)
                return KedoColor(Blend(0.33f, e0.r, 0.67f, e1.r), Blend(0.33f, e0.g, 0.67f, e1.g),
                                 Blend(0.33f, e0.b, 0.67f, e1.b), 255);
            return KedoColor(0, 0, 0, 255);
        }
    }
    // The four bytes as they lie; images smaller than that (intensity formats) read nothing.
    const std::size_t offset = (std::size_t(x) + std::size_t(y) * std::size_t(mWidth)) * 4;
    if (offset + 4 > mColorBytes) return KedoColor(0, 0, 0, 0);
    const uint8_t* p = mColorImage + offset;
    return KedoColor(p[0], p[1], p[2], p[3]);
}

// ---- Sampling -----------------------------------------------------------------------------------

void gcSurface::SetFilterMode(uint32_t minFilter, uint32_t magFilter) {
    if (minFilter == mMinFilter && magFilter == mMagFilter) return;
    gx::TexFilter minF, magF;
    float minLod, maxLod, bias;
    bool biasClamp, edgeLod;
    gx::Anisotropy aniso;
    // InitTexObjLOD sets filters and level-of-detail values together, so the present values are
    // read out first and passed back unchanged with the new filters.
    gx::GetTexObjLODAll(&mColorTexObj, &minF, &magF, &minLod, &maxLod, &bias, &biasClamp, &edgeLod, &aniso);
    if (mColorImage)
        gx::InitTexObjLOD(&mColorTexObj, gx::TexFilter(minFilter), gx::TexFilter(magFilter), minLod, maxLod,
                          bias, biasClamp, edgeLod, aniso);
    if (mAlphaImage)
        gx::InitTexObjLOD(&mAlphaTexObj, gx::TexFilter(minFilter), gx::TexFilter(magFilter), minLod, maxLod,
                          bias, biasClamp, edgeLod, aniso);
    mMinFilter = minFilter;
    mMagFilter = magFilter;
}

void gcSurface::SetWrapMode(uint32_t s, uint32_t t) {
    if (s == mWrapS && t == mWrapT) return;
    mWrapS = s;
    // The modes are stored even when there is no image yet; Unlock uses them when it builds the
    // texture object.
    mWrapT = t;
    InitTexObjs();
}

// ---- Grey ramp ----------------------------------------------------------------------------------

namespace {
KedoSurface* sGrayRamp = nullptr;
}

KedoSurface* GrayRampSurface::GetSurface(KedoVideo* video) {
    // The video is needed only for the call that creates the ramp; later calls may pass null.
    if (!sGrayRamp) {
        if (!video) return nullptr;
        SURFACE_CONTEXT context;
        context.flag = 1;
        sGrayRamp = video->MakeSurface(256, 4, context);
        if (!sGrayRamp) return nullptr;
        if (sGrayRamp->Lock(0)) {
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 256; ++x)
                    sGrayRamp->SetPixel(x, y, KedoColor(uint8_t(x), uint8_t(x), uint8_t(x), 255));
            sGrayRamp->Unlock(0);
        }
    }
    // The reference from creation stays with sGrayRamp; each caller, the first included, gets one
    // more and must release it.
    sGrayRamp->AddRef();
    return sGrayRamp;
}

void GrayRampSurface::Release() {
    // Gives up only the reference held here. Callers that still have theirs keep the old surface,
    // and the next GetSurface builds a new one.
    if (sGrayRamp) sGrayRamp->Release();
    sGrayRamp = nullptr;
}

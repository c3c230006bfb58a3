// Texture decoding on first use, sampler settings per bind, and the bounded cache.
#include "host/gx/GLTextureCache.h"

#include "host/os/OS.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace host::gx {

namespace {

// Enough for every texture a frame binds; beyond it the least recently used image goes.
constexpr std::size_t kMaxDecoded = 4096;

GLint GlWrap(TexWrapMode mode) {
    if (mode == REPEAT) return GL_REPEAT;
    if (mode == MIRROR) return GL_MIRRORED_REPEAT;
    return GL_CLAMP_TO_EDGE;
}

// A mipmap filter on a one-level image keeps its filtering within the level and drops the choice
// between levels: LIN_MIP_NEAR becomes GL_LINEAR, NEAR_MIP_LIN becomes GL_NEAREST. Values without
// a case of their own get GL_LINEAR.
GLint GlFilter(TexFilter filter, bool mipmapped) {
    switch (filter) {
    case NEAR:
        return GL_NEAREST;
    case NEAR_MIP_NEAR:
        return mipmapped ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
    case LIN_MIP_NEAR:
        return mipmapped ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
    case NEAR_MIP_LIN:
        return mipmapped ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST;
    case LIN_MIP_LIN:
        return mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
    default:
        return GL_LINEAR;
    }
}

// Counts levels by halving the larger side down to 1, then limits that by the object's maxLod. A
// 64 x 16 image can have 7 levels: a maxLod of 2.5 gives 3, a maxLod of 10 gives 7. The result is
// at least 1, so callers may subtract 1 from it to get the last level.
uint32_t LevelCount(const TexObj& obj) {
    if (!obj.mipmap) return 1;
    uint32_t possible = 1;
    for (uint32_t size = std::max(obj.width, obj.height); size > 1; size >>= 1) ++possible;
    float maxLod = std::clamp(obj.maxLod, 0.0f, 10.0f);
    return std::clamp(uint32_t(maxLod) + 1, 1u, possible);
}

// Both ranges are half-open, so ranges that merely touch do not overlap. An empty range at the
// very start of the other does not overlap it either, which is why PutCopy asks for at least one
// byte.
bool Overlaps(const void* a, uint32_t aBytes, const void* b, uint32_t bBytes) {
    auto a0 = reinterpret_cast<uintptr_t>(a), b0 = reinterpret_cast<uintptr_t>(b);
    return a0 < b0 + bBytes && b0 < a0 + aBytes;
}

// The bytes of an image the decoder may read: an image in a heap block may not reach past it.
uint32_t ReadableBytes(const void* image, uint32_t bytes) {
    const void* blockStart = nullptr;
    uint32_t blockBytes = 0;
    // Memory outside the heap blocks has no known end, so the full size is taken as given.
    if (!os::FindBlock(image, &blockStart, &blockBytes)) return bytes;
    const auto inside =
        uint32_t(static_cast<const uint8_t*>(image) - static_cast<const uint8_t*>(blockStart));
    // An image of 1024 bytes that starts 256 bytes into a 1024-byte block gets 768.
    return std::min(bytes, blockBytes - inside);
}

// A 64-bit digest of an image's bytes, four independent lanes of eight bytes for speed.
uint64_t Digest(const void* data, uint32_t bytes) {
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
    const auto* p = static_cast<const uint8_t*>(data);
    // The length seeds the first lane, so it takes part in the digest along with the bytes.
    uint64_t lane[4] = {bytes, 1, 2, 3};
    uint32_t i = 0;
    for (; i + 32 <= bytes; i += 32) {
        for (int k = 0; k < 4; ++k) {
            uint64_t w;
            std::memcpy(&w, p + i + 8 * k, 8);
            lane[k] = (lane[k] ^ w) * kMul;
            lane[k] ^= lane[k] >> 29;
        }
    }
    // The last 0 to 31 bytes, too few for a full round, go into the first lane one at a time.
    for (; i < bytes; ++i) lane[0] = (lane[0] ^ p[i]) * kMul;
    uint64_t h = 0;
    for (uint64_t v : lane) h = (h ^ v) * kMul ^ (h >> 31);
    return h;
}

// Byte i holds i, so each channel stays where it is and Decode can skip Reorder.
constexpr uint32_t kIdentity = 0x03020100u;

// Puts the source channel of output byte i into bits 8i and up, keeping two bits of each. {2, 1,
// 0, 3}, which swaps red and blue, packs to 0x03000102.
uint32_t PackSwizzle(const uint8_t swizzle[4]) {
    return uint32_t(swizzle[0] & 3) | uint32_t(swizzle[1] & 3) << 8 | uint32_t(swizzle[2] & 3) << 16 |
           uint32_t(swizzle[3] & 3) << 24;
}

// Texels as bytes R, G, B, A in memory order: byte i of each becomes its byte (swizzle >> 8i).
void Reorder(std::vector<uint32_t>& texels, uint32_t swizzle) {
    uint8_t from[4];
    std::memcpy(from, &swizzle, 4);
    for (uint32_t& t : texels) {
        uint8_t in[4], out[4];
        std::memcpy(in, &t, 4);
        // Reads from a separate copy of the texel, since a swap done in place would read channels
        // already overwritten.
        for (int i = 0; i < 4; ++i) out[i] = in[from[i] & 3];
        std::memcpy(&t, out, 4);
    }
}

} // namespace

// Returns the size of the whole mip chain, which is the end of its last level, and in `readable`
// the part that lies within the image's heap block. Both are 0 for the objects that Bind would not
// decode.
uint32_t GLTextureCache::ImageBytes(const TexObj& obj, uint32_t& readable) {
    readable = 0;
    const TexFormatInfo* info = GetTexFormatInfo(obj.format);
    if (!obj.image || obj.width == 0 || obj.height == 0 || !info || !info->decodable) return 0;
    TexMipLevel last = GetTexMipLevel(obj.width, obj.height, obj.format, LevelCount(obj) - 1);
    const uint32_t bytes = last.offset + last.bytes;
    readable = ReadableBytes(obj.image, bytes);
    return bytes;
}

void GLTextureCache::Create() {
    glGenTextures(1, &blank_);
    glBindTexture(GL_TEXTURE_2D, blank_);
    const uint32_t zero = 0;
    // One texel of zero in all four channels, bound by Bind in place of an image that cannot be
    // decoded. GL's default minification filter expects mipmaps, so the filters and the maximum
    // level below make this single level complete.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &zero);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
}

// Needs the context current. It deletes the decoded images and the copies still in the cache; a
// texture handed out by TakeCopy is no longer listed and stays with its taker.
void GLTextureCache::Destroy() {
    for (auto& [key, e] : decoded_) glDeleteTextures(1, &e.texture);
    for (auto& [key, e] : copies_) glDeleteTextures(1, &e.texture);
    decoded_.clear();
    copies_.clear();
    if (blank_) glDeleteTextures(1, &blank_);
    blank_ = 0;
}

// Uploads `levels` levels into a new texture, left bound on the active unit, and returns 0 if the
// decoder refuses one of them. `bytes` receives the full size of the chain even when less is
// readable, so that InvalidateRange tests the whole range the image claims.
GLuint GLTextureCache::Decode(const TexObj& obj, uint32_t levels, uint32_t swizzle, uint32_t& bytes) {
    TexMipLevel last = GetTexMipLevel(obj.width, obj.height, obj.format, levels - 1);
    bytes = last.offset + last.bytes;
    const auto* src = static_cast<const uint8_t*>(obj.image);
    // The decoder refuses what the image's heap block cannot hold.
    const uint32_t available = ReadableBytes(src, bytes);
    ++decodes_;
    std::vector<uint32_t> rgba;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (uint32_t level = 0; level < levels; ++level) {
        TexMipLevel info = GetTexMipLevel(obj.width, obj.height, obj.format, level);
        rgba.assign(std::size_t(info.width) * info.height, 0);
        if (!DecodeTextureMip(obj.format, obj.width, obj.height, level, src, available, rgba.data())) {
            // A chain with a level missing is of no use, so the levels already uploaded go too.
            glDeleteTextures(1, &texture);
            return 0;
        }
        if (swizzle != kIdentity) Reorder(rgba, swizzle);
        glTexImage2D(GL_TEXTURE_2D, GLint(level), GL_RGBA8, info.width, info.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, rgba.data());
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // The chain may stop before 1 x 1; without this limit GL would treat the texture as incomplete
    // under a mipmap filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels - 1));
    return texture;
}

// Acts on the texture bound to the active unit, so `e.texture` must be bound first. The entry
// remembers what was last sent, and each assignment inside a call updates that record, so
// unchanged settings cost no GL call.
void GLTextureCache::ApplySampler(Entry& e, const TexObj& obj) {
    bool mipmapped = e.levels > 1;
    int wrapS = GlWrap(obj.wrapS), wrapT = GlWrap(obj.wrapT);
    int minF = GlFilter(obj.minFilter, mipmapped), magF = obj.magFilter == NEAR ? GL_NEAREST : GL_LINEAR;
    if (wrapS != e.wrapS) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, e.wrapS = wrapS);
    if (wrapT != e.wrapT) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, e.wrapT = wrapT);
    if (minF != e.minFilter) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, e.minFilter = minF);
    if (magF != e.magFilter) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, e.magFilter = magF);
    if (obj.minLod != e.minLod) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, e.minLod = obj.minLod);
    if (obj.maxLod != e.maxLod) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD, e.maxLod = obj.maxLod);
    if (obj.lodBias != e.lodBias)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, e.lodBias = obj.lodBias);
}

// Uses the same test as Bind: address and size must match, while the format is not compared.
bool GLTextureCache::HoldsCopy(const TexObj& obj) const {
    auto copy = copies_.find(obj.image);
    return copy != copies_.end() && copy->second.width == obj.width && copy->second.height == obj.height;
}

// Looks for a frame buffer copy at the image's address first, then for a decoded image, and
// decodes on a miss. `width` and `height` come back as at least 1 on every path. The swizzle takes
// effect in decoding only; a copy is bound as it is.
void GLTextureCache::Bind(int unit, const TexObj& obj, float& width, float& height,
                          const uint8_t swizzle[4]) {
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    width = std::max<float>(obj.width, 1.0f);
    height = std::max<float>(obj.height, 1.0f);
    ++useClock_;
    auto copy = copies_.find(obj.image);
    if (copy != copies_.end() && copy->second.width == obj.width && copy->second.height == obj.height) {
        glBindTexture(GL_TEXTURE_2D, copy->second.texture);
        copy->second.lastUse = useClock_;
        ApplySampler(copy->second, obj);
        return;
    }
    const TexFormatInfo* info = GetTexFormatInfo(obj.format);
    if (!obj.image || obj.width == 0 || obj.height == 0 || !info || !info->decodable) {
        glBindTexture(GL_TEXTURE_2D, blank_);
        return;
    }
    uint32_t levels = LevelCount(obj);
    const uint32_t order = PackSwizzle(swizzle);
    // The channel order is part of the key, so one image used with two orders gets two textures.
    // Wrap modes and filters are left out because ApplySampler sets them on each bind.
    Key key{obj.image, obj.width, obj.height, uint32_t(obj.format), levels, order};
    auto it = decoded_.find(key);
    // The first bind after InvalidateAll compares the memory with the digest taken at decoding. If
    // the bytes are the same the texture is kept and later binds skip the check; otherwise it is
    // dropped and decoded again below.
    if (it != decoded_.end() && it->second.unchecked) {
        Entry& e = it->second;
        if (Digest(obj.image, ReadableBytes(obj.image, e.bytes)) == e.digest) {
            e.unchecked = false;
        } else {
            glDeleteTextures(1, &e.texture);
            decoded_.erase(it);
            it = decoded_.end();
        }
    }
    if (it == decoded_.end()) {
        // Makes room before inserting, so the map does not grow past kMaxDecoded.
        if (decoded_.size() >= kMaxDecoded) EvictOldest();
        uint32_t bytes = 0;
        GLuint texture = Decode(obj, levels, order, bytes);
        if (!texture) {
            // DecodeTexture has reported the refusal; the map samples as zero.
            glBindTexture(GL_TEXTURE_2D, blank_);
            // Nothing is stored for a refused image, so the next bind tries it again.
            return;
        }
        Entry e;
        e.texture = texture;
        e.bytes = bytes;
        e.width = obj.width;
        e.height = obj.height;
        e.levels = levels;
        e.digest = Digest(obj.image, ReadableBytes(obj.image, bytes));
        it = decoded_.emplace(key, e).first;
    }
    glBindTexture(GL_TEXTURE_2D, it->second.texture);
    it->second.lastUse = useClock_;
    ApplySampler(it->second, obj);
}

// Removes the copy from the cache and gives its texture to the caller, who then has to delete it
// or put it back. With no copy at `address`, texture and size are all 0.
void GLTextureCache::TakeCopy(const void* address, GLuint& texture, int& w, int& h) {
    texture = 0;
    w = h = 0;
    auto it = copies_.find(address);
    if (it == copies_.end()) return;
    texture = it->second.texture;
    w = it->second.width;
    h = it->second.height;
    copies_.erase(it);
}

// The cache takes ownership of `texture`. Call TakeCopy for the address first: it hands out an
// earlier copy's texture, whose entry is simply overwritten here.
void GLTextureCache::PutCopy(const void* address, uint32_t bytes, GLuint texture, int w, int h) {
    // Images decoded from this memory no longer show what it stands for. A size of 0 counts as one
    // byte, so an image starting exactly at `address` is still dropped.
    InvalidateRange(address, std::max(bytes, 1u));
    Entry e;
    e.texture = texture;
    e.bytes = bytes;
    e.width = w;
    e.height = h;
    copies_[address] = e;
}

// Deletes nothing and makes no GL call: it leaves Bind to check each image when it is next used.
// Copies are not affected, as their content does not come from decoding memory.
void GLTextureCache::InvalidateAll() {
    for (auto& [key, e] : decoded_) e.unchecked = true;
}

// Drops overlapping decoded images at once, without comparing digests, so their next bind decodes
// again. Copies in the range stay.
void GLTextureCache::InvalidateRange(const void* address, uint32_t bytes) {
    for (auto it = decoded_.begin(); it != decoded_.end();) {
        if (Overlaps(address, bytes, it->first.address, it->second.bytes)) {
            glDeleteTextures(1, &it->second.texture);
            it = decoded_.erase(it);
        } else {
            ++it;
        }
    }
}

// Scans the whole map for the smallest `lastUse`, a cost paid only when Bind misses with a full
// cache. Copies are never candidates, and an empty map is left alone.
void GLTextureCache::EvictOldest() {
    auto oldest = decoded_.begin();
    for (auto it = decoded_.begin(); it != decoded_.end(); ++it) {
        if (it->second.lastUse < oldest->second.lastUse) oldest = it;
    }
    if (oldest != decoded_.end()) {
        glDeleteTextures(1, &oldest->second.texture);
        decoded_.erase(oldest);
    }
}

} // namespace host::gx

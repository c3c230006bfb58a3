// GL textures for the texture maps: decoded console images cached by (address, size, format,
// levels, the order of the texels' components), and frame-buffer copies registered under their
// destination address.
#pragma once

#include "host/gx/GLApi.h"
#include "host/gx/GX.h"

#include <cstdint>
#include <unordered_map>

namespace host::gx {

// Invariants: a decoded entry mirrors the bytes [address, address + bytes) as they were when it
// was decoded; it is dropped when those bytes are declared rewritten (cache flush or invalidate
// over any of them) and by a copy into them. InvalidateTexAll declares nothing rewritten, only that
// texture memory must be read again: it marks every decoded entry unchecked, and an unchecked
// entry's bytes are compared with their digest at its next bind and decoded again only if they
// differ (the game invalidates after every shadow and screen copy, several times a frame). A copy entry holds
// the GPU's result of the last texture copy to its address; the invalidate calls leave it alone (the console
// keeps copies in main memory, not in its texture cache), a later copy to the address replaces it.
class GLTextureCache {
public:
    void Create();
    void Destroy();

    // Binds the texture of a texture map to `unit` with the object's wrap, filter and LOD
    // settings and returns its size in texels; an unusable object (no image, unknown format,
    // zero size, not decodable) binds a transparent black texel and reports once. A swizzle other
    // than the identity binds the image decoded with its texels' components reordered (output
    // component i = input component swizzle[i]), an image of its own cached beside the plain one;
    // frame-buffer copies have no reordered images (HoldsCopy), and bind as they are.
    static constexpr uint8_t kIdentitySwizzle[4] = {0, 1, 2, 3};
    void Bind(int unit, const TexObj& obj, float& width, float& height,
              const uint8_t swizzle[4] = kIdentitySwizzle);
    // Whether the object binds a frame-buffer copy.
    bool HoldsCopy(const TexObj& obj) const;

    // A copy into `address`: TakeCopy hands out the texture of the previous copy there (0 and
    // 0 x 0 when none) for the copy pass to reuse or resize; PutCopy registers the result, which
    // occupies `bytes` of memory, and drops decoded images overlapping it.
    void TakeCopy(const void* address, GLuint& texture, int& w, int& h);
    void PutCopy(const void* address, uint32_t bytes, GLuint texture, int w, int h);

    void InvalidateAll();
    void InvalidateRange(const void* address, uint32_t bytes);

    // The bytes a bind of `obj` decodes from its image (every level it samples), and how many of
    // them its memory holds (fewer when the image runs past its heap block); 0 and 0 for an object
    // that binds the blank texel whatever its image holds.
    static uint32_t ImageBytes(const TexObj& obj, uint32_t& readable);

    std::size_t DecodedCount() const { return decoded_.size(); }
    // Images decoded since Create, a diagnostic of redundant uploads.
    uint64_t DecodeCount() const { return decodes_; }

private:
    struct Key {
        const void* address;
        uint16_t width, height;
        uint32_t format;
        uint32_t levels;
        uint32_t swizzle; // output component i = input component (swizzle >> 8i) & 3
        bool operator==(const Key& o) const {
            return address == o.address && width == o.width && height == o.height && format == o.format &&
                   levels == o.levels && swizzle == o.swizzle;
        }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            uint64_t h = reinterpret_cast<uintptr_t>(k.address);
            h = h * 1000003u ^ (uint64_t(k.width) << 16 | k.height);
            h = h * 1000003u ^ (uint64_t(k.format) << 8 | k.levels);
            h = h * 1000003u ^ k.swizzle;
            return std::size_t(h ^ (h >> 29));
        }
    };
    struct Entry {
        GLuint texture = 0;
        uint32_t bytes = 0;
        int width = 0, height = 0;
        uint64_t lastUse = 0;
        // Sampler settings last applied, to skip redundant parameter calls.
        int wrapS = -1, wrapT = -1, minFilter = -1, magFilter = -1;
        float minLod = -1000.0f, maxLod = -1000.0f, lodBias = -1000.0f;
        uint32_t levels = 1;
        // The digest of the bytes decoded; `unchecked` after InvalidateAll until the next bind.
        uint64_t digest = 0;
        bool unchecked = false;
    };

    GLuint Decode(const TexObj& obj, uint32_t levels, uint32_t swizzle, uint32_t& bytes);
    void ApplySampler(Entry& e, const TexObj& obj);
    void EvictOldest();

    std::unordered_map<Key, Entry, KeyHash> decoded_;
    std::unordered_map<const void*, Entry> copies_;
    GLuint blank_ = 0;
    uint64_t useClock_ = 0;
    uint64_t decodes_ = 0;
};

} // namespace host::gx

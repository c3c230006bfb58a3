// The movie frames' texture-blit layer over the renderer's 2D overlay.
#include "platform/movie/RAD3DImage.h"

#include <new>

#include "engine/core/KedoAllocator.h"
#include "host/os/OS.h"

namespace {

constexpr float kScreenWidth = 640.0f;
constexpr float kScreenHeight = 480.0f;

// Both RGBA8 types share one texture format; they differ only in hasAlpha. A type outside the
// list, kRADImageNone included, becomes RGB565.
gcOverlay2D::Format FormatOf(uint32_t type) {
    switch (type) {
    case kRADImageRGBA8:
    case kRADImageRGBA8Alpha:
        return gcOverlay2D::Format::kRGBA8;
    case kRADImageRGB5A3:
        return gcOverlay2D::Format::kRGB5A3;
    default:
        return gcOverlay2D::Format::kRGB565;
    }
}

void* Allocate(RADAllocFn alloc, unsigned long bytes) {
    return alloc ? alloc(bytes) : KedoMalloc(unsigned(bytes));
}

// Must be given the free function that matches the allocator used in Allocate; null on both sides
// means the engine heap.
void Release(RADFreeFn free, void* block) {
    if (!block) return;
    if (free)
        free(block);
    else
        KedoFree(block);
}

} // namespace

RAD3DIMAGE* Open_RAD_3D_image(void*, uint32_t width, uint32_t height, uint32_t type, RADAllocFn alloc) {
    // The upper limit also keeps both sizes within uint16_t, to which they are narrowed below.
    if (width == 0 || height == 0 || width > 1024 || height > 1024) return nullptr;
    void* record = Allocate(alloc, sizeof(RAD3DIMAGE));
    if (!record) return nullptr;
    // The record is raw memory from either allocator, so it is constructed in place and later
    // destroyed by an explicit destructor call, not by delete.
    RAD3DIMAGE* image = new (record) RAD3DIMAGE();
    image->width = width;
    image->height = height;
    image->pixelType = type;
    image->hasAlpha = type == kRADImageRGBA8Alpha || type == kRADImageRGB5A3;
    // Relies on the numbering of the types: 0 and 1 are the four-byte ones, the later ones take
    // two.
    image->bytesPerPixel = type <= kRADImageRGBA8Alpha ? 4 : 2;
    const gcOverlay2D::Format format = FormatOf(type);
    image->bufferSize = gcOverlay2D::TextureSize(uint16_t(width), uint16_t(height), format);
    image->pixels = Allocate(alloc, image->bufferSize);
    if (!image->pixels) {
        // A caller's allocator comes without its free function here; only the heap's record can go back.
        image->~RAD3DIMAGE();
        if (!alloc) KedoFree(record);
        return nullptr;
    }
    gcOverlay2D::InitTexture(image->texture, image->pixels, uint16_t(width), uint16_t(height), format, false);
    return image;
}

// The pixels go first, since their pointer lives in the record. Pass the free function that pairs
// with the allocator given to Open_RAD_3D_image.
void Close_RAD_3D_image(RAD3DIMAGE* image, RADFreeFn free) {
    if (!image) return;
    Release(free, image->pixels);
    image->~RAD3DIMAGE();
    Release(free, image);
}

bool Lock_RAD_3D_image(RAD3DIMAGE* image, void** pixels, uint32_t* pitch, uint32_t* type) {
    if (!image) return false;
    if (pixels) *pixels = image->pixels;
    // Bytes in one row of pixels: a 64-wide RGB565 image gives 128.
    if (pitch) *pitch = image->width * image->bytesPerPixel;
    if (type) *type = image->pixelType;
    return true;
}

void Unlock_RAD_3D_image(RAD3DIMAGE* image) {
    // Writes the new pixels out of the data cache to memory, where the graphics chip reads them;
    // call it after filling a locked image and before drawing it.
    if (image) host::os::DCStoreRange(image->pixels, image->bufferSize);
}

// Sets the state that Blit_RAD_3D_image depends on, so it comes before the blits of a frame and
// End_RAD_3D_frame after them.
void Start_RAD_3D_frame() {
    // Screen coordinates: an orthographic view of the 640 x 480 picture.
    gcOverlay2D::Screen(kScreenWidth, kScreenHeight);
    gcOverlay2D::OverFrame(true);
    gcOverlay2D::Vertices(gcOverlay2D::Layout::kColourTexture);
}

void Blit_RAD_3D_image(RAD3DIMAGE* image, float x, float y, float w, float h, float alpha) {
    if (!image) return;
    // Texture times vertex colour: the colour is the texture's (white vertices), the alpha the
    // vertex's times the texture's (1 for an image without alpha).
    gcOverlay2D::Shade(gcOverlay2D::Shading::kTextureTimesVertex);
    gcOverlay2D::LoadTexture(image->texture, 0);
    // Clamps to 0..255 and rounds to nearest: 0.5 becomes 128.
    const uint8_t a = uint8_t(alpha <= 0.0f ? 0 : alpha >= 1.0f ? 255 : int(alpha * 255.0f + 0.5f));
    const KedoColor colour{255, 255, 255, a};
    // Two triangles sharing the diagonal from top left to bottom right; texture coordinates 0 to 1
    // stretch the whole image over w x h.
    const gcOverlay2D::Vertex corners[6] = {
        {x, y, colour, 0, 0}, {x + w, y, colour, 1, 0},     {x + w, y + h, colour, 1, 1},
        {x, y, colour, 0, 0}, {x + w, y + h, colour, 1, 1}, {x, y + h, colour, 0, 1},
    };
    gcOverlay2D::Draw(gcOverlay2D::Primitive::kTriangles, corners, 6, gcOverlay2D::Layout::kColourTexture);
}

void End_RAD_3D_frame() {
    gcOverlay2D::Finish();
}

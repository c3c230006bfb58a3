// The movie frames' texture-blit layer over GX.
#include "platform/movie/RAD3DImage.h"

#include <new>

#include "engine/core/KedoAllocator.h"
#include "host/os/OS.h"

namespace gx = host::gx;

namespace {

constexpr float kScreenWidth = 640.0f;
constexpr float kScreenHeight = 480.0f;

gx::TexFormat FormatOf(uint32_t type) {
    switch (type) {
    case kRADImageRGBA8:
    case kRADImageRGBA8Alpha:
        return gx::TexFormat::RGBA8;
    case kRADImageRGB5A3:
        return gx::TexFormat::RGB5A3;
    default:
        return gx::TexFormat::RGB565;
    }
}

void* Allocate(RADAllocFn alloc, unsigned long bytes) {
    return alloc ? alloc(bytes) : KedoMalloc(unsigned(bytes));
}

void Release(RADFreeFn free, void* block) {
    if (!block) return;
    if (free)
        free(block);
    else
        KedoFree(block);
}

} // namespace

RAD3DIMAGE* Open_RAD_3D_image(void*, uint32_t width, uint32_t height, uint32_t type, RADAllocFn alloc) {
    if (width == 0 || height == 0 || width > 1024 || height > 1024) return nullptr;
    void* record = Allocate(alloc, sizeof(RAD3DIMAGE));
    if (!record) return nullptr;
    RAD3DIMAGE* image = new (record) RAD3DIMAGE();
    image->width = width;
    image->height = height;
    image->pixelType = type;
    image->hasAlpha = type == kRADImageRGBA8Alpha || type == kRADImageRGB5A3;
    image->bytesPerPixel = type <= kRADImageRGBA8Alpha ? 4 : 2;
    gx::TexFormat format = FormatOf(type);
    image->bufferSize = gx::GetTexBufferSize(uint16_t(width), uint16_t(height), format, false, 0);
    image->pixels = Allocate(alloc, image->bufferSize);
    if (!image->pixels) {
        // A caller's allocator comes without its free function here; only the heap's record can go back.
        image->~RAD3DIMAGE();
        if (!alloc) KedoFree(record);
        return nullptr;
    }
    gx::InitTexObj(&image->texture, image->pixels, uint16_t(width), uint16_t(height), format, gx::CLAMP,
                   gx::CLAMP, false);
    return image;
}

void Close_RAD_3D_image(RAD3DIMAGE* image, RADFreeFn free) {
    if (!image) return;
    Release(free, image->pixels);
    image->~RAD3DIMAGE();
    Release(free, image);
}

bool Lock_RAD_3D_image(RAD3DIMAGE* image, void** pixels, uint32_t* pitch, uint32_t* type) {
    if (!image) return false;
    if (pixels) *pixels = image->pixels;
    if (pitch) *pitch = image->width * image->bytesPerPixel;
    if (type) *type = image->pixelType;
    return true;
}

void Unlock_RAD_3D_image(RAD3DIMAGE* image) {
    if (image) host::os::DCStoreRange(image->pixels, image->bufferSize);
}

void Start_RAD_3D_frame() {
    gx::ClearVtxDesc();
    gx::SetVtxDesc(gx::VA_POS, gx::DIRECT);
    gx::SetVtxDesc(gx::VA_CLR0, gx::DIRECT);
    gx::SetVtxDesc(gx::VA_TEX0, gx::DIRECT);
    gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_POS, gx::POS_XYZ, gx::F32, 0);
    gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_CLR0, gx::CLR_RGBA, gx::RGBA8, 0);
    gx::SetVtxAttrFmt(gx::VTXFMT0, gx::VA_TEX0, gx::TEX_ST, gx::F32, 0);
    gx::SetNumTexGens(1);
    gx::SetTexCoordGen(gx::TEXCOORD0, gx::TG_MTX2x4, gx::TG_TEX0, gx::IDENTITY);
    // Screen coordinates: an orthographic view of the 640 x 480 picture.
    gx::Mtx44 projection;
    host::mtx::Ortho(projection, 0.0f, kScreenHeight, 0.0f, kScreenWidth, 0.0f, 1.0f);
    gx::SetProjection(projection, gx::ORTHOGRAPHIC);
    gx::Mtx identity;
    host::mtx::Identity(identity);
    gx::LoadPosMtxImm(identity, gx::PNMTX0);
    gx::SetCurrentMtx(gx::PNMTX0);
}

void Blit_RAD_3D_image(RAD3DIMAGE* image, float x, float y, float w, float h, float alpha) {
    if (!image) return;
    gx::SetBlendMode(gx::BM_BLEND, gx::BL_SRCALPHA, gx::BL_INVSRCALPHA, gx::LO_CLEAR);
    gx::SetNumChans(1);
    gx::SetChanCtrl(gx::COLOR0A0, false, gx::SRC_VTX, gx::SRC_VTX, gx::LIGHT_NULL, gx::DF_NONE, gx::AF_NONE);
    gx::SetNumTevStages(1);
    gx::SetTevOrder(gx::TEVSTAGE0, gx::TEXCOORD0, gx::TEXMAP0, gx::COLOR0A0);
    // Texture times vertex colour: the colour is the texture's (white vertices), the alpha the
    // vertex's times the texture's (1 for an image without alpha).
    gx::SetTevOp(gx::TEVSTAGE0, gx::MODULATE);
    gx::LoadTexObj(&image->texture, gx::TEXMAP0);
    gx::SetFog(gx::FOG_NONE, 0.0f, 1.0f, 0.1f, 1.0f, gx::Color{});
    gx::SetCullMode(gx::CULL_NONE);
    uint8_t a = uint8_t(alpha <= 0.0f ? 0 : alpha >= 1.0f ? 255 : int(alpha * 255.0f + 0.5f));
    const float corners[6][4] = {{x, y, 0, 0}, {x + w, y, 1, 0},     {x + w, y + h, 1, 1},
                                 {x, y, 0, 0}, {x + w, y + h, 1, 1}, {x, y + h, 0, 1}};
    gx::Begin(gx::TRIANGLES, gx::VTXFMT0, 6);
    for (const auto& c : corners) {
        gx::Position3f32(c[0], c[1], 0.0f);
        gx::Color4u8(255, 255, 255, a);
        gx::TexCoord2f32(c[2], c[3]);
    }
    gx::End();
}

void End_RAD_3D_frame() {
    gx::SetZMode(true, gx::LEQUAL, true);
    gx::SetBlendMode(gx::BM_BLEND, gx::BL_SRCALPHA, gx::BL_INVSRCALPHA, gx::LO_CLEAR);
    gx::SetColorUpdate(true);
    gx::SetAlphaUpdate(true);
    gx::DrawDone();
}

/*
 * Builds the corona items from a lens-flare file and turns them into screen quads for the lights
 * in view. Load fills the static item list, item 0 being the halo and the rest blooms, and owns
 * one material reference per item until the next Load or Cleanup. In a frame, the one-argument
 * Submit has the other overload choose lights, test them through ViewPoint and sRayTest and fill a
 * quad array, which DrawQuad then renders. The switch in gEnabled doesn't stop Submit itself;
 * SetEnable adds or removes its frame hook instead.
 */
#include "game/environment/sky/CoronaFeature.h"

#include "engine/config/Console.h"
#include "engine/config/VarSys.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoFile.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoLight.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "game/app/GameFeature.h"
#include "host/os/OS.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Hash of the whole command name, worked out at compile time; Process compares the value it is
// handed with this one.
constexpr unsigned int kEnableCmd = CalcLowerCRC("corona.enable", 0);
// Starts true although nothing here adds the hook at start-up: Init leaves that to the game, and
// SetEnable acts on changes alone.
bool gEnabled = true;

KedoRenderState Corona_renderStates[] = {{16u, 1}, {10u, 5}, {11u, 2}, {3u, 0}, {7u, 0},
                                         {38u, 0}, {17u, 0}, {18u, 0}, {1u, 1}, {0u, 0}};
KedoSurfaceStage Corona_surfaceStages0[] = {{24u, 0}, {11u, 0}, {13u, 3}, {14u, 3}, {2u, 2},
                                            {3u, 1},  {1u, 4},  {5u, 2},  {6u, 1},  {4u, 4},
                                            {17u, 2}, {16u, 2}, {18u, 2}, {0u, 0}};
// Attached when a material has a second texture, so blooms, and a halo without a flare texture,
// run on stage 0 alone.
KedoSurfaceStage Corona_surfaceStages1[] = {{24u, 0}, {11u, 1}, {13u, 1}, {14u, 1}, {2u, 2},
                                            {3u, 1},  {1u, 7},  {5u, 2},  {6u, 1},  {4u, 7},
                                            {17u, 2}, {16u, 2}, {18u, 2}, {0u, 0}};

// Null when there is no video device or the name is empty, which is how a key missing from the
// file arrives here. A surface that is returned must be released by the caller.
KedoSurface* Texture(const char* name) {
    KedoVideo* video = KedoCamera::mVideo;
    return video && name[0] ? video->UseSurface(name, SURFACE_CONTEXT{}) : nullptr;
}

// Either texture may be null: the material is still made, with stage 0 set up and no surface
// attached there. Null comes back without a device or when creation fails, and DrawQuad skips such
// items.
KedoMaterial* Material(KedoSurface* first, KedoSurface* second) {
    KedoVideo* video = KedoCamera::mVideo;
    if (!video) return nullptr;
    KedoMaterialDesc desc{};
    desc.kind = CalcStrID("FlexibleMaterial", 0);
    KedoMaterial* material = video->CreateMaterial(desc);
    if (!material) return nullptr;
    material->AttachRenderStates(Corona_renderStates);
    if (first) material->AttachSurface(first, 0);
    material->AttachSurfaceStages(Corona_surfaceStages0, 0);
    if (second) {
        material->AttachSurface(second, 1);
        material->AttachSurfaceStages(Corona_surfaceStages1, 1);
    }
    return material;
}

void ReadColour(const KedoFile& file, const char* section, KedoColor& colour) {
    // Begins with the present colour, so a channel the line leaves out keeps its default.
    int c[4] = {colour.r, colour.g, colour.b, colour.a};
    if (file.ReadSectionToken(section, "Color", " = %d %d %d %d", &c[0], &c[1], &c[2], &c[3]) > 0) {
        // Clamped while still int, since narrowing first would wrap: 300 becomes 255 here, not 44,
        // and -5 becomes 0.
        for (int& v : c) v = std::clamp(v, 0, 255);
        colour = KedoColor(uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3]));
    }
}

} // namespace

bool CoronaFeature::IsEnabled() {
    return gEnabled;
}

void CoronaFeature::SetEnable(bool on) {
    // The hook list is touched on a real change only, so a repeated call neither adds the hook
    // twice nor removes it twice.
    if (on != gEnabled) {
        if (on)
            GameFeature::SubmitAdd(kHookKey, Submit);
        else
            GameFeature::SubmitDel(kHookKey);
    }
    gEnabled = on;
}

void CoronaFeature::Process(unsigned int crc) {
    if (crc != kEnableCmd) return;
    int value = 0;
    // Without an argument the state stays as it is and the line below merely reports it; with one,
    // any non-zero number means on.
    if (Console::GetArgInteger(1, value)) SetEnable(value != 0);
    Console::Message("corona: %s", gEnabled ? "ON" : "OFF");
}

void CoronaFeature::Init() {
    // The console part depends on the variable scope, but the items are loaded either way. If the
    // file is missing the list stays empty and Submit writes no quads.
    if (VarSys::gScope) {
        VarSys::RegisterHandler("corona", Process, VarSys::kCallBack);
        VarSys::CreateCmd("corona.enable", 0);
    }
    Load("LensFlare.odf");
}

bool CoronaFeature::Load(const char* name) {
    // The old items go before the new file is opened, so a failed Load leaves an empty list rather
    // than the previous corona.
    for (int i = 0; i < m_numitems; ++i) {
        if (m_item[i].material) m_item[i].material->Release();
        m_item[i] = FlareItem();
    }
    m_numitems = 0;
    KedoFile file(name, "rb");
    if (file.GetEntry() < 0) return false;

    // Texture names are scanned into bounded buffers whatever their length in the file.
    char halo[256] = {}, flare[256] = {};
    file.ReadSectionToken("[CoronaClass]", "Halo", " = \"%255[^\"]\"", halo);
    file.ReadSectionToken("[CoronaClass]", "Flare", " = \"%255[^\"]\"", flare);
    FlareItem& first = m_item[0];
    first = FlareItem();
    first.location = 1.0f;
    // The halo's default size differs from the 0.1 that FlareItem gives a bloom. It is set before
    // the read so that a missing Scale key leaves it standing.
    first.scale = 0.5f;
    file.ReadSectionToken("[CoronaClass]", "Scale", " = %f", &first.scale);
    ReadColour(file, "[CoronaClass]", first.colour);
    KedoSurface* haloTexture = Texture(halo);
    KedoSurface* flareTexture = Texture(flare);
    first.material = Material(haloTexture, flareTexture);
    // Load gives up its own texture references once the material has been built; an unnamed
    // texture is null and has nothing to release.
    if (haloTexture) haloTexture->Release();
    if (flareTexture) flareTexture->Release();
    m_numitems = 1;

    int blooms = 0;
    file.ReadSectionToken("[CoronaClass]", "NumBloom", " = %d", &blooms);
    // Item 0 is the halo, which leaves 31 of the 32 slots for blooms: a count of 40 is reported
    // and cut to 31. A negative count passes through and the loop below simply doesn't run.
    if (blooms > kMaxItems - 1) {
        host::os::Report("%s: %d bloom sections; only the first %d are used\n", name, blooms, kMaxItems - 1);
        blooms = kMaxItems - 1;
    }
    for (int i = 1; i <= blooms; ++i) {
        char section[32];
        std::snprintf(section, sizeof section, "[Bloom%d]", i);
        char texture[256] = {};
        FlareItem& item = m_item[m_numitems];
        // Resetting the slot first gives every key missing from the section its FlareItem default.
        item = FlareItem();
        file.ReadSectionToken(section, "Texture", " = \"%255[^\"]\"", texture);
        file.ReadSectionToken(section, "Location", " = %f", &item.location);
        file.ReadSectionToken(section, "Scale", " = %f", &item.scale);
        ReadColour(file, section, item.colour);
        KedoSurface* surface = Texture(texture);
        item.material = Material(surface, nullptr);
        if (surface) surface->Release();
        ++m_numitems;
    }
    return true;
}

void CoronaFeature::Cleanup() {
    for (int i = 0; i < m_numitems; ++i) {
        if (m_item[i].material) m_item[i].material->Release();
        // Clearing the pointer along with the count means a second Cleanup or a later Load cannot
        // release the same material again.
        m_item[i] = FlareItem();
    }
    m_numitems = 0;
    if (VarSys::gScope) VarSys::DeleteItem("corona");
}

void CoronaFeature::ItemCentre(float cx, float cy, float sx, float sy, float location, float& x, float& y) {
    // Linear from the centre to the light: with cx 320 and sx 500, location 0.5 gives 410, and -1
    // gives 140, the mirror image.
    x = cx + location * (sx - cx);
    y = cy + location * (sy - cy);
}

bool CoronaFeature::ViewPoint(KedoCamera* camera, KedoLight* light, KedoVector3& p) {
    const KedoMatrix& view = camera->GetViewMatrix();
    switch (light->GetType()) {
    case KEDO_LIGHT_DIRECTIONAL: {
        // Far away towards the light: against its direction of travel.
        const KedoVector4 d =
            view.RotateVector(KedoVector4(light->GetWorldDirection(KedoVector3(0.0f, 0.0f, 1.0f)), 0.0f));
        // The distance is arbitrary, because projecting divides by z and cancels it; it only has
        // to clear the near limit below. A light travelling along view -z ends up at z = 1024, in
        // front of the camera.
        p = KedoVector3(d.x, d.y, d.z) * -1024.0f;
        break;
    }
    case KEDO_LIGHT_POINT: {
        const KedoVector4 v = view.TransformVector(KedoVector4(light->GetWorldPosition(), 1.0f));
        p = KedoVector3(v.x, v.y, v.z);
        break;
    }
    default:
        return false;
    }
    // Rejects lights behind the eye and also keeps Submit's division by p.z away from zero.
    if (p.z < 0.1f) return false;
    const KedoPlane* planes = camera->GetPlanes();
    // Relies on the side planes being consecutive from kLeft to kTop, in view space and facing
    // inwards: a negative distance to one of them puts the light outside.
    for (int i = KedoCamera::kLeft; i <= KedoCamera::kTop; ++i) {
        const KedoPlane& plane = planes[i];
        if (plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.d < 0.0f) return false;
    }
    return true;
}

int CoronaFeature::Submit(KedoCamera* camera, const KedoObject* ignored, Quad* quads, int capacity) {
    KedoVideo* video = KedoCamera::mVideo;
    if (!camera || !video) return 0;
    KedoSphere sphere;
    sphere = camera->GetWorldMatrix();
    const KedoVector4& size = camera->GetDimensions();
    sphere.size = KedoVector3(size.x, size.y, size.z);
    // The radius is the length of the size vector, so (3, 4, 12) gives 13. The sphere must be
    // handed over before GetActiveLights is asked for its lights.
    sphere.radius = std::sqrt(DotProduct(sphere.size, sphere.size));
    video->SetActiveLights(sphere);
    KedoLight* lights[kMaxLights] = {};
    // The returned count is capped to the array's length, so the loop cannot run past it.
    const int count = std::min(video->GetActiveLights(lights, kMaxLights), int(kMaxLights));
    const KedoMatrix world = camera->GetWorldMatrix();
    const KedoVector3 eye = world.position;
    const float cx = camera->GetCentreX(), cy = camera->GetCentreY();
    const float zx = camera->GetHalfWidth() * camera->GetScaleX();
    const float zy = camera->GetHalfHeight() * camera->GetScaleY();
    int made = 0;
    for (int l = 0; l < count; ++l) {
        KedoLight* light = lights[l];
        KedoVector3 p;
        if (!light || !ViewPoint(camera, light, p)) continue;
        const KedoVector4 w = world.TransformVector(KedoVector4(p, 1.0f));
        // Without a ray test installed, no light counts as hidden.
        if (sRayTest && sRayTest(ignored, KedoVector3(w.x, w.y, w.z), eye)) continue;
        const KedoLightDescriptor& desc = light->GetDescriptor();
        const float brightness = 0.3f * desc.color[0] + 0.6f * desc.color[1] + 0.1f * desc.color[2];
        float attenuation = 1.0f;
        // Directional lights keep 1, as their distance was made up. For a point light with
        // constant 1 and linear 0.02 at distance 50, f is 2 and the colour is halved. A sum of
        // zero or less also keeps 1.
        if (desc.type == KEDO_LIGHT_POINT) {
            const float d = std::sqrt(DotProduct(p, p));
            const float f =
                desc.constantAttenuation + desc.linearAttenuation * d + desc.quadraticAttenuation * d * d;
            attenuation = f > 0.0f ? 1.0f / f : 1.0f;
        }
        const float sx = cx + zx * p.x / p.z, sy = cy + zy * p.y / p.z;
        // Stops at capacity, possibly partway through a light's items, so the array is never
        // overrun.
        for (int k = 0; k < m_numitems && made < capacity; ++k) {
            const FlareItem& item = m_item[k];
            const float itemChannel[3] = {float(item.colour.r), float(item.colour.g), float(item.colour.b)};
            uint8_t c[3];
            for (int i = 0; i < 3; ++i) {
                float v = desc.color[i] * attenuation * itemChannel[i];
                // Brightness dims a bloom's colour but shrinks the halo's size instead. A light
                // channel of 0.5 at brightness 0.6 turns a bloom channel of 100 into 30, while the
                // halo keeps 50.
                if (k > 0) v *= brightness;
                c[i] = uint8_t(std::clamp(int(v), 0, 255));
            }
            const float itemSize = k == 0 ? item.scale * brightness : item.scale;
            Quad& q = quads[made++];
            q.material = item.material;
            // The alpha is fixed; the one read from the file is kept in the item but not used
            // here.
            q.colour = KedoColor(c[0], c[1], c[2], 64);
            ItemCentre(cx, cy, sx, sy, item.location, q.x, q.y);
            q.halfWidth = itemSize * zx;
            q.halfHeight = -itemSize * zy;
        }
    }
    return made;
}

void CoronaFeature::Submit(KedoCamera* camera) {
    // The flares' sight tests and the lights they choose serve the picture alone.
    if (!KedoVideo::Drawing()) return;
    // Room for the worst case, 8 lights with 32 items each, or 256 quads.
    Quad quads[kMaxLights * kMaxItems];
    const int n = Submit(camera, sIgnored ? sIgnored() : nullptr, quads, kMaxLights * kMaxItems);
    for (int i = 0; i < n; ++i) DrawQuad(camera, quads[i]);
}

void CoronaFeature::DrawQuad(KedoCamera* camera, const Quad& q) {
    if (!q.material) return;
    KedoRenderDescriptor d(camera);
    d.format = KEDO_FORMAT_SCREEN | KEDO_FORMAT_DIFFUSE | KEDO_FORMAT_TEX2;
    d.material = q.material;
    d.primitive = KedoRenderDescriptor::kTriangleFan;
    d.vertexCount = 4;
    d.indexCount = 0;
    camera->Lock(d, true);
    // The corners run round the edge, as a fan needs to cover the quad with two triangles. Each
    // row holds the x and y signs, then u and v.
    const float corners[4][4] = {{-1, -1, 0, 0}, {-1, 1, 0, 1}, {1, 1, 1, 1}, {1, -1, 1, 0}};
    for (const auto& c : corners) {
        d.vertexRecord.Position(q.x + c[0] * q.halfWidth, q.y + c[1] * q.halfHeight, 0.0f, 1.0f);
        d.vertexRecord.Color(q.colour);
        d.vertexRecord.UV(c[2], c[3]);
        // Both sets of coordinates match, so the flare texture on stage 1 lies exactly over the
        // halo on stage 0.
        d.vertexRecord.SecondUV(c[2], c[3]);
    }
    // The vertices are written between Lock and Unlock, and the draw follows once they are
    // complete.
    camera->Unlock(d);
    camera->Render(d);
}

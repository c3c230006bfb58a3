/*
 * Turns the settings in boltInfo into bolts that are grown once and then redrawn until their flash
 * ends. Init sets the defaults, so it has to run before the settings are read; Build must follow
 * any change of a name, since it fetches the material, effects and sound and then arms the
 * emitters through Reset. Simulate counts the timers down and, when one runs out, picks an origin
 * and lets GenerateBoltBranch fill that emitter's points and strips. Submit draws whichever
 * emitters still have time left, using the stored geometry, so simulation and drawing share only
 * emitterList and boltInfo.
 */
#include "game/environment/weather/SkyLightning.h"

#include "engine/config/FScope.h"
#include "engine/core/KedoJournal.h"
#include "engine/core/KedoRand.h"
#include "engine/core/KedoRef.h"
#include "engine/core/KedoTime.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/objects/KedoObject.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "game/app/GameWorlds.h"
#include "game/environment/particles/ParticleEmitterDesc.h"
#include "game/environment/particles/ParticleManager.h"
#include "game/environment/sky/Sky.h"
#include "game/environment/sky/SkyFlat.h"
#include "game/environment/sky/SkyKeys.h"
#include "game/environment/sky/SkyWriter.h"
#include "host/os/OS.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

BoltInfo boltInfo{};
KedoObject* SkyLightning::targetList[SkyLightning::kMaxTargets] = {};
int SkyLightning::targetCount = 0;
BoltEmitter SkyLightning::emitterList[SkyLightning::kEmitters] = {};
KedoObject* SkyLightning::sourceObj = nullptr;
KedoMaterial* SkyLightning::material = nullptr;
ParticleEmitterDesc* SkyLightning::skyEffect = nullptr;
ParticleEmitterDesc* SkyLightning::hitEffect = nullptr;
Sound* SkyLightning::sound = nullptr;
// Simulate refreshes these three before any bolt is placed, and GenerateBoltPos and
// GenerateBoltBranch read them instead of taking parameters. The starting values already obey the
// rule used there, right = (-front.z, 0, front.x).
KedoVector3 SkyLightning::front(0.0f, 0.0f, 1.0f);
KedoVector3 SkyLightning::right(-1.0f, 0.0f, 0.0f);
KedoVector3 SkyLightning::posit(0.0f, 0.0f, 0.0f);

namespace {

SkyLightning::Links links;

KedoRenderState SkyLightning_renderStates[] = {{16u, 1}, {10u, 5}, {11u, 2}, {7u, 0},
                                               {1u, 1},  {38u, 0}, {17u, 0}, {}};
// Coordinate set 0, wrap, texture times the vertex colour; linear filtering with mip levels.
KedoSurfaceStage SkyLightning_surfaceStages[] = {{24u, 0}, {11u, 0}, {13u, 1}, {14u, 1}, {2u, 0},
                                                 {3u, 2},  {1u, 4},  {5u, 0},  {6u, 2},  {4u, 4},
                                                 {17u, 2}, {16u, 2}, {18u, 2}, {}};

template <class T>
void ReleaseRef(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

KedoCamera* MainCamera() {
    return gameVisWorld ? gameVisWorld->GetCurrentCamera() : nullptr;
}

void RecordCamera() {
    KedoValue::Record(gameVisWorld ? gameVisWorld->CurrentCameraCrc() : 0u, KedoValue::kUnchecked);
}

// Caps the answer at 1, which callers read as "nothing hit": 0.25 stays 0.25 and 1.7 becomes 1.
// With no ray test linked, the full distance is used.
float RayFraction(const KedoObject* ignore, const KedoVector3& a, const KedoVector3& b) {
    if (!links.rayHit) return 1.0f;
    const float f = links.rayHit(ignore, a, b);
    return f < 1.0f ? f : 1.0f;
}

// Makes the emitter invisible and starts a fresh wait. With delays of 5 and 10 and a random value
// of 0.5, the first bolt comes after 7.5 seconds.
void Arm(BoltEmitter& e) {
    e.timeLeft = 0.0f;
    e.delay = boltInfo.delay[0] + (boltInfo.delay[1] - boltInfo.delay[0]) * KedoRandFloat();
    e.colour = KedoColor(255, 255, 255, 0);
}

int HeldCount(int count) {
    return std::clamp(count, 0, SkyLightning::kEmitters);
}

// The parameter is a reference to the array, so sizeof gives 32 and not the size of a pointer. A
// field of another length will not compile here.
void ReadName(char (&field)[32], FScope* key, const char* what) {
    SkyKeys::CopyName(field, sizeof field, key->NextArgString(), what);
}

} // namespace

void SkyLightning::SetLinks(const Links& l) {
    links = l;
}

// Handles one key of the block per call and only fills boltInfo; nothing is loaded until Build
// runs. Unknown keys are skipped.
void ProcessBoltInfo(FScope* key) {
    BoltInfo& b = boltInfo;
    switch (key->GetNameCRC()) {
    case SkyKeys::Crc("Enabled"):
        b.enabled = key->NextArgInteger() != 0;
        break;
    case SkyKeys::Crc("Count"):
        b.count = HeldCount(key->NextArgInteger());
        break;
    case SkyKeys::Crc("StartWidth"):
        b.startWidth = key->NextArgFloat();
        break;
    case SkyKeys::Crc("Delay"):
        b.delay[0] = key->NextArgFloat();
        b.delay[1] = key->NextArgFloat();
        break;
    case SkyKeys::Crc("Duration"):
        b.duration = key->NextArgFloat();
        break;
    case SkyKeys::Crc("Distance"):
        b.distance = key->NextArgFloat();
        break;
    case SkyKeys::Crc("Sound"):
        ReadName(b.sound, key, "bolt sound");
        break;
    case SkyKeys::Crc("Texture"):
        ReadName(b.texture, key, "bolt texture");
        break;
    case SkyKeys::Crc("SkyEffect"):
        ReadName(b.skyEffect, key, "bolt sky effect");
        break;
    case SkyKeys::Crc("HitEffect"):
        ReadName(b.hitEffect, key, "bolt hit effect");
        break;
    default:
        break;
    }
}

// The key names and argument order must match ProcessBoltInfo, or a saved file will lose settings
// when it is read back.
void SaveBoltInfo(SkyWriter& file) {
    const BoltInfo& b = boltInfo;
    file.Print("BoltInfo()\n{\n");
    file.Print("\tEnabled(%d);\n", b.enabled ? 1 : 0);
    file.Print("\tCount(%d);\n", b.count);
    file.Print("\tStartWidth(%f);\n", double(b.startWidth));
    file.Print("\tDelay(%f, %f);\n", double(b.delay[0]), double(b.delay[1]));
    file.Print("\tDuration(%f);\n", double(b.duration));
    file.Print("\tDistance(%f);\n", double(b.distance));
    file.Print("\tSound(\"%s\");\n", b.sound);
    file.Print("\tTexture(\"%s\");\n", b.texture);
    file.Print("\tSkyEffect(\"%s\");\n", b.skyEffect);
    file.Print("\tHitEffect(\"%s\");\n", b.hitEffect);
    file.Print("}\n\n");
}

void SkyLightning::Init() {
    // Clearing first leaves lightning disabled and all four names empty; the lines below then set
    // the values that should not be zero.
    std::memset(&boltInfo, 0, sizeof boltInfo);
    boltInfo.count = 1;
    boltInfo.startWidth = 0.5f;
    boltInfo.delay[0] = 5.0f;
    boltInfo.delay[1] = 10.0f;
    boltInfo.duration = 0.2f;
    boltInfo.distance = 100.0f;
    AttachObject(&sourceObj, nullptr);
    // The entries are simply forgotten, because the list holds no references to release.
    std::fill(std::begin(targetList), std::end(targetList), nullptr);
    targetCount = 0;
    ReleaseRef(material);
    ReleaseRef(skyEffect);
    ReleaseRef(hitEffect);
    ReleaseRef(sound);
}

void SkyLightning::PostRun() {
    AttachObject(&sourceObj, nullptr);
    ReleaseRef(material);
    ReleaseRef(skyEffect);
    ReleaseRef(hitEffect);
    ReleaseRef(sound);
}

void SkyLightning::Build() {
    ReleaseRef(material);
    ReleaseRef(skyEffect);
    ReleaseRef(hitEffect);
    ReleaseRef(sound);
    KedoVideo* video = KedoCamera::mVideo;
    // Without a video device or a texture name the material is still made, but with render states
    // alone.
    KedoSurface* texture =
        video && boltInfo.texture[0] ? video->UseSurface(boltInfo.texture, SkyKeys::Context(3, 0)) : nullptr;
    material = SkyKeys::FlexibleMaterial(video);
    if (material) {
        material->AttachRenderStates(SkyLightning_renderStates);
        if (texture) {
            material->AttachSurface(texture, 0);
            material->AttachSurfaceStages(SkyLightning_surfaceStages, 0);
        }
    }
    // Gives up the reference taken above on every path, also when no material could be made.
    if (texture) texture->Release();
    // An empty name leaves its pointer null, and Simulate then skips that effect or the sound.
    if (boltInfo.skyEffect[0]) skyEffect = ParticleEmitterDesc::Get(boltInfo.skyEffect);
    if (boltInfo.hitEffect[0]) hitEffect = ParticleEmitterDesc::Get(boltInfo.hitEffect);
    if (boltInfo.sound[0]) sound = SoundEngine::GetSound(boltInfo.sound, false, true);
    Reset();
}

// Arms just the emitters in use. Those above the count keep old timers and geometry, so a larger
// count needs another Reset, as SetCount and Build do.
void SkyLightning::Reset() {
    boltInfo.count = HeldCount(boltInfo.count);
    for (int i = 0; i < boltInfo.count; ++i) Arm(emitterList[i]);
}

void SkyLightning::SetSource(KedoObject* object) {
    AttachObject(&sourceObj, object);
}

// Countdowns already running are left alone; the new range applies when an emitter next draws a
// delay. SetCount, in contrast, rearms everything and ends current flashes.
void SkyLightning::SetDelay(float minimum, float maximum) {
    boltInfo.delay[0] = minimum;
    boltInfo.delay[1] = maximum;
}

void SkyLightning::SetCount(int count) {
    if (count < 0 || count > kEmitters)
        host::os::Report("Sky: lightning count %d is outside 0..%d; held\n", count, kEmitters);
    boltInfo.count = HeldCount(count);
    Reset();
}

void SkyLightning::Simulate(float dt) {
    // Comes before the enabled test so that a source which is no longer live is let go even while
    // lightning is off.
    if (sourceObj && !sourceObj->IsLive()) AttachObject(&sourceObj, nullptr);
    if (!boltInfo.enabled) return;
    RecordCamera();
    // Bolts are placed ahead of the main camera: without one there is nowhere to put them.
    KedoCamera* camera = MainCamera();
    if (!camera) return;
    const KedoMatrix m = camera->GetWorldMatrix();
    posit = KedoVector3(m.position.x, m.position.y, m.position.z);
    front = Flattened(m.front);
    const float len = std::sqrt(front.x * front.x + front.z * front.z);
    // A camera looking straight up or down has no horizontal heading; the fixed direction avoids
    // dividing by zero.
    front = len > 0.0f ? KedoVector3(front.x / len, 0.0f, front.z / len) : KedoVector3(0.0f, 0.0f, 1.0f);
    right = KedoVector3(-front.z, 0.0f, front.x);

    const int count = HeldCount(boltInfo.count);
    for (int i = 0; i < count; ++i) {
        BoltEmitter& e = emitterList[i];
        e.delay -= dt;
        e.timeLeft -= dt;
        // Both timers may run below zero. A negative timeLeft just means the flash is over, while
        // delay reaching zero starts a new bolt.
        if (e.delay > 0.0f) continue;
        int direction;
        if (sourceObj) {
            const KedoVector4& dims = sourceObj->GetDimensions();
            const float r0 = std::sqrt(dims.x * dims.x + dims.y * dims.y + dims.z * dims.z);
            const float a = 3.1415927f * KedoRandFloat();
            // The radius is signed, so half a turn of angle is enough to cover the whole disc.
            // Dimensions of (3, 4, 12) give r0 = 13, and a random value of 1 puts the origin 6.5
            // from the object's position.
            const float r = r0 * (KedoRandFloat() - 0.5f);
            const KedoMatrix w = sourceObj->GetWorldMatrix();
            const float c = std::cos(a) * r, s = std::sin(a) * r;
            e.origin = KedoVector3(w.position.x + w.front.x * c + w.right.x * s,
                                   w.position.y + w.front.y * c + w.right.y * s,
                                   w.position.z + w.front.z * c + w.right.z * s);
            const KedoVector3 end(e.origin.x, e.origin.y - boltInfo.distance, e.origin.z);
            // The ray goes straight down and ignores the source, which would otherwise stop its
            // own bolt. With no hit the length is the full distance.
            e.length = boltInfo.distance * RayFraction(sourceObj, e.origin, end);
            direction = -1;
        } else {
            GenerateBoltPos(&e);
            direction = 1;
        }
        // GenerateBoltBranch appends, so the previous bolt has to be dropped first or the arrays
        // would fill up and later branches be refused.
        e.pointCount = 0;
        e.stripCount = 0;
        // One random number serves twice: bits 16 and 17 give 1 to 4 branches, bits 18 and 19 a
        // depth of 2 to 5.
        const unsigned int n = KedoRand();
        GenerateBoltBranch(&e, e.origin, 64, 0, direction, 1 + int((n >> 16) & 3u), 2 + int((n >> 18) & 3u),
                           boltInfo.startWidth, e.length / 64.0f);
        const KedoQuaternion identity;
        // The trunk is generated before its branches and takes points 0 to 63, so index 63 is its
        // far end and index 0 the origin. Changing the 64 above means changing this index too.
        if (skyEffect && e.pointCount > 63)
            ParticleManager::CreateObject(identity, e.points[63], skyEffect, nullptr);
        if (hitEffect && e.pointCount > 0)
            ParticleManager::CreateObject(identity, e.points[0], hitEffect, nullptr);
        if (sound) {
            sound->PlayInit();
            if (Sample* sample = sound->GetChosenSample()) sample->Play3D(sound, e.origin, 0.0f, -1.0f);
        }
        e.timeLeft = boltInfo.duration;
        // Adding the duration makes the wait count from the end of the flash. With the defaults it
        // is 0.2 + 5 + 5 * random seconds from now.
        e.delay =
            boltInfo.duration + boltInfo.delay[0] + (boltInfo.delay[1] - boltInfo.delay[0]) * KedoRandFloat();
    }
}

// Looks for registered targets within a horizontal circle centred dist ahead of the camera and
// with radius dist, so the circle's edge passes through the camera. If there is none, a ray test
// finds the ground at a random spot to either side of the centre.
void SkyLightning::GenerateBoltPos(BoltEmitter* e) {
    const float dist = boltInfo.distance;
    const KedoVector3 c(posit.x + front.x * dist, posit.y, posit.z + front.z * dist);
    KedoObject* candidates[kMaxTargets];
    int found = 0;
    for (int i = 0; i < targetCount && i < kMaxTargets; ++i) {
        if (!targetList[i]) continue;
        const KedoVector3 p = targetList[i]->GetWorldPosition();
        const float dx = p.x - c.x, dz = p.z - c.z;
        if (dx * dx + dz * dz <= dist * dist) candidates[found++] = targetList[i];
    }
    if (found > 0) {
        e->origin = candidates[(KedoRand() >> 8) % unsigned(found)]->GetWorldPosition();
        e->length = dist;
        return;
    }
    const float side = dist * (KedoRandFloat() - 0.5f);
    const float x = c.x + right.x * side, z = c.z + right.z * side;
    const KedoVector3 top(x, posit.y + dist, z), bottom(x, posit.y - dist, z);
    // Fraction 0 gives the top and 1 the bottom. With the camera at height 10 and a distance of
    // 100 the ray runs from 110 to -90, and a hit at 0.5 puts the origin at 10.
    e->origin = KedoVector3(x, top.y + RayFraction(nullptr, top, bottom) * (bottom.y - top.y), z);
    if (!(skyInfo.enableBits & SKY_ENABLE_FLAT)) {
        e->length = dist;
        return;
    }
    // Up to the flat cloud layer, which rises with the square of the distance from the camera.
    const float base = skyFlatInfo.height[0] + ((skyInfo.enableBits & SKY_ENABLE_FIXED) ? posit.y : 0.0f);
    const float span = skyFlatInfo.height[1] - skyFlatInfo.height[0];
    RecordCamera();
    KedoCamera* camera = MainCamera();
    // Rounds the far plane down to a multiple of 128, so 1000 becomes 896. Below 128 the result is
    // 0, and the last line then uses the base height instead of dividing by it.
    const float r = camera ? 128.0f * std::trunc(camera->GetFarPlane() / 128.0f) : 0.0f;
    const float dx = e->origin.x - posit.x, dz = e->origin.z - posit.z;
    const float d2 = dx * dx + dz * dz;
    // With layer heights 100 and 300, a bolt at half the radius r meets the layer at 100 + 200 *
    // 0.25 = 150; from an origin at height 10 its length is 140.
    e->length = r > 0.0f ? base + span * d2 / (r * r) - e->origin.y : base - e->origin.y;
}

// Appends one strip of n points and then calls itself for the side branches, with depth falling by
// one each time so that the recursion ends. L is the vertical step and stays the same at every
// level.
void SkyLightning::GenerateBoltBranch(BoltEmitter* e, const KedoVector3& start, int n, int side, int dir,
                                      int b, int depth, float w, float L) {
    // A branch that does not fit is left out whole and not shortened. These tests are all that
    // keeps the writes below inside the arrays.
    if (depth <= 0 || e->stripCount + 1 >= BoltEmitter::kStrips ||
        e->pointCount + n >= BoltEmitter::kPoints - 1)
        return;
    BoltStrip& strip = e->strips[e->stripCount++];
    const int first = e->pointCount;
    strip.first = first;
    strip.last = first + n - 1;
    strip.width = w;
    e->points[e->pointCount++] = start;
    const float r1 = KedoRandFloat();
    const float r2 = KedoRandFloat();
    const float d0 = 0.25f * (r2 - r1) + float(side);
    float x = 0.0f;
    for (int i = 1; i < n; ++i) {
        const float a = KedoRandFloat(), bb = KedoRandFloat(), c = KedoRandFloat(), d = KedoRandFloat();
        // Keeps 0.625 of the offset from the drift d0 and adds a random kick. With d0 = 0 and no
        // kick, 0.8 becomes 0.5, so the line wanders but is drawn back to its heading.
        x = d0 + 0.625f * (x - d0) + a * bb - c * d;
        const KedoVector3& prev = e->points[e->pointCount - 1];
        e->points[e->pointCount++] =
            KedoVector3(prev.x + right.x * (x * L), prev.y + float(dir) * L, prev.z + right.z * (x * L));
    }
    if (depth <= 1) return;
    for (int j = 0; j < b; ++j) {
        const unsigned int m = KedoRand() >> 16;
        // Spaces the branches evenly along the strip: 64 points and 3 branches give k = 16, 32 and
        // 48.
        const int k = ((j + 1) * n) / (b + 1);
        // Branches run downward, so on a rising strip the room below is k points and on a falling
        // one n - k. The length is between a quarter and just under half of that, 12 to 23 points
        // for 48, and at least 2 so that the strip has a segment.
        const int rem = dir > 0 ? k : n - k;
        const int len = std::max(2, int((unsigned(rem) + ((m * unsigned(rem)) >> 16)) >> 2));
        // A branch off a straight strip leans to a random side, and a branch off a leaning one
        // goes straight again.
        const int branchSide = side == 0 ? ((m & 2u) ? -1 : 1) : 0;
        GenerateBoltBranch(e, e->points[first + k], len, branchSide, -1, int(m & 1u) + 1, depth - 1, w / 2.0f,
                           L);
    }
}

void SkyLightning::Submit(KedoCamera* camera) {
    if (!boltInfo.enabled || !camera || !MainCamera()) return;
    const int count = HeldCount(boltInfo.count);
    for (int i = 0; i < count; ++i) {
        BoltEmitter& e = emitterList[i];
        if (!(e.timeLeft > 0.0f)) continue;
        // While paused the last alpha is kept, so the bolt stands still instead of flickering.
        if (!KedoTime::IsPaused()) {
            const float f = boltInfo.duration != 0.0f ? e.timeLeft / boltInfo.duration : 1.0f;
            // The ceiling falls as the flash ages: alpha is 0 to 254 at the start and 0 to 154
            // halfway. The 55 also keeps the divisor above zero when little time is left.
            e.colour.a = uint8_t(KedoRand() % unsigned(int(200.0f * f) + 55));
        }
        RenderBoltSegs(camera, &e, e.colour);
    }
}

void SkyLightning::RenderBoltSegs(KedoCamera* camera, BoltEmitter* e, KedoColor colour) {
    // The points are already in world space, so the world matrix must be identity.
    const KedoMatrix* identity = &identityMatrix;
    camera->SetWorldMatrix(1, &identity);
    const KedoMatrix cm = camera->GetWorldMatrix();
    const KedoVector3 f(cm.front.x, cm.front.y, cm.front.z);
    for (int s = 0; s < e->stripCount; ++s) {
        const BoltStrip& strip = e->strips[s];
        KedoRenderDescriptor d(camera);
        d.format = KEDO_FORMAT_DIFFUSE | KEDO_FORMAT_SPECULAR | KEDO_FORMAT_TEX1;
        d.material = material;
        d.primitive = KedoRenderDescriptor::kTriangleStrip;
        d.vertexCount = 2 * (strip.last - strip.first + 1);
        camera->Lock(d, true);
        for (int i = strip.first; i <= strip.last; ++i) {
            const KedoVector3& p = e->points[i];
            // Neighbours are clamped to the strip's ends, so an end point takes its direction from
            // its single segment and not from another strip's points.
            const KedoVector3& n = e->points[std::min(i + 1, strip.last)];
            const KedoVector3& q = e->points[std::max(i - 1, strip.first)];
            const KedoVector3 t(n.x - q.x, n.y - q.y, n.z - q.z);
            // The cross product of the bolt's direction and the camera's front is perpendicular to
            // both, which turns the ribbon towards the viewer.
            KedoVector3 s3(t.y * f.z - t.z * f.y, t.z * f.x - t.x * f.z, t.x * f.y - t.y * f.x);
            const float len = std::sqrt(s3.x * s3.x + s3.y * s3.y + s3.z * s3.z);
            // Zero length occurs where the bolt runs along the view direction; the ribbon then
            // narrows to nothing instead of dividing by zero. The offset goes to both sides, so a
            // strip width of 0.5 draws a ribbon 1.0 wide.
            const float k = len > 0.0f ? strip.width / len : 0.0f;
            s3 = KedoVector3(s3.x * k, s3.y * k, s3.z * k);
            d.vertexRecord.Position(p.x - s3.x, p.y - s3.y, p.z - s3.z);
            d.vertexRecord.Color(colour);
            d.vertexRecord.SpecularColor(KedoColor(255, 0, 0, 0));
            d.vertexRecord.UV(0.0f, 1.0f);
            d.vertexRecord.Position(p.x + s3.x, p.y + s3.y, p.z + s3.z);
            d.vertexRecord.Color(colour);
            d.vertexRecord.SpecularColor(KedoColor(255, 0, 0, 0));
            d.vertexRecord.UV(0.0f, 0.0f);
        }
        camera->Unlock(d);
        camera->Render(d);
    }
}

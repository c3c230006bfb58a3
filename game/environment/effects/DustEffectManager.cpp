/*
 * Simulates one shared set of motes and draws the same set many times over the ground.
 * ProcessConfig and the console handler fill static settings, Spawn turns them into motes, and
 * Update advances the fade and then moves and ages the motes. Render builds one quad buffer per
 * view, which RenderPatches draws once for each accepted patch. Nothing is drawn without a
 * material, which SetTexture creates, a registered sGround and a visible mAlpha. Settings that
 * shape a mote act when it next spawns, while count, alpha, height limits and stretch act on the
 * next view.
 */
#include "game/environment/effects/DustEffectManager.h"

#include "engine/config/Console.h"
#include "engine/config/FScope.h"
#include "engine/config/VarSys.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoRand.h"
#include "engine/core/KedoTrig.h"
#include "engine/render/KedoCamera.h"
#include "engine/render/KedoRenderDescriptor.h"
#include "engine/render/KedoTxLight.h"
#include "engine/render/KedoVideo.h"
#include "engine/scene/surfaces/KedoMaterial.h"
#include "engine/scene/surfaces/KedoRenderState.h"
#include "engine/scene/surfaces/KedoSurface.h"
#include "game/environment/sky/SkyWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kTwoPi = 6.2831853f;
// Used both as half the width of the spawn box and as the patch spacing at scale 1. Motes spawn
// from about -50 to 50 while patches stand 50 apart, so neighbouring patches overlap.
constexpr float kBox = 50.0f;

KedoRenderState Dust_renderStates[] = {{38u, 0}, {17u, 0}, {7u, 0}, {18u, 0}, {0u, 0}};
KedoSurfaceStage Dust_surfaceStages0[] = {{16u, 2}, {17u, 2}, {24u, 0}, {11u, 0}, {2u, 2}, {3u, 0},
                                          {1u, 4},  {5u, 2},  {6u, 0},  {4u, 4},  {0u, 0}};

// Initialize registers these leaves, and Process compares against the same names. A name added
// here also needs a branch in Process, or the command exists and does nothing.
const char* const kCommands[] = {"minvelocity",   "maxvelocity",   "minstartheight",  "maxstartheight",
                                 "maxheight",     "minheight",     "maxparticlesize", "minparticlesize",
                                 "startrotation", "rotationspeed", "Color",           "colorrandomval",
                                 "alpha",         "numparticles",  "Texture",         "particlelifetime"};

// Hashes the full path, because that is what the handler receives. The longest leaf,
// particlelifetime, makes 31 characters, well inside the 64; a longer path would be cut and hash
// differently.
unsigned int CommandCrc(const char* leaf) {
    char path[64];
    std::snprintf(path, sizeof path, "sky.dusteffect.%s", leaf);
    return CalcLowerCRC(path, 0);
}

// A colour channel plus its random part, held to a byte rather than wrapped. The random part is
// the file's number, so the sum may lie beyond an int's range (or be a NaN, held to 0): it
// saturates before it is held.
uint8_t Channel(int base, float extra) {
    // For example 120 + 30 * 0.5 gives 135, while 250 + 100 gives 350 and is held at 255.
    return uint8_t(std::clamp(InternalTrig::TruncateSaturating(float(base) + extra), 0, 255));
}

void ReadFloats(FScope* key, float* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = key->NextArgFloat();
}

// The result tells whether the argument was given; callers store the value only when it is true.
bool ArgFloat(unsigned int n, float& value) {
    return Console::GetArgFloat(n, value);
}

} // namespace

// With first set, the life gets a random start so that a freshly read block does not hold motes
// that all expire together. Later respawns begin with a full life.
void DustEffectManager::Spawn(DustParticle& p, bool first) {
    const float r0 = first ? KedoRandFloat() : 0.0f;
    p.position.x = 2.0f * kBox * (KedoRandFloat() - 0.5f);
    p.position.z = 2.0f * kBox * (KedoRandFloat() - 0.5f);
    p.position.y = mMinStartHeight + (mMaxStartHeight - mMinStartHeight) * KedoRandFloat();
    p.velocity.x = mMinVelocity[0] + (mMaxVelocity[0] - mMinVelocity[0]) * KedoRandFloat();
    p.velocity.y = mMinVelocity[1] + (mMaxVelocity[1] - mMinVelocity[1]) * KedoRandFloat();
    p.velocity.z = mMinVelocity[2] + (mMaxVelocity[2] - mMinVelocity[2]) * KedoRandFloat();
    p.fadeIn = 0.0f;
    // Up to half a lifetime is added. With mLifeTime 5 and random values from 0 to 1, a first
    // spawn lives 0 to 7.5 seconds and a respawn 5 to 7.5.
    const float spread = 0.5f * mLifeTime * KedoRandFloat();
    p.life = (first ? mLifeTime * r0 : mLifeTime) + spread;
    p.size = mMinParticleSize + (mMaxParticleSize - mMinParticleSize) * KedoRandFloat();
    p.angle = mStartRot * kTwoPi * KedoRandFloat();
    p.spin = mRotSpeed * (KedoRandFloat() - 0.5f);
    const float r = KedoRandFloat(), g = KedoRandFloat(), b = KedoRandFloat();
    // The alpha is carried over unchanged because Render recomputes it for each view; the random
    // part only ever moves the three colour channels.
    p.colour = KedoColor(Channel(mColor.r, mColorRandomVal * r), Channel(mColor.g, mColorRandomVal * g),
                         Channel(mColor.b, mColorRandomVal * b), p.colour.a);
}

void DustEffectManager::Initialize() {
    if (VarSys::gScope) {
        VarSys::RegisterHandler("sky.dusteffect", Process, VarSys::kCallBack);
        for (const char* leaf : kCommands) {
            char path[64];
            std::snprintf(path, sizeof path, "sky.dusteffect.%s", leaf);
            VarSys::CreateCmd(path, 0);
        }
    }
    // Stops a running fade where it is; mAlpha keeps its present value.
    mAlphaTime = 0.0f;
}

void DustEffectManager::Release() {
    if (mMaterial) mMaterial->Release();
    // Cleared so that a second Release does nothing and CreateMaterial can build a new material
    // later.
    mMaterial = nullptr;
    // Takes the registered commands away with their parent item. Settings and motes are left as
    // they are.
    if (VarSys::gScope) VarSys::DeleteItem("sky.dusteffect");
}

void DustEffectManager::CreateMaterial() {
    // An existing material is kept, so repeated texture changes reuse it. Without a video device
    // nothing is created, and a later SetTexture tries again.
    if (mMaterial || !KedoCamera::mVideo) return;
    KedoMaterialDesc desc{};
    desc.kind = CalcStrID("FlexibleMaterial", 0);
    mMaterial = KedoCamera::mVideo->CreateMaterial(desc);
    if (!mMaterial) return;
    mMaterial->AttachRenderStates(Dust_renderStates);
    mMaterial->AttachSurfaceStages(Dust_surfaceStages0, 0);
}

void DustEffectManager::SetTexture(const char* name) {
    // The name is stored before anything can return early, so Save can write it even when no
    // device exists. Names beyond 63 characters are cut.
    std::snprintf(mTextureName, sizeof mTextureName, "%s", name ? name : "");
    CreateMaterial();
    if (!mMaterial || !KedoCamera::mVideo || !mTextureName[0]) return;
    if (KedoSurface* surface = KedoCamera::mVideo->UseSurface(mTextureName, SURFACE_CONTEXT{})) {
        mMaterial->AttachSurface(surface, 0);
        // This function gives up its own hold on the surface, and does so only after the material
        // has it attached.
        surface->Release();
    }
}

void DustEffectManager::ProcessConfig(FScope* scope) {
    // Keys may come in any order. A key that is absent leaves its setting as it was, and an
    // unknown key is skipped.
    while (FScope* key = scope->NextFunction()) {
        switch (key->GetNameCRC()) {
        case CalcLowerCRC("Texture", 0):
            SetTexture(key->NextArgString());
            break;
        // Saved blocks name the height limits "HeightLimits": both names are read.
        case CalcLowerCRC("MaxHeight", 0):
        case CalcLowerCRC("HeightLimits", 0):
            mMinHeight = key->NextArgFloat();
            mMaxHeight = key->NextArgFloat();
            break;
        case CalcLowerCRC("MinVelocity", 0):
            ReadFloats(key, mMinVelocity, 3);
            break;
        case CalcLowerCRC("MaxVelocity", 0):
            ReadFloats(key, mMaxVelocity, 3);
            break;
        case CalcLowerCRC("StartHeight", 0):
            mMinStartHeight = key->NextArgFloat();
            mMaxStartHeight = key->NextArgFloat();
            break;
        case CalcLowerCRC("ParticleSize", 0):
            mMinParticleSize = key->NextArgFloat();
            mMaxParticleSize = key->NextArgFloat();
            break;
        case CalcLowerCRC("Rotation", 0):
            mStartRot = key->NextArgFloat();
            mRotSpeed = key->NextArgFloat();
            break;
        case CalcLowerCRC("Color", 0): {
            // Channels are bytes: values outside 0 to 255 are held to them.
            const auto channel = [key] { return uint8_t(std::clamp(key->NextArgInteger(), 0, 255)); };
            // Separate declarators are evaluated left to right, so the numbers are taken in file
            // order; as arguments of one call their order would not be fixed.
            const uint8_t r = channel(), g = channel(), b = channel();
            mColor = KedoColor(r, g, b, mColor.a);
            // The fourth number is the dust's strength and not mColor's alpha. Setting both values
            // shows the dust at once and gives fades their target.
            mAlpha = mOrigAlpha = float(channel());
            break;
        }
        case CalcLowerCRC("ColorRandom", 0):
            mColorRandomVal = key->NextArgFloat();
            break;
        case CalcLowerCRC("NumParticles", 0):
            // Only the upper end is limited here, so a negative count can be stored. The loop
            // below clamps it and Update and Render return on it.
            mNumParticles = std::min(key->NextArgInteger(), kMaxParticles);
            break;
        case CalcLowerCRC("LifeTime", 0):
            mLifeTime = key->NextArgFloat();
            break;
        case CalcLowerCRC("StretchFactor", 0):
            mStretchFactor = key->NextArgFloat();
            break;
        default:
            break;
        }
    }
    // Spawning waits until the whole block is read, so the ranges apply whatever the order of the
    // keys. Motes above the count keep their state; an untouched one has life -1 and is spawned by
    // the first Update that gets past its early return.
    for (int i = 0; i < std::clamp(mNumParticles, 0, kMaxParticles); ++i) Spawn(mParticles[i], true);
}

void DustEffectManager::Save(SkyWriter& file) {
    // A full strength of 0 means there is no dust to describe, so no block is written.
    if (mOrigAlpha == 0.0f) return;
    file.Print("DustEffect()\n{\n");
    file.Print("\tTexture(\"%s\");\n", mTextureName);
    file.Print("\tHeightLimits(%f, %f);\n", double(mMinHeight), double(mMaxHeight));
    file.Print("\tMinVelocity(%f, %f, %f);\n", double(mMinVelocity[0]), double(mMinVelocity[1]),
               double(mMinVelocity[2]));
    file.Print("\tMaxVelocity(%f, %f, %f);\n", double(mMaxVelocity[0]), double(mMaxVelocity[1]),
               double(mMaxVelocity[2]));
    file.Print("\tStartHeight(%f, %f);\n", double(mMinStartHeight), double(mMaxStartHeight));
    file.Print("\tParticleSize(%f, %f);\n", double(mMinParticleSize), double(mMaxParticleSize));
    file.Print("\tRotation(%f, %f);\n", double(mStartRot), double(mRotSpeed));
    // Writes mOrigAlpha instead of mAlpha, so saving in the middle of a fade keeps the full
    // strength. Any fraction is cut.
    file.Print("\tColor(%i, %i, %i, %i);\n", mColor.r, mColor.g, mColor.b, int(mOrigAlpha));
    file.Print("\tColorRandom(%f);\n", double(mColorRandomVal));
    file.Print("\tNumParticles(%i);\n", mNumParticles);
    file.Print("\tLifeTime(%f);\n", double(mLifeTime));
    file.Print("\tStretchFactor(%f);\n", double(mStretchFactor));
    file.Print("}\n\n");
}

void DustEffectManager::FadeIn(float seconds) {
    if (seconds == 0.0f)
        mAlpha = mOrigAlpha;
    else
        mAlphaVel = (mOrigAlpha - mAlpha) / seconds;
    // Also set when seconds is 0, which cancels a fade still running; otherwise Update would move
    // the alpha away again.
    mAlphaTime = seconds;
}

// Leaves mOrigAlpha alone, since FadeIn needs it to find its way back.
void DustEffectManager::FadeOut(float seconds) {
    if (seconds == 0.0f)
        mAlpha = 0.0f;
    else
        mAlphaVel = -mAlpha / seconds;
    mAlphaTime = seconds;
}

void DustEffectManager::Update(float step) {
    if (mAlphaTime > 0.0f) {
        // The last step is shortened to the time left, so the alpha stops at its target: with 0.3
        // seconds left, a step of 0.5 counts as 0.3.
        const float t = std::min(step, mAlphaTime);
        mAlphaTime -= t;
        mAlpha += t * mAlphaVel;
    }
    // This test must follow the fade above. If it came first, dust at alpha 0 would return here
    // each time and could not fade in.
    if (mNumParticles <= 0 || mAlpha <= 0.0001f) return;
    // Walks the whole array and not just mNumParticles, so motes above the count are already alive
    // when the count is raised.
    for (DustParticle& p : mParticles) {
        if (p.life < 0.0f) {
            Spawn(p, false);
            // A respawned mote waits for the next step to move. Its fadeIn is 0, so its jump to a
            // new place is not seen.
            continue;
        }
        p.position.x += p.velocity.x * step;
        p.position.y += p.velocity.y * step;
        p.position.z += p.velocity.z * step;
        p.life -= step;
        p.angle += p.spin * step;
        // Reaches full strength one second after the spawn.
        if (p.fadeIn < 1.0f) p.fadeIn = std::min(p.fadeIn + step, 1.0f);
    }
}

int DustEffectManager::DrawnCount(const KedoVector3& front) {
    // Half the motes for a level view, all of them looking straight up or down, for a front of
    // unit length. The count is limited first because Render uses the result to index mParticles.
    return int(float(std::min(mNumParticles, kMaxParticles)) * (0.5f + 0.5f * std::fabs(front.y)));
}

float DustEffectManager::MoteFade(const DustParticle& p, int i, int n) {
    float a = std::clamp(p.life, 0.0f, 1.0f);
    // The last four motes of the drawn range are dimmed in steps: with n = 10, motes 6 to 9 get
    // 0.8, 0.6, 0.4 and 0.2. As the view tilts and n changes, motes at the end of the range thus
    // come and go faintly.
    if (i > n - 5) a *= 0.2f * float(n - i);
    return a;
}

void DustEffectManager::PatchBase(const KedoMatrix& camera, float scale, float& x0, float& z0) {
    const float patch = kBox * scale;
    const KedoVector3 w = camera.front;
    KedoVector3 ahead(0.0f, 0.0f, 0.0f);
    // Looking almost straight up or down leaves no usable horizontal direction, so the grid is
    // then centred on the camera itself.
    if (std::fabs(w.y) < 0.9999f) {
        const float h = std::sqrt(w.x * w.x + w.z * w.z);
        if (h > 0.0f) ahead = w * (1.0f / h);
    }
    const KedoVector3 centre = KedoVector3(camera.position) + ahead * (1.95f * patch);
    // Snapping to whole patches fixes the grid to the world, so motes do not slide along with the
    // camera. The rounding goes toward zero: x = 130 gives 100 and z = -70 gives -50, with patches
    // of 50.
    x0 = patch * std::trunc(centre.x / patch);
    z0 = patch * std::trunc(centre.z / patch);
}

bool DustEffectManager::PatchDrawn(float x, float z, float patch, float& height) {
    if (!sGround) return false;
    float sum = 0.0f;
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j) {
            float y = 0.0f;
            // Nine samples, a quarter patch apart, are averaged. The lookup's result is not used;
            // if it leaves y alone, that sample counts as height 0.
            sGround(x + float(i) * 0.25f * patch, z + float(j) * 0.25f * patch, y);
            sum += y;
        }
    height = sum / 9.0f;
    // Both limits are exclusive. The height is written even when the patch is refused.
    return mMinHeight < height && height < mMaxHeight;
}

void DustEffectManager::Render(KedoCamera* camera) {
    // The motes move and respawn in Update; the patches are chosen by a pure ground lookup and the
    // motes' fades are only read here. Without drawing nothing of this walk is kept.
    if (!camera || !KedoVideo::Drawing()) return;
    if (!mMaterial || mNumParticles <= 0 || mAlpha < 0.0001f) return;
    const KedoMatrix world = camera->GetWorldMatrix();
    const KedoVector3 right = world.right, up = world.up, front = world.front;
    const int n = DrawnCount(front);
    if (n <= 0) return;
    KedoRenderDescriptor d(camera);
    d.format = KEDO_FORMAT_DIFFUSE | KEDO_FORMAT_TEX1;
    d.material = mMaterial;
    d.primitive = KedoRenderDescriptor::kTriangleList;
    // Four corners and six indices per mote. With at most 100 motes the highest vertex number is
    // 399, which fits the 16-bit indices.
    d.vertexCount = 4 * n;
    d.indexCount = 6 * n;
    camera->Lock(d, true);
    const float us[4] = {1, 0, 1, 0}, vs[4] = {0, 0, 1, 1};
    for (int i = 0; i < n; ++i) {
        DustParticle& p = mParticles[i];
        // For example mAlpha 128, half faded in and the last mote of the range gives 128 * 0.5 *
        // 0.2 = 12.8, cut to 12.
        p.colour.a = uint8_t(int(mAlpha * p.fadeIn * MoteFade(p, i, n)));
        // The file's rotation speeds can turn a mote by any amount: saturated, not undefined.
        const int k = InternalTrig::TruncateSaturating(p.angle * 81.4873276f) & 511;
        const float s = std::sin(kTwoPi * float(k) / 512.0f), c = std::cos(kTwoPi * float(k) / 512.0f);
        // Moved half a size back against the view direction, toward the camera.
        const KedoVector3 centre = p.position - front * (0.5f * p.size);
        // The two axes stay perpendicular as they turn in the view plane. The corners lie one size
        // to each side of the centre, so a mote of size 6 is 12 wide.
        const KedoVector3 a = (right * c + up * s) * p.size;
        const KedoVector3 b = (up * c - right * s) * p.size;
        const KedoVector3 corners[4] = {centre + a + b, centre + a - b, centre - a + b, centre - a - b};
        for (int v = 0; v < 4; ++v) {
            d.vertexRecord.Position(corners[v].x, corners[v].y, corners[v].z);
            d.vertexRecord.Color(p.colour);
            d.vertexRecord.UV(us[v], vs[v]);
        }
        if (d.indices) {
            const uint16_t base = uint16_t(4 * i);
            // Two triangles sharing the edge between corners 1 and 2, both wound the same way.
            const uint16_t tri[6] = {uint16_t(base + 2), base,
                                     uint16_t(base + 1), uint16_t(base + 2),
                                     uint16_t(base + 1), uint16_t(base + 3)};
            for (int t = 0; t < 6; ++t) d.indices[6 * i + t] = tri[t];
        }
    }
    // The buffer must be complete and unlocked before the patches draw it, since each of them uses
    // this same data.
    camera->Unlock(d);
    // Switched off just for the patch draws and left enabled afterwards.
    KedoTxLight::s_enable = false;
    RenderPatches(camera, d, 1.0f);
    KedoTxLight::s_enable = true;
}

void DustEffectManager::RenderPatches(KedoCamera* camera, KedoRenderDescriptor& buffer, float scale) {
    const float patch = kBox * scale;
    const KedoMatrix world = camera->GetWorldMatrix();
    float x0 = 0.0f, z0 = 0.0f;
    PatchBase(world, scale, x0, z0);
    if (!sGround) return;
    // A grid of 7 by 7 around the base corner, so up to 49 draws reaching three patches to each
    // side.
    for (int a = -3; a <= 3; ++a) {
        for (int b = -3; b <= 3; ++b) {
            const float x = x0 + float(b) * patch, z = z0 + float(a) * patch;
            float y = 0.0f;
            if (!PatchDrawn(x, z, patch, y)) continue;
            KedoMatrix m;
            // Stretches heights above the patch's ground: with a factor of 2, a mote at local
            // height 1 stands 2 above it. The matrix has no rotation, so quads built from the
            // camera's axes keep their facing.
            m.up = KedoVector4(0.0f, mStretchFactor, 0.0f, 0.0f);
            m.position = KedoVector4(x, y, z, 1.0f);
            const KedoMatrix* placed = &m;
            camera->SetWorldMatrix(1, &placed);
            camera->Render(buffer);
        }
    }
}

void DustEffectManager::Process(unsigned int crc) {
    float f[3];
    int v[3];
    // A missing argument keeps its component, so a command given without arguments just reports
    // the present values.
    auto three = [&](float* out) {
        for (unsigned int i = 0; i < 3; ++i)
            if (ArgFloat(i + 1, f[i])) out[i] = f[i];
    };
    auto one = [&](float& out) {
        if (ArgFloat(1, f[0])) out = f[0];
    };
    // CommandCrc formats its text at run time and cannot serve as a case label, hence a chain of
    // comparisons where ProcessConfig has a switch.
    if (crc == CommandCrc("minvelocity")) {
        three(mMinVelocity);
        Console::Message("     minvelocity = %f %f %f", double(mMinVelocity[0]), double(mMinVelocity[1]),
                         double(mMinVelocity[2]));
    } else if (crc == CommandCrc("maxvelocity")) {
        three(mMaxVelocity);
        Console::Message("     maxvelocity = %f %f %f", double(mMaxVelocity[0]), double(mMaxVelocity[1]),
                         double(mMaxVelocity[2]));
    } else if (crc == CommandCrc("minstartheight")) {
        one(mMinStartHeight);
        Console::Message("     minstartheight = %f", double(mMinStartHeight));
    } else if (crc == CommandCrc("maxstartheight")) {
        one(mMaxStartHeight);
        Console::Message("     maxstartheight = %f", double(mMaxStartHeight));
    } else if (crc == CommandCrc("maxheight")) {
        one(mMaxHeight);
        Console::Message("     maxheight = %f", double(mMaxHeight));
    } else if (crc == CommandCrc("minheight")) {
        one(mMinHeight);
        Console::Message("     minheight = %f", double(mMinHeight));
    } else if (crc == CommandCrc("maxparticlesize")) {
        one(mMaxParticleSize);
        Console::Message("     maxsize = %f", double(mMaxParticleSize));
    } else if (crc == CommandCrc("minparticlesize")) {
        one(mMinParticleSize);
        Console::Message("     minsize = %f", double(mMinParticleSize));
    } else if (crc == CommandCrc("startrotation")) {
        one(mStartRot);
    } else if (crc == CommandCrc("rotationspeed")) {
        one(mRotSpeed);
    } else if (crc == CommandCrc("Color")) {
        // Starts from the present colour so that omitted channels stay. Motes already in the air
        // keep their colour until they respawn.
        uint8_t c[3] = {mColor.r, mColor.g, mColor.b};
        for (unsigned int i = 0; i < 3; ++i)
            if (Console::GetArgInteger(i + 1, v[i])) c[i] = uint8_t(v[i]);
        mColor = KedoColor(c[0], c[1], c[2], mColor.a);
    } else if (crc == CommandCrc("colorrandomval")) {
        one(mColorRandomVal);
    } else if (crc == CommandCrc("alpha")) {
        one(mAlpha);
        // The new value also becomes the strength that FadeIn returns to and Save writes.
        mOrigAlpha = mAlpha;
        Console::Message("     alpha = %f", double(mAlpha));
    } else if (crc == CommandCrc("numparticles")) {
        if (ArgFloat(1, f[0])) mNumParticles = std::min(int(f[0]), kMaxParticles);
        Console::Message("     numparticles = %f", double(float(mNumParticles)));
    } else if (crc == CommandCrc("Texture")) {
        const char* name = nullptr;
        if (Console::GetArgString(1, name) && name) SetTexture(name);
    } else if (crc == CommandCrc("particlelifetime")) {
        one(mLifeTime);
    }
}

/*
 * Reads particle descriptions from their files, shares them by name and works out particle values
 * from them at draw time. Get searches the list first; otherwise ProcessConfig calls
 * LoadParticleEmitterDesc, which builds the description with ReadInline and ScopeHandler and
 * passes it back through gNewParticleEmitterDesc. A key can name another description, so Get can
 * run inside itself, and the load stack and that pointer are restored after each nested read. The
 * list holds plain pointers, not references, and the destructor takes the entry out. For a draw,
 * SetupParticle comes before UpdateParticle, with Particle::sRandSeed set by the caller.
 */
#include "game/environment/particles/ParticleEmitterDesc.h"

#include "engine/config/FScope.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoMatrix.h"
#include "engine/core/MemProfiler.h"
#include "game/environment/ColorUtil.h"
#include "game/environment/particles/Particle.h"
#include "game/environment/particles/ParticleGeometryEmitterDesc.h"
#include "game/environment/particles/ParticleGeometryLightDesc.h"
#include "game/environment/particles/ParticleGeometryMeshDesc.h"
#include "game/environment/particles/ParticleGeometryStreakDesc.h"
#include "game/environment/particles/ParticleGeometryTextureDesc.h"
#include "game/environment/particles/ParticleKeys.h"
#include "game/environment/particles/ParticleState.h"
#include "host/os/OS.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

KEDO_TYPE_DEFINE(ParticleEmitterDesc);

KedoVisList<ParticleEmitterDesc*>* ParticleEmitterDesc::sList = nullptr;
ParticleEmitterDesc* ParticleEmitterDesc::gNewParticleEmitterDesc = nullptr;
int ParticleEmitterDesc::sNumScreens = 1;
float ParticleEmitterDesc::sLOD_DistAdder = 0.0f;

namespace {

constexpr float kPi = 3.141593f;
constexpr unsigned int kMemCategory = 6;

// Name ids of the descriptions being read by Get right now, outermost first.
unsigned int gLoading[ParticleEmitterDesc::kMaxLoadDepth];
int gLoadDepth = 0;

KedoVisList<ParticleEmitterDesc*>& List() {
    if (!ParticleEmitterDesc::sList) ParticleEmitterDesc::sList = new KedoVisList<ParticleEmitterDesc*>();
    return *ParticleEmitterDesc::sList;
}

// A colour channel as a byte; values a file puts outside 0..255 are held at the ends.
std::uint8_t ChannelByte(float value) {
    // The negated test also sends NaN to 0, which a plain value <= 0 would let through to a
    // conversion with no defined result. Fractions are cut: 127.9 gives 127.
    if (!(value > 0.0f)) return 0;
    if (value >= 255.0f) return 255;
    return std::uint8_t(value);
}

} // namespace

ParticleEmitterDesc::ParticleEmitterDesc(const char* name) : KedoVisUnknown(name) {
    std::snprintf(mName, sizeof mName, "%s", name ? name : "");
}

ParticleEmitterDesc::~ParticleEmitterDesc() {
    // Inline descriptions were never listed and skip the search. A listed one must leave before it
    // is freed, or Get would hand out a dangling pointer.
    if (mListed && sList) {
        for (auto* node = sList->GetFirst(); node; node = node->GetNext()) {
            if (node->GetValue() == this) {
                sList->Remove(node);
                break;
            }
        }
    }
    if (mGeometry) mGeometry->Release();
    if (mParticleEmitter) mParticleEmitter->Release();
    if (mNextEmitter) mNextEmitter->Release();
    if (mStates) mStates->Release();
}

ParticleEmitterDesc* ParticleEmitterDesc::Get(const char* name) {
    if (!name) return nullptr;
    // The id comes from the name as passed, so "fx" and "fx.pse" are listed as separate
    // descriptions although both read fx.pse.
    const unsigned int id = CalcStrID(name, 0);
    for (auto* node = List().GetFirst(); node; node = node->GetNext()) {
        if (node->GetValue()->GetNameCRC() == id) {
            node->GetValue()->AddRef();
            return node->GetValue();
        }
    }
    // A file that names itself (or a file naming it) as a sub-emitter would be read again and
    // again without end: such a name gives no description.
    for (int i = 0; i < gLoadDepth; ++i) {
        if (gLoading[i] == id) {
            host::os::Report("Particle emitter '%s' names itself as a sub-emitter\n", name);
            return nullptr;
        }
    }
    // gLoading has slots 0 to 15, so this has to be checked before the push below.
    if (gLoadDepth == kMaxLoadDepth) {
        host::os::Report("Particle emitter '%s' is nested too deeply\n", name);
        return nullptr;
    }
    MemProfiler::Start(name, kMemCategory);
    char path[256];
    const std::size_t length = std::strlen(name);
    // A name like fx.pse is used as it stands, and fx becomes fx.pse. The length test also keeps
    // strcmp from starting before the name's first character.
    const bool hasExtension = length > 4 && std::strcmp(name + length - 4, ".pse") == 0;
    std::snprintf(path, sizeof path, hasExtension ? "%s" : "%s.pse", name);
    // The description being built is handed back through gNewParticleEmitterDesc; keep an outer
    // read's while this one runs.
    ParticleEmitterDesc* const outer = gNewParticleEmitterDesc;
    // Cleared so that a file without a ParticleEmitter scope yields null and not the outer read's
    // description.
    gNewParticleEmitterDesc = nullptr;
    gLoading[gLoadDepth++] = id;
    const bool read = ProcessConfig(path, LoadParticleEmitterDesc, false);
    --gLoadDepth;
    ParticleEmitterDesc* desc = gNewParticleEmitterDesc;
    gNewParticleEmitterDesc = outer;
    MemProfiler::End();
    if (!read || !desc) {
        if (desc) desc->Release();
        return nullptr;
    }
    // Listed only once complete, so a nested Get cannot find a half-read description. The id is
    // replaced by that of the requested name, because the scope's own name argument may differ and
    // the next Get must match. The creation reference goes to the caller.
    List().Append(desc);
    desc->mListed = true;
    desc->mNameCRC = id;
    return desc;
}

void LoadParticleEmitterDesc(FScope* scope) {
    if (scope->GetNameCRC() != particlekeys::kParticleEmitter) return;
    ParticleEmitterDesc* desc = ParticleEmitterDesc::ReadInline(scope);
    // With several ParticleEmitter scopes in one file the last one wins and the earlier ones are
    // released.
    if (ParticleEmitterDesc::gNewParticleEmitterDesc) ParticleEmitterDesc::gNewParticleEmitterDesc->Release();
    ParticleEmitterDesc::gNewParticleEmitterDesc = desc;
}

ParticleEmitterDesc* ParticleEmitterDesc::ReadInline(FScope* key) {
    ParticleEmitterDesc* desc = new ParticleEmitterDesc(key->NextArgString());
    desc->ScopeHandler(key);
    return desc;
}

// Takes over the caller's reference, so a freshly made geometry is passed in without a Release
// afterwards.
void ParticleEmitterDesc::SetGeometry(ParticleGeometryDesc* geometry) {
    if (mGeometry) mGeometry->Release();
    mGeometry = geometry;
    geometry->SetEmitterDesc(this);
}

// Takes over the reference in desc. A null from a failed Get is accepted and leaves the slot
// empty.
void ParticleEmitterDesc::SetOwned(ParticleEmitterDesc*& slot, ParticleEmitterDesc* desc) {
    if (slot) slot->Release();
    slot = desc;
}

void ParticleEmitterDesc::ScopeHandler(FScope* scope) {
    using namespace particlekeys;
    ParticleState* lastState = nullptr;
    while (FScope* key = scope->NextFunction()) {
        switch (key->GetNameCRC()) {
        case kTexture:
            std::snprintf(mTextureName, sizeof mTextureName, "%s", key->NextArgString());
            SetGeometry(new ParticleGeometryTextureDesc(mTextureName, mBlendMode));
            break;
        case kStreak:
            std::snprintf(mTextureName, sizeof mTextureName, "%s", key->NextArgString());
            SetGeometry(new ParticleGeometryStreakDesc(mTextureName));
            mHeadParticle = true;
            break;
        case kMesh:
            std::snprintf(mMeshName, sizeof mMeshName, "%s", key->NextArgString());
            SetGeometry(new ParticleGeometryMeshDesc(mMeshName, mBlendMode));
            break;
        case kGeometryLight:
            key->NextArgString();
            SetGeometry(new ParticleGeometryLightDesc());
            break;
        case kGeometryEmitterName:
            SetGeometry(new ParticleGeometryEmitterDesc(key->NextArgString()));
            break;
        case kGeometryEmitter: {
            // Read before the geometry is allocated: storage taken first would stay unclaimed for
            // as long as the nested description takes to read, however deeply it nests.
            ParticleEmitterDesc* sub = ReadInline(key);
            SetGeometry(new ParticleGeometryEmitterDesc(sub));
            break;
        }
        case kBlendMode:
            mBlendMode = key->NextArgInteger();
            // A geometry made before the mode was known takes it now, so the order of the two
            // keys does not matter.
            if (mGeometry && mGeometry->GetKind() == ParticleGeometryDesc::KIND_TEXTURE)
                static_cast<ParticleGeometryTextureDesc*>(mGeometry)->SetTexture(mTextureName, mBlendMode);
            else if (mGeometry && mGeometry->GetKind() == ParticleGeometryDesc::KIND_MESH)
                static_cast<ParticleGeometryMeshDesc*>(mGeometry)->SetBlendMode(mBlendMode);
            break;
        case kEmitRate: {
            const bool withMaximum = key->GetArgumentCount() >= 2;
            float rate = key->NextArgFloat();
            // Keeps the division finite: a rate of 0 becomes 0.001, an interval of 1000 s, while
            // 20 gives 0.05 s.
            if (rate <= 0.0f) rate = 0.001f;
            mEmitInterval = 1.0f / rate;
            const float maximum = withMaximum ? key->NextArgFloat() : 0.0f;
            mEmitIntervalRandom = withMaximum && maximum > rate;
            mEmitIntervalExtra = mEmitIntervalRandom ? 1.0f / (maximum - rate) : 0.0f;
            break;
        }
        case kMaxParticles:
            ReadRange(key, mMaxParticles, mMaxParticlesRange, mMaxParticlesRandom);
            break;
        case kLifeTime:
            mLifeTime = key->NextArgFloat();
            // Anything over 900 s runs practically without end: 901 becomes 100000, more than 27
            // hours, while 900 stays.
            if (mLifeTime > 900.0f) mLifeTime = 100000.0f;
            break;
        case kDelay:
            mDelay = key->NextArgFloat();
            break;
        case kMaintainMatrix:
            mMaintainMatrix = true;
            break;
        case kType: {
            const int type = key->NextArgInteger();
            mType = type >= EMITTER_TYPE_STREAK && type <= EMITTER_TYPE_FLAT ? type : EMITTER_TYPE_QUAD;
            if (type == EMITTER_TYPE_STREAK || type == EMITTER_TYPE_LASER) mHeadParticle = true;
            break;
        }
        case kPosition:
            ReadVector(key, mPosition, mPositionRange, mPositionRandom);
            break;
        case kDirection: {
            // ReadVector wants a flag, but SetupParticle applies the direction range without
            // asking for one.
            bool unused;
            ReadVector(key, mDirection, mDirectionRange, unused);
            break;
        }
        case kVelocity:
            ReadRange(key, mVelocity, mVelocityRange, mVelocityRandom);
            break;
        case kSize:
            ReadRange(key, mSize, mSizeRange, mSizeRandom);
            break;
        case kColor:
            ReadColor(key, mColor, mColorRange, mColorRandom);
            break;
        case kColorIsHSV: {
            const int value = key->NextArgInteger();
            if (value == 0 || value == 1) mColorIsHSV = value;
            break;
        }
        case kStartRotation:
            ReadRange(key, mStartRotation, mStartRotationRange, mStartRotationRandom);
            break;
        case kRotation:
            ReadRange(key, mRotation, mRotationRange, mRotationRandom);
            break;
        case kParticleState: {
            ParticleState* state = new ParticleState();
            state->ScopeHandler(key);
            // Sibling stages follow the end of the chain so far, nested ones included.
            if (lastState)
                lastState->mNext = state;
            else
                mStates = state;
            for (lastState = state; lastState->mNext;) lastState = lastState->mNext;
            break;
        }
        case kParticleEmitterName:
            SetOwned(mParticleEmitter, Get(key->NextArgString()));
            break;
        case kParticleEmitterInline:
            SetOwned(mParticleEmitter, ReadInline(key));
            break;
        case kNextEmitterName:
            SetOwned(mNextEmitter, Get(key->NextArgString()));
            break;
        case kNextEmitterInline:
            SetOwned(mNextEmitter, ReadInline(key));
            break;
        case kBoundingBox: {
            if (key->GetArgumentCount() > 1) {
                mBoundingBox.x = key->NextArgFloat();
                mBoundingBox.y = key->NextArgFloat();
                mBoundingBox.z = key->NextArgFloat();
            } else {
                const float size = key->NextArgFloat();
                mBoundingBox = {size, size, size};
            }
            const float squared = DotProduct(mBoundingBox, mBoundingBox);
            // The length of the box vector: 5, 5, 5 gives the square root of 75, about 8.660254,
            // the same as the default.
            mBoundingRadius = squared > 0.0f ? std::sqrt(squared) : 0.0f;
            break;
        }
        case kVisOffset:
            mVisOffset.x = key->NextArgFloat();
            mVisOffset.y = key->NextArgFloat();
            mVisOffset.z = key->NextArgFloat();
            break;
        case kCullDistance:
            mCullDistance = key->NextArgFloat();
            break;
        case kNoLod:
            mNoLod = true;
            break;
        case kUnusedFloat:
            mUnusedFloat = key->NextArgFloat();
            break;
        default:
            break;
        }
    }
    // A negative distance, which is also the default, stands for none given. This waits until
    // after the loop because the bounding box key may come late; the default radius gives about
    // 693, and an explicit 0 is kept.
    if (mCullDistance < 0.0f) mCullDistance = 80.0f * mBoundingRadius;
    CalculateMaxParticleLifeTime();
}

float ParticleEmitterDesc::GetLifeTime() const {
    // The time of a burst's last birth: the first particle comes at 0, so 5 particles 0.01 s apart
    // end at 0.04 s. It counts only when shorter than a particle's life; the default 200 at 0.1 s
    // reach 19.9 s, and with a life of 1 s mLifeTime is used instead.
    const float t =
        (float(mMaxParticles) - 1.0f) * (mEmitInterval + (mEmitIntervalRandom ? mEmitIntervalExtra : 0.0f));
    return t < mMaxParticleLife ? t : mLifeTime;
}

void ParticleEmitterDesc::CalculateMaxParticleLifeTime() {
    // Each description along the chain gets its own sum, not a running total. A geometry attached
    // later is not counted until this runs again.
    for (ParticleEmitterDesc* d = this; d; d = d->mNextEmitter) {
        d->mMaxParticleLife = (d->mGeometry ? d->mGeometry->GetMaxParticleLifeTime() : 0.0f) +
                              (d->mStates ? d->mStates->GetMaxLifeTime() : 0.0f);
    }
}

bool ParticleEmitterDesc::AllMaintainMatrix() const {
    for (const ParticleEmitterDesc* d = this; d; d = d->mNextEmitter)
        if (!d->mMaintainMatrix) return false;
    return true;
}

void ParticleEmitterDesc::SetNumScreens(int screens) {
    sNumScreens = screens;
    sLOD_DistAdder = 125.0f * float(screens);
}

// The order and number of Rand calls decide which table entry each value gets. A particle is set
// up again from the same seed for every draw, so the same calls must follow; one added or left out
// here shifts the values after it.
void ParticleEmitterDesc::SetupParticle(Particle& p, const KedoQuaternion& q, const KedoVector3& pos) const {
    const KedoMatrix m(q, pos);
    const KedoVector3 axes[3] = {m.right, m.up, m.front};
    const float position[3] = {mPosition.x, mPosition.y, mPosition.z};
    const float positionRange[3] = {mPositionRange.x, mPositionRange.y, mPositionRange.z};
    p.position = pos;
    for (int k = 0; k < 3; ++k) {
        // An axis with neither offset nor range takes no table entry, so with only y set at most
        // one entry is drawn. Offsets run along the emitter's turned axes, not the world's.
        if (position[k] == 0.0f && positionRange[k] == 0.0f) continue;
        float s = position[k];
        if (mPositionRandom) s += positionRange[k] * Particle::Rand();
        p.position = p.position + axes[k] * s;
    }
    const float dx = mDirection.x + mDirectionRange.x * Particle::Rand();
    const float dy = mDirection.y + mDirectionRange.y * Particle::Rand();
    const float dz = mDirection.z + mDirectionRange.z * Particle::Rand();
    const KedoVector3 d = axes[0] * dx + axes[1] * dy + axes[2] * dz;
    // Normalizing drops the direction's length, so 0, 2, 0 at a velocity of 3 moves at 3. A zero
    // vector has no direction to normalize and goes to the other branch.
    if (d.x != 0.0f || d.y != 0.0f || d.z != 0.0f) {
        float speed = mVelocity;
        if (mVelocityRandom) speed += mVelocityRange * Particle::Rand();
        p.velocity = Normalize(d) * speed;
    } else {
        // No direction: straight up in the world, whatever the emitter's turn.
        p.velocity = {0.0f, mVelocity, 0.0f};
    }
    for (int c = 0; c < 4; ++c) p.color[c] = mColor[c];
    if (mColorRandom)
        for (int c = 0; c < 4; ++c) p.color[c] += mColorRange[c] * Particle::Rand();
    // The random range has been added by now, so it varies hue, saturation and value. The
    // conversion takes bytes, which holds its input to whole numbers from 0 to 255; without it the
    // floats are not clamped here.
    if (mColorIsHSV == 1) {
        const KedoColor rgb =
            ColorUtil::HSV_to_RGB(KedoColor(ChannelByte(p.color[0]), ChannelByte(p.color[1]),
                                            ChannelByte(p.color[2]), ChannelByte(p.color[3])));
        p.color[0] = rgb.r;
        p.color[1] = rgb.g;
        p.color[2] = rgb.b;
        p.color[3] = rgb.a;
    }
    p.size = mSize;
    if (mSizeRandom) p.size += mSizeRange * Particle::Rand();
    float turns = mStartRotation;
    if (mStartRotationRandom) turns += mStartRotationRange * Particle::Rand();
    // Rotations are given in turns: 0.25 becomes about 1.5708 radians. The spin below is converted
    // alike.
    p.angle = 2.0f * kPi * turns;
    turns = mRotation;
    if (mRotationRandom) turns += mRotationRange * Particle::Rand();
    p.spin = 2.0f * kPi * turns;
}

void ParticleEmitterDesc::UpdateParticle(Particle& p, float age) const {
    // Stages work on unfaded colours because the fade comes last. It scales all four channels: at
    // 0.5 a red of 200 becomes 100 and an alpha of 255 becomes 127.5. Without stages the birth
    // values are only faded.
    if (mStates) mStates->UpdateParticle(p, age);
    if (gParticleRenderAlpha < 1.0f)
        for (float& channel : p.color) channel *= gParticleRenderAlpha;
}

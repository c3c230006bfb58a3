#include "game/environment/terrain/props/PropLayer.h"

#include "engine/config/FScope.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoTrig.h"
#include "game/environment/terrain/props/PropGenerator.h"
#include "game/environment/terrain/props/PropModelGrass.h"
#include "game/environment/terrain/props/PropModelMesh.h"
#include "game/environment/terrain/props/PropObjectGrass.h"
#include "game/environment/terrain/props/PropObjectMesh.h"
#include "host/os/OS.h"

#include <algorithm>

namespace {
constexpr unsigned int kSpacing = 0x00CF7D37u;
constexpr int kMaxPerCell = std::max(PropObjectMesh::kPoolSize, PropObjectGrass::kPoolSize);
} // namespace

void PropLayer::Clear() {
    for (int i = 0; i < mModelCount; ++i) {
        delete mModels[i];
        mModels[i] = nullptr;
    }
    mModelCount = 0;
}

void PropLayer::ApplySpacing(float value) {
    // The file may give any number: a plain conversion of one outside an int's range is undefined,
    // so it saturates as the console's does (a NaN spaces like the lowest int, every cell).
    mSpacing = InternalTrig::TruncateSaturating(value);
    if (mSpacing == 0) {
        mSpacing = 1;
        // Every attempt of a layer with models takes a prop from a pool until it runs dry, so more
        // attempts than the largest pool holds place nothing more: a tiny value (1e-30 asks for
        // billions per cell) stops there instead of keeping the generator busy for minutes.
        if (value > 0.0f) mPerCell = std::min(InternalTrig::TruncateSaturating(1.0f / value), kMaxPerCell);
    }
}

bool PropLayer::AddModel(PropModel* model) {
    if (mModelCount >= kMaxModels) {
        host::os::Report("props: a layer holds at most %d models; the next one is ignored\n", kMaxModels);
        delete model;
        return false;
    }
    mModels[mModelCount++] = model;
    mMaxDist = std::max(mMaxDist, model->mMaxDist);
    return true;
}

void PropLayer::Load(FScope* scope) {
    while (FScope* key = scope->NextFunction()) {
        switch (key->GetNameCRC()) {
        case CalcLowerCRC("Mesh", 0):
        case CalcLowerCRC("Grass", 0): {
            if (mModelCount >= kMaxModels) {
                AddModel(nullptr); // reports it
                break;
            }
            PropModel* model = key->GetNameCRC() == CalcLowerCRC("Mesh", 0)
                                   ? static_cast<PropModel*>(new PropModelMesh)
                                   : new PropModelGrass;
            model->Load(key);
            AddModel(model);
            break;
        }
        case kSpacing:
            ApplySpacing(key->NextArgFloat());
            break;
        default:
            break;
        }
    }
    NormaliseFrequencies();
}

void PropLayer::NormaliseFrequencies() {
    float sum = 0.0f;
    for (int i = 0; i < mModelCount; ++i) sum += mModels[i]->mFrequency;
    const float scale = sum != 0.0f ? 1.0f / sum : 1.0f;
    float running = 0.0f;
    for (int i = 0; i < mModelCount; ++i) {
        running += mModels[i]->mFrequency * scale;
        mModels[i]->mFrequency = running;
    }
}

PropObject* PropLayer::CreateObject(int lx, int lz, int half, float cellWidth) {
    if (mModelCount == 0) return nullptr;
    const int s = mSpacing;
    if (s > 1 && (lx % s != 0 || lz % s != 0)) return nullptr;
    const float r = PropGenerator::GetRand();
    for (int i = 0; i < mModelCount; ++i) {
        const float a = PropGenerator::GetRand();
        const float b = PropGenerator::GetRand();
        const float c = PropGenerator::GetRand();
        if (r > mModels[i]->mFrequency) continue;
        const float x = cellWidth * (float(lx - half) + 0.5f - 0.45f * float(s) + 0.9f * float(s) * c);
        const float z = cellWidth * (float(lz - half) + 0.5f - 0.45f * float(s) + 0.9f * float(s) * b);
        return mModels[i]->CreateObject(x, z, 6.1415f * a);
    }
    return nullptr;
}

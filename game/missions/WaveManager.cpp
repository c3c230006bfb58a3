#include "game/missions/WaveManager.h"

#include "engine/scene/mesh/KedoEntity.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/GameObjectDescriptor.h"

std::map<unsigned int, WaveManager::Members> WaveManager::mWaves;
std::vector<unsigned int> WaveManager::mCurrentWaveCRCs;

void WaveManager::AddObject(const GameObjectDescriptor& descriptor, unsigned int waveCrc) {
    auto copy = std::make_unique<GameObjectDescriptor>();
    copy->team = descriptor.team;
    copy->name = descriptor.name;
    copy->seqNo = descriptor.seqNo;
    copy->label = descriptor.label;
    copy->classFileCrc = descriptor.classFileCrc;
    copy->playerIndex = descriptor.playerIndex;
    copy->cls = descriptor.cls;
    copy->orientation = descriptor.orientation;
    copy->position = descriptor.position;
    copy->velocity = descriptor.velocity;
    copy->spin = descriptor.spin;
    copy->mesh = descriptor.mesh;
    if (copy->mesh) copy->mesh->AddRef();
    copy->ownerSeq = descriptor.ownerSeq;
    mWaves[waveCrc].push_back(std::move(copy));
}

void WaveManager::BeginWave(unsigned int waveCrc) {
    mCurrentWaveCRCs.push_back(waveCrc);
}

bool WaveManager::Exists(unsigned int waveCrc) {
    return mWaves.count(waveCrc) != 0;
}

void WaveManager::Update(float) {
    int built = 0;
    for (auto request = mCurrentWaveCRCs.begin(); request != mCurrentWaveCRCs.end();) {
        auto wave = mWaves.find(*request);
        if (wave == mWaves.end()) {
            request = mCurrentWaveCRCs.erase(request);
            continue;
        }
        Members& members = wave->second;
        std::size_t next = 0;
        for (; next < members.size() && built < kBuildsPerTurn; ++next, ++built) {
            // A member whose build fails is lost, not tried again.
            const GameObjectDescriptor& desc = *members[next];
            if (!desc.cls) continue;
            if (GameObject* object = desc.cls->Build(desc)) object->Release();
        }
        members.erase(members.begin(), members.begin() + std::ptrdiff_t(next));
        if (!members.empty()) {
            ++request;
            continue;
        }
        mWaves.erase(wave);
        request = mCurrentWaveCRCs.erase(request);
    }
}

void WaveManager::Init() {}

void WaveManager::Release() {
    mWaves.clear();
    mCurrentWaveCRCs.clear();
}

/*
 * Placement records wait here under their wave's CRC until a request and the turns that follow
 * make objects of them. AddObject files the records, BeginWave queues a CRC, and Update walks the
 * queue from its front, building members and dropping a wave once none are left. Exists needs no
 * separate flag, since a wave's entry in the map goes with its last member.
 */
#include "game/missions/WaveManager.h"

#include "engine/scene/mesh/KedoEntity.h"
#include "game/app/EventTrace.h"
#include "game/missions/utility/NameAudit.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/GameObjectClass.h"
#include "game/objects/model/GameObjectDescriptor.h"

#include <cstdio>

std::map<unsigned int, WaveManager::Members> WaveManager::mWaves;
std::vector<unsigned int> WaveManager::mCurrentWaveCRCs;
std::map<unsigned int, std::string> WaveManager::mNames;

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
    // The copy outlives the caller's descriptor, so it takes its own reference on the shared mesh.
    if (copy->mesh) copy->mesh->AddRef();
    copy->ownerSeq = descriptor.ownerSeq;
    mWaves[waveCrc].push_back(std::move(copy));
    // A wave's members count as the world's objects from the start, and the wave as declared.
    NameAudit::Present(NameAudit::kObject, descriptor.name);
    NameAudit::Present(NameAudit::kWave, waveCrc);
}

void WaveManager::BeginWave(unsigned int waveCrc, const char* name) {
    // emplace keeps the first name given for a CRC; a later request does not change it.
    if (name && name[0]) mNames.emplace(waveCrc, name);
    mCurrentWaveCRCs.push_back(waveCrc);
}

bool WaveManager::Exists(unsigned int waveCrc) {
    return mWaves.count(waveCrc) != 0;
}

void WaveManager::Update(float) {
    int built = 0;
    for (auto request = mCurrentWaveCRCs.begin(); request != mCurrentWaveCRCs.end();) {
        auto wave = mWaves.find(*request);
        // Reached for an undeclared wave and for a repeated request whose wave is already
        // finished; neither uses up a build.
        if (wave == mWaves.end()) {
            request = mCurrentWaveCRCs.erase(request);
            continue;
        }
        Members& members = wave->second;
        std::size_t next = 0;
        for (; next < members.size() && built < kBuildsPerTurn; ++next, ++built) {
            // A member whose build fails is lost, not tried again.
            const GameObjectDescriptor& desc = *members[next];
            // The skipped member still counts toward the turn's three, as continue runs both
            // increments.
            if (!desc.cls) continue;
            if (GameObject* object = desc.cls->Build(desc)) object->Release();
        }
        members.erase(members.begin(), members.begin() + std::ptrdiff_t(next));
        // The budget ran out within this wave, so its request keeps its place. The walk goes on
        // with nothing left to build, but still drops requests that have no wave.
        if (!members.empty()) {
            ++request;
            continue;
        }
        mWaves.erase(wave);
        if (EventTrace::IsOn()) {
            const auto named = mNames.find(*request);
            char name[72];
            if (named != mNames.end())
                std::snprintf(name, sizeof name, "%s", named->second.c_str());
            else
                EventTrace::FormatName(*request, name, sizeof name);
            EventTrace::Write("wave", "%s", name);
        }
        // Erased last, because the event line above still reads the CRC through request.
        request = mCurrentWaveCRCs.erase(request);
    }
}

void WaveManager::Init() {}

void WaveManager::Release() {
    mWaves.clear();
    mCurrentWaveCRCs.clear();
    mNames.clear();
}

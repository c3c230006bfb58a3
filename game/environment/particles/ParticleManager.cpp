/*
 * Holds the running particle effects in one list and steps them, dropping an effect when its own
 * Update returns false. Creation can hand an effect to both the list and the scene manager, and
 * each removal undoes both, with the list's reference released last because the object may die
 * with it. The list is made when the first effect is added, and Destroy empties it but keeps it.
 * Init registers the console commands only if the console scope exists by then.
 */
#include "game/environment/particles/ParticleManager.h"

#include "engine/config/Console.h"
#include "engine/config/VarSys.h"
#include "engine/core/KedoCRC.h"
#include "engine/core/KedoPrefetch.h"
#include "engine/core/KedoProfiler.h"
#include "engine/render/KedoParticleCache.h"
#include "engine/scene/scenemanager/KedoSceneManager.h"
#include "game/app/GameWorlds.h"
#include "game/environment/particles/Particle.h"
#include "game/environment/particles/ParticleEmitterObject.h"

KedoVisList<ParticleEmitterObject*>* ParticleManager::mList = nullptr;
short ParticleManager::mFrameCounter = 0;

namespace {

// Must spell the command as Init registers it, since ProcessCommand compares nothing but this
// checksum.
constexpr unsigned int kEmitterObjectsCmd = CalcLowerCRC("particle.emitterobjects", 0);

KedoVisList<ParticleEmitterObject*>& List(KedoVisList<ParticleEmitterObject*>*& list) {
    if (!list) list = new KedoVisList<ParticleEmitterObject*>();
    return *list;
}

KedoSceneManager* Scene() {
    return gameVisWorld ? gameVisWorld->GetSceneManager() : nullptr;
}

} // namespace

void ParticleManager::Init() {
    // The flag outlives a mission, so later calls leave the table as it is and go straight to the
    // commands.
    static bool tableFilled = false;
    if (!tableFilled) {
        Particle::FillRandArray();
        tableFilled = true;
    }
    // PostRun deletes the console scope, so it is made again for every mission.
    if (VarSys::gScope) {
        VarSys::RegisterHandler("particle", ProcessCommand, VarSys::kCallBack);
        VarSys::CreateCmd("particle.emitterobjects", 0);
    }
}

void ParticleManager::Destroy() {
    if (VarSys::gScope) VarSys::DeleteItem("particle");
    if (!mList) return;
    // The head is fetched afresh each turn because the body removes it; the object is read out
    // before its node goes.
    while (auto* node = mList->GetFirst()) {
        ParticleEmitterObject* object = node->GetValue();
        if (KedoSceneManager* scene = Scene()) scene->Remove(object);
        mList->Remove(node);
        object->Release();
    }
}

void ParticleManager::Update(float dt) {
    KedoProfiler::Start("ParticleManager::Update");
    // A hitch of 0.25 s counts as 0.1 s, both for the effects and for the particle cache timer
    // below, so the two stay in step.
    if (dt > kMaxStep) dt = kMaxStep;
    if (mList) {
        for (auto* node = mList->GetLast(); node;) {
            auto* older = node;
            // Moves on before the object updates, because the node in older may be taken off the
            // list below.
            node = node->GetPrev();
            // Every effect is read once a turn, from blocks of its own that have left the cache
            // since: what the effects ahead will read is asked for a link of the chain a step, each
            // found through what was asked for a step before (the object three on, the path head
            // and first emitter's link two on, that emitter one on).
            if (node) {
                if (const auto* ahead2 = node->GetPrev()) {
                    if (const auto* ahead3 = ahead2->GetPrev()) KedoPrefetchLines<6>(ahead3->GetValue());
                    ahead2->GetValue()->PrefetchLinks();
                }
                node->GetValue()->PrefetchEmitter();
            }
            ParticleEmitterObject* object = older->GetValue();
            if (!object->Update(dt)) {
                if (KedoSceneManager* scene = Scene()) scene->Remove(object);
                if (object->GetParentNode()) object->Detach();
                mList->Remove(older);
                object->Release();
            } else if (!object->GetRoot()->IsLive()) {
                // Effects under a dying unit stop with it and run out.
                object->Kill();
            }
        }
    }
    KedoParticleCache::sTimer += dt;
    KedoProfiler::End("ParticleManager::Update");
}

void ParticleManager::Render(KedoCamera*) {
    ++mFrameCounter;
}

void ParticleManager::CreateObject(const KedoQuaternion& rotation, const KedoVector3& position,
                                   ParticleEmitterDesc* desc, KedoObject* parent) {
    // The list and the scene hold the object from here on, so the reference from construction is
    // given back.
    if (ParticleEmitterObject* object = CreateObjectHandled(rotation, position, desc, parent, true, true))
        object->Release();
}

ParticleEmitterObject* ParticleManager::CreateObjectHandled(const KedoQuaternion& rotation,
                                                            const KedoVector3& position,
                                                            ParticleEmitterDesc* desc, KedoObject* parent,
                                                            bool addToList, bool addToScene) {
    if (!desc) return nullptr;
    auto* object = new (false) ParticleEmitterObject(desc, rotation, position);
    if (!object) return nullptr;
    if (parent) object->Attach(parent);
    object->RegisterFirstMatrix();
    if (addToList) AddToUpdateList(object);
    if (addToScene) SceneAdd(object);
    return object;
}

void ParticleManager::SceneAdd(ParticleEmitterObject* object) {
    if (KedoSceneManager* scene = Scene()) scene->Add(object);
}

void ParticleManager::AddToUpdateList(ParticleEmitterObject* object) {
    if (!object) return;
    // The reference is taken only when the entry was really added, so that it is matched by the
    // one Release on removal.
    if (List(mList).Prepend(object)) object->AddRef();
}

// After a true result the object may be gone: a caller without a reference of its own must not use
// it again.
bool ParticleManager::RemoveObject(ParticleEmitterObject* object) {
    if (!mList || !object) return false;
    for (auto* node = mList->GetFirst(); node; node = node->GetNext()) {
        if (node->GetValue() != object) continue;
        if (KedoSceneManager* scene = Scene()) scene->Remove(object);
        object->Kill();
        mList->Remove(node);
        object->Release();
        return true;
    }
    return false;
}

void ParticleManager::ProcessCommand(unsigned int crc) {
    if (crc == kEmitterObjectsCmd) Console::Message("Num objects = %i", GetCount());
}

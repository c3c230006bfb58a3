// The owner of every live particle emitter object of a mission: game code starts effects through
// it, it updates them once per simulation step and drops each one once its particles have run out.
// The scene manager draws them; the manager only counts views so that an object draws once per view.
//
// Each entry of the list holds one reference on its object. Entries are added at the head and
// walked from the oldest to the newest, so objects update in creation order.
#pragma once

#include "engine/core/KedoList.h"
#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoVector.h"

class KedoCamera;
class KedoObject;
class ParticleEmitterDesc;
class ParticleEmitterObject;

class ParticleManager {
public:
    static constexpr float kMaxStep = 0.1f;

    // First call of the run: the particles' random table and the "particle" console commands.
    static void Init();
    // Drops every object (off the list, out of the scene) and the console commands.
    static void Destroy();
    // Updates every object by dt (at most kMaxStep) and removes the finished ones.
    static void Update(float dt);
    // A view is about to be drawn.
    static void Render(KedoCamera* camera);

    // Starts an emitter of the description, attached under the parent when one is given (its
    // placement then local to it); the list and the scene own it. A null description starts nothing.
    static void CreateObject(const KedoQuaternion& rotation, const KedoVector3& position,
                             ParticleEmitterDesc* desc, KedoObject* parent);
    // The same, listed and added to the scene only as asked; the caller gets the construction
    // reference and must release it. Null for a null description.
    static ParticleEmitterObject* CreateObjectHandled(const KedoQuaternion& rotation,
                                                      const KedoVector3& position, ParticleEmitterDesc* desc,
                                                      KedoObject* parent, bool addToList, bool addToScene);
    // Lists an existing object, with a reference.
    static void AddToUpdateList(ParticleEmitterObject* object);
    // Takes a listed object out of the scene and the list at once; false when it is not listed.
    static bool RemoveObject(ParticleEmitterObject* object);
    // Puts an object into the game's scene (nothing without one).
    static void SceneAdd(ParticleEmitterObject* object);
    static short GetFrameCounter() { return mFrameCounter; }
    static void ProcessCommand(unsigned int crc);

    static int GetCount() { return mList ? mList->GetCount() : 0; }

private:
    static KedoVisList<ParticleEmitterObject*>* mList;
    static short mFrameCounter;
};

// A sound that plays at up to four points: the template objects of the object classes its entry
// names, one controller each.
//
// A point sound that ends stops all of them unless the restart flag is set, in which case it is
// started again. Nothing sets the flag, so finished point sounds end: looping point sounds only
// end when they lose their voice, and EnsurePlaying starts them again at the next update.
#pragma once

#include "game/objects/sounds/SoundClass.h"
#include "game/objects/sounds/SoundObject.h"

class GameObjectClass;

class PositionedSoundObject : public SoundObject {
public:
    KEDO_TYPE(PositionedSoundObject, SoundObject)

    // Looks the entry's point classes up again. The object class is not counted: the class's own
    // template carries one of these objects, and a counted class would never be freed.
    PositionedSoundObject(SoundClass* cls, const GameObjectClass& objectClass);
    ~PositionedSoundObject() override;

    void Kill() override;
    using SoundObject::CreateClone;
    SoundObject* CreateClone(KedoObject* owner) override;
    void EnsurePlaying() override;
    void Update() override;
    void SetPitch(float pitch) override;
    void Play(bool looping, float) override;
    void Stop() override;
    bool IsPlaying() override;

    int GetPointCount() const { return mPointCount; }
    KedoObject* GetPoint(int i) const { return mPoints[i]; }
    SoundController3D* GetController(int i) const { return mControllers[i]; }
    void SetRestart(bool on) { mRestart = on; }

private:
    void DropControllers();
    void Follow(int i);
    void PlayPoint(int i, bool looping);

    bool mRestart = false;
    const GameObjectClass* mObjectClass; // read only to make clones
    int mPointCount = 0;
    KedoObject* mPoints[SoundClass::kMaxPoints] = {};
    SoundController3D* mControllers[SoundClass::kMaxPoints] = {};
};

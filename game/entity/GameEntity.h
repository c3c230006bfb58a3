// A game object as the application core's base and the views hold it: a mesh entity (its name,
// position, user data, reference count and liveness) with its sequence number, team, object flags,
// the camera slot it holds and the AI's record of it, and what the base asks of its class. The
// object model's GameObject is the one class derived from it: the base keeps, counts and traces its
// objects through this part, and hands them back as GameObjects.
#pragma once

#include "engine/scene/mesh/KedoEntity.h"

class GameObject;
class Rv_AiData;
struct CameraInfo;

// Object flag bits of a class, copied to every object it builds.
enum : unsigned int {
    OBJECT_FLAG_NORADAR = 0x1,
    OBJECT_FLAG_INVISIBLE = 0x2,
    OBJECT_FLAG_STRAFETARGET = 0x4,
    OBJECT_FLAG_IGNOREOBSTACLE = 0x8,
    OBJECT_FLAG_NORETICLE = 0x10,
    OBJECT_FLAG_FLYERCONTROLS = 0x20,
    OBJECT_FLAG_STATIC = 0x40,
    OBJECT_FLAG_RESCUER = 0x80,
    OBJECT_FLAG_IMPORTANT = 0x100,
    OBJECT_FLAG_ONLYONE = 0x200,
    OBJECT_FLAG_DIRECTCONTROLS = 0x400,
    OBJECT_FLAG_CAST_SHADOW = 0x800,
    OBJECT_FLAG_APPLYLEVELING = 0x1000,
    OBJECT_FLAG_CAST_STATIC_SHADOW = 0x2000,
    OBJECT_FLAG_RCV_STATIC_SHADOW = 0x4000,
    OBJECT_FLAG_RCV_DYNAMIC_SHADOW = 0x8000,
    OBJECT_FLAG_NOTARGETBOX = 0x10000,
    OBJECT_FLAG_ORGANIC = 0x20000,
    OBJECT_FLAG_RCV_TERRAIN_LIGHT = 0x40000,
    OBJECT_FLAG_RCV_TERRAIN_SHADOW = 0x80000,
    OBJECT_FLAG_WAITFORTURRET = 0x100000,
    // Set per object by mission scripts: the class's sound range and volume overrides apply.
    OBJECT_FLAG_SOUND_OVERRIDE = 0x200000,
};

class GameEntity : public KedoEntity {
public:
    GameEntity() = default;
    // The entity part and the identity fields; no camera, no AI record.
    GameEntity(const GameEntity& other)
        : KedoEntity(other), mTeam(other.mTeam), mSeqNo(other.mSeqNo), mObjectFlags(other.mObjectFlags) {}
    GameEntity& operator=(const GameEntity&) = delete;

    // The object model's object this is.
    virtual GameObject* AsObject() = 0;
    const GameObject* AsObject() const { return const_cast<GameEntity*>(this)->AsObject(); }
    // The object's class as a named record (its name CRC names the class); null without a class.
    virtual const KedoUnknown* GetClassRecord() const = 0;
    // The camera settings of the object's class; null when it has none.
    virtual const CameraInfo* GetClassCameraInfo() const = 0;
    // A team's settings for its members: the forward speed of the object's physics and the hull of
    // its status; an object without that part is left as it is.
    virtual void ApplyTeamSpeed(float speed) = 0;
    virtual void ApplyTeamHull(float hull) = 0;

    // Told by the view manager that the view of player `camera` follows the object, and that it no
    // longer does; -1 while none does.
    virtual void GetCamera(int camera) { mCamera = camera; }
    virtual void LoseCamera() { mCamera = -1; }
    int GetCameraIndex() const { return mCamera; }

    int GetTeam() const { return mTeam; }
    unsigned int GetSeqNo() const { return mSeqNo; }
    void SetSeqNo(unsigned int seq) { mSeqNo = seq; }
    unsigned int GetObjectFlags() const { return mObjectFlags; }
    void SetObjectFlags(unsigned int flags) { mObjectFlags = flags; }

    // The AI's record of the unit; not owned here.
    Rv_AiData* aiData = nullptr;

protected:
    int mTeam = 0;
    unsigned int mSeqNo = 0;
    unsigned int mObjectFlags = 0;
    int mCamera = -1;
};

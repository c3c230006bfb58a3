// A key node of a cut-scene: where the camera is, or what it looks at, at one moment of the scene.
// Nodes form singly linked chains owned through their first node; the cut-scene walks a position
// chain and an interest chain while it plays and reads the nodes through the virtual operations.
#pragma once

#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoVector.h"

class GameObject;

class CinInfo {
public:
    CinInfo(const KedoVector3& offset, float travel, float hold, unsigned int id);
    CinInfo(const CinInfo&) = delete;
    CinInfo& operator=(const CinInfo&) = delete;
    // Deletes the rest of the chain.
    virtual ~CinInfo();

    // 0: the node is a world position; 1: an offset in the frame of a tracked object.
    virtual int GetSplineType() const = 0;
    virtual bool UseRotation() const { return false; }
    virtual KedoQuaternion GetRotation() const = 0;
    virtual KedoVector3 GetPosition() = 0;
    virtual GameObject* GetTarget() = 0;
    virtual unsigned int GetTargetCRC() const = 0;
    virtual KedoVector3 GetOffset() const = 0;
    // Towards the next node when this one does not hold; (0, 0, 0) otherwise.
    virtual KedoVector3 GetVelocity();
    virtual bool Track() const { return false; }

    // Appends a node (and the chain it heads) after the last node of this chain.
    void SetNext(CinInfo* node);
    // Adds to the hold time of the last node of this chain.
    void AppendTime(float t);

    CinInfo* GetNext() const { return next; }
    float GetTravel() const { return travel; }
    float GetHold() const { return hold; }
    unsigned int GetId() const { return id; }

protected:
    KedoVector3 offset;
    float travel;
    float hold;
    unsigned int id;
    CinInfo* next = nullptr;
};

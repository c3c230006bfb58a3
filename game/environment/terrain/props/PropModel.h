// What a kind of prop looks like and how often it grows, as a ".prp" layer describes it: the
// common part of the grass and mesh models.
#pragma once

class FScope;
class KedoCollision;
class PropObject;

class PropModel {
public:
    virtual ~PropModel();

    // A prop of this model at (x, z) turned by yaw, taken from the kind's pool; null when the pool
    // is empty.
    virtual PropObject* CreateObject(float x, float z, float yaw) = 0;
    // Reads the model's scope; true when the model can be drawn.
    virtual bool Load(FScope* scope) = 0;

    float mMaxDist = 1000.0f;
    // The relative weight as read; after the layer is loaded, the running share up to this model.
    float mFrequency = 1.0f;
    float mUpright = 0.0f;
    KedoCollision* mCollision = nullptr; // counted

protected:
    // The keys both kinds take: maximum distance, frequency and the upright factor.
    void LoadCommonKey(FScope* key);
};

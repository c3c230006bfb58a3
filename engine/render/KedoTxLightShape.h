// Shapes of texture lights: each registers itself at start-up under a kind number, prepares its
// textures when the video device starts and builds the lights of its kind on request.
#pragma once

class KedoSurface;
class KedoTxLight;
class KedoUnknown;
class KedoVideo;

class KedoTxLightShape {
public:
    // Stores the kind and appends the shape to the list of all shapes.
    explicit KedoTxLightShape(int kind);
    virtual ~KedoTxLightShape() = default;
    KedoTxLightShape(const KedoTxLightShape&) = delete;
    KedoTxLightShape& operator=(const KedoTxLightShape&) = delete;

    virtual KedoTxLight* Build(KedoUnknown& owner) = 0;
    virtual void Init(KedoVideo* video) = 0;
    virtual KedoSurface* GetAttenuationMap() = 0;
    virtual KedoSurface* GetLightMap() = 0;

    int GetKind() const { return mKind; }

    // The light built for the owner by the first shape of that kind, or null when none has it.
    static KedoTxLight* Build(int kind, KedoUnknown& owner);

private:
    int mKind;
};

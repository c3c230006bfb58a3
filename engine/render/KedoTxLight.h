// Texture lights: scene objects that light nearby geometry by projecting a texture. The program-wide
// lists say which lights are enabled, which the current camera can see and which reach the geometry
// about to be drawn; the console draw path reads the active list when it sets up texture stages.
//
// Invariant: a light is in the enabled, visible and active lists exactly while the matching flag is
// set, and a visible light is enabled, an active light visible.
#pragma once

#include "engine/core/KedoColor.h"
#include "engine/core/KedoList.h"
#include "engine/core/KedoSphere.h"
#include "engine/scene/objects/KedoObject.h"

class KedoCamera;
class KedoTxLightShape;
class KedoVideo;

class KedoTxLight : public KedoObject {
public:
    KEDO_TYPE(KedoTxLight, KedoObject)

    // Lights farther than this from the camera are not visible.
    static constexpr float kVisibleRange = 400.0f;

    explicit KedoTxLight(KedoTxLightShape* shape);
    ~KedoTxLight() override;

    virtual void SetActive(bool active);
    virtual void SetVisible(bool visible);
    // How far the geometry's sphere lies from the light, in the light's own measure.
    virtual float GetDistance(const KedoSphere& sphere, KedoCamera* camera) = 0;
    virtual KedoVector3 GetScale() = 0;
    virtual KedoColor GetColor() = 0;
    virtual void SetEnable(bool enable);
    virtual bool GetEnable() { return mEnabled; }
    // What lets the choice for a drawn segment pass over lights far from it without measuring them:
    // a world point and a factor k > 0 such that GetDistance(sphere) is at least
    // k x |sphere centre - point| - sphere radius for every sphere, but for rounding of the order of
    // the float epsilon times the magnitudes involved. A light that gives no bound (the default) is
    // measured for every segment; one that gives it is told only of changes of its activity.
    virtual bool GetDistanceBound(KedoVector3& point, float& factor);

    bool IsVisible() const { return mVisible; }
    bool IsActive() const { return mActive; }
    KedoTxLightShape* GetShape() const { return mShape; }

    // Visibility of every enabled light for the camera opening a scene.
    static void SetCamera(const KedoCamera* camera);
    // Activity of every visible light for the sphere of the geometry about to be drawn.
    static void SetActive(const KedoSphere* sphere);
    using LightList = KedoVisList<KedoTxLight*>;
    static LightList& GetEnabledList();
    static LightList& GetVisibleList();
    static LightList& GetActiveList();
    // Called once by the video device's constructor: Init on every shape, in list order.
    static void InitTxLights(KedoVideo* video);

    // The switch for texture lighting as a whole: while off, the draw path sets up no light stages.
    static inline bool s_enable = true;
    static inline const KedoCamera* s_Camera = nullptr;

protected:
    // To be called when what GetDistance, GetScale or GetDistanceBound answer changes other than
    // through a placement of the light or its ancestors (which KedoBaseNode's stamp tracks).
    static void MeasureChanged();

private:
    bool mEnabled = false;
    bool mVisible = false;
    bool mActive = false;
    KedoTxLightShape* mShape;
    int mChoiceSlot = -1; // the light's row in the choice table while it is in it
    friend struct TxLightChoice;
};

// The list of every shape, in construction order.
KedoVisList<KedoTxLightShape*>& KedoTxLightShapeList();

// Flames at craft exhausts: two nested cones stretched by the throttle and, when the exhaust faces
// the camera, a flare. Craft register themselves when made and leave when killed; exhausts are the
// nodes named "exhaust_o..." (orange) and "exhaust_b..." (blue).
#pragma once

#include "engine/core/KedoVector.h"
#include "engine/render/KedoRenderItem.h"

class KedoCamera;
class KedoEntity;
class KedoObject;

// One exhaust of a craft.
struct BurnerDef {
    KedoObject* node = nullptr; // not counted: part of the craft's tree
    float size = 0.0f;
    float length = 0.0f;
    KedoColorValue inner, outer, flare;
    unsigned char active = 0;
};
// One registered craft: up to four exhausts.
struct AfterburnerObject {
    KedoObject* object = nullptr; // not counted: the craft leaves when it is killed
    int count = 0;
    BurnerDef burners[4];
};

class AfterburnerManager {
public:
    static constexpr int kMaxObjects = 15;
    static constexpr int kMaxBurners = 4;

    // Registers a craft by its exhausts; false when the table is full or it has none.
    static bool AddObject(KedoObject* object);
    // True when the craft was registered.
    static bool RemoveObject(KedoObject* object);
    static void FindChildObjects(KedoObject* node, AfterburnerObject* record);
    static void Initialize();
    static void Release();
    static void Update(float step);
    static void Render(KedoCamera* camera);

    // Registered craft now.
    static int GetCount() { return m_numAfterburnerObjects; }
    static const AfterburnerObject& GetRecord(int i) { return m_afterburnerObjects[i]; }
    // The flame length of a burner of that size at that throttle, before the flicker.
    static float FlameLength(float size, float throttle, float flicker);
    // How strongly a flare shows for an exhaust axis against the camera's view: 0 when none.
    static float FlareFacing(const KedoVector3& exhaustAxis, const KedoVector3& cameraFront);

    // How fast a craft moves and how far its throttle is open; the object model registers it.
    using MotionReader = bool (*)(const KedoObject*, float& speed, float& throttle);
    static inline MotionReader sMotion = nullptr;

    static inline AfterburnerObject m_afterburnerObjects[kMaxObjects] = {};
    static inline int m_numAfterburnerObjects = 0;
    static inline bool m_enable = true;
    static inline KedoEntity* m_outerConeMesh = nullptr;
    static inline KedoEntity* m_innerConeMesh = nullptr;
    static inline KedoEntity* m_coneFlareMesh = nullptr;
};

// Health bars that mission scripts and the multiplayer rules put on chosen objects: a small bar
// floating over the object in the 3D view, or a labelled bar stacked at the top of the screen. Each
// of the four player views keeps its own list.
#pragma once

class GameObject;
class KedoCamera;
class KedoSurface;

class HealthBarManager {
public:
    static constexpr int kViews = 4;
    static constexpr int kMaxBars = 16;
    static constexpr int kLabelChars = 32;
    static constexpr int kHookKey = 1110;

    struct BarInfo {
        GameObject* object = nullptr; // one reference held
        unsigned int useCount : 31 = 0;
        unsigned int screenTop : 1 = 0;
        bool above = false;
        char label[kLabelChars] = "";
        float maxDepth = 0.0f;
    };

    static void Install();
    static void Initialize();
    static void Release();
    // Adds a bar, or counts one more use of the object's bar. A label longer than 31 characters is
    // cut; a view outside 0..3 or a null object adds nothing.
    static void AddBar(int view, GameObject* object, const char* label, bool screenTop, bool above,
                       float maxDepth);
    static void RemoveBar(int view, GameObject* object);
    static void Update(float step);
    static void Render(KedoCamera* camera);
    static void RenderOverlayBar(KedoCamera* camera, BarInfo& bar);

    static BarInfo mBarInfo[kViews][kMaxBars];
    static inline int mBarCount[kViews] = {};
    static inline KedoSurface* mHealthBarTexture = nullptr;
    static inline float mHealthBarWidth = 128.0f;
    static inline float mHealthBarHeight = 16.0f;
    static inline float mScreenTopY = 0.0f;

private:
    static void RemoveAt(int view, int index);
    static void DrawBar(const GameObject* object, float x, float y, float s);
};

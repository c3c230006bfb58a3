// What a mission tells the player in words, and where it points: the list of objectives (shown by
// the pause screen), the timed centre message and the subtitle line, the objective markers with
// their corners, labels and edge arrows, and the 3D pointer arrow. All static; drawn by a render
// hook of the player views.
#pragma once

#include <vector>

#include "engine/core/KedoVector.h"

class IFImage;
class IFText;
class KedoCamera;
class KedoMaterial;
class KedoObject;
class KedoSurface;
class Sound;

class ObjectiveDisplay {
public:
    static constexpr int kHookKey = 6842;
    static constexpr int kPlayers = 4;

    struct ObjectiveText {
        ObjectiveText(const char* key, bool bonus);
        ~ObjectiveText();
        IFText* text = nullptr;
        IFImage* bullet = nullptr;
        bool completed = false;
        bool failed = false;
        bool bonus = false;
        int id = 0;
        // Never reset: ids stay unique for the whole run.
        static inline int sNextObjectiveTextId = 1;
    };

    struct ObjectiveMarker {
        const char16_t* label = nullptr;
        KedoObject* object = nullptr; // a reference is held on its root
        KedoVector3 position{0.0f, 0.0f, 0.0f};
        float radius = 0.0f;
        float minDistance = 0.0f;
        unsigned int labelLength = 0;
        bool showArrow = false;
        bool showOnScreen = false;
        bool hasTeam = false;
        int team = -2;
    };

    // Registers the hooks: start-up and shutdown, mission load and end, and the render hook.
    static void Install();
    static void Init();
    static void Done();
    static void PreLoad();
    static void PostRun();
    static void Render(KedoCamera* camera);

    // Objectives. Ids that no objective has give false and change nothing.
    static int AddObjective(const char* key, bool bonus);
    static bool ObjectiveComplete(int id);
    static bool ObjectiveFailed(int id);
    static void FailAllRegularObjectives();
    static bool RemoveObjective(int id);
    // Bit k: the k-th bonus objective in list order is complete (the first eight only).
    static unsigned char GetBonusObjectivesStatus();
    static const std::vector<ObjectiveText*>& GetObjectives() { return mTextList; }

    // A loop time of 0 or less ends the text when its display time runs out; a positive one keeps it
    // up, restarting its timer, until RemoveText or the next text of its kind.
    static void DisplayText(const char* key, float displayTime, float loopTime, bool subtitle);
    static void RemoveText();
    static void ClearSubtitles();
    static void EnableSubtitles(bool on) { mSubtitlesEnabled = on; }
    static void RenderText(KedoCamera* camera);
    static void RenderSubtitles(KedoCamera* camera);

    // Markers. A team other than -2 hides the marker from that team's players.
    static void Objectify(const KedoVector3& position, const char* key, float minDistance, bool showArrow,
                          bool showOnScreen, float radius, int team);
    static void Objectify(KedoObject* object, const char* key, float minDistance, bool showArrow,
                          bool showOnScreen, int team);
    static bool RemoveObjecify(const KedoVector3& position);
    static bool RemoveObjecify(KedoObject* object);
    static bool SetTeam(const KedoVector3& position, int team);
    static void EnumObjectify(void (*fn)(KedoObject* object, const KedoVector3& position, float radius));
    static void RenderArrow(KedoCamera* camera);
    static KedoMaterial* CreateArrowMaterial(KedoSurface* surface);
    static const std::vector<ObjectiveMarker*>& GetMarkers() { return mMarkerList; }

    static inline std::vector<ObjectiveText*> mTextList;
    static inline float kObjTextY = 107.0f, kObjTextW = 575.0f;
    static inline float kBonusTextY = 313.0f, kBonusTextW = 387.0f;
    static inline float mObjTextY = 107.0f, mBonusTextY = 313.0f;
    static inline Sound* mNewObjectiveSound = nullptr;
    static inline float mNewObjectiveSoundTimer = 0.0f;
    static inline IFText* mObjText = nullptr;
    static inline float mTextTimer = 0.0f;
    static inline float mTextDisplayTime = 0.0f;
    static inline float mTextLoopTime = -1.0f;
    static inline IFText* mSubText = nullptr;
    static inline float mSubTextTimer = 0.0f;
    static inline float mSubTextDisplayTime = 0.0f;
    static inline float mSubTextLoopTime = -1.0f;
    static inline bool mSubtitlesEnabled = false;

    static inline std::vector<ObjectiveMarker*> mMarkerList;
    static inline KedoSurface* sCorner[2] = {};
    static inline KedoSurface* sArrow[2] = {};
    static inline KedoObject* mArrowMesh = nullptr;
    static inline float arrowAngle[kPlayers] = {};
    static inline float mUpdateTime = 0.0f;

private:
    static ObjectiveText* Find(int id);
    static void DropMarker(size_t index);
    static void MarkerPass(KedoCamera* camera, int player);
    // The viewing player's team, and whether there is one to compare with.
    static bool PlayerTeam(int player, int& team);
    static bool Shown(const ObjectiveMarker& marker, bool hasPlayerTeam, int playerTeam);
};

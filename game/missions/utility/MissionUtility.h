// The static script API of mission scripts. Scripts never hold objects: they name them by handles
// (sequence numbers) that every call resolves again, so the handle of a dead object names nothing.
// A handle that names no unit may, where a call says so, be taken as a team number. Calls report
// no errors: what names nothing makes a call do nothing and a query answer neutrally (0, false, -1,
// the largest float or zeros).
#pragma once

#include <cstdint>

#include "engine/core/KedoMatrix.h"
#include "engine/core/KedoQuaternion.h"
#include "engine/core/KedoVector.h"
#include "game/ai/world/formations/Formation.h"
#include "game/missions/ScriptTypes.h"

class Cinematic;
class Controller;
class GameObject;
class KedoObject;
class Path;
class Team;

class MissionUtility {
public:
    static constexpr float kFarAway = 3.4028235e38f; // the answer of distances to nothing
    static constexpr int kRangeBuffer = 128;         // candidates the counting calls examine

    // Hooks of the mission's cut-scene numbering (PreLoad 678, PostRun 679).
    class MissionFeature {
    public:
        static void PreMission();
        static void PostMission();
    };
    // The number the next cut-scene of the mission takes.
    static int sCinematicCount;

    // The players' statistics live above the scripts' runtime and register themselves: a player's
    // record as its five words (mission time as a float, shots, a spare word, kills, structures),
    // false without one; installing a record; turning kill counting off. Unset, the statistics
    // read as zeros and checkpoints keep none.
    static constexpr int kStatisticsWords = 5;
    using GetStatisticsFunction = bool (*)(int player, uint32_t (&out)[kStatisticsWords]);
    using SetStatisticsFunction = void (*)(int player, const uint32_t (&in)[kStatisticsWords]);
    using DisableKillsFunction = void (*)();
    static GetStatisticsFunction sGetStatistics;
    static SetStatisticsFunction sSetStatistics;
    static DisableKillsFunction sDisableKillCount;

    // Handles and queries.
    static GameObject* GetPointer(int handle);
    static Team* GetTeamPointer(int team);
    // The controller attached to the unit or team, or null.
    static Controller* GetController(const KedoObject* object);
    static int GetHandle(const char* label);
    static int GetHandle(const GameObject* object);
    static int GetPlayerHandle(int player);
    static bool IsDestroyed(int handle);
    static bool IsAlive(int handle);
    static bool IsFlockAlive(int team);
    static void SetTeamNum(int handle, int team);
    static int GetTeamNum(int handle);
    static float GetTime();
    static float GetGameClock();
    static Matrix GetLocation(int handle);
    static Vector GetPosition(int handle);
    static KedoMatrix Convert(const Matrix& matrix);
    static float GetDistance(int a, int b);
    static float GetDistance(int a, int b, const char* part);
    static float GetDistance(int a, const char* path);
    static float GetDistance(int a, const char* path, int n);
    static int CountUnitsNearPoint(const char* path, int n, float radius, int team, const char* className);
    static int CountUnitsNearObject(int handle, float radius, int team, const char* className);

    // Creation: the new object's handle, or 0. Drop mode: above 0 onto the ground, 0 never, below 0
    // onto the ground unless the class flies or explodes.
    static int CreateObjectInternal(const char* config, const KedoQuaternion& q, const KedoVector3& p,
                                    const char* label, int team, int player, int sequence, int drop);
    static int CreateObject(const char* config, const char* path, const char* label, int team, int player,
                            int drop);
    static int CreateObject(const char* config, const char* path, int n, const char* label, int team,
                            int player, Quat q, int drop);
    static int CreateObjectWithRotation(const char* config, const char* path, int n, const char* label,
                                        int team, int player, int drop);
    static int CreateObject(const char* config, const Vector& v, const char* label, int team, int player,
                            Quat q, int drop);
    static int CreateObject(const char* config, const Matrix& m, const char* label, int team, int player,
                            int drop);
    static int CreateObject(const char* config, int handle, const char* part, const char* label, int team,
                            int player, int drop);
    static int CreateObjectSnap(const char* config, int handle, const char* part, const char* label, int team,
                                int player);
    // A replacement of the reference object aligned with it (hulks).
    static int CreateObjectWithOffset(const char* config, const KedoObject* reference, const char* label,
                                      int team, int player);

    // Movement and removal.
    static void MoveObject(int handle, const Matrix& m, bool stop);
    static void MoveObject(int handle, const Vector& v, bool stop);
    static void MoveObject(int handle, const Vector& v, Quat q, bool stop);
    static void MoveObject(int handle, const char* path, int n, bool stop);
    static void MoveObjectWithRotation(int handle, const char* path, int n, bool stop);
    static void RemoveObject(int handle);
    static void SetAsPlayer(int handle, int player);
    static void EvictConfig(const char* config);
    static void SetOmega(int handle, const Vector& omega);
    static void SetupImportantFlag(bool flag, KedoObject* object);
    static void BeginWave(const char* name);
    static bool IsWaveSpawned(const char* name);

    // Orders (see the order codes and flag bits of the AI's order record).
    static void Stop(int h);
    static void Wait(int h);
    static void Follow(int h, int target);
    static void Goto(int h, int target);
    static void Goto(int h, const char* path, bool fromStart);
    static void Goto(int h, const char* path, int n);
    static void sGoto(int h, int target, bool p1, bool p2, bool s1, bool s2);
    static void sGoto(int h, Path* path, bool fromStart, bool direct, bool follow, bool p1, bool p2, bool s1,
                      bool s2);
    static void sGoto(int h, const char* path, bool fromStart, bool p1, bool p2, bool s1, bool s2);
    static void sGoto(int h, const char* path, int n, bool p1, bool p2, bool s1, bool s2);
    static void sGoto(int h, const Vector& position, bool p1, bool p2, bool s1, bool s2);
    static void GotoDirect(int h, const char* path, bool fromStart);
    static void sGotoDirect(int h, const char* path, bool fromStart, bool p1, bool p2, bool s1, bool s2);
    static void GotoFire(int h, const char* path, bool fromStart, bool p, bool s, bool t);
    static void Patrol(int h, const char* path, float range, bool fromStart);
    static void Defend(int h, const char* path, int n, float range);
    static void Defend(int h, int target, float range);
    static void AttackTarget(int h, int target, bool a, bool b, bool c, bool d);
    static void sAttackPoint(KedoObject* object, const KedoVector3& point, bool a, bool b, bool c, bool d);
    static void Fire(int h, bool p, bool s, bool t);
    static void Garbage(int h, const char* path, bool fromStart);
    static void SetFiringRange(int h, int range);
    static void SetAttackRange(int h, int range);
    static void SetQueueFlag(bool queue);
    static bool GetQueueFlag();
    // Landings, take-offs, cargo and the crane.
    static void TakeOff(int h);
    static void Cargo(int h);
    static void Land(int h, Vector position, Quat orientation, float p);
    static void Land(int h, const char* path, int n, float p);
    static void LandAndTakeOff(int h, const char* path, int n, float p);
    static void CarrierDropoff(int h, const char* path, int n, float p);
    static void CarrierAddCargo(int carrier, const char* carrierNode, int cargo, const char* cargoNode,
                                bool flag);
    static void RemoveCargo(int h);
    static bool IsLoaded(int cargo, int carrier);
    static bool IsLanded(int h);
    static void CraneOn(int crane, const char* path, const char* config);
    static bool IsDropped(int h);
    static void SetAnimation(int h, const char* name, float speed, int times);
    static void StopAnimation(int h);

    // Checkpoints, kept in the shell settings so that they survive a restart of the mission.
    static void MidMissionSavePlayer(int savePoint);
    static void MidMissionSave(bool value);
    static void MidMissionSave(int value);
    static void MidMissionSave(float value);
    static int MidMissionGetSavePoint();
    static void MidMissionLoadPlayer();
    static bool MidMissionLoad(bool& value);
    static bool MidMissionLoad(int& value);
    static bool MidMissionLoad(float& value);
    static void MidMissionResetAll();

    // Unit status, flags, weapons and movement tuning.
    static void SetCurHealth(int handle, float value);
    static void SetMaxHealth(int handle, float value);
    static float GetCurHealth(int handle);
    static float GetMaxHealth(int handle);
    static void SetCurShield(int handle, float value);
    static void SetMaxShield(int handle, float value);
    static float GetMaxShield(int handle);
    static void SetCurPrimaryAmmo(int handle, float value);
    static void SetCurSecondaryAmmo(int handle, float value);
    static void SetCurSpecialAmmo(int handle, float value);
    static void DamageObject(int handle, float hullDamage, float shieldDamage);
    static void DamageObjectPtr(GameObject* object, float damage);
    static bool DidPlayerShootMe(int handle);
    static int GetWhoShotMe(int handle);
    static int GetPlayerShotCount();
    static int GetPlayerKillCount();
    static void SetPlayerKillCount(int count);
    static void DisableKillCount();
    static void SetImportantFlag(int handle, bool on);
    static void SetApplyDynamics(int handle, bool on);
    static void SetOnRadar(int handle, bool on);
    static void SetVisible(int handle, bool on);
    static void SetCollidable(int handle, bool on);
    static void SetWeaponOrd(int handle, const char* weapon, const char* ordnance);
    static void SetWeaponPitch(int handle, const char* weapon, float value);
    static void SetWeaponYaw(int handle, const char* weapon, float value);
    static void SetFireSpecial(int handle, bool allow);
    static void SetVelocForward(int handle, float value);
    static void SetVelocReverse(int handle, float value);
    static void SetVelocVertical(int handle, float value);
    static void SetVelocVerticalFly(int handle, float value);
    static void SetVelocMinimumFly(int handle, float value);
    static void SetVelocNeutralFly(int handle, float value);
    static void SetVelocMaximumFly(int handle, float value);
    static void SetTakeoffAltitude(int handle, float value);
    static void SetMaxAltitude(int handle, float value);
    static void SetAltitude(int handle, float value);
    static void SetAccelThrust(int handle, float value);
    static void SetAlphaSteer(int handle, float value);

    // Regions and the scripts' region lists (ids 1 to 30; -1 answers for an id no list has).
    static bool IsInsideRegion(int handle, const char* region);
    static int CreateRegionList(const char* region, bool excludePlayers, bool excludeGrouped);
    static void DestroyRegionList(int id);
    static int GetRegionNewMemberCount(int id);
    static int GetRegionNewMember(int id, int i);
    static void ExcludeObject(int id, int handle);
    static void ExcludeTeam(int id, int team);
    static void CreatePickUpRegion(const char* region);
    static void CreateDropOffRegion(const char* region);

    // Turn-around and pitch regions steering players back toward the first points of up to five
    // paths (null names and missing paths are skipped); the warning given inside them.
    static void AddTurnAroundRegion(const char* region, const char* p1 = nullptr, const char* p2 = nullptr,
                                    const char* p3 = nullptr, const char* p4 = nullptr,
                                    const char* p5 = nullptr);
    static void AddPitchRegion(const char* region, const char* p1 = nullptr, const char* p2 = nullptr,
                               const char* p3 = nullptr, const char* p4 = nullptr, const char* p5 = nullptr);
    static void RemoveTurnAroundRegion(const char* region);
    static void SetTurnAroundMessage(const char* text, const char* sound);

    // Background armies; ids 1 to 16, 0 for a full table, -1 for a missing path or point.
    static int AddPropArmy(char type, const char* path, int n, int count, float scale);
    static int AddFlyerArmy(char type, const char* path, int n, int count, float spread);
    static void RemoveArmy(int id);
    static void RemoveFlyerArmy(int id);
    static void SetPropArmyWayPoints(int id, const char* path, bool startFlag);

    // Team alliances: both ways, or how team a regards team b only.
    static void SetAlliance(int a, int b);
    static void SetEnemies(int a, int b);
    static void SetNeutral(int a, int b);
    static void SetAllianceOneWay(int a, int b);
    static void SetEnemiesOneWay(int a, int b);
    static void SetNeutralOneWay(int a, int b);

    // Power-up boxes at point n of a path, or dropped at a unit: the pick-up's handle, or 0.
    static unsigned int AddHealthBox(const char* path, int n, float respawn);
    static unsigned int AddAmmoBox(const char* path, int n, float respawn);
    static unsigned int AddFlyerHealthBox(const char* path, int n, float respawn);
    static unsigned int AddFlyerAmmoBox(const char* path, int n, float respawn);
    static unsigned int AddMiniHealthBox(const char* path, int n, float respawn);
    static unsigned int DropHealthBox(int handle);
    static unsigned int DropAmmoBox(int handle);
    static bool IsPowerupAlive(unsigned int handle);
    // A pick-up of kind 1 to 5 (any other kind: the first) moving along the path from its first point.
    static int MPSpawnPointItemOnPath(const char* path, float value, int respawn, int kind);

    // The mission's sky and weather. The lightning source is a unit, 0 detaches it, any other
    // handle leaves it; the count is held to the four bolt emitters by the lightning itself.
    static void SetSky(const char* file);
    static void SetFogRange(float fogNear, float fogFar, float time);
    static void SetOriginalFog(float time);
    static void SetLightningSource(int handle);
    static void SetLightningDelay(float minimum, float maximum);
    static void SetLightningCount(int count);
    static void FadeOutDust(float time);
    static void FadeInDust(float time);
    static void DisableAllShadows();

    // The multiplayer match as the map scripts see it.
    static int MPGetWave();
    static void MPSetWave(int wave);
    static bool MPHasGameStarted();
    static bool MPIsGladiatorRound();
    static void MPStartGladiatorRound();
    static int MPGetNumLivePlayers();
    static int MPGetNumPlayers();

    // The end of the mission: the ambience stops and the mission state machine is asked for
    // "SUCCESS" or "FAILURE" (failing every regular objective); a playing voice line finishes. The
    // state machine lives above the scripts and registers its two requests; unset, nothing is asked.
    using RequestFunction = void (*)();
    static RequestFunction sRequestSuccess;
    static RequestFunction sRequestFailure;
    static void MissionSuccess();
    static void MissionFailure();
    // The event lines of the objectives MissionFailure fails.
    static void TraceFailAll();

    // Utilities. Random numbers come from the shared journaled generator.
    static int GetRandomInt(int lo, int hi);
    static float GetRandomFloat(float lo, float hi);
    static int GetCRC(const char* name);
    // The name CRC of the unit's class, comparable with GetCRC; 0 for no unit.
    static int GetODF(int handle);
    static void PreloadConfig(const char* name);
    // Writes the text to the debug output as it stands (never as a format).
    static void DebugLog(const char* text);
    // Bytes of texture memory in use, and of free heap.
    static int GetTextureMemory();
    static int GetFreeMemory();

    // Voice lines, one at a time with their subtitles and the speaker's talking animation. A line's
    // id stays readable after the line ends and is never a sound's id (IsSoundPlaying of it is
    // false); 0 when nothing was queued.
    static int QueueSound(const char* sound, float volume, float pitch, float balance, const char* text,
                          int speaker, const char* animation);
    // True while the line plays; false for 0 and for an id no line has.
    static bool IsQueuedSoundPlaying(int id);
    static void FlushSoundQueue();
    // Sounds started at once; their id in the sound list, 0 when nothing plays.
    static int StartSound(const char* sound, bool loop, float volume, float pitch, float balance,
                          const char* text, int speaker, const char* animation);
    static int StartSoundAtObject(const char* sound, int handle, bool loop, float value);
    static int StartSoundAtPathPoint(const char* sound, const char* path, int n, bool loop, float value);
    static bool StopSound(int id);
    static bool IsSoundPlaying(int id);
    static void OverrideSoundRange(int handle, bool on);
    // A stereo ambience bed and a stinger sound recurring after random waits between the bounds (s).
    static void StartAmbiences(const char* ambience, const char* stinger, float minDelay, float maxDelay);
    static void StopAmbiences();
    // Drops the mission's voice lines (the end of the mission).
    static void ReleaseVoiceLines();

    class ScriptSoundItem;
    class AmbientDelay;
    class AmbientStinger;

    // Music: the sound engine's music controller; each call does nothing while no sound engine exists.
    static void PlayMusic(const char* cue, bool now);
    // Fades out over time frames when time > 0, else stops at once.
    static void StopMusic(int time);
    static void SetMusicLooping(bool loop);

    // Objectives and the centre message; the ids the display gives name the objectives.
    static int AddObjective(const char* key);
    static int AddBonusObjective(const char* key);
    static void ObjectiveComplete(int id);
    // With announce the bonus text shows for 6 s.
    static void BonusObjectiveComplete(int id, bool announce);
    static void BonusObjectiveFailed(int id);
    static void RemoveObjective(int id);
    static void DisplayText(const char* key, float displayTime, float loopTime);
    static void RemoveText();
    // Objective markers, for every team: on point n of a path, on a unit, or on a named part of a unit.
    static void Objectify(const char* path, int n, const char* label, bool showArrow, bool showOnScreen,
                          float minDistance, float radius);
    static void Objectify(int handle, const char* label, bool showArrow, bool showOnScreen,
                          float minDistance);
    static void ObjectifyPiece(int handle, const char* piece, const char* label, bool showArrow,
                               bool showOnScreen, float minDistance);
    static void RemoveObjectify(const char* path, int n);
    static void RemoveObjectify(int handle);
    static void RemoveObjectifyPiece(int handle, const char* piece);
    // Health bars on all four player views.
    static void AddHealthBar(int handle, const char* label, float depth);
    static void AddScreenTopHealthBar(int handle, const char* label);
    static void RemoveHealthBar(int handle);
    // The radar, the player camera, the field of view, the texture overlay and screen wipes.
    static void SetMapZoom(float range, float time);
    static void SetCameraAngle(float angle);
    static void SetCameraDistance(float distance);
    static void SetCameraOffset(Vector offset);
    // Holds for `hold` seconds, then fades over `fade`, at `strength`.
    static void ShakeCamera(float hold, float fade, float strength);
    static void StopCameraShake(float time);
    static void SetFOV(float degrees);
    static void SetOverlayEnable(bool on);
    static void TransOut(float time, char type);
    static void TransIn(float time, char type);

    // Cut-scenes. One is current: the latest made, numbered from 1 in each mission; an id is
    // current while it is the latest. The id arguments of RunCin(int), StopCin and AddCameraShot
    // are not consulted: they act on the current cut-scene, and do nothing without one.
    static Cinematic* sCinematic;
    static int CreateCin();
    // Makes the described cut-scene `name` current and plays it; its id.
    static int RunCin(const char* name, bool disableInputs, bool skippable);
    static void RunCin(int id, bool disableInputs, bool skippable);
    // A fixed shot from one object (plus offset) at another; skipped when either names no unit.
    static void AddCameraShot(int id, Target from, Target to, float time, int shot);
    static void AddCameraShot(int id, const char* path, Target to, int shot);
    static void AddCameraShot(int id, const char* cameraPath, const char* targetPath, int shot);
    static void StopCin(int id);
    static bool IsCinRunning(int id);
    // The id of the shot on screen (0 once the cut-scene stopped); -1 for an id not current.
    static int GetCinId(int id);
    // Reports the current cut-scene's shot changes and its end as event lines (once a turn).
    static void TraceCinematic();

    // Flocks and squads: teams the script makes, fills, thins out and dissolves by team number. A
    // flock is a group (kind 0) or a computer-driven formation; a squad is the player's formation,
    // shown by the squad-order display while it exists. Creating calls answer the new team's
    // number, 0 without a leader.
    static int CreateFlock();
    static int CreateFlock(int leader, Formation kind);
    static void AddFlockMember(int team, int unit);
    static void AddFlockMember(int team, int unit, Vector offset);
    // Out of the team and told to wait; the unit stays in the world. A non-member is left alone.
    static void DisbandFlockMember(int team, int unit);
    static void DisbandFlock(int team);
    // Removes every member from the world; the team too when asked, else it stays, empty.
    static void RemoveFlock(int team, bool removeTeam);
    static int GetFlockCount(int team);
    // Only formation flocks have a spacing: other teams ignore it.
    static void SetFlockSeparation(int team, float factor);
    static int CreateSquad(int leader, Formation kind);
    // The unit is marked important even when the team is gone.
    static void AddSquadMember(int team, int unit);
    // The unit leaves the world whether it was a member or not.
    static void RemoveSquadMember(int team, int unit);
    static void DisbandSquadMember(int team, int unit);
    static void DisbandSquad(int team);
    // Every member but player 0's unit leaves the world, then the squad is dissolved.
    static void RemoveSquad(int team);
    // The squad's replies to the player's orders; a name that names no sound keeps the old one.
    static void SetSquadAttackSound(const char* name);
    static void SetSquadBreakSound(const char* name);
    static void SetSquadHoldSound(const char* name);
    static void SetSquadRegroupSound(const char* name);
    static void SetSquadInvalidSound(const char* name);

private:
    // Releases the script's hold on the current cut-scene (a playing one plays on).
    static void DropCinematic();
    static bool gQueueFlag;
};

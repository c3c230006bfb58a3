// The drive's actions carried out on the running mission.
#include "main/DriveRunner.h"

#include "engine/core/KedoCRC.h"
#include "game/ai/AiData.h"
#include "game/ai/Region.h"
#include "game/ai/paths/Path.h"
#include "game/ai/paths/PathList.h"
#include "game/ai/paths/PathPoint.h"
#include "game/app/GameFeature.h"
#include "game/app/GameWorlds.h"
#include "game/app/loop/MissionHandler.h"
#include "game/missions/utility/MissionUtility.h"
#include "game/multiplayer/PowerupManager.h"
#include "game/objects/model/GameObject.h"
#include "game/objects/model/StatusData.h"
#include "game/views/ViewManager.h"
#include "game/views/player/cinematic/ViewCinematic.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace host::main {
namespace {

using MU = MissionUtility;

// An action waiting for its turn: an `on` or `every` rule's, due at a turn of the load it matched in.
struct Pending {
    size_t rule = 0;
    int load = 0;
    long long turn = 0;
};

struct State {
    std::vector<DriveRule> rules;
    std::vector<bool> done; // at and on rules that have fired
    std::vector<Pending> pending;
    // A skip waiting for the cut-scene to take it.
    bool skipWaiting = false;
    size_t skipRule = 0;
    std::FILE* out = nullptr;
    PadScript* pads = nullptr;
    void (*quit)() = nullptr;
    int load = 0;
    unsigned int turn = 0;
    bool inTurnStart = false;
};

State gState;

unsigned int CurrentTurn() {
    return gameSimWorld ? gameSimWorld->turnNumber : 0u;
}

void Print(const std::string& text) {
    std::fprintf(gState.out, "drive %u %s\n", CurrentTurn(), text.c_str());
}

bool Number(std::string_view text, int& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// The objects a target names (several for a team), live ones only.
std::vector<GameObject*> Resolve(const std::string& target) {
    std::vector<GameObject*> found;
    if (!gameSimWorld) return found;
    int number = 0;
    GameObject* one = nullptr;
    if (target == "player") {
        one = MU::GetPointer(MU::GetPlayerHandle(0));
    } else if (target.size() == 7 && target.starts_with("player") && target[6] >= '1' && target[6] <= '3') {
        one = MU::GetPointer(MU::GetPlayerHandle(target[6] - '0'));
    } else if (target[0] == '#' && Number(std::string_view(target).substr(1), number)) {
        one = MU::GetPointer(number);
    } else if (target.starts_with("team:") && Number(std::string_view(target).substr(5), number)) {
        ObjectList& list = gameSimWorld->GetObjectList();
        for (auto* node = list.GetFirst(); node; node = node->Next()) {
            GameObject* object = node->GetValue()->AsObject();
            if (object->IsLive() && object->GetTeam() == number && StatusData::Get(object))
                found.push_back(object);
        }
        return found;
    } else {
        // Looked up as GetHandle does, but not as a script's question: the name audit keeps those.
        const unsigned int crc =
            CalcLowerCRC(target.starts_with("label:") ? target.c_str() + 6 : target.c_str(), 0);
        ObjectList& list = gameSimWorld->GetObjectList();
        for (auto* node = list.GetFirst(); node && !one; node = node->Next())
            if (node->GetValue()->IsLive() && node->GetValue()->GetNameCRC() == crc)
                one = node->GetValue()->AsObject();
    }
    if (one) found.push_back(one);
    return found;
}

// Resolves each target, printing those that name nothing; the objects found.
std::vector<GameObject*> ResolveAll(const std::vector<std::string>& targets) {
    std::vector<GameObject*> all;
    for (const std::string& target : targets) {
        std::vector<GameObject*> found = Resolve(target);
        if (found.empty()) Print("none " + target);
        all.insert(all.end(), found.begin(), found.end());
    }
    return all;
}

// The source of a kill or damage; null (printed) when it names nothing.
GameObject* Source(const std::string& source) {
    if (source.empty()) return nullptr;
    std::vector<GameObject*> found = Resolve(source);
    if (found.empty()) {
        Print("none " + source);
        return nullptr;
    }
    return found[0];
}

// Damage as a script deals it, with the unit's protections lifted for the call, credited to the
// source: it becomes the unit's last attacker, a player's unit shot it, and a kill is the source's.
void Hurt(GameObject* unit, GameObject* source, float hull, float shield, bool sure) {
    StatusData* status = StatusData::Get(unit);
    if (!status || status->IsExploded()) return;
    if (source) {
        if (Rv_AiData* ai = gGetAiData(unit)) {
            ai->lastAttacker = MU::GetHandle(source);
            if (source->GetPlayerIndex() >= 0 && source->GetPlayerIndex() < 4)
                ai->playerShotTime = MU::GetTime();
        }
    }
    const float timer = status->invincibleTime;
    const bool held = status->isProtected;
    status->invincibleTime = 0.0f;
    status->isProtected = false;
    status->ApplyDamage(hull, shield);
    // A kill goes through whatever else protects the unit (a player's unit in a cut-scene).
    if (sure && !status->IsExploded()) {
        status->hull = -1.0f;
        status->Explode();
    }
    status->invincibleTime = timer;
    status->isProtected = held;
    if (status->IsExploded()) StatusData::RegisterKill(source ? source : unit, unit);
}

bool MovePlace(const DriveAction& a, Vector& to) {
    switch (a.place) {
    case DriveAction::ToPath:
        if (const Path* path = gameSimWorld ? gameSimWorld->GetPathList().Find(a.where.c_str()) : nullptr) {
            if (a.point >= path->GetPointCount()) return false;
            const KedoVector3& p = path->GetPoint(a.point).position;
            to = Vector{p.x, p.y, p.z};
            return true;
        }
        return false;
    case DriveAction::ToRegion:
        if (const Region* region = Region::GetRegion(a.where.c_str())) {
            to = Vector{region->centre.x, region->centre.y, region->centre.z};
            return true;
        }
        return false;
    case DriveAction::ToObject: {
        std::vector<GameObject*> found = Resolve(a.where);
        if (found.empty()) return false;
        to = MU::GetPosition(MU::GetHandle(found[0]));
        return true;
    }
    case DriveAction::ToPoint:
        to = Vector{a.at[0], a.at[1], a.at[2]};
        return true;
    }
    return false;
}

bool CutSceneShowing() {
    return ViewManager::GetCurrentView() == VIEW_CINEMATIC;
}

// Carries the action out; false when it must wait (a skip the cut-scene does not take yet).
bool Apply(const DriveAction& a) {
    switch (a.kind) {
    case DriveAction::Kill: {
        GameObject* source = Source(a.source);
        std::vector<GameObject*> units = ResolveAll(a.targets);
        if (units.empty()) return true;
        Print(a.text);
        for (GameObject* unit : units) Hurt(unit, source, 999999.0f, 999999.0f, true);
        return true;
    }
    case DriveAction::Damage:
    case DriveAction::Hull:
    case DriveAction::Protect:
    case DriveAction::Land:
    case DriveAction::Takeoff:
    case DriveAction::Move: {
        GameObject* source = a.kind == DriveAction::Damage ? Source(a.source) : nullptr;
        std::vector<GameObject*> units = ResolveAll(a.targets);
        if (units.empty()) return true;
        Vector to;
        if (a.kind == DriveAction::Move && !MovePlace(a, to)) {
            Print("none " + a.where);
            return true;
        }
        Print(a.text);
        for (GameObject* unit : units) {
            const int handle = MU::GetHandle(unit);
            if (a.kind == DriveAction::Damage) {
                Hurt(unit, source, a.value, a.value, false);
            } else if (a.kind == DriveAction::Hull) {
                MU::SetCurHealth(handle, a.value);
            } else if (a.kind == DriveAction::Protect) {
                if (StatusData* status = StatusData::Get(unit)) status->isProtected = a.on;
            } else if (a.kind == DriveAction::Land) {
                const KedoQuaternion& q = unit->GetRotation();
                MU::Land(handle, MU::GetPosition(handle), Quat{q.w, q.x, q.y, q.z}, 0.0f);
            } else if (a.kind == DriveAction::Takeoff) {
                MU::TakeOff(handle);
            } else {
                MU::MoveObject(handle, to, true);
            }
        }
        return true;
    }
    case DriveAction::Take: {
        Print(a.text);
        const GameObject* player = gameSimWorld ? gameSimWorld->GetPlayer(0) : nullptr;
        if (!player) return true;
        const KedoVector3 at = player->GetPosition();
        unsigned int nearest = 0;
        float best = 0.0f;
        for (int i = 0; i < PowerupManager::GetCount(); ++i) {
            const PowerupManager::Record& r = PowerupManager::Get(i);
            const KedoVector3 d(r.position.x - at.x, r.position.y - at.y, r.position.z - at.z);
            const float distance = d.x * d.x + d.y * d.y + d.z * d.z;
            if (nearest == 0 || distance < best) {
                nearest = r.handle;
                best = distance;
            }
        }
        if (nearest) PowerupManager::Take(nearest);
        return true;
    }
    case DriveAction::Skip:
        // A cut-scene refuses the press for its first seconds: the drive holds it until it is taken.
        if (CutSceneShowing() && !ViewCinematic::IsSkippable()) return false;
        Print(a.text);
        if (CutSceneShowing()) ViewCinematic::SetSkipFlag(true);
        return true;
    case DriveAction::Pad:
        Print(a.text);
        if (gState.pads) gState.pads->Override(a.pad);
        return true;
    case DriveAction::Reset:
    case DriveAction::ResetFresh:
        Print(a.text);
        if (a.kind == DriveAction::ResetFresh) MU::MidMissionResetAll();
        MissionHandler::MissionReset();
        return true;
    case DriveAction::Savepoint:
        Print(a.text);
        MU::MidMissionSavePlayer(a.point);
        return true;
    case DriveAction::Quit:
        Print(a.text);
        if (gState.quit) gState.quit();
        return true;
    }
    return true;
}

// Runs every action due at the present turn of the present load, in file order.
void RunDue() {
    State& s = gState;
    const long long turn = CurrentTurn();
    std::vector<size_t> due;
    for (size_t i = 0; i < s.rules.size(); ++i) {
        const DriveRule& rule = s.rules[i];
        if (rule.trigger == DriveRule::At && !s.done[i] && rule.load == s.load && rule.turn <= turn) {
            s.done[i] = true;
            due.push_back(i);
        }
    }
    std::vector<Pending> later;
    std::vector<Pending> now;
    for (const Pending& p : s.pending) {
        if (p.load != s.load) continue; // its load has ended
        (p.turn <= turn ? now : later).push_back(p);
    }
    s.pending = std::move(later);
    for (const Pending& p : now) due.push_back(p.rule);
    std::stable_sort(due.begin(), due.end());
    if (s.skipWaiting) {
        // A waiting skip goes first: it was due before anything now due.
        if (Apply(s.rules[s.skipRule].action)) s.skipWaiting = false;
    }
    for (size_t i : due) {
        const DriveAction& action = s.rules[i].action;
        if (action.kind == DriveAction::Skip && s.skipWaiting) continue; // one press at a time
        if (!Apply(action)) {
            s.skipWaiting = true;
            s.skipRule = i;
        }
    }
}

void LoadHook() {
    DriveRunner::OnLoad();
}

} // namespace

bool DriveRunner::sOn = false;

void DriveRunner::Start(const DriveScript& script, std::FILE* out, PadScript* pads, void (*quit)()) {
    gState = State{};
    gState.rules = script.Rules();
    gState.done.assign(gState.rules.size(), false);
    gState.out = out;
    gState.pads = pads;
    gState.quit = quit;
    sOn = true;
    static bool hooked = false;
    if (!hooked) {
        // Before every other pre-load hook but the journal's.
        GameFeature::PreLoadAdd(INT_MIN + 1, LoadHook);
        hooked = true;
    }
    RunState::SetBeforeTurnHook(BeforeTurn);
}

void DriveRunner::Stop() {
    if (!sOn) return;
    RunState::SetBeforeTurnHook(nullptr);
    gState = State{};
    sOn = false;
}

void DriveRunner::OnLoad() {
    if (!sOn) return;
    ++gState.load;
    gState.skipWaiting = false;
}

void DriveRunner::OnLine(const char* line) {
    if (!sOn) return;
    State& s = gState;
    const std::string text = line;
    for (size_t i = 0; i < s.rules.size(); ++i) {
        const DriveRule& rule = s.rules[i];
        if (rule.trigger == DriveRule::At || (rule.trigger == DriveRule::On && s.done[i])) continue;
        if (!rule.Matches(text)) continue;
        if (rule.trigger == DriveRule::On) s.done[i] = true;
        // Matched while the turn's actions run: the next turn's start is the earliest.
        const long long turn = (long long)CurrentTurn() + rule.delay + (s.inTurnStart ? 1 : 0);
        s.pending.push_back(Pending{i, s.load, turn});
    }
}

void DriveRunner::BeforeTurn(unsigned int) {
    if (!sOn) return;
    gState.inTurnStart = true;
    RunDue();
    gState.inTurnStart = false;
}

void DriveRunner::AfterEnd() {
    if (!sOn) return;
    // No turn follows: frames count as turns for what is pending.
    for (Pending& p : gState.pending) {
        if (p.load == gState.load && p.turn > CurrentTurn()) p.turn -= 1;
    }
    gState.inTurnStart = true;
    RunDue();
    gState.inTurnStart = false;
}

} // namespace host::main

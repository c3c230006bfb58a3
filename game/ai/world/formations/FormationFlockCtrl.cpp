/*
 * Holds what the formation controllers share: the spacing, the stored slot of each member and the
 * geometry of each formation kind. SlotOffset works only from its arguments, while the stored
 * positions last until they are cleared. Clear them before storing a new set, because storing
 * never replaces an entry.
 */
#include "game/ai/world/formations/FormationFlockCtrl.h"

#include "game/ai/world/formations/BroadcastCommand.h"
#include "game/ai/world/formations/FlockQueries.h"
#include "game/ai/world/formations/FormationFlock.h"
#include "game/objects/model/GameObject.h"

KEDO_TYPE_DEFINE(FormationFlockCtrl);

FormationFlockCtrl::FormationFlockCtrl(Team* team, Formation kind) : TeamController(team), formation(kind) {}

FormationFlockCtrl::~FormationFlockCtrl() = default;

void FormationFlockCtrl::Kill() {
    CmdInfo wait;
    wait.command = CmdInfo::kWait;
    // The broadcast reaches the members through the team, so it is sent before the base class
    // shuts the controller down.
    BroadcastCommand(this, wait);
    ClearCommand();
    FlushPendingCommands();
    FsmController::Kill();
}

FormationFlock* FormationFlockCtrl::GetFormationFlock() const {
    return KedoCast<FormationFlock>(GetTeam());
}

GameObject* FormationFlockCtrl::GetLeader() const {
    const Team* team = GetTeam();
    return team ? team->GetMember(0) : nullptr;
}

float FormationFlockCtrl::GetFormationSeparation() const {
    // A leader measuring 2 by 3 horizontally has radius 3, giving 18 at factor 1; without a leader
    // the result is 0.
    return 6.0f * separationFactor * gGetVisualRadius(GetLeader());
}

KedoVector3 FormationFlockCtrl::GetMemberPosition(const GameObject* member) const {
    if (const Slot* s = FindSlot(member)) return s->position;
    return member ? member->GetWorldPosition() : KedoVector3(0.0f, 0.0f, 0.0f);
}

bool FormationFlockCtrl::HasMemberPosition(const GameObject* member) const {
    return FindSlot(member) != nullptr;
}

void FormationFlockCtrl::StoreMemberPosition(const GameObject* member, const KedoVector3& slot) {
    if (!FindSlot(member)) positions.push_back({member, slot});
}

namespace {

// The place in a row counted from the middle: 0, -1, +1, -2, +2, ... for q = 1, 2, 3, ...
int RowPlace(int q) {
    return q % 2 == 1 ? q / 2 : -(q / 2);
}

} // namespace

// Index 0 comes out at (0, 0) in each computed kind. The row width must be at least 1, since ranks
// and staggered rows divide by values made from it.
bool FormationFlockCtrl::SlotOffset(Formation kind, int i, int rowWidth, float sx, float sz,
                                    const KedoVector3& offset, float& a, float& b) {
    switch (kind) {
    case FORMATION_WEDGE: {
        int k = 0;
        // Row k holds k + 1 members and is centred behind the leader. Index 4 gives k = 2, first =
        // 3 and p = 2, so a = 0 and b = 2 * sz.
        int first = 0; // index of the first member of row k
        while (i >= first + k + 1) first += ++k;
        const int p = i - first + 1;
        a = float(p - 1) * sx - float(k) * sx / 2.0f;
        b = float(k) * sz;
        return true;
    }
    case FORMATION_COLUMN:
        a = 0.0f;
        b = float(i) * sz;
        return true;
    case FORMATION_LINE: {
        // Members alternate sides: indexes 1, 2 and 3 land at -sx, +sx and -2 * sx.
        const float n = float((i + 1) / 2) * sx;
        a = i % 2 == 0 ? n : -n;
        b = 0.0f;
        return true;
    }
    case FORMATION_RANKS:
        a = float(RowPlace(i % rowWidth + 1)) * sx;
        b = float(i / rowWidth) * sz;
        return true;
    case FORMATION_STAGGERED: {
        // A full row and a row one shorter form a pair, 7 members for width 4. The short row is
        // shifted by half a space to sit in the gaps: index 4 gives a = -0.5 * sx and b = sz, and
        // index 7 starts the next pair at b = 2 * sz.
        const int pair = i / (2 * rowWidth - 1);
        const int rest = i % (2 * rowWidth - 1);
        const bool shortRow = rest >= rowWidth;
        const int q = shortRow ? rest - rowWidth + 1 : rest + 1;
        a = float(RowPlace(q)) * sx - (shortRow ? 0.5f * sx : 0.0f);
        b = float(2 * pair + (shortRow ? 1 : 0)) * sz;
        return true;
    }
    case FORMATION_OFFSETS:
        a = offset.x;
        b = offset.z;
        return true;
    default:
        // Here a and b are left unset, so the caller must test the result before using them.
        return false;
    }
}

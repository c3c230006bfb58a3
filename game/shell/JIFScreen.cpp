/*
 * Runs a screen's widgets and moves its button highlight. Init and AddObject fill the list, Enter
 * restarts the clock, Update and Render pass over the widgets in list order, Exit leaves them and
 * Done deletes them. Button maps are resolved from names to mLinks pointers once, so the buttons
 * must exist before BuildButtonConnections runs; FollowCurBtnLink then walks those pointers.
 * JIFSubScreen shares the linking and highlight helpers but follows links by a simpler rule.
 */
#include "game/shell/JIFScreen.h"

#include <algorithm>

#include "engine/core/KedoCRC.h"
#include "game/shell/JoystickInterface.h"
#include "game/shell/widgets/JIFButton.h"
#include "host/os/OS.h"

namespace {

bool Named(const char* name) {
    return name && name[0];
}

// Links the rows' buttons, each name found by find(name). A row whose own button is missing would
// have nothing to write its links into: it is skipped, and said.
template <class Find>
void Connect(const JIFButtonMap* rows, int count, const char* owner, Find find) {
    if (!rows) return;
    for (int r = 0; r < count; ++r) {
        const JIFButtonMap& row = rows[r];
        // The cast relies on find returning only buttons; both callers search with the mask 0x100
        // for that reason.
        auto* button = static_cast<JIFButton*>(Named(row.names[0]) ? find(row.names[0]) : nullptr);
        if (!button) {
            host::os::Report("shell: %s: button map row %d names no button \"%s\"; row skipped\n", owner, r,
                             row.names[0] ? row.names[0] : "");
            continue;
        }
        for (int link = 0; link < 4; ++link) {
            // An empty name keeps the earlier link, while a name that is not found overwrites it
            // with null.
            if (Named(row.names[link + 1]))
                button->mLinks[link] = static_cast<JIFButton*>(find(row.names[link + 1]));
        }
    }
}

// current is a reference to the caller's mCurBtn, so assigning it moves the screen's or panel's
// own highlight. Both buttons must be non-null.
void MoveHighlight(JIFButton*& current, JIFButton* next) {
    JoystickInterface::PlayShellSound(0, 1.0f);
    current->SetState(JIFButton::kNormal);
    current = next;
    next->SetState(JIFButton::kHighlighted);
}

} // namespace

JIFScreen::~JIFScreen() {
    mObjects.clear();
}

void JIFScreen::Init() {
    // Done deletes the widgets without touching mCurBtn, so a rebuilt screen has to start from
    // null.
    mCurBtn = nullptr;
}

void JIFScreen::Done() {
    for (IFObject* object : mObjects) delete object;
    // Emptying the list makes a second Done harmless.
    mObjects.clear();
}

void JIFScreen::Enter() {
    mTime = 0.0f;
    for (IFObject* object : mObjects) object->Enter();
}

void JIFScreen::Exit() {
    for (IFObject* object : mObjects) object->Exit();
    // mCurBtn itself is kept, so the screen still knows its button when it is entered again.
    if (mCurBtn) mCurBtn->SetState(JIFButton::kNormal);
}

void JIFScreen::Render() {
    for (IFObject* object : mObjects) {
        if (object->mVisible && object->GetAlpha() > 0.0f) object->Render();
    }
}

void JIFScreen::Update(float step) {
    // Advanced first, so widgets see a time that includes this step.
    mTime += step;
    // A widget's Update must not add to or remove from mObjects, as that would invalidate this
    // loop's iterators.
    for (IFObject* object : mObjects) object->Update(step, mTime);
}

// A press that a derived screen does not handle still counts as consumed; to let it pass, the
// handler must be overridden to return false.
bool JIFScreen::Input_Up(int) {
    return true;
}
bool JIFScreen::Input_Down(int) {
    return true;
}
bool JIFScreen::Input_Right(int) {
    return true;
}
bool JIFScreen::Input_Left(int) {
    return true;
}
bool JIFScreen::Input_Accept(int) {
    return true;
}
bool JIFScreen::Input_Back(int) {
    return true;
}
bool JIFScreen::Input_Cancel(int) {
    return true;
}
bool JIFScreen::Input_Misc(int) {
    return true;
}
bool JIFScreen::Input_L1(int) {
    return true;
}
bool JIFScreen::Input_R1(int) {
    return true;
}
bool JIFScreen::Input_L2(int) {
    return true;
}
bool JIFScreen::Input_R2(int) {
    return true;
}
bool JIFScreen::Input_L3(int) {
    return true;
}
bool JIFScreen::Input_R3(int) {
    return true;
}
bool JIFScreen::Input_Start(int) {
    return true;
}
bool JIFScreen::Input_Select(int) {
    return true;
}
bool JIFScreen::Input_None(int) {
    return true;
}
void JIFScreen::EffectEnded(IFObject*, IFEffect*) {}
void JIFScreen::CameraTransEnded(unsigned long, bool) {}

IFObject* JIFScreen::FindObject(const char* name, unsigned short mask, bool exact) const {
    // A null name is searched for as the empty name.
    return IFFindObject(mObjects, CalcStrCRC(name ? name : "", 0), mask, exact);
}

void JIFScreen::BuildButtonConnections(const JIFButtonMap* rows, int count) {
    // Matching by shared bit accepts plain buttons (0x100) as well as text buttons (0x102).
    Connect(rows, count, GetName(), [this](const char* name) { return FindObject(name, 0x100, false); });
}

bool JIFScreen::FollowCurBtnLink(int dir) {
    if (!mCurBtn || dir < 0 || dir > 3) return false;
    // Disabled buttons are passed over. A ring of them that never leads back to the highlighted
    // button would be walked for ever: a button seen twice ends the walk with no move.
    std::vector<const JIFButton*> seen;
    JIFButton* next = mCurBtn->mLinks[dir];
    // With links 0 to 1 to 2 to 3 and buttons 1 and 2 disabled, the walk ends on 3. With 0 to 1 to
    // 2 and back to 1, button 1 turns up a second time and the walk gives up.
    while (next && next->mState == JIFButton::kDisabled) {
        if (std::find(seen.begin(), seen.end(), next) != seen.end()) return false;
        seen.push_back(next);
        next = next->mLinks[dir];
    }
    // A walk that comes back round to the highlighted button is no move, so no sound plays.
    if (!next || next == mCurBtn) return false;
    MoveHighlight(mCurBtn, next);
    return true;
}

void JIFSubScreen::Exit() {
    // The children are left first, so the button's normal state is set last and stands.
    IFGroup::Exit();
    if (mCurBtn) mCurBtn->SetState(JIFButton::kNormal);
}

bool JIFSubScreen::Input_Up(int) {
    return true;
}
bool JIFSubScreen::Input_Down(int) {
    return true;
}
bool JIFSubScreen::Input_Right(int) {
    return true;
}
bool JIFSubScreen::Input_Left(int) {
    return true;
}
bool JIFSubScreen::Input_Accept(int) {
    return true;
}
bool JIFSubScreen::Input_Back(int) {
    return true;
}
bool JIFSubScreen::Input_Cancel(int) {
    return true;
}
bool JIFSubScreen::Input_Misc(int) {
    return true;
}
bool JIFSubScreen::Input_L1(int) {
    return true;
}
bool JIFSubScreen::Input_R1(int) {
    return true;
}
bool JIFSubScreen::Input_L2(int) {
    return true;
}
bool JIFSubScreen::Input_R2(int) {
    return true;
}
bool JIFSubScreen::Input_L3(int) {
    return true;
}
bool JIFSubScreen::Input_R3(int) {
    return true;
}
bool JIFSubScreen::Input_Start(int) {
    return true;
}
bool JIFSubScreen::Input_Select(int) {
    return true;
}
bool JIFSubScreen::Input_None(int) {
    return true;
}

void JIFSubScreen::BuildButtonConnections(const JIFButtonMap* rows, int count) {
    Connect(rows, count, mName,
            [this](const char* text) { return FindObject(CalcStrCRC(text, 0), 0x100, false); });
}

bool JIFSubScreen::FollowCurBtnLink(int dir) {
    // Only a missing link stops the move. A disabled neighbour is highlighted like any other,
    // which replaces its disabled state, and a button linked to itself plays the sound and returns
    // true.
    if (!mCurBtn || dir < 0 || dir > 3 || !mCurBtn->mLinks[dir]) return false;
    MoveHighlight(mCurBtn, mCurBtn->mLinks[dir]);
    return true;
}

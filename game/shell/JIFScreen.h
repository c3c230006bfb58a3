// The base of every full screen of the front end and of the in-game screens: it owns the screen's
// widgets, updates and draws them, keeps the highlighted button, links buttons to their neighbours
// from a table of names and declares the pad handlers the screen manager calls. JIFSubScreen is the
// same for a panel inside a screen, whose handlers the owning screen calls while it has the focus.
#pragma once

#include <vector>

#include "game/shell/widgets/IFGroup.h"

class IFEffect;
class JIFButton;

// One row of a button map: the button, then its neighbours for links 0 to 3. An empty (or null)
// name leaves that link as it is.
struct JIFButtonMap {
    const char* names[5];
};

// Every pad handler takes the pad, 0 to 3, and returns true when it consumed the press (which ends
// the frame's input); the base handlers all return true.
class JIFScreen {
public:
    JIFScreen() = default;
    JIFScreen(const JIFScreen&) = delete;
    JIFScreen& operator=(const JIFScreen&) = delete;
    // Unlinks the widgets; Done deletes them.
    virtual ~JIFScreen();

    // Builds the screen's widgets once per run of the loop that owns the screen.
    virtual void Init();
    // Deletes every widget.
    virtual void Done();
    // mTime starts again at 0; every widget is entered.
    virtual void Enter();
    // Every widget is left; the highlighted button goes back to the normal state (it stays
    // highlighted as far as the screen knows).
    virtual void Exit();
    // Draws the visible widgets whose alpha is above 0, in list order.
    virtual void Render();
    virtual void Update(float step);

    virtual bool Input_Up(int pad);
    virtual bool Input_Down(int pad);
    virtual bool Input_Right(int pad);
    virtual bool Input_Left(int pad);
    virtual bool Input_Accept(int pad);
    virtual bool Input_Back(int pad);
    virtual bool Input_Cancel(int pad);
    virtual bool Input_Misc(int pad);
    virtual bool Input_L1(int pad);
    virtual bool Input_R1(int pad);
    virtual bool Input_L2(int pad);
    virtual bool Input_R2(int pad);
    virtual bool Input_L3(int pad);
    virtual bool Input_R3(int pad);
    virtual bool Input_Start(int pad);
    virtual bool Input_Select(int pad);
    // Called for each enabled pad that pressed no mapped button; the result is not used.
    virtual bool Input_None(int pad);
    // An effect added with this screen as its listener has ended on the widget.
    virtual void EffectEnded(IFObject* object, IFEffect* effect);
    // A camera transition of the shell background that named this screen has ended; crc is the
    // name CRC of the transition.
    virtual void CameraTransEnded(unsigned long crc, bool reverse);

    // The instance's name, as traces print it ("IFS_Main").
    virtual const char* GetName() const { return "JIFScreen"; }

    // The first widget, depth first into groups, named so whose type bits fit the mask: equal to
    // it when exact, else sharing a bit with it. Null when none.
    IFObject* FindObject(const char* name, unsigned short mask, bool exact) const;
    // Links the buttons of the rows. A row whose own button is missing is skipped with a message;
    // a neighbour that is missing leaves a null link, the edge of the map.
    void BuildButtonConnections(const JIFButtonMap* rows, int count);
    // Moves the highlight along link dir, past disabled buttons; true when it moved (with shell
    // sound 0).
    bool FollowCurBtnLink(int dir);

    // Takes the widget, drawn after those added before it.
    void AddObject(IFObject* object) { mObjects.push_back(object); }
    const std::vector<IFObject*>& Objects() const { return mObjects; }

    JIFButton* mCurBtn = nullptr;
    float mTime = 0.0f;

protected:
    std::vector<IFObject*> mObjects;
};

// A panel: a group of widgets with its own highlighted button and pad handlers.
class JIFSubScreen : public IFGroup {
public:
    JIFSubScreen() : IFGroup(kSubScreen | kGroup) {}
    // Leaves the group, then the highlighted button goes back to the normal state.
    void Exit() override;
    // Every panel builds itself.
    void Init() override = 0;
    void Done() override {}

    virtual bool Input_Up(int pad);
    virtual bool Input_Down(int pad);
    virtual bool Input_Right(int pad);
    virtual bool Input_Left(int pad);
    virtual bool Input_Accept(int pad);
    virtual bool Input_Back(int pad);
    virtual bool Input_Cancel(int pad);
    virtual bool Input_Misc(int pad);
    virtual bool Input_L1(int pad);
    virtual bool Input_R1(int pad);
    virtual bool Input_L2(int pad);
    virtual bool Input_R2(int pad);
    virtual bool Input_L3(int pad);
    virtual bool Input_R3(int pad);
    virtual bool Input_Start(int pad);
    virtual bool Input_Select(int pad);
    virtual bool Input_None(int pad);

    // As the screen's, over the panel's own children.
    void BuildButtonConnections(const JIFButtonMap* rows, int count);
    // Moves the highlight along link dir (disabled buttons are not skipped); true when it moved.
    bool FollowCurBtnLink(int dir);

    JIFButton* mCurBtn = nullptr;
};

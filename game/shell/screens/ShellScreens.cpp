/*
 * Stands in for the shell screens by sending the player back soon after each one opens. Enter
 * notes the trace frame, and Update waits for a later frame before it turns input on and asks the
 * joystick interface for the previous screen. mEnteredFrame links the two, so one entry steps back
 * at most once.
 */
#include "game/shell/screens/ShellScreens.h"

#include "game/shell/JoystickInterface.h"
#include "game/shell/ShellTrace.h"

StandInScreen IFS_Profile("IFS_Profile"), IFS_Main("IFS_Main"), IFS_Multi("IFS_Multi"),
    IFS_Mission("IFS_Mission"), IFS_Options("IFS_Options"), IFS_GameOpt("IFS_GameOpt"),
    IFS_SoundOpt("IFS_SoundOpt"), IFS_Bonus("IFS_Bonus"), IFS_Stats("IFS_Stats"), IFS_Credits("IFS_Credits"),
    IFS_MPLobby("IFS_MPLobby"), IFS_Jukebox("IFS_Jukebox"), IFS_Load("IFS_Load"),
    IFS_CutsceneMenu("IFS_CutsceneMenu"), IFS_BonusItemMenu("IFS_BonusItemMenu"), IFS_Codes("IFS_Codes"),
    IFS_Sketch("IFS_Sketch"), IFS_UnitViewer("IFS_UnitViewer"), IFS_Start("IFS_Start"),
    IFS_Legal("IFS_Legal"), IFS_AutoSaveWarn("IFS_AutoSaveWarn");

void StandInScreen::Enter() {
    JIFScreen::Enter();
    mEnteredFrame = ShellTrace::Frame();
}

void StandInScreen::Update(float step) {
    JIFScreen::Update(step);
    // Entered in frame 10, an update still in frame 10 waits and one in frame 11 goes back.
    if (mEnteredFrame < 0 || ShellTrace::Frame() <= mEnteredFrame) return;
    // Cleared before PrevScreen, so further updates stop at the test above until Enter runs again.
    mEnteredFrame = -1;
    JoystickInterface::EnableInput(true);
    JoystickInterface::PrevScreen();
}

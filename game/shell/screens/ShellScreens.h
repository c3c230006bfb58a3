// The shell's screens, one static instance each, named as the traces print them. (Stand-in: every
// screen is an empty one that turns shell input on and goes back on the frame after it was
// entered, until its own screen is built.)
#pragma once

#include "game/shell/JIFScreen.h"

class StandInScreen : public JIFScreen {
public:
    explicit StandInScreen(const char* name) : mName(name) {}
    const char* GetName() const override { return mName; }
    void Enter() override;
    void Update(float step) override;

private:
    const char* mName;
    int mEnteredFrame = -1; // -1: gone back since the last Enter
};

extern StandInScreen IFS_Profile, IFS_Main, IFS_Multi, IFS_Mission, IFS_Options, IFS_GameOpt, IFS_SoundOpt,
    IFS_Bonus, IFS_Stats, IFS_Credits, IFS_MPLobby, IFS_Jukebox, IFS_Load, IFS_CutsceneMenu,
    IFS_BonusItemMenu, IFS_Codes, IFS_Sketch, IFS_UnitViewer, IFS_Start, IFS_Legal, IFS_AutoSaveWarn;

// The console scope "game": debug commands and the integer switches the rest of the game reads each
// frame, published for the duration of each mission.
#pragma once

class GameKeyHandler {
public:
    static void SetInitialInvincible(bool on) { sInitialInvincible = on; }
    static void SetInitialUnlimitedAmmo(bool on) { sInitialUnlimitedAmmo = on; }
    static bool GetInitialInvincible() { return sInitialInvincible; }
    static bool GetInitialUnlimitedAmmo() { return sInitialUnlimitedAmmo; }

    static void Init();
    static void Done();
    static void Process(unsigned int crc);

    static bool IsInvincible();
    static bool IsUnlimitedAmmo();
    static bool InterfaceOn();
    static bool IsScreenShotMode();
    static bool GetRenderBoxes();
    static bool GetRenderBsp();
    static bool GetRenderSphere();
    static bool GetRenderGeometry();

    // The report of "game.aspectratio" for a ratio: the smallest n in 1..16 with r*n within 0.0001
    // above a whole number (16 when none), and that whole number.
    static void AspectReport(float ratio, int& n, int& whole);

    static bool showSafeFrame;
    static bool showStatistics;
    static bool showRenderProfile;
    static bool showProfile;
    static bool showBuildNumber;
    static char gameLoadName[256];

private:
    static bool sInitialInvincible;
    static bool sInitialUnlimitedAmmo;
};

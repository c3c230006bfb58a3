// The console's rules wherever the game is: disc errors black out the screen with a message (sound
// muted meanwhile) until the drive recovers, releasing the reset button resets the console
// (deferred while the memory card is written), and holding X, Y and Start on a pad for more than
// three seconds recalibrates it. Until the interface font exists, messages use the ROM font.
#pragma once

#include <cstdint>

#include "platform/rules/Language.h"

class KedoCamera;
class Font;

class TRCManager {
public:
    static constexpr int kLanguages = 6;
    static constexpr int kMessages = 4;
    // The frame check's hook key: late in every mission and front-end frame.
    static constexpr unsigned kHookKey = 0x1fffffff;

    // Starts the ROM font and installs the disc reader's error and reset handlers.
    static void Init();
    static void Done();
    // Once the interface fonts exist: takes the default font and frees the ROM font.
    static void SetDefaultFont();
    // The per-frame check; blocks while the drive is in an error state (or until the player
    // closes the program). The game's hook registry runs it late in every mission frame (Submit)
    // and every front-end frame (ShellRender), under kHookKey.
    static void Render(KedoCamera* camera);
    // The device buttons of the frame (Input's layout), once per frame after the game's query and
    // whenever the game clears them; null when the game reads no pads. Only the recalibration
    // combination of each pad is kept.
    static void UpdatePads(const bool* buttons);
    // Pad recalibration and the reset button; run on every poll of a blocking read.
    static void CheckForReset(int);
    // Draws and presents one frame of the message of a disc-error code 0..3; other codes draw
    // nothing.
    static void DisplayErrorMsg(int code);
    // Resets the console at once (to the console menu when menu is set).
    [[noreturn]] static void ResetSystem(bool menu);

    // The 8-bit message text of a language and code; null when either is out of range.
    static const char* GetMessage(int language, int code);

    // ---- Seams to the parts of the game above this layer ---------------------------------------
    // Set by the layers that own them; a hook left null skips its step.
    struct Hooks {
        // The save-game manager: true while it writes; takes a deferred reset.
        bool (*isSaveWriting)() = nullptr;
        void (*setSaveResetFlag)(bool) = nullptr;
        // The visual world's default font (null while there is none).
        Font* (*getDefaultFont)() = nullptr;
        // The font's height in pixels; its line splitting (ends the line in place at a line feed,
        // or at the last space before width pixels, and returns the next line, null at the end);
        // the pixel width of n characters; drawing n characters at x, y in a colour (0xRRGGBBAA).
        int (*fontHeight)(Font* font) = nullptr;
        char16_t* (*fontSplit)(Font* font, char16_t* text, int width) = nullptr;
        int (*fontWidth)(Font* font, const char16_t* text, int n) = nullptr;
        void (*fontDraw)(Font* font, int x, int y, const char16_t* text, unsigned n, uint32_t rgba) = nullptr;
        // The localised string of a key ("interface.general.trc1" .. "trc4") into out; false when
        // the key is missing.
        bool (*localize)(const char* key, char16_t* out, int outChars) = nullptr;
        // Sets the visual world's camera viewport.
        void (*setViewport)(int x, int y, int width, int height) = nullptr;
        // Presents the drawn frame (the video device's blit).
        void (*present)() = nullptr;
        // One word of the visual world for the value journal (0 without a camera).
        int (*journalWord)() = nullptr;
    };
    static Hooks& GetHooks();

    // Tests.
    static int32_t GetLastDVDState() { return mLastDVDState; }
    static bool IsResetPending() { return mConsoleResetDown; }
    static Font* GetFont() { return mFont; }
    // The 8-bit text of the last message drawn (null before any).
    static const char* GetLastMessage();
    static void ResetForTests();

private:
    static Font* mFont;
    static const char* const errStrs[kLanguages][kMessages + 1];
    static uint32_t mCurTime;
    static uint32_t mPadRecalibTimer[4];
    // Whether the game reads pads, and for each pad whether Y, X and Start are all held.
    static bool mPadsRead;
    static bool mRecalibHeld[4];
    static bool mConsoleResetDown;
    static int32_t mLastDVDState;
};

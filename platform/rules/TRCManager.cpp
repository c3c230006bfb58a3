// Disc-error pages, the reset button and pad recalibration.
#include "platform/rules/TRCManager.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/core/KedoJournal.h"
#include "engine/render/gc/gcOverlay2D.h"
#include "host/dvd/DVD.h"
#include "host/os/OS.h"
#include "host/pad/PAD.h"
#include "host/vi/VI.h"
#include "platform/disc/DVDErr.h"
#include "platform/input/Input.h"
#include "platform/rules/ROMFont.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundCategory.h"
#include "platform/sound/SoundEngineGC.h"

// Borrowed from the getDefaultFont hook and not freed here. While it is null, messages are drawn
// with ROMFont.
Font* TRCManager::mFont = nullptr;
uint32_t TRCManager::mCurTime = 0;
// For each pad, the last time in milliseconds at which the combination was not held; the distance
// to mCurTime is how long it has been held.
uint32_t TRCManager::mPadRecalibTimer[4] = {};
bool TRCManager::mPadsRead = false;
bool TRCManager::mRecalibHeld[4] = {};
// Remembers that the reset button was seen down, so that its release can be noticed on a later
// poll.
bool TRCManager::mConsoleResetDown = false;
int32_t TRCManager::mLastDVDState = 0;

// Indexed by gLanguage, then by error code 0..3, with a null closing each row. Some literals are
// broken in two after a hex escape because the escape would swallow a following letter that is
// also a hex digit: the e after \xDF in the German text, for instance. Keep those breaks when
// editing.
const char* const TRCManager::errStrs[kLanguages][kMessages + 1] = {
    // English (Latin-1)
    {
        "The Disc Cover is open.\nIf you wish to continue the game,\nplease close the Disc Cover.",
        "Please insert the Orvane:\nThe Kellmar Game Disc.",
        "The Game Disc could not be read.\nPlease read the Nintendo GameCube\nInstruction Booklet for more "
        "information.",
        "An error has occurred.\nTurn the power off and refer to\nthe Nintendo GameCube Instruction\nBooklet "
        "for further instructions.",
        nullptr,
    },
    // German (Latin-1)
    {
        "Bitte schlie\xDF"
        "en Sie den Disc-Deckel.",
        "Bitte legen Sie die Orvane:\nKellmar Game Disc ein.",
        "Diese Game Disc kann nicht gelesen\nwerden.  Bitte lesen Sie die\nBedienungsanleitung, um "
        "weitere\nInformationen zu erhalten.",
        "Ein Fehler ist aufgetreten.  Bitte\nschalten Sie den NINTENDO GAMECUBE\naus und lesen Sie die "
        "Bedienungsanleitung,\num weitere Informationen zu erhalten.",
        nullptr,
    },
    // French (Latin-1)
    {
        "Veuillez fermer le couvercle.",
        "Veuillez ins\xE9rer le disque:\nOrvane: The Kellmar.",
        "La lecture du disque a \xE9"
        "chou\xE9.\nVeuillez vous r\xE9"
        "f\xE9rer au manuel\nd'instructions Nintendo Gamecube\npour de plus amples informations.",
        "Une erreur est survenue.\nEteignez la console et r\xE9"
        "f\xE9rez\nvous au manuel d'instructions\nNintendo Gamecube\npour de plus\namples informations.",
        nullptr,
    },
    // Spanish (Latin-1)
    {
        "Cierra la Tapa.",
        "Coloca el disco de\nOrvane: Kellmar.",
        "No se puede leer el disco.\nConsulta el manual de instrucciones\nde NINTENDO GAMECUBE para "
        "obtener\nm\xE1s informaci\xF3n.",
        "Se ha producido un error.\nApaga la consola y consulta\nel manual de instrucciones de\nNINTENDO "
        "GAMECUBE para\nobtener m\xE1s informaci\xF3n.",
        nullptr,
    },
    // Italian (Latin-1)
    {
        "Chiudi il Coperchio disco.",
        "Inserisci il disco di gioco\nOrvane: Kellmar",
        "Impossibile leggere il disco di gioco.\nConsulta il manuale d'istruzioni del\nNintendo Gamecube per "
        "ulteriori indicazioni.",
        "Si \xE8 verificato un errore.\nSpegni (OFF) e controlla il manuale\nd'istruzioni del Nintendo\n "
        "Gamecube per lteriori indicazioni.",
        nullptr,
    },
    // Japanese (Shift-JIS)
    {
        "\x83"
        "f\x83"
        "B\x83X\x83N\x83J\x83o\x81[\x82\xAA\x8AJ\x82\xA2\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81"
        "B\n\x83Q\x81[\x83\x80\x82\xF0\x91\xB1\x82\xAF\x82\xE9\x8F\xEA\x8D\x87\x82\xCD\n\x83"
        "f\x83"
        "B\x83X\x83N\x83J\x83o\x81[\x82\xF0\x95\xC2\x82\xDF\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
        "B",
        "Orvane\x81@Kellmar\x82\xCC\n\x83"
        "f\x83"
        "B\x83X\x83N\x82\xF0\x93\xFC\x82\xEA\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
        "B",
        "\x83Q\x81[\x83\x80\x83"
        "f\x83"
        "B\x83X\x83N\x82\xAA\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x81"
        "B\n\x83Q\x81[\x83\x80\x83L\x83\x85\x81[\x83u\x96{\x91\xCC\x82\xCC\n\x83}\x83j\x83\x85\x83"
        "A\x83\x8B\x82\xF0\x82\xA8\x93\xC7\x82\xDD\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
        "B",
        "\x83G\x83\x89\x81[\x82\xAA\x94\xAD\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81"
        "B\n\x93"
        "d\x8C\xB9\x82\xF0\x90\xD8\x82\xC1\x82\xC4\n\x83Q\x81[\x83\x80\x83L\x83\x85\x81[\x83u\x96{"
        "\x91\xCC\x82\xCC\n\x83}\x83j\x83\x85\x83"
        "A\x83\x8B\x82\xF0\x82\xA8\x93\xC7\x82\xDD\x82\xAD\x82\xBE\x82\xB3\x82\xA2",
        nullptr,
    },
};

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr uint32_t kRecalibrateMs = 3000;

TRCManager::Hooks gHooks;
// Points into errStrs, so it stays valid for the whole run.
const char* gLastMessage = nullptr;
// Sound is muted from the first frame of a disc error until the drive is idle again, however
// many other states the drive passes through on the way back.
bool gSoundMuted = false;

// A state counts as an error when DVDErr has a message code for it; a negative code means there is
// none.
bool IsErrorState(int32_t state) {
    return DVDErr::ErrorCode(state) >= 0;
}

// The 32-bit count wraps after about 49 days; differences taken in unsigned arithmetic stay right
// across the wrap.
uint32_t NowMs() {
    return static_cast<uint32_t>(host::os::TicksToMilliseconds(host::os::GetTime()));
}

void MuteSound(bool mute) {
    SoundCategory* root = SoundCategory::Find("root");
    if (!root) return;
    if (mute) {
        root->SetTempVolume(0, 0.0f);
        root->UpdateCategory();
        // Muting pushes the change to the buffers at once, because Render may now hold the game in
        // its loop and keep the normal frame from running.
        SoundBufferManager::Update();
    } else {
        root->RestoreVolume(0);
        root->UpdateCategory();
    }
}

// The black page: an orthographic 640 x 480 screen with one opaque black quad over it.
void DrawBlackPage() {
    if (gHooks.setViewport) gHooks.setViewport(0, 0, kScreenWidth, kScreenHeight);
    gcOverlay2D::Viewport(float(kScreenWidth), float(kScreenHeight));
    // The screen spans 639 x 479 units while the quad runs to 640 x 480, so the black reaches past
    // the right and bottom edges.
    gcOverlay2D::Screen(float(kScreenWidth - 1), float(kScreenHeight - 1));
    gcOverlay2D::OverFrame();
    gcOverlay2D::Vertices(gcOverlay2D::Layout::kColour);
    gcOverlay2D::Shade(gcOverlay2D::Shading::kVertexColour);
    const KedoColor black{0, 0, 0, 255};
    const gcOverlay2D::Vertex corners[4] = {
        {0, 0, black, 0, 0},
        {kScreenWidth, 0, black, 0, 0},
        {kScreenWidth, kScreenHeight, black, 0, 0},
        {0, kScreenHeight, black, 0, 0},
    };
    gcOverlay2D::Draw(gcOverlay2D::Primitive::kQuads, corners, 4, gcOverlay2D::Layout::kColour);
}

// The message in the interface font: split into lines no wider than the screen, each centred.
void DrawWithFont(Font* font, std::vector<char16_t>& text) {
    // Without all four font hooks the page stays black and has no text.
    if (!gHooks.fontHeight || !gHooks.fontSplit || !gHooks.fontWidth || !gHooks.fontDraw) return;
    std::vector<const char16_t*> lines;
    for (char16_t* line = text.data(); line;) {
        lines.push_back(line);
        // The split ends each line inside text itself, so the buffer must be writable, and it must
        // outlive the pointers collected in lines.
        line = gHooks.fontSplit(font, line, kScreenWidth);
    }
    const int height = gHooks.fontHeight(font);
    const int lineHeight = static_cast<int>(height * 1.1f);
    // Spreads the lines evenly about the middle. With a height of 20 and three lines, lineHeight
    // is 22 and y starts at 240 + (20 - 66) / 2 = 217, followed by 239 and 261.
    int y = kScreenHeight / 2 + (height - lineHeight * static_cast<int>(lines.size())) / 2;
    for (const char16_t* line : lines) {
        int n = 0;
        while (line[n]) ++n;
        const int width = gHooks.fontWidth(font, line, n);
        gHooks.fontDraw(font, kScreenWidth / 2 - width / 2, y, line, static_cast<unsigned>(n), 0xFFFFFFFFu);
        y += lineHeight;
    }
}

} // namespace

TRCManager::Hooks& TRCManager::GetHooks() {
    return gHooks;
}

const char* TRCManager::GetMessage(int language, int code) {
    if (language < 0 || language >= kLanguages || code < 0 || code >= kMessages) return nullptr;
    return errStrs[language][code];
}

const char* TRCManager::GetLastMessage() {
    return gLastMessage;
}

void TRCManager::Init() {
    // Loaded before the handlers go in, so that DisplayErrorMsg has a font to draw with from its
    // first call.
    ROMFont::Init();
    DVDErr::SetDVDErrHandler(DisplayErrorMsg);
    DVDErr::SetResetHandler(CheckForReset);
}

// The interface font goes away at shutdown; a later start takes the new one.
void TRCManager::Done() {
    mFont = nullptr;
}

void TRCManager::SetDefaultFont() {
    if (mFont || !gHooks.getDefaultFont) return;
    mFont = gHooks.getDefaultFont();
    // The ROM font goes only once a replacement is in hand; if the hook returned null it stays,
    // and a later call can try again.
    if (mFont) ROMFont::Done();
}

void TRCManager::Render(KedoCamera*) {
    // Each pass polls the drive once. The error page is not drawn here: Init hands DisplayErrorMsg
    // to DVDErr for that.
    for (;;) {
        const int32_t s = DVDErr::CheckDVD();
        // Acts on the change only. For cover open, busy, idle, the sound is muted at the first,
        // left alone at the second and restored at the third.
        if (IsErrorState(s) && !gSoundMuted) {
            MuteSound(true);
            gSoundMuted = true;
        } else if (s == host::dvd::kStateEnd && gSoundMuted) {
            MuteSound(false);
            gSoundMuted = false;
        }
        mLastDVDState = s;
        // Polled inside the loop so that the reset button and recalibration still work while an
        // error blocks the game. It does not return if it resets the console.
        CheckForReset(0);
        if (s == host::dvd::kStateEnd) break;
        // An ordinary read on a mounted disc lets the game go on. Sound muted by an earlier error
        // stays muted until a later call sees the drive idle.
        if (s == host::dvd::kStateBusy && host::dvd::IsMounted()) break;
        // A PC's drive may never recover; the window's close button still ends the program.
        if (host::os::QuitRequested()) break;
    }
}

void TRCManager::UpdatePads(const bool* buttons) {
    // Null means the game reads no pads: the held flags are cleared and CheckForReset skips
    // recalibration.
    mPadsRead = buttons != nullptr;
    for (int p = 0; p < 4; ++p)
        mRecalibHeld[p] = buttons && buttons[Input::PadButtonIndex(p, Input::kButtonY)] &&
                          buttons[Input::PadButtonIndex(p, Input::kButtonX)] &&
                          buttons[Input::PadButtonIndex(p, Input::kButtonStart)];
}

void TRCManager::CheckForReset(int) {
    mCurTime = NowMs();
    if (mPadsRead) {
        for (int p = 0; p < 4; ++p) {
            if (!mRecalibHeld[p]) {
                // Restarting the timer on each poll without the combination makes it mark the
                // start of the next hold.
                mPadRecalibTimer[p] = mCurTime;
            } else if (mCurTime - mPadRecalibTimer[p] > kRecalibrateMs) {
                // Last seen released at 1000 ms, a pad gets here from 4001 ms on; exactly 3000 ms
                // is not enough. The timer is not restarted, so this repeats on each poll until
                // the combination is let go. Reset is the fallback when Recalibrate reports
                // failure.
                const uint32_t channel = host::pad::ChannelBit(p);
                if (!host::pad::Recalibrate(channel)) host::pad::Reset(channel);
            }
        }
    }
    if (host::pad::GetResetButtonState()) {
        // Holding the button only sets the flag; the reset itself happens on the first poll that
        // finds it released.
        mConsoleResetDown = true;
    } else if (mConsoleResetDown) {
        // mConsoleResetDown stays set on this early return, so later polls come back here and the
        // reset goes through once the save is written.
        if (gHooks.isSaveWriting && gHooks.isSaveWriting()) {
            if (gHooks.setSaveResetFlag) gHooks.setSaveResetFlag(true);
            return;
        }
        Input::ClearForce();
        ResetSystem(false);
    }
}

void TRCManager::ResetSystem(bool menu) {
    Input::ClearForce();
    // With the drive in error the console is reset straight away, and none of the orderly shutdown
    // below is reached.
    if (IsErrorState(host::dvd::GetDriveStatus()))
        host::os::ResetSystem(host::os::ResetKind::HotReset, 0, false);
    SoundEngineGC::DestroyFast();
    gcOverlay2D::WaitDrawn();
    gcOverlay2D::WaitDrawn();
    // The black setting takes effect at the retrace after the flush, so the wait makes sure the
    // picture is dark before the console goes down.
    host::vi::SetBlack(true);
    host::vi::Flush();
    host::vi::WaitForRetrace();
    if (menu) host::os::ResetSystem(host::os::ResetKind::HotReset, 0, true);
    host::os::ResetSystem(host::os::ResetKind::Restart, 0, false);
}

void TRCManager::DisplayErrorMsg(int code) {
    if (code < 0 || code >= kMessages) return;
    Input::ClearForce();
    KedoValue::Record(gHooks.journalWord ? gHooks.journalWord() : 0, KedoValue::kUnchecked);
    // Drawn first, since the text goes on top of it.
    DrawBlackPage();
    // A language number out of range reads English.
    const int language = gLanguage >= 0 && gLanguage < kLanguages ? gLanguage : 0;
    const char* message = errStrs[language][code];
    // Keeps the 8-bit table text even when a localised or English text is what gets drawn below.
    gLastMessage = message;
    if (mFont) {
        std::vector<char16_t> text;
        bool localised = false;
        if (language == kLanguageJapanese && gHooks.localize) {
            char key[32];
            // The keys count from 1 and the codes from 0, so code 0 asks for trc1.
            std::snprintf(key, sizeof(key), "interface.general.trc%d", code + 1);
            // The buffer is zero-filled and the hook is offered 511 of its 512 characters, which
            // leaves room for a terminator.
            text.assign(512, u'\0');
            localised = gHooks.localize(key, text.data(), static_cast<int>(text.size()) - 1);
        }
        if (!localised) {
            // The Shift-JIS texts cannot be widened byte by byte: English stands in for them.
            const char* source = language == kLanguageJapanese ? errStrs[0][code] : message;
            text.clear();
            // Latin-1 values equal the first 256 Unicode ones, so each byte widens directly. The
            // step through unsigned char keeps \xE9 as 0x00E9 where a signed char would turn it
            // into 0xFFE9.
            for (const char* p = source; *p; ++p)
                text.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
            // DrawWithFont finds the end of the text by this terminator.
            text.push_back(u'\0');
        }
        DrawWithFont(mFont, text);
    } else {
        // The block is centred by its widest line, and its lines all start at the same left edge.
        // Puts takes y as the first baseline: three lines of 20 pixels give 240 - 30 = 210.
        const int width = ROMFont::GetTextWidth(message);
        const int height = ROMFont::GetTextHeight(message);
        ROMFont::Puts(static_cast<short>(kScreenWidth / 2 - width / 2),
                      static_cast<short>(kScreenHeight / 2 - height / 2), 0, message);
    }
    // Presented from here because a blocked game does not reach the end of its own frame.
    if (gHooks.present) gHooks.present();
}

void TRCManager::ResetForTests() {
    // Drops the hooks as well, so a test sets its own after this call. The handlers that Init gave
    // to DVDErr are not touched.
    gHooks = Hooks();
    gLastMessage = nullptr;
    gSoundMuted = false;
    mFont = nullptr;
    mCurTime = 0;
    std::fill(std::begin(mPadRecalibTimer), std::end(mPadRecalibTimer), 0u);
    mPadsRead = false;
    std::fill(std::begin(mRecalibHeld), std::end(mRecalibHeld), false);
    mConsoleResetDown = false;
    mLastDVDState = 0;
    ROMFont::Done();
}

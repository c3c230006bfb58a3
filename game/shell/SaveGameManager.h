// The five profiles' save on the memory card in slot A. A screen asks for a load, a save, or a
// save after it emptied a profile, each with a callback; the manager works the request over many
// frames in the shell's update hook, shows progress, errors and questions in a message box, and
// takes the player's choice through the owning screen (Accept, Up, Down).
//
// The save is kept in two copies of one layout, "ovkellmar.sav" and "ovkellmar.bak": a save writes
// the whole image to the backup first, then to the primary, so a write cut short anywhere leaves
// one good copy; a load takes the primary when it holds and the backup otherwise. A damaged save
// is never deleted by the game. Requests made while one runs wait their turn (one load and one
// write at most; a later save or delete joins the waiting write), and every callback is called
// once, when its operation ends. Every end unmounts the card.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/card/MemCardGC.h"

class IFGroup;
class KedoCamera;
class RvIFMsgBox;

class SaveGameManager {
public:
    using Callback = void (*)();

    static constexpr const char* kFileName = "ovkellmar.sav";
    static constexpr const char* kBackupName = "ovkellmar.bak";
    // Operations.
    static constexpr int kOpCheck = 0;
    static constexpr int kOpSave = 1;
    static constexpr int kOpLoad = 2;
    static constexpr int kOpDeleteProfile = 3;
    static constexpr int kOpDeleteFile = 4;
    static constexpr int kOpFormat = 5;
    static constexpr int kOpNone = 6;
    // States besides the card's result codes.
    static constexpr int kStateCheck = 0;
    static constexpr int kStateWorking = -1;
    static constexpr int kStateDone = 1;
    static constexpr int kStateCorrupted = -25;
    static constexpr int kStateInterrupted = -17;
    static constexpr int kStateFileExists = -21;
    // Frames of the busy message before the card is touched, and of the done message.
    static constexpr int kBusyFrames = 45;
    static constexpr int kDoneFrames = 150;
    // The message box's buttons.
    enum Button {
        kNoButton = 0,
        kOk = 1,
        kYes = 2,
        kNo = 3,
        kManage = 4,
        kFormat = 5,
        kRetry = 6,
        kContinue = 7
    };

    // Start-up: every profile slot emptied, the card bookkeeping cleared.
    static void Init();
    static void LoadProfile(Callback callback);
    static void SaveProfile(Callback callback);
    static void DeleteProfile(Callback callback);
    // True while a message is shown: the owning screen then forwards Accept, Up and Down.
    static bool IsActive();
    static bool Input_Accept(int pad);
    static bool NextOpt(int pad);
    static bool PrevOpt(int pad);
    // Shell update hook: one frame of the running operation.
    static void Update(float step);
    // Shell render hook: the message panel (a darkened screen and the message box) while shown.
    static void Render(KedoCamera* camera);
    static bool GetIsWriting() { return mIsWriting != 0; }
    static void SetResetFlag(bool on) { mDoReset = on; }
    static bool IsBusy() { return mCurOp != kOpNone || sPendingLoad.asked || sPendingWrite.asked; }

    // The message shown: its state code, its text's key (null when hidden), its buttons and the one
    // highlighted.
    static int GetMessageCode() { return sMessageCode; }
    static const char* GetMessageKey() { return sMessageKey; }
    static int GetButtonCount() { return sButtonCount; }
    static Button GetButton(int i) { return i >= 0 && i < sButtonCount ? sButtons[i] : kNoButton; }
    static Button GetCurrentButton() { return GetButton(sCurrentButton); }
    static int GetCurState() { return mCurState; }
    static int GetCurOp() { return mCurOp; }
    // The result the last operation finished with ("done", "cancelled", "reset"); null before any.
    static const char* GetLastResult() { return sLastResult; }
    // The message box showing the message while an operation runs; null between operations.
    static const RvIFMsgBox* GetMessageBox() { return sBox; }

    // Tests: what restarts the console (the console-rules manager's reset by default), and a
    // manager back at its start.
    static void SetResetFunction(void (*reset)(bool menu)) { sReset = reset; }
    static void ResetForTests();

private:
    struct Pending {
        bool asked = false;
        int op = kOpNone;
        uint32_t order = 0;
        std::vector<Callback> callbacks;
    };
    static void Request(int op, Callback callback);
    static void Start(int op, std::vector<Callback> callbacks);
    static void StartNextPending();
    static void DisplayMessage(int code);
    static void BuildPanel();
    static void ShowInPanel(int code, const char* key, int mode, bool changed);
    static void DeletePanel();
    static void CheckCard();
    static void WorkSave();
    static void WorkLoad();
    static void WorkSideStep();
    static void Restart();
    static void Finish(const char* result);

    static uint8_t mTargetOp;
    static int32_t mCurOp;
    static int32_t mCurState;
    static uint16_t mDisplayTimer;
    static MemCardGC* mCard;
    static uint32_t mDataSize;
    static uint8_t mIsWriting;
    static bool mDoReset;
    static std::vector<Callback> sCallbacks;
    static Pending sPendingLoad;
    static Pending sPendingWrite;
    static uint32_t sOrder;
    static int sRequestedOp;
    static bool sFinishedThisFrame;
    static int sMessageCode;
    static const char* sMessageKey;
    static Button sButtons[3];
    static int sButtonCount;
    static int sCurrentButton;
    static void (*sReset)(bool menu);
    static const char* sLastResult;
    static IFGroup* sGroup;
    static RvIFMsgBox* sBox;
};

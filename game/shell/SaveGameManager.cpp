// The memory-card save of the profiles: a state machine worked one step a frame.
#include "game/shell/SaveGameManager.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/config/UString.h"
#include "engine/core/KedoFile.h"
#include "game/shell/SaveImage.h"
#include "game/shell/ShellState.h"
#include "game/shell/ShellTrace.h"
#include "game/shell/widgets/IFGroup.h"
#include "game/shell/widgets/IFImage.h"
#include "game/shell/widgets/RvIFMsgBox.h"
#include "host/os/OS.h"
#include "host/tex/TEX.h"
#include "platform/rules/TRCManager.h"

// The operation still to be done. It stays set while the card is checked or formatted, and becomes
// kOpNone once the work has succeeded, which is how the done state tells finishing from starting
// again.
uint8_t SaveGameManager::mTargetOp = SaveGameManager::kOpNone;
// The step being worked now: the card check first, then the target operation, or a format in
// between.
int32_t SaveGameManager::mCurOp = SaveGameManager::kOpNone;
// Holds either one of the kState values or a MemCardGC result code, so an error from the card can
// be stored here directly and looked up by DisplayMessage.
int32_t SaveGameManager::mCurState = SaveGameManager::kStateDone;
// Counts frames for two purposes: the wait before the work starts and the time a done message
// stays up. Whoever changes from one to the other has to reset it.
uint16_t SaveGameManager::mDisplayTimer = 0;
MemCardGC* SaveGameManager::mCard = nullptr;
// Bytes one copy takes on the card. CheckCard rounds it up to whole sectors of the card in use.
uint32_t SaveGameManager::mDataSize = SaveImage::kImageBytes;
uint8_t SaveGameManager::mIsWriting = 0;
bool SaveGameManager::mDoReset = false;
std::vector<SaveGameManager::Callback> SaveGameManager::sCallbacks;
// At most one load and one write wait at a time; further requests join them.
SaveGameManager::Pending SaveGameManager::sPendingLoad;
SaveGameManager::Pending SaveGameManager::sPendingWrite;
uint32_t SaveGameManager::sOrder = 0;
// Remembers what was asked, because mTargetOp is already cleared when Finish reports the result.
int SaveGameManager::sRequestedOp = SaveGameManager::kOpNone;
// Set by Finish and cleared by the next Update. While it is set, a new request waits instead of
// starting at once.
bool SaveGameManager::sFinishedThisFrame = false;
int SaveGameManager::sMessageCode = 0;
// Null when no message is up, which IsActive relies on.
const char* SaveGameManager::sMessageKey = nullptr;
SaveGameManager::Button SaveGameManager::sButtons[3] = {};
int SaveGameManager::sButtonCount = 0;
int SaveGameManager::sCurrentButton = 0;
// Called with true from the Manage button and with false when an operation ends with mDoReset set.
void (*SaveGameManager::sReset)(bool menu) = TRCManager::ResetSystem;
const char* SaveGameManager::sLastResult = nullptr;
IFGroup* SaveGameManager::sGroup = nullptr;
// Points at a widget that was added to sGroup, so the two pointers are set and cleared together.
RvIFMsgBox* SaveGameManager::sBox = nullptr;

namespace {

constexpr int32_t kSlot = 0;

// Card status of the save files: banner RGB5A3 with the ping-pong animation, eight 8-bit indexed
// icons with the shared palette, each at the slow speed.
constexpr uint8_t kBannerRgb5A3 = 2;
constexpr uint8_t kAnimPingPong = 4;
// Two bits for each icon: 0x5555 is the value 1 eight times over, and 0xFFFF below is the value 3
// eight times over.
constexpr uint16_t kIconsIndexed = 0x5555;
constexpr uint16_t kIconsSlow = 0xFFFF;

const char* OpName(int op) {
    switch (op) {
    case SaveGameManager::kOpSave:
        return "save";
    case SaveGameManager::kOpLoad:
        return "load";
    case SaveGameManager::kOpDeleteProfile:
        return "delete";
    default:
        return "none";
    }
}

// Handed to SaveImage::MendProfile by WorkLoad, so that a corrected field leaves a line in the
// log.
void ReportMend(int slot, const char* field, int was, int now) {
    host::os::Report("save: slot %d: %s %d out of range, now %d\n", slot, field, was, now);
}

// The pictures the card shows, loaded for one save and released after it.
struct SaveArt {
    // The art points into this buffer when the banner was read. A copy of the struct would still
    // point at the first one's buffer, so keep it in one place until the image is built.
    uint8_t banner[SaveImage::kBannerBytes] = {};
    bool haveBanner = false;
    host::tex::TEXPalette* icons = nullptr;
    SaveImage::Art art;

    SaveArt() {
        KedoFile file("banner.tpl", "rb");
        // The picture starts 64 bytes into the file, so the file must hold those and the whole
        // banner. If it is missing or short, the banner is left out and the save goes on.
        if (file.GetEntry() >= 0 && file.Size() >= int(64 + SaveImage::kBannerBytes)) {
            file.SeekCur(64);
            haveBanner = file.Read8(banner, 1, int(SaveImage::kBannerBytes)) == int(SaveImage::kBannerBytes);
        }
        if (haveBanner) art.banner = banner;
        icons = host::tex::TEXGetPalette("Data/Interface/icon.tpl");
        for (int i = 0; i < SaveImage::kIcons; ++i) {
            const host::tex::TEXDescriptor* d = host::tex::TEXGet(icons, uint32_t(i));
            // An icon that is missing or too small is skipped, so the copy into the image cannot
            // read past its data.
            if (d && d->textureHeader && d->textureHeader->data &&
                d->textureHeader->dataBytes >= SaveImage::kIconBytes)
                art.icons[i] = d->textureHeader->data;
            // The icons share one palette, taken from the first. An entry is two bytes, hence the
            // doubling.
            if (i == 0 && d && d->clutHeader && d->clutHeader->data &&
                d->clutHeader->numEntries * 2u >= SaveImage::kPaletteBytes)
                art.palette = d->clutHeader->data;
        }
    }
    // The icon and palette pointers lead into this file's data, so they end with the struct.
    ~SaveArt() { host::tex::TEXReleasePalette(&icons); }
};

std::vector<uint8_t> BuildImage() {
    std::vector<uint8_t> image(SaveImage::kImageBytes);
    char16_t game[SaveImage::kLineBytes] = {};
    char16_t comment[SaveImage::kLineBytes] = {};
    GetLocalizedString(game, SaveImage::kLineBytes, "interface.general.gametitle");
    GetLocalizedString(comment, SaveImage::kLineBytes, "interface.subMemcard.saveData");
    // Must live until Build returns, because Build reads the pictures through its pointers.
    SaveArt art;
    // Takes the profiles as they are at this moment, so changes made while the request waited are
    // included.
    SaveImage::Build(image.data(), game, comment, art.art, gShellSettings.mProfiles);
    return image;
}

// Reads one copy whole; its length is whatever the card holds.
int ReadCopy(MemCardGC& card, const char* name, std::vector<uint8_t>& bytes) {
    SaveFile* file = card.FindFile(name);
    if (!file) return MemCardGC::kFileNotFound;
    int r = card.OpenFile(file);
    if (r != MemCardGC::kOk) return r;
    auto* gc = static_cast<SaveFileGC*>(file);
    // A negative length would turn into a huge size, so it becomes 0. Whether the length fits a
    // save is left to SaveImage::Check.
    bytes.assign(std::size_t(std::max(0, file->GetLength())), 0);
    r = gc->Read(bytes.data(), int(bytes.size()), false);
    // The file is closed whether or not the read worked, and the result of the read is what the
    // caller gets.
    gc->Close();
    return r;
}

// Writes the whole image over one copy, making the file when it is missing, then its status.
int WriteCopy(MemCardGC& card, const char* name, std::vector<uint8_t>& image) {
    SaveFile* file = nullptr;
    // A card already missing at this point comes back as kNoCard, unlike one pulled during the
    // write.
    int r = card.OpenFile(name, &file, true, image.size());
    if (r != MemCardGC::kOk) return r;
    auto* gc = static_cast<SaveFileGC*>(file);
    host::card::Stat& stat = gc->GetStat();
    // The offsets are into the image: the text lines at its start, the pictures from the banner
    // on.
    stat.commentAddr = 0;
    stat.iconAddr = SaveImage::kBannerOffset;
    stat.bannerFormat = kBannerRgb5A3 | kAnimPingPong;
    stat.iconFormat = kIconsIndexed;
    stat.iconSpeed = kIconsSlow;
    r = gc->Write(image.data(), int(image.size()), false, false);
    // The status goes to the card only after the data has been written in full.
    if (r == MemCardGC::kOk) r = card.WriteIconInfo(file);
    gc->Close();
    // Losing the card during the write becomes the interrupted state, so the player reads that the
    // save was cut short and not just that there is no card.
    return r == MemCardGC::kNoCard ? SaveGameManager::kStateInterrupted : r;
}

} // namespace

// Empties the slots and forgets both the known card and the choice to go on without one, so the
// next save to a card that already holds files asks first.
void SaveGameManager::Init() {
    PlayerProfile::ResetAllProfiles();
    gShellSettings.mCardSerial = 0;
    gShellSettings.mContinueWithoutSave = 0;
}

void SaveGameManager::ResetForTests() {
    if (mCard) {
        // The card is shut down before it is deleted. Waiting callbacks are dropped further down
        // without being called.
        mCard->Done();
        delete mCard;
        mCard = nullptr;
    }
    mTargetOp = kOpNone;
    mCurOp = kOpNone;
    mCurState = kStateDone;
    mDisplayTimer = 0;
    mDataSize = SaveImage::kImageBytes;
    mIsWriting = 0;
    mDoReset = false;
    sCallbacks.clear();
    sPendingLoad = Pending{};
    sPendingWrite = Pending{};
    sOrder = 0;
    sRequestedOp = kOpNone;
    sFinishedThisFrame = false;
    sMessageCode = 0;
    sMessageKey = nullptr;
    sButtonCount = sCurrentButton = 0;
    sReset = TRCManager::ResetSystem;
    sLastResult = nullptr;
    DeletePanel();
}

void SaveGameManager::BuildPanel() {
    // Keeps a panel that is already there, so that starting again does not leak one.
    if (sGroup) return;
    sGroup = new IFGroup();
    sGroup->IFObject::Init("BTNGRP", false, 320.0f, 240.0f, 640.0f, 480.0f);
    auto* background = new IFImage();
    background->IFObject::Init("BG", true, 320.0f, 240.0f, 640.0f, 480.0f);
    background->Init("bgn_90.tga", KedoColorValue{0.0f, 0.0f, 0.0f, 1.0f}, 0.0f, 0.0f, -1.0f, -1.0f);
    sGroup->Add(background);
    sBox = new RvIFMsgBox();
    sBox->IFObject::Init("PROFILEMSG", true, 320.0f, 240.0f, 480.0f, 220.0f);
    sBox->Init();
    sGroup->Add(sBox);
}

void SaveGameManager::DeletePanel() {
    // Deleting null does nothing, so this may be called with no panel up.
    delete sGroup;
    sGroup = nullptr;
    sBox = nullptr;
}

// The box shows the message's text, formatted with the card slot's name (the done messages as
// they are), and its buttons; the highlight goes back to the first button only when the message
// changed. Messages about a card the player may lack warn, on the first start, that nothing will be
// saved without one.
void SaveGameManager::ShowInPanel(int code, const char* key, int mode, bool changed) {
    if (!sGroup) return;
    // Without a message the whole group is hidden, background included.
    sGroup->mVisible = key != nullptr;
    if (!key) return;
    if (changed) sBox->SetMode(mode);
    constexpr unsigned kUnits = 512;
    char16_t format[kUnits] = {};
    GetLocalizedString(format, kUnits, key);
    const bool warns = code == MemCardGC::kNoCard || code == MemCardGC::kNoSpace ||
                       code == MemCardGC::kNotInDirectory || code == MemCardGC::kBadSectorSize;
    const char* more = nullptr;
    // This message gets a second part in either case; the first start only decides which one.
    if (code == MemCardGC::kWrongDevice)
        more = gShellSettings.mFirstStart ? "interface.subMemcard.msgFirstWarning"
                                          : "interface.subMemcard.msgDevInvalid2";
    else if (warns && gShellSettings.mFirstStart)
        more = "interface.subMemcard.msgFirstWarning";
    if (more) {
        char16_t tail[kUnits] = {};
        GetLocalizedString(tail, kUnits, more);
        // The sum must stay below 512 to leave room for the terminator: 511 characters in all
        // still fit, and at 512 the tail is left off.
        if (u_strlen(format) + u_strlen(tail) < kUnits) u_strcat(format, tail);
    }
    char16_t text[kUnits] = {};
    if (code == kStateDone) {
        // Copied and not formatted, so a percent sign in a done message stays as it is.
        u_strcpy(text, format);
    } else {
        char16_t slot[32] = {};
        GetLocalizedString(slot, 32, "interface.hw_name.slotA");
        u_snprintf(text, long(kUnits), format, slot);
    }
    sBox->SetText(text);
}

void SaveGameManager::Render(KedoCamera*) {
    if (sGroup && sGroup->mVisible) sGroup->Render();
}

void SaveGameManager::LoadProfile(Callback callback) {
    Request(kOpLoad, callback);
}
void SaveGameManager::SaveProfile(Callback callback) {
    Request(kOpSave, callback);
}
void SaveGameManager::DeleteProfile(Callback callback) {
    Request(kOpDeleteProfile, callback);
}

// Starts at once only if nothing runs, nothing waits and nothing finished in this frame. The last
// condition matters for callbacks: a load's callback that asks for a save is called from inside
// Finish, and its save has to wait for the next Update.
void SaveGameManager::Request(int op, Callback callback) {
    std::vector<Callback> callbacks;
    if (callback) callbacks.push_back(callback);
    if (mTargetOp == kOpNone && mCurOp == kOpNone && !sPendingLoad.asked && !sPendingWrite.asked &&
        !sFinishedThisFrame) {
        Start(op, std::move(callbacks));
        return;
    }
    // Busy: the request waits. A load joins a waiting load; a save or a delete joins a waiting
    // write, which writes the profiles as they are when it runs.
    Pending& pending = op == kOpLoad ? sPendingLoad : sPendingWrite;
    // The first request fixes the operation and the place in the queue, and later ones only add
    // callbacks. A delete that joins a waiting save therefore runs as a save, which does the same
    // work, since both end in WorkSave.
    if (!pending.asked) {
        pending.asked = true;
        pending.op = op;
        pending.order = ++sOrder;
    }
    pending.callbacks.insert(pending.callbacks.end(), callbacks.begin(), callbacks.end());
}

void SaveGameManager::Start(int op, std::vector<Callback> callbacks) {
    MemCardGC::InitSaveSystem();
    // Made once and kept across operations; Finish calls Done on it but does not delete it.
    if (!mCard) mCard = new MemCardGC();
    sCallbacks = std::move(callbacks);
    mTargetOp = uint8_t(op);
    sRequestedOp = op;
    // Each operation begins with the card check, which the next Update carries out and which then
    // hands over to mTargetOp.
    mCurOp = kOpCheck;
    mCurState = kStateCheck;
    mDisplayTimer = 0;
    // Comes before the message, because ShowInPanel does nothing without a panel.
    BuildPanel();
    DisplayMessage(0);
}

void SaveGameManager::StartNextPending() {
    Pending* next = nullptr;
    if (sPendingLoad.asked) next = &sPendingLoad;
    // The lower number asked first: with a load at 4 and a write at 3, the write goes first and
    // the load waits for its end.
    if (sPendingWrite.asked && (!next || sPendingWrite.order < next->order)) next = &sPendingWrite;
    if (!next) return;
    // Taken out and the slot cleared before starting, so requests made while this one runs can
    // wait there anew.
    Pending taken = std::move(*next);
    *next = Pending{};
    Start(taken.op, std::move(taken.callbacks));
}

bool SaveGameManager::IsActive() {
    // A running operation with no message on screen does not count as active.
    return mCurOp != kOpNone && sMessageKey != nullptr;
}

bool SaveGameManager::NextOpt(int pad) {
    // The check for buttons also avoids a remainder by zero. This index and the highlight in the
    // box are kept apart, so both are moved in the same call.
    if (sButtonCount > 0) sCurrentButton = (sCurrentButton + 1) % sButtonCount;
    if (sBox && sButtonCount > 1) sBox->Input_Down(pad);
    return true;
}

bool SaveGameManager::PrevOpt(int pad) {
    // Adding the count first keeps the value from going below zero: from button 0 of 3, (0 + 3 -
    // 1) % 3 gives 2.
    if (sButtonCount > 0) sCurrentButton = (sCurrentButton + sButtonCount - 1) % sButtonCount;
    if (sBox && sButtonCount > 1) sBox->Input_Up(pad);
    return true;
}

void SaveGameManager::Restart() {
    // mTargetOp is left alone, so after the check the same operation is tried again.
    mCurOp = kOpCheck;
    mCurState = kStateCheck;
    mDisplayTimer = 0;
}

bool SaveGameManager::Input_Accept(int) {
    if (mCurOp == kOpNone) return true;
    switch (GetCurrentButton()) {
    case kOk:
        // No target left means the operation itself has succeeded and the player has only
        // confirmed it.
        if (mCurState == kStateDone && mTargetOp == kOpNone) {
            Finish("done");
            return true;
        }
        if (mCurState == kStateDone) {
            // Done with a target still set means a step in between, such as a format, has
            // finished; the operation asked for now starts over from the check.
            Restart();
        } else if (mCurState == kStateCorrupted) {
            // A damaged save is kept: the load ends without profiles, and the next save replaces
            // both copies.
            Finish("cancelled");
            return true;
        }
        break;
    case kYes:
        // Agreeing to overwrite skips the check that asked, and the next Update goes on to the
        // write.
        if (mCurState == kStateFileExists) mCurState = kStateWorking;
        break;
    case kContinue:
        // From now on a missing card ends the check quietly after the first start, and Update no
        // longer watches for a removed card. The operation itself then ends as with No.
        gShellSettings.mContinueWithoutSave = 1;
        [[fallthrough]];
    case kNo:
        Finish("cancelled");
        return true;
    case kManage:
        sReset(true);
        return true;
    case kFormat:
        // Only the current step changes. The target stays, so the save or load resumes once the
        // card is formatted.
        mCurOp = kOpFormat;
        mCurState = kStateWorking;
        mDisplayTimer = 0;
        break;
    case kRetry:
        Restart();
        break;
    default:
        break;
    }
    // Shows the state the button led to; the cases that ended the operation have already returned.
    DisplayMessage(mCurState);
    return true;
}

// Ends the operation, successful or not. All state is cleared and the panel deleted before any
// callback runs, so a callback finds the manager idle and may ask for the next operation.
// Callbacks get no result; it is left in sLastResult.
void SaveGameManager::Finish(const char* result) {
    const int finished = sRequestedOp;
    mCurOp = kOpNone;
    mTargetOp = kOpNone;
    mCurState = kStateDone;
    if (mCard) mCard->Done();
    sMessageCode = 0;
    sMessageKey = nullptr;
    sButtonCount = sCurrentButton = 0;
    mIsWriting = 0;
    sFinishedThisFrame = true;
    DeletePanel();
    const bool reset = mDoReset;
    sLastResult = reset ? "reset" : result;
    ShellTrace::CardFinish(OpName(finished), sLastResult);
    // Moved to a local list, so the loop below does not depend on the shared one.
    std::vector<Callback> callbacks = std::move(sCallbacks);
    sCallbacks.clear();
    // A reset takes the place of the callbacks, which are not called. The flag is cleared first so
    // that it does not act on a later operation.
    if (reset) {
        mDoReset = false;
        sReset(false);
        return;
    }
    for (Callback c : callbacks)
        if (c) c();
}

void SaveGameManager::DisplayMessage(int code) {
    struct Message {
        int code;
        const char* key;
        // Also the index into kButtonSets and kButtonCounts below, so the three have to stay in
        // step.
        int buttons; // 0 none, 1 OK, 2 No and Yes, 3 Continue and Retry, 4 with Manage, 5 with Format
    };
    static const Message kMessages[] = {
        {kStateWorking, "interface.subMemcard.msgBusy", 0},
        {MemCardGC::kNewCard, "interface.subMemcard.msgDevInserted", 0},
        {MemCardGC::kWrongDevice, "interface.subMemcard.msgDevInvalid1", 3},
        {MemCardGC::kNoCard, "interface.subMemcard.msgDevRemoved", 3},
        {MemCardGC::kDamaged, "interface.subMemcard.msgDevUnformatted", 5},
        {MemCardGC::kNoSpace, "interface.subMemcard.msgNoSpace", 4},
        {MemCardGC::kNotInDirectory, "interface.subMemcard.msgNoSpace", 4},
        {MemCardGC::kBadSectorSize, "interface.subMemcard.msgDevBlocksize", 3},
        {MemCardGC::kWrongRegion, "interface.subMemcard.msgDevRegion", 5},
        {kStateFileExists, "interface.subMemcard.msgFileExists", 2},
        {kStateCorrupted, "interface.subMemcard.msgFileCorrupted", 1},
        {MemCardGC::kFatal, "interface.subMemcard.msgFatal", 3},
    };
    // Indexed by operation number from kOpSave to kOpFormat, like the next table. A new operation
    // needs its entry in both, at the same place.
    static const char* const kDone[] = {nullptr,
                                        "interface.subMemcard.msgSaveDone",
                                        "interface.subMemcard.msgLoadDone",
                                        "interface.subMemcard.msgDeleteDone",
                                        "interface.subMemcard.msgDeleteDone",
                                        "interface.subMemcard.msgFormatDone"};
    static const char* const kInterrupted[] = {nullptr,
                                               "interface.subMemcard.msgSaveInterrupted",
                                               "interface.subMemcard.msgLoadInterrupted",
                                               "interface.subMemcard.msgDeleteInterrupted",
                                               "interface.subMemcard.msgDeleteInterrupted",
                                               "interface.subMemcard.msgFormatInterrupted"};
    static const Button kButtonSets[6][3] = {{},
                                             {kOk},
                                             {kNo, kYes},
                                             {kContinue, kRetry},
                                             {kContinue, kRetry, kManage},
                                             {kContinue, kRetry, kFormat}};
    static const int kButtonCounts[6] = {0, 1, 2, 2, 3, 3};

    const char* key = nullptr;
    int buttons = 0;
    if (code == kStateDone) {
        if (mCurOp == kOpNone) {
            key = nullptr;
        } else if (mCurOp >= kOpSave && mCurOp <= kOpFormat) {
            key = kDone[mCurOp];
            buttons = 1;
            // Gives the done message its full time, counted from 0, whatever the wait before the
            // work had reached.
            mDisplayTimer = 0;
        } else {
            // Returning here also leaves the timer alone, which the quiet end in CheckCard needs.
            return; // the card check: nothing changes
        }
    } else if (code == kStateInterrupted) {
        // If the card went while the check was still the current step, the message names the
        // operation that was asked for.
        const int op = mCurOp >= kOpSave && mCurOp <= kOpFormat ? mCurOp : int(mTargetOp);
        key = op >= kOpSave && op <= kOpFormat ? kInterrupted[op] : nullptr;
        buttons = 3;
    } else {
        // A code that is not in the table leaves the key null, which hides the box and takes away
        // the buttons.
        for (const Message& m : kMessages)
            if (m.code == code) key = m.key, buttons = m.buttons;
    }
    // Compares the key by address, which is enough because the keys come from the static tables
    // above.
    const bool changed = key != sMessageKey || code != sMessageCode;
    sMessageCode = key ? code : 0;
    sMessageKey = key;
    sButtonCount = kButtonCounts[buttons];
    for (int i = 0; i < 3; ++i) sButtons[i] = kButtonSets[buttons][i];
    // Only a new message moves the choice back to the first button; showing the same one again
    // keeps it.
    if (changed) sCurrentButton = 0;
    ShowInPanel(code, key, buttons, changed);
    if (key && changed) ShellTrace::Card(code);
}

void SaveGameManager::CheckCard() {
    int r = mCard->Init(kSlot);
    if (r == MemCardGC::kOk) {
        mCard->ListFiles();
        // Falls back to the standard sector size when the card reports 0, which would otherwise be
        // a division by zero below.
        const uint32_t sector = mCard->GetSectorSize() ? mCard->GetSectorSize() : SaveImage::kSectorBytes;
        // Rounds up to whole sectors: with sectors of 8192, 10000 used bytes would give (10000 +
        // 8191) / 8192 = 2 sectors, or 16384 bytes.
        mDataSize = (SaveImage::kUsedBytes + sector - 1) / sector * sector;
        const bool havePrimary = mCard->FindFile(SaveGameManager::kFileName) != nullptr;
        // Room matters only when the primary is missing, since an existing one is written over.
        // This applies to each operation, a load included.
        if (!havePrimary && mCard->GetNumFreeFiles() <= 0) {
            mCurState = MemCardGC::kNotInDirectory;
        } else if (!havePrimary && mCard->GetFreeBytes() < mDataSize) {
            mCurState = MemCardGC::kNoSpace;
        } else {
            // The check has passed, so the operation asked for becomes the current step.
            mCurOp = mTargetOp;
            if (mCurOp == kOpSave || mCurOp == kOpDeleteProfile) {
                unsigned long long serial = 0;
                mCard->GetSerialNum(&serial);
                const bool ours =
                    serial == gShellSettings.mCardSerial || mCard->GetFiles().GetFirst() == nullptr;
                // Writes without asking if this is the card last loaded from or saved to, or if no
                // files were listed on it. On other cards the player has to agree first.
                mCurState = ours ? kStateWorking : kStateFileExists;
            } else {
                mCurState = kStateWorking;
            }
        }
    } else if (r == MemCardGC::kNoCard && !gShellSettings.mFirstStart &&
               gShellSettings.mContinueWithoutSave) {
        // Once the player chose to go on without a card, a missing card ends quietly.
        mCurState = kStateDone;
        mTargetOp = kOpNone;
        // With the timer already at its limit, the next Update counts past it and calls Finish, so
        // no message is shown.
        mDisplayTimer = kDoneFrames;
    } else {
        // The card's result becomes the state, and waits there for the button its message offers.
        mCurState = r;
    }
    DisplayMessage(mCurState);
}

void SaveGameManager::WorkSave() {
    mIsWriting = 1;
    // Leaves the busy message on screen for kBusyFrames frames before the write, which is done in
    // a single call. With a limit of 3, calls one to three return here and the fourth writes.
    if (++mDisplayTimer <= kBusyFrames) return;
    std::vector<uint8_t> image = BuildImage();
    // The backup first: while the primary is written, the backup holds the same profiles.
    const bool backupThere = mCard->FindFile(kBackupName) != nullptr;
    const bool primaryThere = mCard->FindFile(kFileName) != nullptr;
    // Without a primary, both files must still fit. Counting room for two keeps the backup from
    // taking the entry or the space that the primary needs.
    const int entriesNeeded = primaryThere ? 1 : 2;
    const uint32_t bytesNeeded = primaryThere ? mDataSize : 2 * mDataSize;
    int r = MemCardGC::kOk;
    // An existing backup is written over and needs no new room. If there is room for one copy
    // only, the backup is skipped and the primary still gets written.
    if (backupThere || (mCard->GetNumFreeFiles() >= entriesNeeded && mCard->GetFreeBytes() >= bytesNeeded)) {
        r = WriteCopy(*mCard, kBackupName, image);
    } else {
        host::os::Report("save: no room for the backup \"%s\"; only the primary is written\n", kBackupName);
    }
    // If the backup failed, the primary is not touched, so the older save on the card stays whole.
    if (r == MemCardGC::kOk) r = WriteCopy(*mCard, kFileName, image);
    if (r == MemCardGC::kOk) {
        mCurState = kStateDone;
        // Marks the operation as complete; if it stayed set, the done state would start the save
        // again.
        mTargetOp = kOpNone;
        unsigned long long serial = 0;
        // The next save to this card then goes ahead without the question about existing files.
        if (mCard->GetSerialNum(&serial) == MemCardGC::kOk) gShellSettings.mCardSerial = serial;
    } else {
        // The target stays set here, so Retry runs the same operation again.
        mCurState = r;
    }
    mIsWriting = 0;
    DisplayMessage(mCurState);
}

void SaveGameManager::WorkLoad() {
    if (++mDisplayTimer <= kBusyFrames) return;
    const bool primaryThere = mCard->FindFile(kFileName) != nullptr;
    const bool backupThere = mCard->FindFile(kBackupName) != nullptr;
    if (!primaryThere && !backupThere) {
        // No save yet: the load ends quietly with the profiles as they are.
        mCurState = kStateDone;
        mTargetOp = kOpNone;
        // Ends at once, without a done message, and the callbacks still run.
        Finish("done");
        return;
    }
    std::vector<uint8_t> bytes;
    int failure = 0;
    bool loaded = false;
    // The primary comes first; the backup is tried only if the primary is missing, cannot be read
    // or does not pass the check.
    for (const char* name : {kFileName, kBackupName}) {
        if (!mCard->FindFile(name)) continue;
        const int r = ReadCopy(*mCard, name, bytes);
        if (r == MemCardGC::kNoCard) {
            failure = kStateInterrupted;
            // Without a card the other copy cannot be read either.
            break;
        }
        if (r != MemCardGC::kOk) {
            // Kept while the backup is tried, and ignored if that one loads. A copy that reads
            // well but does not pass the check leaves this value as it was.
            failure = r;
        } else if (SaveImage::Verdict v = SaveImage::Check(bytes.data(), bytes.size());
                   v != SaveImage::Verdict::Loads) {
            host::os::Report("save: \"%s\" does not load (%s)\n", name, SaveImage::VerdictText(v));
        } else {
            loaded = true;
            break;
        }
    }
    if (loaded) {
        // The profiles in memory are replaced only now, after a copy has passed the check, so a
        // failed load leaves them unchanged.
        SaveImage::ReadProfiles(bytes.data(), gShellSettings.mProfiles);
        for (int s = 0; s < PlayerProfile::kSlots; ++s)
            SaveImage::MendProfile(gShellSettings.mProfiles[s], s, gSPNumMissions,
                                   MPMissionDesc::Multi_sNumMissions, ReportMend);
        unsigned long long serial = 0;
        // Ties the profiles to this card, so saving them back does not ask first.
        if (mCard->GetSerialNum(&serial) == MemCardGC::kOk) gShellSettings.mCardSerial = serial;
        mCurState = kStateDone;
        mTargetOp = kOpNone;
    } else {
        // No good copy: a failed read says why, else both are damaged.
        mCurState = failure ? failure : kStateCorrupted;
    }
    DisplayMessage(mCurState);
}

// A step on the way to the operation asked for: formatting the card or deleting the primary file.
// It leaves mTargetOp set, so after the done message Update or the OK button starts that operation
// again from the check.
void SaveGameManager::WorkSideStep() {
    if (++mDisplayTimer <= kBusyFrames) return;
    const int r = mCurOp == kOpFormat ? mCard->Format(false) : mCard->DeleteFile(kFileName);
    // As with a save, a card that has gone counts as interrupted, while other errors are shown
    // under their own code.
    mCurState = r == MemCardGC::kOk ? kStateDone : r == MemCardGC::kNoCard ? kStateInterrupted : r;
    DisplayMessage(mCurState);
}

void SaveGameManager::Update(float step) {
    if (sGroup) sGroup->Update(step, 0.0f);
    // Starting the next request takes the whole frame, so its card check runs in the following
    // Update.
    if (sFinishedThisFrame) {
        // Waiting requests start the frame after the one before them finished.
        sFinishedThisFrame = false;
        StartNextPending();
        return;
    }
    if (mCurOp == kOpNone) return;
    // Watches for a card pulled out while something is going on. States that already report it,
    // and the done state, are left alone so that the message is not replaced. mCard exists here,
    // because an operation is only begun in Start.
    if (mCard->GetStatus() == MemCardGC::kNoCard && mCurState != MemCardGC::kNoCard &&
        mCurState != kStateInterrupted && mCurState != kStateDone && !gShellSettings.mContinueWithoutSave) {
        // Lost during the work, the operation was interrupted; lost while a message or the check
        // was up, the card is simply missing.
        mCurState = mCurState == kStateWorking ? kStateInterrupted : int(MemCardGC::kNoCard);
        // WorkSave clears this at its end, which it will not reach now.
        mIsWriting = 0;
        DisplayMessage(mCurState);
        return;
    }
    switch (mCurState) {
    case kStateCheck:
        if (mCurOp == kOpCheck) CheckCard();
        break;
    case kStateWorking:
        // Deleting a profile is a save too: the file is written again from the slots as they now
        // stand.
        if (mCurOp == kOpSave || mCurOp == kOpDeleteProfile)
            WorkSave();
        else if (mCurOp == kOpLoad)
            WorkLoad();
        else if (mCurOp == kOpDeleteFile || mCurOp == kOpFormat)
            WorkSideStep();
        break;
    case kStateDone:
        // The message goes away by itself after kDoneFrames frames if the player does not press
        // OK; both ways lead to the same choice between finishing and starting the target again.
        if (mCurOp != kOpNone && ++mDisplayTimer > kDoneFrames) {
            if (mTargetOp == kOpNone)
                Finish("done");
            else
                Restart();
        }
        break;
    default:
        break; // the message waits for a button
    }
}

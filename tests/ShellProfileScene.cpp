/*
 * Runs a load, a profile creation and a save as a chain of callbacks, then asks the program to
 * quit. Checked arguments are kept in file-scope variables because the callbacks take no
 * parameters. Entering the screen starts the load, its end makes the profile and starts the save,
 * and the save's end records the outcome that becomes the exit status. Until then the pad handlers
 * answer the save manager's prompts.
 */
#include "tests/ShellProfileScene.h"

#include <cstdint>
#include <cstring>

#include "game/shell/JIFScreen.h"
#include "game/shell/PlayerProfile.h"
#include "game/shell/SaveGameManager.h"
#include "host/os/OS.h"

namespace {

uint16_t gName[PlayerProfile::kNameChars] = {};
uint8_t gSlot = 0;
bool gSaveDone = false;

void SaveEnded() {
    const char* result = SaveGameManager::GetLastResult();
    // The result may be null, which counts as not done. The quit is requested whatever the result,
    // so a failed save ends the run too.
    gSaveDone = result && std::strcmp(result, "done") == 0;
    host::os::RequestQuit();
}

// Whatever the load ended with, the profile is made and saved, as a player would on the profile
// screen after the title.
void LoadEnded() {
    PlayerProfile::tProfile* profile = PlayerProfile::GetProfile(gSlot);
    profile->ResetProfile();
    profile->InitProfile(gName);
    // SaveProfile is given no slot, so the current profile is set before the call.
    PlayerProfile::SetCurProfile(gSlot);
    SaveGameManager::SaveProfile(SaveEnded);
}

class ProfileScreen : public JIFScreen {
public:
    const char* GetName() const override { return "profile"; }
    void Enter() override {
        JIFScreen::Enter();
        // Cleared before the load starts, so a run that ends before its save does reports 1.
        gSaveDone = false;
        SaveGameManager::LoadProfile(LoadEnded);
    }
    bool Input_Accept(int pad) override {
        // With no card operation active the press is swallowed: true is returned and the base
        // class's handler is not called.
        return SaveGameManager::IsActive() ? SaveGameManager::Input_Accept(pad) : true;
    }
    bool Input_Up(int pad) override {
        return SaveGameManager::IsActive() ? SaveGameManager::PrevOpt(pad) : true;
    }
    bool Input_Down(int pad) override {
        return SaveGameManager::IsActive() ? SaveGameManager::NextOpt(pad) : true;
    }
};

} // namespace

JIFScreen* ProfileScene(const char* name, const char* slot, const char*& why) {
    const std::size_t length = std::strlen(name);
    // A length equal to kNameChars is refused as well, which leaves room for at least one zero
    // after the name in gName.
    if (length == 0 || length >= std::size_t(PlayerProfile::kNameChars)) {
        why = "the profile name must have 1 to 10 characters";
        return nullptr;
    }
    for (std::size_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(name[i]) < 0x20 || static_cast<unsigned char>(name[i]) > 0x7E) {
            why = "the profile name must be plain printable ASCII";
            return nullptr;
        }
    // The length test turns away "", "-1" and "10" before the single digit is compared with the
    // slot count.
    if (std::strlen(slot) != 1 || slot[0] < '0' || slot[0] >= char('0' + PlayerProfile::kSlots)) {
        why = "the profile slot must be 0 to 4";
        return nullptr;
    }
    // Reached once both arguments have passed, so a refused call leaves the earlier name and slot
    // alone. Clearing the whole array first keeps the tail of a longer earlier name from following
    // a shorter one.
    std::memset(gName, 0, sizeof gName);
    for (std::size_t i = 0; i < length; ++i) gName[i] = uint16_t(static_cast<unsigned char>(name[i]));
    gSlot = uint8_t(slot[0] - '0');
    static ProfileScreen screen;
    return &screen;
}

int ProfileSceneStatus() {
    return gSaveDone ? 0 : 1;
}

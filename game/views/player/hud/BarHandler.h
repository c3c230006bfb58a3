// The status of the unit each player drives, in the lower left of the player's view: the unit's
// icon filled by hull and shield with a pulsing red for the hull lost, the secondary-ammunition
// count, the special-ammunition bar and the weapon icons; and, in the upper left, the squad-order
// diagram with the current order highlighted. One record per player, kept for the whole run.
#pragma once

#include <cstdint>

class KedoCamera;
class KedoSurface;

class BarHandler {
public:
    static constexpr int kPlayers = 4;
    static constexpr int kHookKey = 6843;
    static constexpr int kLoadKey = 6598;

    void EnableSquadInterface() {
        squadOrder = 2;
        highlightTimer = 2.0f;
    }
    void DisableSquadInterface() { squadOrder = -1; }
    bool SquadInterfaceEnabled() const { return squadOrder >= 0; }
    // With highlight the display shows at full brightness for 4 s again.
    void SetSquadOrder(char order, bool highlight) {
        squadOrder = int8_t(order);
        if (highlight) highlightTimer = 4.0f;
    }
    char GetSquadOrder() const { return char(squadOrder); }
    void SetFadeout(bool on) { fadeout = on; }
    // Weapon icon `icon` − 1 of the HUD texture at (x, y), 24 sx by 24 sy; nothing for icon 0.
    void DrawIcon(unsigned char icon, float x, float y, float sx, float sy) const;

    // The four records (made on first use, kept for the whole run) and the hooks.
    static BarHandler* Instance(int player);
    static void Install();
    static void Create();
    static void Destroy();
    static void SetVisible(bool visible);
    static bool IsVisible() { return mVisible; }
    static void RenderCallback(KedoCamera* camera);

    uint32_t unit = 0;
    KedoSurface* unitIcon = nullptr;
    uint8_t secondaryWeaponType = 0;
    uint8_t specialWeaponType = 0;
    int8_t squadOrder = -1;
    float highlightTimer = 0.0f;
    bool fadeout = false;

    static inline KedoSurface* mHUDTexture = nullptr;
    static inline KedoSurface* mSquadTexture = nullptr;
    static inline KedoSurface* mSquadCommandsTexture = nullptr;
    static inline KedoSurface* mMPSquadTexture = nullptr;
    static inline KedoSurface* mMPSquadCommandsTexture = nullptr;
    static inline bool mVisible = false;

private:
    void Reset();
    void Render(KedoCamera* camera, int player);
};

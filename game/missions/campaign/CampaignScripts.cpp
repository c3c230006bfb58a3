/*
 * Expands the campaign's level list into one factory function per level, each creating that
 * level's script; a level added to the list also needs its script's header included here.
 */
#include "game/missions/campaign/CampaignScripts.h"

#include "game/missions/campaign/Asteroid1Script.h"
#include "game/missions/campaign/Dravik1Script.h"
#include "game/missions/campaign/Dravik2Script.h"
#include "game/missions/campaign/Dravik3Script.h"
#include "game/missions/campaign/Quilm1Script.h"
#include "game/missions/campaign/Quilm2Script.h"
#include "game/missions/campaign/Quilm3Script.h"
#include "game/missions/campaign/Sarnoth1Script.h"
#include "game/missions/campaign/Sarnoth2Script.h"
#include "game/missions/campaign/Sarnoth3Script.h"
#include "game/missions/campaign/Tervo1Script.h"
#include "game/missions/campaign/Tervo2Script.h"
#include "game/missions/campaign/Tervo3Script.h"
#include "game/missions/campaign/Ulvenn1Script.h"
#include "game/missions/campaign/Ulvenn2Script.h"
#include "game/missions/campaign/Ulvenn3Script.h"

#include <new>

// Scripts are built without exceptions: a failed allocation answers null.
#define KEDO_DEFINE_BUILD_MISSION(Level)                                                                     \
    DLLBase* Level##BuildMission() {                                                                         \
        return new (std::nothrow) Level##Script;                                                             \
    }
// For Tervo1 this yields Tervo1BuildMission(), which returns a new Tervo1Script. The names are
// joined from the list's spelling, so a class must be called exactly the level's name followed by
// Script, or the expansion does not compile.
KEDO_CAMPAIGN_SCRIPTS(KEDO_DEFINE_BUILD_MISSION)
#undef KEDO_DEFINE_BUILD_MISSION

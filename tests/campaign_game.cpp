// The game with the campaign harness world's mission script put in for the demo disc's own, so
// that the scenario runner can drive a campaign mission before the campaign's scripts exist. Takes
// the game's command line.
#include "game/missions/ScriptFeature.h"
#include "main/GameProgram.h"
#include "tests/CampaignHarnessScript.h"

int main(int argc, char** argv) {
    ScriptFeature::InstallFactory("demoscript", campaignharness::BuildHarness);
    return GameProgramMain(argc, argv);
}

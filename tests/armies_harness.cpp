// The armies world's picture harness: the game on the demo disc, headless, with the armies world's
// mission script put in through the script table's factory hook in place of the demo's.
//
//   armies_harness DISC FRAMES FRAME:FILE...
//
// Writes the screenshots asked for; exit status 0 when all were written, 1 (with a message) when the
// display could not start or a screenshot is missing, 2 for a bad command line or disc.
#include "game/missions/ArmiesScript_test.h"
#include "game/missions/ScriptFeature.h"
#include "tests/PictureHarness.h"

namespace {

DLLBase* BuildArmies() {
    return new armiestest::ArmiesScript;
}

} // namespace

int main(int argc, char** argv) {
    PictureHarness harness("armies_harness", "DISC FRAMES FRAME:FILE...", "armies.wld");
    if (const int status = harness.Start(argc, argv)) return status;
    ScriptFeature::InstallFactory("demoscript", BuildArmies);
    return harness.Run();
}

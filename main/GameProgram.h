// The game program's whole run: host options, window or headless, the disc, then the game's own
// main. Programs that put something of their own into the game first (a test's mission script)
// call it from their main after doing so.
#pragma once

int GameProgramMain(int argc, char** argv);

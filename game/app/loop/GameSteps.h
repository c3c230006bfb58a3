// The game's steps that the libraries below it call: the hooks they declare (the physics step, the
// physics queries' index, the kill and shot statistics, the scripts' object look-ups, the pad of a
// player...) and the managers' entries in the phase lists. All are registered here at start-up,
// never from static initialisers of the libraries, so that a library's object left out by the
// linker cannot take its step with it unnoticed; the order of each phase list reads in one file.
#pragma once

// Registers every step. A second call sets the hooks again and leaves the phase lists as they are
// (a list keeps the first entry of a key). The game's main calls it first; programs and tests that
// build worlds without the main call it themselves.
void RegisterGameSteps();

// Stops the program, naming the hook, when a hook that the libraries below need is unset.
void CheckGameSteps();

// The shell harness's profile scene: the profiles loaded from the card as the title screen loads
// them, then a profile of the given name made in the given slot and saved. The card's messages are
// answered through the scene's Accept, Up and Down (a pad script). The harness exits 0 when the
// save ended done, else 1.
#pragma once

class JIFScreen;

// Null, with why, for a name that is empty, longer than ten characters or not plain ASCII, or a
// slot outside 0 to 4.
JIFScreen* ProfileScene(const char* name, const char* slot, const char*& why);
// 0 when the scene's save ended done, else 1.
int ProfileSceneStatus();

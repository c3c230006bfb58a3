// The prototypes of the explosion and ordnance kinds built here, and the capsule light shape their
// shots and blasts light the scene with.
#pragma once

class OrdnanceKinds {
public:
    // Keeps every prototype (and the registration it makes under its label) and the light shape in
    // the program: class files and the video device find them by label and kind alone, so nothing
    // else names them. Called at start-up.
    static void Install();
};

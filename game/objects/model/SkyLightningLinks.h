// Hands the sky's lightning the physics world's ray test, which it needs to find the ground under
// a bolt and lives above it. Installed once at start-up.
#pragma once

class SkyLightningLinks {
public:
    static void Install();
};

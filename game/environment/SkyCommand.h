// The console commands that edit the sky. (Stand-in: none are registered yet.)
#pragma once

class SkyCommand {
public:
    static void Init() {}
    static void Done() {}
};

// The forward view: player 0's game camera, the normal play view.
#pragma once

class ViewForward {
public:
    static void Register();
    static void Init() {}
    static void Done() {}
    static void Enter();
    static void Process();
    static void Exit();
};

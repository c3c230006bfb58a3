// The factory view (view 6, "FACTORY", layer 3): an interface-only frame with the pad's cursor.
#pragma once

class ViewFactory {
public:
    static void Register();
    static void Enter();
    static void Process();
    static void Exit();
};

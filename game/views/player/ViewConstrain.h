// The constrain view: the camera stays where the previous view left it and turns to follow the unit.
#pragma once

#include "engine/core/KedoMatrix.h"

class ViewConstrain {
public:
    static void Register();
    static void Init();
    static void Done() {}
    static void Enter();
    static void Process();
    static void Exit();

    static KedoMatrix baseMatrix;
};

// The units that draw afterburner cones. (Stand-in: the register only; the cones come with the
// visual effects.)
#pragma once

class KedoObject;

class AfterburnerManager {
public:
    static void AddObject(KedoObject* object);
    static void RemoveObject(KedoObject* object);
    // Units registered now.
    static int GetCount();
};

// The schematic view (view 8, "SCHEMATIC", layer 4): an interface-only frame with the pad's cursor.
#pragma once

class ViewSchematic {
public:
    static void Register();
    static void Process();
    static void Exit();
};

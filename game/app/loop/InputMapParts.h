// The input map's three parts share these: the logical controls' tables (the per-frame mapping
// fills their targets, the binding files and the console name them), the binding files' load and
// save, and the "inputbind" console scope.
#pragma once

#include <cstdint>

#include "game/app/loop/InputMap.h"

namespace inputmap {

struct AnalogControl {
    const char* name;
    float* target;
};

struct DiscreteControl {
    const char* name;
    bool* target;
    bool debounce;
    uint32_t mask;
};

extern const AnalogControl kAnalogControls[kLogicalAxes];
extern const DiscreteControl kDiscreteControls[kLogicalButtons];

// The console variable that names the binding file.
constexpr const char* kFileVariable = "inputbind.file";

// ---- The binding files (InputBindings.cpp) ------------------------------------------------------
// Reads the file named by the console variable, when the disc has it, in place of the bindings.
void LoadBindings();
// Writes every binding to the user's saved file.
void SaveBindings();

// ---- The console scope (InputConsole.cpp) -------------------------------------------------------
// The scope, its file variable and its load and save commands.
void StartConsole();
// One console item per control's binding, showing the bindings as they are.
void AddControlFields();
// Deletes the scope and forgets its commands and any binding waiting for a device.
void StopConsole();

} // namespace inputmap

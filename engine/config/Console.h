// The text side of the in-game console: coloured lines for the interface layer's on-screen
// console, the console's own variables and commands under "console.", listings of the variable
// tree, and the arguments of the command being run.
#pragma once

#include "engine/config/VarSys.h"

class Console {
public:
    // Every formatted line fits this buffer, terminator included; longer ones are cut.
    static constexpr unsigned int kBufferSize = 512;

    // Colours are packed red, green, blue, alpha from the most significant byte down.
    static constexpr unsigned int kYellow = 0xFFFF00FFu;
    static constexpr unsigned int kRed = 0xFF0000FFu;
    static constexpr unsigned int kCyan = 0x00FFFFFFu;
    static constexpr unsigned int kDarkCyan = 0x00A0A0FFu;

    // DisplayVarItem's `what` bits.
    static constexpr unsigned int kShowScopes = 1;
    static constexpr unsigned int kShowCommands = 2;
    static constexpr unsigned int kShowVariables = 4;
    static constexpr unsigned int kNameOnly = 8;

    // CRCs of the console's own command and variable paths, as the handler receives them.
    static constexpr unsigned int kDumpId = 0xBA650A38u; // "console.dump"
    static constexpr unsigned int kLogId = 0x8556416Cu;  // "console.log"

    static bool sysInit;
    // The console holds a reference on each of these, so they stay readable (detached) when
    // someone deletes the scope before Done.
    static VarSys::VarItemInteger* logOutput;
    static VarSys::VarItemInteger* clrMsg;
    static VarSys::VarItemInteger* clrErr;
    static VarSys::VarItemInteger* clrVar;
    static VarSys::VarItemInteger* clrCmd;
    static VarSys::VarItemInteger* clrScope;

    class CmdParse {
    public:
        // Nesting level of the command being run; names its argument variables.
        static int stackLevel;
    };

    // After the variable system. A second call while running does nothing.
    static void Init();
    static void Done();

    // Formats (printf rules) and writes one line in the colour.
    static void Display(unsigned int colour, const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Formats and writes one line in the message colour.
    static void Message(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // The handler of the scope "console".
    static void CmdHandler(unsigned int id);
    // Lists an item (and, for a scope, its children as `what` asks) at the indent.
    static void DisplayVarItem(VarSys::VarItem* item, unsigned int indent, unsigned int what);

    // Arguments of the command being run, read from "console.stack<level>.arg<n>" and
    // "console.stack<level>.argc"; false for a missing argument or one of another type.
    static bool GetArgInteger(unsigned int n, int& value);
    static bool GetArgFloat(unsigned int n, float& value);
    static bool GetArgString(unsigned int n, const char*& value);
    // 1 (no arguments) when there is no count.
    static unsigned int ArgCount();

private:
    static unsigned int Colour(const VarSys::VarItemInteger* item, unsigned int fallback);
    static void DisplayChildren(VarSys::VarScope* scope, unsigned int indent, unsigned int what);
};

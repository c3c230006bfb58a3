/*
 * Prints coloured, length-limited lines to ConsoleOutput, lists the variable tree, and gives
 * command code typed access to its arguments. Arguments are not passed in calls: they are
 * variables under "console.stack<level>", found by path each time, so the readers depend on
 * CmdParse::stackLevel and on VarSys::gScope. Init creates the console's own variables and Done
 * drops them; outside that span the kept pointers are null and printing falls back to fixed
 * colours. CmdHandler receives command ids and prints through the same Display path as other
 * callers.
 */
#include "engine/config/Console.h"

#include "engine/config/ConsoleOutput.h"
#include "engine/core/KedoCRC.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

bool Console::sysInit = false;
// Null before Init and after Done, so every reader checks the pointer or goes through Colour.
VarSys::VarItemInteger* Console::logOutput = nullptr;
VarSys::VarItemInteger* Console::clrMsg = nullptr;
VarSys::VarItemInteger* Console::clrErr = nullptr;
VarSys::VarItemInteger* Console::clrVar = nullptr;
VarSys::VarItemInteger* Console::clrCmd = nullptr;
VarSys::VarItemInteger* Console::clrScope = nullptr;
// Picks the scope that arguments are read from: at level 0 the first argument is
// "console.stack0.arg1".
int Console::CmdParse::stackLevel = 0;

namespace {

// Written as a subtraction because 2147483648 does not fit an int, so the minimum cannot be
// spelled as one negated int literal.
constexpr int kIntMin = -2147483647 - 1;
constexpr int kIntMax = 2147483647;

// Every line is cut to the buffer: vsnprintf never writes past it and always terminates.
void Format(char (&buffer)[Console::kBufferSize], const char* format, va_list args) {
    if (!format) {
        buffer[0] = '\0';
        return;
    }
    // A negative result means formatting failed, and the buffer's content can't be relied on then;
    // an empty line is written instead.
    if (std::vsnprintf(buffer, sizeof buffer, format, args) < 0) buffer[0] = '\0';
}

// Variables whose items the console keeps; the item may be null when the path holds another kind.
void Keep(VarSys::VarItemInteger** slot, VarSys::VarItemInteger* item) {
    AttachObject(slot, item);
}

// Argument n of the command being run, or with `count` its argument count.
VarSys::VarItem* FindArgument(unsigned int n, bool count = false) {
    // Without a variable tree there is nothing to search, and every argument reader reports its
    // "not found" result.
    if (!VarSys::gScope) return nullptr;
    // Roomy enough for the extremes: an 11-character level and a 10-digit argument number make a
    // path of 38 characters plus the terminator.
    char path[64];
    if (count)
        std::snprintf(path, sizeof path, "console.stack%d.argc", Console::CmdParse::stackLevel);
    else
        std::snprintf(path, sizeof path, "console.stack%d.arg%u", Console::CmdParse::stackLevel, n);
    return VarSys::FindVarItem(path);
}

} // namespace

// Colours are stored as signed integers, so one with its top bit set is held as a negative number;
// the cast back to unsigned restores the same bits.
unsigned int Console::Colour(const VarSys::VarItemInteger* item, unsigned int fallback) {
    return item ? static_cast<unsigned int>(item->GetInteger()) : fallback;
}

void Console::Init() {
    // A repeated call changes nothing; Done clears the flag, so the console can be started again
    // afterwards.
    if (sysInit) return;
    sysInit = true;
    VarSys::RegisterHandler("console", CmdHandler, 0);
    Keep(&logOutput, VarSys::CreateInteger("console.log", 0, VarSys::kCallBack, kIntMin, kIntMax));
    VarSys::CreateCmd("console.dump", 0);
    // The colour variables are hidden, which makes DisplayVarItem pass over them in listings. The
    // full integer range lets any 32-bit colour through.
    Keep(&clrMsg, VarSys::CreateInteger("console.clrmsg", int(kYellow), VarSys::kHidden, kIntMin, kIntMax));
    Keep(&clrErr, VarSys::CreateInteger("console.clrerr", int(kRed), VarSys::kHidden, kIntMin, kIntMax));
    Keep(&clrVar, VarSys::CreateInteger("console.clrvar", int(kCyan), VarSys::kHidden, kIntMin, kIntMax));
    Keep(&clrCmd, VarSys::CreateInteger("console.clrcmd", int(kDarkCyan), VarSys::kHidden, kIntMin, kIntMax));
    Keep(&clrScope,
         VarSys::CreateInteger("console.clrscope", int(kYellow), VarSys::kHidden, kIntMin, kIntMax));
}

void Console::Done() {
    if (!sysInit) return;
    // The tree may already be gone at shutdown; the kept pointers are still cleared below.
    if (VarSys::gScope) VarSys::DeleteItem("console");
    Keep(&logOutput, nullptr);
    Keep(&clrMsg, nullptr);
    Keep(&clrErr, nullptr);
    Keep(&clrVar, nullptr);
    Keep(&clrCmd, nullptr);
    Keep(&clrScope, nullptr);
    sysInit = false;
}

void Console::Display(unsigned int colour, const char* format, ...) {
    char text[kBufferSize];
    va_list args;
    va_start(args, format);
    Format(text, format, args);
    va_end(args);
    ConsoleOutput::Write(text, colour);
}

// The formatted text is written as it is, never used as a format again, so a percent sign in it
// shows as itself.
void Console::Message(const char* format, ...) {
    char text[kBufferSize];
    va_list args;
    va_start(args, format);
    Format(text, format, args);
    va_end(args);
    // The colour is looked up for each message, so a change to console.clrmsg shows from the next
    // line on.
    ConsoleOutput::Write(text, Colour(clrMsg, kYellow));
}

void Console::CmdHandler(unsigned int id) {
    switch (id) {
    case kDumpId: {
        VarSys::VarScope* root = VarSys::gScope;
        if (!root) return;
        // The root alone: its commands, its variables, then the names of its scopes.
        constexpr unsigned int kAll = kShowScopes | kShowCommands | kShowVariables;
        for (VarSys::VarItem* item = root->GetChild(); item; item = item->GetSibling())
            if (item->GetType() == VarSys::kCmd) DisplayVarItem(item, 0, kAll);
        for (VarSys::VarItem* item = root->GetChild(); item; item = item->GetSibling())
            if (item->GetType() != VarSys::kCmd && item->GetType() != VarSys::kScope)
                DisplayVarItem(item, 0, kAll);
        for (VarSys::VarItem* item = root->GetChild(); item; item = item->GetSibling())
            if (item->GetType() == VarSys::kScope) DisplayVarItem(item, 0, kAll | kNameOnly);
        break;
    }
    case kLogId:
        // Only reports the variable's present value; a missing variable reads as OFF.
        Display(Colour(clrMsg, kYellow), "Console file logging is now %s",
                logOutput && logOutput->GetInteger() != 0 ? "ON" : "OFF");
        break;
    default:
        break;
    }
}

// Prints one item as a line, and for a scope also its children unless kNameOnly is set. A hidden
// item returns at once, so a hidden scope conceals everything beneath it.
void Console::DisplayVarItem(VarSys::VarItem* item, unsigned int indent, unsigned int what) {
    if (!item || (item->GetFlags() & VarSys::kHidden)) return;

    // The indent is cut with the line: it can never be longer than the buffer.
    char pad[kBufferSize];
    unsigned int spaces = indent < kBufferSize - 1 ? indent : kBufferSize - 1;
    std::memset(pad, ' ', spaces);
    pad[spaces] = '\0';

    // A name whose text was never recorded shows as its CRC.
    char crcText[12];
    const char* name = "";
    if (unsigned int crc = item->GetNameCRC()) {
        name = InvertStrID(crc);
        if (!name) {
            std::snprintf(crcText, sizeof crcText, "0x%08X", crc);
            name = crcText;
        }
    }

    switch (item->GetType()) {
    case VarSys::kNone:
        Display(Colour(clrErr, kRed), "%s** Uninitialized item **", pad);
        break;
    // The explicit cast matters because a variadic call would not convert a string object to the
    // pointer that %s expects.
    case VarSys::kString:
        Display(Colour(clrVar, kCyan), "%s%s = \"%s\"", pad, name,
                static_cast<const char*>(static_cast<VarSys::VarItemString*>(item)->GetString()));
        break;
    case VarSys::kInteger:
        Display(Colour(clrVar, kCyan), "%s%s = %d", pad, name,
                static_cast<VarSys::VarItemInteger*>(item)->GetInteger());
        break;
    case VarSys::kFloat:
        Display(Colour(clrVar, kCyan), "%s%s = %.2f", pad, name,
                double(static_cast<VarSys::VarItemFloat*>(item)->GetFloat()));
        break;
    case VarSys::kBinary: {
        auto* binary = static_cast<VarSys::VarItemBinary*>(item);
        constexpr unsigned int kShownBytes = 12;
        // Each byte takes three characters, two digits and a space, so 12 bytes need 36 plus the
        // terminator; the last write has exactly 4 left.
        char bytes[kShownBytes * 3 + 1] = "";
        // Null data lists no bytes. The size printed is still the full one: 20 bytes show as
        // "(20)" followed by the first 12.
        unsigned int shown = binary->GetData() ? binary->GetSize() : 0;
        if (shown > kShownBytes) shown = kShownBytes;
        for (unsigned int i = 0; i < shown; ++i)
            std::snprintf(bytes + i * 3, sizeof bytes - i * 3, "%02X ", binary->GetData()[i]);
        Display(Colour(clrVar, kCyan), "%sBinary (%d) %s", pad, int(binary->GetSize()), bytes);
        break;
    }
    case VarSys::kCmd:
        Display(Colour(clrCmd, kDarkCyan), "%sCmd %s", pad, name);
        break;
    case VarSys::kScope:
        Display(Colour(clrScope, kYellow), "%s[%s]", pad, name);
        // With kNameOnly clear, a scope at indent 0 lists its children at indent 2;
        // DisplayChildren sets the flag for nested scopes, which ends the recursion.
        if (!(what & kNameOnly)) DisplayChildren(static_cast<VarSys::VarScope*>(item), indent + 2, what);
        break;
    default:
        Display(Colour(clrErr, kRed), "%s** Unrecognized type **", pad);
        break;
    }
}

// Commands, then variables, then the names of child scopes, each in creation order; a child scope
// never lists its own children, so a listing goes at most one level down.
void Console::DisplayChildren(VarSys::VarScope* scope, unsigned int indent, unsigned int what) {
    constexpr unsigned int kAll = kShowScopes | kShowCommands | kShowVariables;
    if (what & kShowCommands)
        for (VarSys::VarItem* child = scope->GetChild(); child; child = child->GetSibling())
            if (child->GetType() == VarSys::kCmd) DisplayVarItem(child, indent, kAll);
    if (what & kShowVariables)
        for (VarSys::VarItem* child = scope->GetChild(); child; child = child->GetSibling())
            if (child->GetType() != VarSys::kCmd && child->GetType() != VarSys::kScope)
                DisplayVarItem(child, indent, kAll);
    if (what & kShowScopes)
        for (VarSys::VarItem* child = scope->GetChild(); child; child = child->GetSibling())
            if (child->GetType() == VarSys::kScope) DisplayVarItem(child, indent, what | kNameOnly);
}

// Accepts integer and float arguments; on false, `value` is left untouched, so a caller may preset
// a default.
bool Console::GetArgInteger(unsigned int n, int& value) {
    VarSys::VarItem* item = FindArgument(n);
    if (!item) return false;
    if (item->GetType() == VarSys::kInteger) {
        value = static_cast<VarSys::VarItemInteger*>(item)->GetInteger();
        return true;
    }
    if (item->GetType() == VarSys::kFloat) {
        // Toward 0, clamped to the integer range (a NaN gives 0): converting a float the range
        // cannot hold is undefined.
        float f = static_cast<VarSys::VarItemFloat*>(item)->GetFloat();
        // The bounds differ on purpose: 2147483647 has no exact float, so the upper test starts at
        // 2147483648, while -2147483648 is exact and converts normally. 3.9 gives 3 and -3.9 gives
        // -3.
        if (f != f)
            value = 0;
        else if (f >= 2147483648.0f)
            value = kIntMax;
        else if (f < -2147483648.0f)
            value = kIntMin;
        else
            value = static_cast<int>(f);
        return true;
    }
    return false;
}

bool Console::GetArgFloat(unsigned int n, float& value) {
    VarSys::VarItem* item = FindArgument(n);
    if (!item) return false;
    if (item->GetType() == VarSys::kFloat) {
        value = static_cast<VarSys::VarItemFloat*>(item)->GetFloat();
        return true;
    }
    if (item->GetType() == VarSys::kInteger) {
        // Integers beyond 16777216 may be rounded, as a float holds 24 significant bits: 16777217
        // becomes 16777216.
        value = static_cast<float>(static_cast<VarSys::VarItemInteger*>(item)->GetInteger());
        return true;
    }
    return false;
}

bool Console::GetArgString(unsigned int n, const char*& value) {
    VarSys::VarItem* item = FindArgument(n);
    // Numbers are not turned into text: an argument stored as an integer or float fails here.
    if (!item || item->GetType() != VarSys::kString) return false;
    value = static_cast<VarSys::VarItemString*>(item)->GetString();
    return true;
}

// The count includes the command itself: "sky.enable.fullsphere 1" has a count of 2 and its value
// in arg1. The fallback of 1 therefore means "no arguments", and a loop from 1 up to the count
// does nothing.
unsigned int Console::ArgCount() {
    VarSys::VarItem* item = FindArgument(0, true);
    if (!item || item->GetType() != VarSys::kInteger) return 1;
    // A negative count would send a caller's argument loop round four billion times.
    int count = static_cast<VarSys::VarItemInteger*>(item)->GetInteger();
    return count < 0 ? 1u : static_cast<unsigned int>(count);
}

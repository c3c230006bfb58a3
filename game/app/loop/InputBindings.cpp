// The input map's binding files: the device names of "inputnames.cfg", the binding files (which
// may name further files) and the user's saved bindings.
#include "game/app/loop/InputMapParts.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/config/FScope.h"
#include "engine/config/PTree.h"
#include "engine/config/VarSys.h"
#include "engine/core/KedoFile.h"
#include "host/dvd/UserFolder.h"
#include "host/os/OS.h"
#include "platform/input/InputLogical.h"

namespace {

using inputmap::kAnalogControls;
using inputmap::kDiscreteControls;

// ---- File keywords, by the name CRC of their text -----------------------------------------------

constexpr uint32_t kBindAnalog = 0xB1C4CB4A;
constexpr uint32_t kBindDiscrete = 0xDB55F5CF;
constexpr uint32_t kScaleAnalog = 0x7079F243;
constexpr uint32_t kExec = 0xAAD665AB;
constexpr uint32_t kKeyName = 0x48A8534B;
constexpr uint32_t kMouseAxisName = 0x48881917;
constexpr uint32_t kMouseButtonName = 0xFF37DA0F;
constexpr uint32_t kStickAxisName = 0x892B40C4;
constexpr uint32_t kStickButtonName = 0x4B5BDFD0;

constexpr const char* kSavedFile = "addon\\user_input.cfg";

// Binding files may name further files; a file that names itself must not recurse for ever.
constexpr int kMaxExecDepth = 8;
int gExecDepth = 0;
// Nor may a few names in a short file multiply the reads: three of them nested eight deep would
// read it thousands of times. One load reads at most this many files.
constexpr int kMaxExecFiles = 64;
int gExecFiles = 0;

// A device name may begin with "!" (negated).
const char* StripNegate(const char* name, bool& negate) {
    negate = name[0] == '!';
    return negate ? name + 1 : name;
}

void InputScopeHandler(FScope* scope);

// One load's parsed binding files. A file that names itself is read again from inside its own
// walk, up to the nesting limit; a read of bytes already parsed in this load walks that tree
// instead of parsing them again. Only the top-level scopes are walked, each handled at once, and
// the walk keeps its place itself (not in the root scope), so that a nested walk of the same tree
// does not move it. Dropped when the outermost read ends: nothing is kept from one load to the next.
struct ParsedBindings {
    std::string name;
    std::vector<uint8_t> bytes;
    PTree tree;
    bool read = false; // the file could be read (PTree::AddFile's result)
};
std::vector<std::unique_ptr<ParsedBindings>> gParsedBindings;

ParsedBindings* ParseBindings(const char* file) {
    std::vector<uint8_t> bytes;
    {
        KedoFile source(file, "rb");
        if (source.GetEntry() >= 0 && source.Size() > 0)
            bytes.assign(source.GetData(), source.GetData() + source.Size());
    }
    for (const std::unique_ptr<ParsedBindings>& parsed : gParsedBindings)
        if (parsed->name == file && parsed->bytes == bytes) return parsed.get();
    auto parsed = std::make_unique<ParsedBindings>();
    parsed->name = file;
    parsed->bytes = std::move(bytes);
    parsed->read = parsed->tree.AddFile(file);
    gParsedBindings.push_back(std::move(parsed));
    return gParsedBindings.back().get();
}

void WalkBindings(const char* file, bool required) {
    ParsedBindings* parsed = ParseBindings(file);
    if (!parsed->read) {
        if (required) host::os::Report("Unable to execute a required file '%s'\n", file);
        return;
    }
    FScope* root = parsed->tree.GetGlobalScope();
    for (FScope* scope = root->GetChild(); scope;) {
        FScope* next = scope->GetSibling();
        scope->InitIterators();
        InputScopeHandler(scope);
        scope = next;
    }
}

void ReadBindings(const char* file, bool required) {
    if (gExecDepth == 0) gExecFiles = 0;
    if (gExecDepth >= kMaxExecDepth) {
        host::os::Report("Input bindings: \"%s\" nested too deeply; not read\n", file);
        return;
    }
    if (gExecFiles >= kMaxExecFiles) {
        host::os::Report("Input bindings: \"%s\" not read; one load reads at most %d files\n", file,
                         kMaxExecFiles);
        return;
    }
    ++gExecFiles;
    ++gExecDepth;
    WalkBindings(file, required);
    --gExecDepth;
    if (gExecDepth == 0) gParsedBindings.clear();
}

void BindAnalog(FScope* scope) {
    const int args = scope->GetArgumentCount();
    const int axis = InputLogical::GetAxisIndex(scope->NextArgString());
    if (!axis) return;
    bool negate = false;
    const int source = Input::GetAxisIndex(StripNegate(scope->NextArgString(), negate));
    const int minus = args >= 3 ? Input::GetButtonIndex(scope->NextArgString()) : 0;
    const int plus = args >= 4 ? Input::GetButtonIndex(scope->NextArgString()) : 0;
    auto empty = [axis](int slot) {
        return !InputLogical::GetAxisSource(axis, slot) && !InputLogical::GetAxisMinus(axis, slot) &&
               !InputLogical::GetAxisPlus(axis, slot);
    };
    const int slot = empty(0) ? 0 : empty(1) ? 1 : -1;
    if (slot < 0) return;
    InputLogical::SetAxisSource(axis, slot, source);
    InputLogical::SetAxisMinus(axis, slot, minus);
    InputLogical::SetAxisPlus(axis, slot, plus);
    InputLogical::SetAxisNegate(axis, slot, negate);
}

void BindDiscrete(FScope* scope) {
    const int button = InputLogical::GetButtonIndex(scope->NextArgString());
    if (!button) return;
    bool negate = false;
    const int source = Input::GetButtonIndex(StripNegate(scope->NextArgString(), negate));
    if (!source) return;
    const int slot = !InputLogical::GetButtonSource(button, 0)   ? 0
                     : !InputLogical::GetButtonSource(button, 1) ? 1
                                                                 : -1;
    if (slot < 0) return;
    InputLogical::SetButtonSource(button, slot, source);
    InputLogical::SetButtonNegate(button, slot, negate);
}

void InputScopeHandler(FScope* scope) {
    switch (scope->GetNameCRC()) {
    case kBindAnalog:
        BindAnalog(scope);
        break;
    case kBindDiscrete:
        BindDiscrete(scope);
        break;
    case kScaleAnalog: {
        const int axis = InputLogical::GetAxisIndex(scope->NextArgString());
        const float scale = scope->NextArgFloat();
        if (axis) InputLogical::SetAxisScale(axis, scale);
        break;
    }
    case kExec: {
        const std::string file = scope->NextArgString();
        if (!file.empty()) ReadBindings(file.c_str(), false);
        break;
    }
    default:
        break;
    }
}

void InputNameHandler(FScope* scope) {
    struct Range {
        const char* what;
        int value;
        int count;
    };
    auto valid = [scope](std::initializer_list<Range> ranges) {
        for (const Range& r : ranges)
            if (r.value < 0 || r.value >= r.count) {
                scope->ScopeError("%s %d out of range 0..%d", r.what, r.value, r.count - 1);
                return false;
            }
        return true;
    };
    switch (scope->GetNameCRC()) {
    case kKeyName: {
        const int i = scope->NextArgInteger();
        const char* name = scope->NextArgString();
        if (valid({{"key", i, 256}})) Input::SetButtonName(i, name);
        break;
    }
    case kMouseAxisName: {
        const int i = scope->NextArgInteger();
        const char* name = scope->NextArgString();
        if (valid({{"pointer axis", i, Input::kFirstPadAxis - 1}})) Input::SetAxisName(i + 1, name);
        break;
    }
    case kMouseButtonName: {
        const int i = scope->NextArgInteger();
        const char* name = scope->NextArgString();
        if (valid({{"pointer button", i, Input::kFirstPadButton - 256}})) Input::SetButtonName(i + 256, name);
        break;
    }
    case kStickAxisName: {
        const int s = scope->NextArgInteger();
        const int a = scope->NextArgInteger();
        const char* name = scope->NextArgString();
        if (valid({{"pad", s - 1, Input::kPadCount}, {"pad axis", a, Input::kAxesPerPad}}))
            Input::SetAxisName((s - 1) * Input::kAxesPerPad + a + Input::kFirstPadAxis, name);
        break;
    }
    case kStickButtonName: {
        const int s = scope->NextArgInteger();
        const int b = scope->NextArgInteger();
        const char* name = scope->NextArgString();
        if (valid({{"pad", s - 1, Input::kPadCount}, {"pad button", b, Input::kButtonsPerPad}}))
            Input::SetButtonName((s - 1) * Input::kButtonsPerPad + b + Input::kFirstPadButton, name);
        break;
    }
    default:
        break;
    }
}

const char* BindingFile() {
    auto* item = KedoCast<VarSys::VarItemString>(VarSys::FindVarItem(inputmap::kFileVariable));
    return item ? *item->GetString() : "input_pad.cfg";
}

} // namespace

void ReadInputNames() {
    ProcessConfig("inputnames.cfg", InputNameHandler, true);
}

namespace inputmap {

void LoadBindings() {
    const std::string file = BindingFile();
    if (KedoFile::FindCookie(file.c_str()) < 0) return;
    InputLogical::Erase();
    ReadBindings(file.c_str(), true);
}

// The saved file keeps every binding: each slot in use, with its minus and plus buttons, and
// each scale other than 1, so that loading it gives back the bindings it was saved from.
void SaveBindings() {
    std::FILE* file = host::dvd::OpenUserFile(kSavedFile);
    if (!file) return;
    std::fputs("// INPUT MAP CONFIGURATION FILE\n// This file has been generated automatically.\n"
               "// Attempts to edit it manually will be futile.\n",
               file);
    auto nameOr = [](const char* name) { return name ? name : ""; };
    for (int axis = 1; axis < kLogicalAxes; ++axis) {
        const char* logical = kAnalogControls[axis].name;
        std::fprintf(file, "\n// %s\n", logical);
        for (int slot = 0; slot < 2; ++slot) {
            const int source = InputLogical::GetAxisSource(axis, slot);
            const int minus = InputLogical::GetAxisMinus(axis, slot);
            const int plus = InputLogical::GetAxisPlus(axis, slot);
            if (!source && !minus && !plus) continue;
            const char* negate = source && InputLogical::GetAxisNegate(axis, slot) ? "!" : "";
            const char* device = source ? nameOr(Input::GetAxisName(source)) : "";
            if (minus || plus)
                std::fprintf(file, "BindAnalog(\"%s\", \"%s%s\", \"%s\", \"%s\");\n", logical, negate, device,
                             minus ? nameOr(Input::GetButtonName(minus)) : "",
                             plus ? nameOr(Input::GetButtonName(plus)) : "");
            else
                std::fprintf(file, "BindAnalog(\"%s\", \"%s%s\");\n", logical, negate, device);
        }
        const float scale = InputLogical::GetAxisScale(axis);
        if (scale != 1.0f)
            std::fprintf(file, "ScaleAnalog(\"%s\", %.9g);\n", logical, static_cast<double>(scale));
    }
    for (int button = 1; button < kLogicalButtons; ++button) {
        const char* logical = kDiscreteControls[button].name;
        std::fprintf(file, "\n// %s\n", logical);
        for (int slot = 0; slot < 2; ++slot) {
            const int source = InputLogical::GetButtonSource(button, slot);
            if (!source) continue;
            std::fprintf(file, "BindDiscrete(\"%s\", \"%s%s\");\n", logical,
                         InputLogical::GetButtonNegate(button, slot) ? "!" : "",
                         nameOr(Input::GetButtonName(source)));
        }
    }
    host::dvd::CloseUserFile(file);
}

} // namespace inputmap

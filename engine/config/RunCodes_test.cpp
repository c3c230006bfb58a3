/*
 * Checks the run code machine by recording which callbacks it makes and in what order. The
 * callbacks append strings such as "A.enter" to one global list, which the tests compare with the
 * expected sequence, while callbacks that re-enter the machine reach it through a global pointer.
 * The fixture empties the list and registers codes A, B and C before a test body starts. Further
 * tests check the readable keys and the marks written to the value journal.
 */
#include "engine/config/RunCodes.h"

#include "engine/core/KedoCRC.h"
#include "engine/core/KedoJournal.h"
#include "engine/core/KedoJournalTestStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gCalls;
// Run codes are plain functions without arguments, so this must point at the running machine
// before a callback needs it.
RunCodes* gMachine = nullptr; // for codes that call back into the machine

// Each letter yields a distinct function of the type Register takes; Enter<'A'> records "A.enter".
template <char Code>
void Enter() {
    gCalls.push_back(std::string(1, Code) + ".enter");
}
template <char Code>
void Process() {
    gCalls.push_back(std::string(1, Code) + ".process");
}
template <char Code>
void Leave() {
    gCalls.push_back(std::string(1, Code) + ".leave");
}

class RunCodesTest : public testing::Test {
protected:
    void SetUp() override {
        gCalls.clear();
        gMachine = &machine;
        // Register takes process before enter, although enter runs first. The three share one
        // type, so swapped arguments would compile and show up only in the recorded order.
        machine.Register("A", Process<'A'>, Enter<'A'>, Leave<'A'>);
        machine.Register("B", Process<'B'>, Enter<'B'>, Leave<'B'>);
        machine.Register("C", Process<'C'>, nullptr, nullptr);
    }
    void TearDown() override { gMachine = nullptr; }

    RunCodes machine{"Test"};
};

// One script: "set:<name>" (then "=1" or "=0" for the expected result), "process", "clear",
// "cleanup".
struct OrderCase {
    const char* title;
    std::vector<std::string> script;
    // The whole sequence from first step to last, so an extra callback fails the case just as a
    // missing one does.
    std::vector<std::string> calls;
};

// In the first case "set:B=1" only changes the request; the process step after it leaves A, enters
// B and runs B, giving the last three calls.
const OrderCase kOrderCases[] = {
    {"enter then process, then process only, then leave, enter, process",
     {"set:a=1", "process", "process", "set:B=1", "process"},
     {"A.enter", "A.process", "A.process", "A.leave", "B.enter", "B.process"}},
    {"nothing happens before the first request", {"process", "process"}, {}},
    {"a request waits for the next process", {"set:A=1"}, {}},
    {"names are compared in any letter case",
     {"set:a=1", "process", "set:b=1", "process"},
     {"A.enter", "A.process", "A.leave", "B.enter", "B.process"}},
    {"an unknown name leaves the current code and runs nothing",
     {"set:A=1", "process", "set:nosuch=0", "process", "process"},
     {"A.enter", "A.process", "A.leave"}},
    {"setting the current code again changes nothing",
     {"set:A=1", "process", "set:A=1", "process"},
     {"A.enter", "A.process", "A.process"}},
    {"the last request before process wins", {"set:A=1", "set:B=1", "process"}, {"B.enter", "B.process"}},
    {"a request withdrawn by an unknown name runs nothing", {"set:A=1", "set:nosuch=0", "process"}, {}},
    {"null enter and leave are skipped silently",
     {"set:C=1", "process", "process", "set:A=1", "process", "set:C=1", "process"},
     {"C.process", "C.process", "A.enter", "A.process", "A.leave", "C.process"}},
    {"clear leaves the current code and drops the request",
     {"set:A=1", "process", "set:B=1", "clear", "process"},
     {"A.enter", "A.process", "A.leave"}},
    {"clear with nothing current calls nothing", {"set:A=1", "clear", "process"}, {}},
    {"after clear the same code is entered again",
     {"set:A=1", "process", "clear", "set:A=1", "process"},
     {"A.enter", "A.process", "A.leave", "A.enter", "A.process"}},
    {"cleanup forgets every code without leaving",
     {"set:A=1", "process", "cleanup", "process", "set:A=0", "process"},
     {"A.enter", "A.process"}},
};

TEST_F(RunCodesTest, CallOrderTable) {
    for (const OrderCase& c : kOrderCases) {
        SCOPED_TRACE(c.title);
        // A new machine for each case, since a script may end with a code still current or with
        // the codes removed by "cleanup".
        RunCodes m("Table");
        m.Register("A", Process<'A'>, Enter<'A'>, Leave<'A'>);
        m.Register("B", Process<'B'>, Enter<'B'>, Leave<'B'>);
        m.Register("C", Process<'C'>, nullptr, nullptr);
        gCalls.clear();
        for (const std::string& step : c.script) {
            if (step.rfind("set:", 0) == 0) {
                // Drops the 4 characters of "set:" and the 2 of "=1" or "=0": "set:nosuch=0" has
                // 12 characters, so 6 remain, "nosuch".
                std::string name = step.substr(4, step.size() - 6);
                bool expected = step.back() == '1';
                EXPECT_EQ(m.Set(name.c_str()), expected) << step;
            } else if (step == "process") {
                m.Process();
            } else if (step == "clear") {
                m.Clear();
            } else if (step == "cleanup") {
                m.Cleanup();
            } else {
                // FAIL returns from the test body, so a misspelt step also stops the cases after
                // it.
                FAIL() << "bad step " << step;
            }
        }
        EXPECT_EQ(gCalls, c.calls);
    }
}

// "a" folds to the key SetUp already registered for "A", so Register returns early: the count
// stays 3 and the X functions are never called.
TEST_F(RunCodesTest, RegisteringANameTwiceKeepsTheFirstFunctions) {
    machine.Register("a", Process<'X'>, Enter<'X'>, Leave<'X'>);
    EXPECT_EQ(machine.GetCount(), 3);
    machine.Set("A");
    machine.Process();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"A.enter", "A.process"}));
}

TEST_F(RunCodesTest, KeysAndStateAreReadable) {
    EXPECT_EQ(machine.GetNameCrc(), CalcLowerCRC("test", 0));
    EXPECT_EQ(machine.GetCurrentCrc(), 0u);
    EXPECT_EQ(machine.GetRequestedCrc(), 0u);
    // Uses the overload taking a key, which skips hashing but ends in the same lookup as a name.
    EXPECT_TRUE(machine.Set(CalcLowerCRC("b", 0)));
    EXPECT_EQ(machine.GetRequestedCrc(), CalcLowerCRC("B", 0));
    EXPECT_EQ(machine.GetCurrentCrc(), 0u);
    machine.Process();
    EXPECT_EQ(machine.GetCurrentCrc(), CalcLowerCRC("B", 0));
    // An unregistered key clears the request at once, but B stays current until the next Process.
    EXPECT_FALSE(machine.Set(0x12345678u));
    EXPECT_EQ(machine.GetRequestedCrc(), 0u);
    EXPECT_EQ(machine.GetCurrentCrc(), CalcLowerCRC("B", 0));
}

TEST_F(RunCodesTest, EveryStepIsMarkedInTheValueStreamOutsideTheChecksum) {
    std::vector<uint8_t> bytes;
    // An arbitrary nonzero start value, so that both a changed and a reset checksum would be
    // noticed at the end.
    KedoValue::SetCheckSum(77);
    KedoValue::SetStream(new MemoryJournalStream(&bytes), true, KedoValue::kUnchecked);
    const uint32_t a = CalcLowerCRC("A", 0), c = CalcLowerCRC("C", 0);
    machine.Process(); // nothing current
    machine.Set("A");
    machine.Process(); // enter and process
    machine.Process(); // process only
    machine.Set("C");
    machine.Process(); // no enter function: only the process is marked
    machine.Set("B");
    machine.Set("nosuch");
    machine.Process(); // leave only
    // Detaches the stream so that later steps do not record into the local vector.
    KedoValue::SetStream(nullptr, false, 0);
    // Process writes 2 first and 3 last, with the code's key before each enter or process call.
    // The first run has no code and gives 2, 3; the second enters and runs A and gives 2, a, a, 3.
    // Leaving a code adds no mark, so the last run is 2, 3 again.
    EXPECT_EQ(bytes, BigEndian({2, 3, 2, a, a, 3, 2, a, 3, 2, c, 3, 2, 3}));
    EXPECT_EQ(KedoValue::GetCheckSum(), 77);
    KedoValue::SetCheckSum(0);
}

// Codes that call back into the machine from their functions.
void EnterThenRequestB() {
    gCalls.push_back("D.enter");
    // Only the request changes here. D is still current when this returns, so D.process follows in
    // the same Process.
    gMachine->Set("B");
}
void ProcessThatClears() {
    gCalls.push_back("E.process");
    // Clear calls E's leave immediately, inside the running Process, and drops the request, so the
    // second Process finds nothing to do.
    gMachine->Clear();
}
void ProcessThatCleansUp() {
    gCalls.push_back("F.process");
    gMachine->Cleanup();
}
void EnterThatCleansUp() {
    gCalls.push_back("G.enter");
    // Process reads the current code again after enter; it is null by then, so G.process is not
    // called.
    gMachine->Cleanup();
}
void LeaveThatClears() {
    gCalls.push_back("H.leave");
    // The outer Clear has already set the current code to null, so this nested call finds nothing
    // to leave.
    gMachine->Clear();
}
void ProcessThatProcesses() {
    gCalls.push_back("I.process");
    // The machine is still marked as processing, so this call reports and returns; each outer
    // Process therefore adds a single "I.process".
    gMachine->Process();
}
void LeaveThatRequestsA() {
    gCalls.push_back("J.leave");
    gMachine->Set("A");
}

TEST_F(RunCodesTest, FunctionsThatCallBackIntoTheMachine) {
    struct Case {
        const char* code;
        RunCodes::Function process, enter, leave;
        int processes;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        // A request made while entering takes effect at the next process.
        {"D",
         Process<'D'>,
         EnterThenRequestB,
         Leave<'D'>,
         2,
         {"D.enter", "D.process", "D.leave", "B.enter", "B.process"}},
        {"E", ProcessThatClears, Enter<'E'>, Leave<'E'>, 2, {"E.enter", "E.process", "E.leave"}},
        {"F", ProcessThatCleansUp, Enter<'F'>, Leave<'F'>, 2, {"F.enter", "F.process"}},
        {"G", Process<'G'>, EnterThatCleansUp, Leave<'G'>, 2, {"G.enter"}},
        // A leave that clears the machine runs once.
        {"H", Process<'H'>, Enter<'H'>, LeaveThatClears, 1, {"H.enter", "H.process", "H.leave"}},
        // Running the machine from inside itself is refused.
        {"I", ProcessThatProcesses, Enter<'I'>, Leave<'I'>, 2, {"I.enter", "I.process", "I.process"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        RunCodes m("Reentry");
        // Redirects the callbacks from the fixture's machine to the local one, which is alive
        // whenever this loop runs them.
        gMachine = &m;
        m.Register("B", Process<'B'>, Enter<'B'>, Leave<'B'>);
        m.Register(c.code, c.process, c.enter, c.leave);
        gCalls.clear();
        m.Set(c.code);
        for (int i = 0; i < c.processes; ++i) m.Process();
        // H's leave is triggered by Clear rather than by a change of code, to exercise Clear being
        // entered from within itself.
        if (std::string(c.code) == "H") m.Clear();
        EXPECT_EQ(gCalls, c.calls);
    }
}

// Process reads the request only after the old code's leave has run. J's leave replaces B with A,
// so A is entered and B never is.
TEST_F(RunCodesTest, ALeaveMayRequestTheNextCode) {
    machine.Register("J", Process<'J'>, Enter<'J'>, LeaveThatRequestsA);
    machine.Set("J");
    machine.Process();
    machine.Set("B");
    machine.Process();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"J.enter", "J.process", "J.leave", "A.enter", "A.process"}));
    EXPECT_EQ(machine.GetCurrentCrc(), CalcLowerCRC("A", 0));
}

// A null name hashes to 0 and an empty one to the same key, so the second Register is ignored and
// N.process is the function that runs. Code X then becomes current without adding a call.
TEST_F(RunCodesTest, NullAndEmptyNamesDoNotCrash) {
    RunCodes unnamed(nullptr);
    EXPECT_EQ(unnamed.GetNameCrc(), 0u);
    unnamed.Register(nullptr, Process<'N'>, nullptr, nullptr);
    unnamed.Register("", Process<'M'>, nullptr, nullptr); // the same key as null
    EXPECT_EQ(unnamed.GetCount(), 1);
    EXPECT_TRUE(unnamed.Set(static_cast<const char*>(nullptr)));
    unnamed.Process();
    unnamed.Register("X", nullptr, nullptr, nullptr);
    EXPECT_TRUE(unnamed.Set("x"));
    unnamed.Process(); // a code with no functions at all
    EXPECT_EQ(gCalls, (std::vector<std::string>{"N.process"}));
}

} // namespace

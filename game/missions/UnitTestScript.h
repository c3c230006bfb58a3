// The factory of the engine's unit-test mission script. (Stand-in: that script is not written yet;
// the factory builds nothing.)
#pragma once

class DLLBase;

DLLBase* UnitTestBuildMission();

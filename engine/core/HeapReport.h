// Whether the engine heap's creation prints "Code and static memory usage: N", the figure of the
// game's start-up debug output. Off unless the game turns it on (at once when the heap is already
// made): the tools over the engine keep their output to what they were asked.
#pragma once

void ReportHeapAtCreation(bool on);

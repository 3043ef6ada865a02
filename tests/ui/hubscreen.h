// The `hub` test screen of screenrig: a hub (the hub panel with a menu bar of two one-pad rows, a
// pad-pair row, an all-pads row, a row needing no pad, a drop-down of three rows and EXIT) whose rows
// open small test panes, each with a menu of its own, beside it for the pad kind chosen on the row.
// Two panes (pad 1 and pad 4) open on entry and the first has the focus. ALPHA refuses to close
// while its KEEP OPEN row is on. Every message a pane or the hub receives is printed:
//     UITEST PANE <name> <code> <kind>
// and, with a frames folder, the frame after each shot (shot-NNN.png, from 000):
//     UITEST SHOT <n> <what>
#pragma once
#include <string>

struct ObjList;

// Opens the hub's pane set on the open screen.
void HUBTEST_open(ObjList* items, const std::string& framesdir);
void HUBTEST_finish();

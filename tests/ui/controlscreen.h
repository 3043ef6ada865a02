// The `controls` test screen of screenrig: one pane with a menu list, a scrolling grid, a name entry
// and two sliders (the menu's last row asks a YES/NO question over the screen), printing a line per
// answer:
//     UITEST <control> <event> <values>
// and, with a frames folder, writing the frame after each answer (answer-NNN.png, from 000) and the
// last frame (answer-last.png).
#pragma once
#include <cstdint>
#include <string>

struct ObjList;
struct ScreenDef;

// The pane, its items made in `items`; `font` is the text slot that measures the name.
ScreenDef* CONTROLS_pane(ObjList* items, int32_t font, const std::string& framesdir);
// After the screen has closed: the last frame.
void CONTROLS_finish();

// The `dressing` test screen of screenrig: the front end's dressing over three pane sets entered one
// after another by confirm (back ends the run):
//   HUB    background 11 (a random one of four, with fading overlays) and its own ticker texts;
//   NIGHT  background 19 (the second set) and its help page in the ticker;
//   PLAIN  a one-picture background;
//   LOGOS  the team-logo drag list (shown by its button, logos dropped onto two targets by mouse) and a
//          row of four portraits stepping through players' portraits;
//   DIAL   the speaker dial at preset 2, its handles dragged by mouse.
// It stands in for the front end (the ticker's and background's hooks act only there). Printed:
//     UITEST DRESSING <pane> background <image> row <row> ticker <mode>   on entering a pane
//     UITEST SHOT <n> <pane> <what> lead <x> alpha <a0> <a1> <a2> list <l> portraits <p>
//                                                   with a frame shot-NNN.png
//     UITEST DROP <target> team <n>     UITEST PORTRAITS <id> <id> <id> <id>     UITEST SPEAKER <n> angle <a>
// where lead is the ticker's leading tile x, a0..a2 the first three overlays' opacity (-1 hidden), l
// whether the logo list is out and p the portraits loaded (-1 for panes without them).
#pragma once
#include <string>

struct ObjList;

void DRESSING_open(ObjList* items, int16_t font, const std::string& framesdir);
void DRESSING_finish();

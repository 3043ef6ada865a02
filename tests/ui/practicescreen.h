// The `practice` test screen of screenrig: the play editor's practice as the play editor starts it
// (entry mode 13, editor flag 1, the user's controller 0 on the offence of the home team, a custom
// play of the builder's library in the editor record, no coin toss), then the real match. The rig
// stands in for the play editor's menu only where the match would wait for it: once the formation is
// picked the play-calling screen is let go. Between plays the match hands the controller's buttons
// to the play adjustment panel. Printed:
//     PRACTICE START <home> <away>
//     PRACTICE PANEL open|closed                       each time the panel opens or closes
//     PRACTICE CHOICE <slot> <page> "<first>" "<second>" <number>
//                                                      the panel's player and choice when they change
//     PRACTICE SCRIPT <slot> <code> <code> ...         the selected player's script in the play the
//                                                      next snap runs, when it changes
//     PRACTICE BANNER "<team>" "<team>" "<play>" "<play>"   when the banner's texts change
//     PRACTICE SHOT <n> <what>                         a frame shot-NNN.png (with --frames)
// The run ends after --choice N seconds of match (default 40).
#pragma once
#include <string>

// The first mode function of the run.
void PRACTICE_mode();
void PRACTICE_configure(const std::string& framesdir, int seconds);

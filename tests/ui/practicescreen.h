// The `practice` test screen of screenrig: the play editor's practice as the play editor starts it
// (entry mode 13, editor flag 1, the user's controller 0 on the offence of the home team, a custom
// play of the builder's library in the editor record, no coin toss), then the real match. The rig
// stands in for the play editor's menu only where the match would wait for it: once the formation is
// picked the play-calling screen is let go. Between plays the match hands the controller's buttons
// to the play adjustment panel; some flips after the user's last change on it the rig runs the edited
// play as the play editor's menu would (the panel closed, editor flag 2, play info on). Printed:
//     PRACTICE START <home> <away>
//     PRACTICE PANEL open|closed                       each time the panel opens or closes
//     PRACTICE CHOICE <slot> <page> "<first>" "<second>" <number>
//                                                      the panel's player and choice when they change
//     PRACTICE SCRIPT <slot> <code> <code> ...         the selected player's script in the play the
//                                                      next snap runs, when it changes
//     PRACTICE RUN "<play name>"                       the edited play is run
//     PRACTICE BANNER "<team>" "<team>" "<play>" "<play>"   when the banner's texts change
//     PRACTICE SNAP <slot> <code> ... step <code>      at the edited play's snap, for each player the
//                                                      user changed: his script in the play the match
//                                                      runs and the command his assignments took
//     PRACTICE SHOT <n> <what>                         a frame shot-NNN.png (with --frames)
// The run ends a few flips after that snap, or after --choice N seconds of match (default 40).
#pragma once
#include <string>

// The first mode function of the run.
void PRACTICE_mode();
void PRACTICE_configure(const std::string& framesdir, int seconds);

// The `replayfile` test screens of screenrig: a saved replay made in one run and played from the
// front end's replay entry in a fresh one.
//   --choice 1  (make): two league teams as the exhibition's quick start draws them, an open-air
//               stadium in snow, a recorded play of moving figures; the item is saved as a replay
//               file of the save folder. Printed:
//                   REPLAYFILE MADE <stadium> <weather> surface=<entry> sky=<r,g,b>
//                   REPLAYFILE SAVED <result>
//   --choice 2  (play): the front end's replay files listed, the first picked and shown, and the
//               list shown again after it. Printed:
//                   REPLAYFILE LIST <n> "<file name>" "<description>"   (each listing)
//                   REPLAYFILE PICKED <entry mode>
//                   REPLAYFILE SCENE <stadium> <weather> surface=<entry> sky=<r,g,b> snow=<objects>
//                   REPLAYFILE SHOT <n>               a frame shot-NNN.png of the screen (with --frames)
//                   REPLAYFILE RETURNED <entry mode>
//   --choice 3  (live): an exhibition of the computer against itself at the home team's stadium in
//               fair weather; a while into it "RIG SNOW PLAY" is loaded and shown as the in-game menus
//               would, then the match goes on for a frame and ends. Printed:
//                   REPLAYFILE LIVE <scene> friction=<n> stream0=<state>     before the load
//                   REPLAYFILE SCENE ...                                    on the replay screen
//                   REPLAYFILE SHOWN <0|1>
//                   REPLAYFILE BACK <scene> friction=<n> stream0=<state> changed=<regions of the
//                                   match's agreement check that differ from before>
//                   REPLAYFILE SHOT <n>          before, on the replay screen and after
//   --choice 4  (round trip): the exhibition of choice 3; once it has recorded a play and the ball
//               is dead, the play is saved as the slot's item, shown on the replay screen from the
//               live buffer, loaded from the slot and shown again, then saved once more. Printed:
//                   REPLAYFILE ROUNDTRIP SAVED <result> size=<bytes> last=<last two bytes>
//                                      kindhigh=<high half of the buffer's kind word>
//                   REPLAYFILE ROUNDTRIP BEFORE friction=<n> stream0=<state> ...
//                   REPLAYFILE SCENE ...                          on each showing
//                   REPLAYFILE SHOT <n>                           shot 0 the live buffer, 1 the loaded
//                   REPLAYFILE ROUNDTRIP SHOWN <0|1> loaded=<the loaded screen held the saved
//                                      item's bytes> again=<result> identical=<the second save is
//                                      the first's bytes>
//                   REPLAYFILE ROUNDTRIP AFTER friction=<n> stream0=<state> ... changed=<regions>
//               Its script holds twice, once for each showing.
// The script of runs 2 and 3 holds until the replay screen's shot is taken; then its pad leaves the
// replay screen.
#pragma once
#include <string>

void REPLAYFILE_configure(const std::string& framesdir, int choice);
// The first mode function of the run.
void REPLAYFILE_mode();

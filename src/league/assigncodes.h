// The 77 assignment codes: each code's name and the number of parameter bytes that follow its code
// byte in a packed play script. The playbook builder and the script checks share this table.
#pragma once
#include <cstdint>

// Gives the meaning and the packed length of a play script's commands, in a table indexed by the
// command's code. A reader of a script takes a code byte, clears ASSIGN_LASTCMD from it, looks up
// the row and steps over that row's parameter bytes to reach the next code byte. Code byte 0x8A,
// for example, is row 10 with the last-command bit set: three parameter bytes follow and the
// script ends after them. A wrong count in a row throws off the reading of the commands behind it.
struct AssignCodeInfo {
    uint8_t params;    // parameter bytes in the packed form (0..3)
    // A description, not a key: several rows share the text "official duty", so a name does not
    // identify one code.
    const char* name;
};

// Codes run from 0 to 76, which fits the low seven bits of a code byte and leaves bit 7 free for
// ASSIGN_LASTCMD.
constexpr int ASSIGN_CODES = 77;
// Bit 7 of a script command's code byte: the last command of that player's script.
constexpr uint8_t ASSIGN_LASTCMD = 0x80;
// The most commands one player's script may hold.
constexpr int ASSIGN_MAXSCRIPT = 8;

// A row's position is its code, so a row put in or taken out in the middle renumbers the ones
// behind it and changes what already packed scripts mean. The fixed size rejects a 78th row at
// compile time, but a missing row still compiles and leaves the last entry with no parameters and
// a null name.
inline constexpr AssignCodeInfo ASSIGN_codeinfo[ASSIGN_CODES] = {
    {0, "idle; ends when a dead-ball reaction begins"},  // 0
    {1, "wait first parameter x 4 ticks"},  // 1
    {3, "walk to a point given in the parameters"},  // 2
    {3, "walk to the stored target (huddle, line)"},  // 3
    {3, "take a stance and a facing"},  // 4
    {1, "dive, or the quarterback's slide"},  // 5
    {0, "lie after a dive or fall, then get up"},  // 6
    {0, "get up from the ground"},  // 7
    {0, "kick returner: under the ball, fair catch, catch"},  // 8
    {0, "computer ball-carrier run"},  // 9
    {3, "route leg"},  // 10
    {2, "hand-off or pitch to a back"},  // 11
    {0, "go for the thrown ball"},  // 12
    {0, "chase the loose or landed ball"},  // 13
    {2, "quarterback's throw"},  // 14
    {0, "hot-route slot"},  // 15
    {2, "route leg that may turn into a lead block"},  // 16
    {0, "run blocking"},  // 17
    {0, "pursuit of the carrier or the ball"},  // 18
    {0, "computer quarterback's pass play"},  // 19
    {3, "spin"},  // 20
    {0, "hurdle"},  // 21
    {2, "zone drop"},  // 22
    {0, "leap for the ball or to block a kick"},  // 23
    {1, "power move"},  // 24
    {3, "man coverage"},  // 25
    {0, "go down in a tackle, then get up"},  // 26
    {0, "pass blocking"},  // 27
    {0, "shadow the carrier sideways"},  // 28
    {1, "route leg that ends in a cut"},  // 29
    {1, "defender's pre-snap alignment"},  // 30
    {1, "lunge"},  // 31
    {0, "punt"},  // 32
    {0, "field goal or try kick"},  // 33
    {0, "holder"},  // 34
    {1, "kickoff"},  // 35
    {3, "return blocker"},  // 36
    {1, "touchdown celebration"},  // 37
    {2, "after-whistle watch for a late hit"},  // 38
    {0, "pre-snap step of slots 6 and up (false start)"},  // 39
    {2, "catch attempt"},  // 40
    {0, "goal-line dive"},  // 41
    {1, "quarterback clock plays"},  // 42
    {3, "deep zone coverage"},  // 43
    {3, "hook zone coverage"},  // 44
    {3, "flat zone coverage"},  // 45
    {3, "curl zone coverage"},  // 46
    {3, "downfield or lead blocking"},  // 47
    {0, "shed a block"},  // 48
    {0, "hold: never finishes by itself"},  // 49
    {1, "straight arm"},  // 50
    {2, "celebration"},  // 51
    {2, "wrap-up tackle, tackler"},  // 52
    {2, "wrap-up tackle, carrier"},  // 53
    {2, "fake (pump fake or play-action)"},  // 54
    {0, "nothing: done at once"},  // 55
    {3, "pre-snap motion"},  // 56
    {0, "juke"},  // 57
    {0, "speed burst"},  // 58
    {2, "plant-and-cut"},  // 59
    {0, "fall to the ground, then lie"},  // 60
    {0, "knock-down, then get up"},  // 61
    {0, "parked off the field (dropped from scripts in arcade play)"},  // 62
    {0, "dead-ball reaction"},  // 63
    {2, "jam a receiver"},  // 64
    {2, "wrap-up tackle, third party"},  // 65
    {0, "official: default duty"},  // 66
    {0, "official duty"},  // 67
    {0, "official duty"},  // 68
    {0, "official duty"},  // 69
    {0, "official duty"},  // 70
    {0, "official signal"},  // 71
    {0, "official duty (tick only)"},  // 72
    {1, "official duty"},  // 73
    {0, "official under a controller"},  // 74
    {0, "official re-spots the ball at the chain marker"},  // 75
    {0, "injured player"},  // 76
};

// The drive summary banner after a score: the scoring sentence, the drive's plays, runs, passes and
// penalties with their yards, its time and total yards, in the scoring team's colours. It stays
// about four seconds (longer while the game is paused).
#pragma once
#include <cstdint>

struct DispEvent;

constexpr int DRIVE_ARGS = 20;
constexpr int32_t DRIVE_SHOWTICKS = 240;
constexpr uint16_t DISPPIC_DRIVEBANNER = 432;

// Argument strings of the banner.
enum : int {
    DRIVEARG_SENTENCE = 0,      // three lines
    DRIVEARG_TEAM = 3,
    DRIVEARG_TIME = 4,
    DRIVEARG_PLAYS = 5,
    DRIVEARG_RUNS = 6,
    DRIVEARG_PASSES = 7,
    DRIVEARG_PENALTIES = 8,
    DRIVEARG_TOTAL = 9,
};

// Builds and shows the banner of the drive record's scoring play (nothing without one) and sets
// the field up for the next play.
void DRIVE_show(DispEvent* event);
// Takes the banner down, stops the stadium music and clears the display's busy word.
void DRIVE_hide();
// The banner's item variable (-1 none), a word the match keeps in its snapshot.
int16_t* DRIVE_getstate();
// The scoring sentence's template of a kind into out (64 bytes); 1 when it ends in "YARDS.".
int32_t DRIVE_scoringtext(int32_t kind, char* out);
// "3 RUNS FOR 25 YARDS" and the like; words holds the singular and the plural; out needs 64 bytes.
void DRIVE_line(char* out, int32_t count, int32_t yards, const char* const words[2]);
// The banner's per-tick timer: hides it after more than 240 ticks unless the game is paused.
void DRIVE_tick(int32_t ticks);
// The banner's argument string n (null outside 0..19) and the side it shows (-1 none).
const char* DRIVE_arg(int32_t n);
int16_t DRIVE_side();
// Forgets the banner's side (the match's reset of its shown word).
void DRIVE_clearshown();

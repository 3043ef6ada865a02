// The end-of-game winner presentation: the milestone scene when a user's team passed its milestone
// value during the game, the champions' scene after a user's season final.
#pragma once
#include <cstdint>

enum : int32_t { WINNERSTATE_MILESTONE = 1, WINNERSTATE_CHAMPIONS = 2, WINNERSTATE_NONE = 3, WINNERSTATE_LOST = 4 };
constexpr int32_t WINNER_MILESTONE = 1457;

// No scene (state 3): when the display is set up for a match.
void WINNER_setstate();
int32_t WINNER_getstate();
// The statistics' report of a user team's milestone value crossing 1457: the team and value kept,
// state 1 above it, else 4.
void WINNER_setresult(int32_t team, int32_t value);
int32_t WINNER_team();
const char* WINNER_valuetext();
// The scene the ended game (game phase 8) shows: the milestone's (state 1), the champions' (2) after
// a season final (week 20) with a user's controller and a winner, else none (0).
int32_t WINNER_scene();
bool WINNER_champions(bool usercontroller, int32_t score0, int32_t score1, int32_t entrymode, int32_t week);
constexpr int32_t WINNER_FINALWEEK = 20;
// At the match's end: shows the chosen scene; the champions' scene sets state 2.
void WINNER_run();

// The scenes' art: pictures of the image set, background tiles of "pix01.dat" (eight a scene, four
// across and two down), the captions' text table of "holding.dat".
constexpr uint16_t WINNERPIC_CHAMPIONSTITLE = 472, WINNERPIC_FIRSTTEAM = 480, WINNERPIC_SECONDTEAM = 488,
                   WINNERPIC_MILESTONETEAM = 496, WINNERPIC_VALUE = 504, WINNERPIC_MILESTONETITLE = 512;
constexpr uint32_t WINNER_CHAMPIONSTILES = 145, WINNER_MILESTONETILES = 156, WINNER_TILEFRAMES = 8;
constexpr uint32_t WINNER_CAPTIONENTRY = 116;
constexpr int WINNER_CAPTIONKEY = 11;
constexpr int32_t WINNER_TILEWIDTH = 160, WINNER_TILEHEIGHT = 240, WINNER_MAXTILES = 8, WINNER_MAXLINES = 8;
// Each picture's two marker parts (its left and right edge): 103/104, 105/106, 107/108.
constexpr uint8_t WINNER_MARKERFIRST = 103;
// The layout on a 640 x 480 screen: the title above, the two cards side by side, the caption below.
constexpr int16_t WINNER_TITLEWIDTH = 400, WINNER_TITLETOP = 36, WINNER_CARDWIDTH = 300, WINNER_CARDTOP = 120,
                  WINNER_CARDHEIGHT = 200, WINNER_CAPTIONTOP = 360, WINNER_CAPTIONSTEP = 30;
constexpr uint32_t WINNER_OUTBUTTON = 0x40000000;

// The scene's motion: the three objects (title, first, second) and the captions.
struct WinnerScene {
    int32_t kind;                 // WINNERSTATE_MILESTONE or WINNERSTATE_CHAMPIONS
    int32_t columns, rows;        // background tiles
    int32_t home[3], x[3], target[3], away[3];
    int32_t lines;                // caption lines shown
    char caption[WINNER_MAXLINES][64];
    int32_t alpha;                // the captions' (0..255)
    bool waiting, slideout, textsshown, ended;
};
// One eighth of the way from x to the target, at least one unit.
int32_t WINNER_slide(int32_t x, int32_t target);
// The tiles that fit the screen, at most 8 x 8.
void WINNER_tilegrid(int32_t width, int32_t height, int32_t* columns, int32_t* rows);
// Lines of a caption ("|" breaks a line, long lines wrap), at most WINNER_MAXLINES; null gives none.
int32_t WINNER_captionlines(const char* text, char (*lines)[64]);
// Puts the objects at their start: the second d to the right of its home, the others at -d, where d
// is each object's marker distance.
void WINNER_startslide(WinnerScene& scene, const int32_t home[3], const int32_t distance[3]);
// Ticks of the scene's step with the buttons pressed in them; true when the scene has ended.
bool WINNER_step(WinnerScene& scene, int32_t ticks, uint32_t pressed);
const WinnerScene& WINNER_record();

// What the scene's frame loop reads and calls (tests script them); null restores the game's.
struct WinnerServices {
    uint32_t (*pressed)();        // buttons newly pressed this frame, all controllers merged
    void (*frame)();              // one idle frame
};
void WINNER_setservices(const WinnerServices* services);
// Shows the scene of that kind (WINNERSTATE_MILESTONE or WINNERSTATE_CHAMPIONS) until it ends.
void WINNER_show(int32_t kind);

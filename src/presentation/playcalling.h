// The play-calling screen: before every play each side moves through its playbook's formations,
// sets and pages of plays and picks one; a computer side acts out a browsing cursor while the
// match's scripts decide. The screen is a state machine run once per match step.
#pragma once
#include <cstdint>

#include "league/playbook.h"

struct ObjList;

enum : int { PCALL_DEFENCE = 0, PCALL_OFFENCE = 1, PCALL_PANELS = 8 };
// The eight panels and their rest x: each side's formation panel, play panel and "ready"
// indicator, the flip indicator and the scoreboard strip. The screen's declaration in the match's
// pictures gives the rest x; these stand for it when there is none (a screen without pictures).
enum : int { PCPANEL_DEFFORM, PCPANEL_DEFPLAY, PCPANEL_DEFREADY, PCPANEL_OFFFORM, PCPANEL_OFFPLAY, PCPANEL_OFFREADY, PCPANEL_FLIP,
             PCPANEL_SCORE };
inline constexpr int16_t PCALL_RESTX[PCALL_PANELS] = {40, 40, 232, 40, 40, 232, 560, 8};

// Side status.
enum : uint8_t { PCSTATUS_NONE = 0, PCSTATUS_USER = 1, PCSTATUS_COMPUTER = 2, PCSTATUS_CALLED = 3 };
// Side flag word.
enum : uint16_t {
    PCF_READY = 0x01,       // ready panel shown
    PCF_HURRY2 = 0x02,      // hurried by a clock / preview to redraw
    PCF_HURRY4 = 0x04,
    PCF_REDRAW = 0x10,      // diagrams must be redrawn
    PCF_PICKED = 0x20,      // a play was picked
    PCF_BACK = 0x80,        // go back to the formation panel
    PCF_FORMATION = 0x100,  // a formation was picked
    PCF_FLIP = 0x200,       // flip requested (offence)
    PCF_LOCKED = 0x400,     // no more input
    PCF_FORMPHASE = 0x1000, // choosing formation and set
    PCF_ONSCREEN = 0x2000,  // (offence's word) the panels are on screen
};
// Input word bits: newly pressed buttons of one step.
enum : uint32_t {
    PCIN_UP = 0x100000,
    PCIN_RIGHT = 0x200000,
    PCIN_DOWN = 0x400000,
    PCIN_LEFT = 0x800000,
    PCIN_PLAY1 = 0x80000000u,
    PCIN_PLAY2 = 0x40000000,  // also "pick" in the formation phase
    PCIN_PLAY3 = 0x20000000,
    PCIN_BACK = 0x10000000,
    PCIN_FLIP = 0x8000000,
    PCIN_NEXTPAGE = 0x1000000,
    PCIN_PREVPAGE = 0x4000000,
    PCIN_MOUSESPECIAL = 0x80000,
    PCIN_HELD = PCIN_NEXTPAGE | PCIN_PREVPAGE,
};
enum : int32_t { PCALL_FLIPBIT = 0x2000 };
// The diagram bitmap: 8 bytes of picture header, 16 colours of 16 bits, 96 x 128 pixels of 4 bits.
enum : uint32_t { PCALL_DIAGBYTES = 6184, PCALL_DIAGHEADER = 40, PCALL_DIAGW = 96, PCALL_DIAGH = 128,
                  PCALL_DIAGPIXELS = PCALL_DIAGW / 2 * PCALL_DIAGH };
static_assert(PCALL_DIAGHEADER + PCALL_DIAGPIXELS == PCALL_DIAGBYTES);

struct PcallSide {
    uint8_t status;
    uint8_t prevstatus;       // kept across the in-game menu
    uint16_t flags;           // PCF_*
    PlaybookCursor cursor;    // level 0 formation, 1 set, 2 play
    PlaybookCursor saved;     // around the in-game menu
    int16_t browse;           // computer browse countdown (ticks)
    uint8_t highlight;        // mouse highlight index 0..3
    uint32_t previous;        // last raw button word, page modifiers cleared
    // What the screen shows: the names of the three plays of the page and their pass marks.
    char names[3][24];
    uint8_t passmark[3];
    int16_t diagramplay[3];   // play index drawn at each place, -1 none
    uint32_t diagramsum[3];   // how many pixels each diagram set (0 blank)
};

// A formation preview spot: screen position and the jersey number shown there. A spot's tag is its
// mark with the number above it: two digits of the small font, 14 pixels wide and 20 high from the
// top of the number to the foot of the mark. Tags stand at least PCALL_TAGPITCH apart across and
// PCALL_TAGROW apart down, so no number runs into another or sits on a mark.
enum : int32_t { PCALL_TAGPITCH = 20, PCALL_TAGROW = 22, PCALL_PREVIEWLEFT = 168, PCALL_PREVIEWRIGHT = 542 };
struct PcallSpot {
    int16_t x, y;
    char text[8];
};

struct PcallShared {
    int16_t chosen[2];        // chosen play word per side, -1 none
    uint8_t extra[2];         // its extra byte, 255 none
    int32_t modifier;         // offence play modifier word (PCALL_FLIPBIT)
    int16_t flipword;         // the flip indicator
    int16_t calldelay;        // computer offence's call delay, ticks
    char hurry;               // '5'..'0', or '-'
    int16_t hurrycount;       // ticks to the next digit
    uint8_t readyplayed;      // the "ready" cue went off on this screen
    uint8_t mouseside;        // local mouse side, 255 none
    uint8_t clocksaved;       // the game-clock bit was saved while the screen is up
    uint8_t session;          // picks travel as 'pcal' messages
    uint8_t lastcomputer;     // the offence was the computer on the last screen
    uint8_t practiceside;     // the practising team
    int16_t pausereturn;      // state the in-game menu returns to
    int16_t panelx[PCALL_PANELS];
    int16_t panelrest[PCALL_PANELS];
    int16_t panelfrom[PCALL_PANELS];  // off-screen positions
    int16_t paneltarget[PCALL_PANELS];
    uint8_t practicemode;     // 1 new play, 2 practise a play, 0 others
    // The game clock at the last snap (period, seconds, ticks of the second); snapmarked 0 before
    // the match's first snap.
    uint8_t snapmarked;
    int16_t snapclock[3];
    uint8_t resultcalled;     // the last practice play was called on the screen
    char scoretext[10][40];   // down, distance, ball, period, game clock, play clock, time-outs x2,
                              // offence formation, defence formation
    char buttonlabel[2][3][16];
    PcallSpot spots[2][11];
    uint8_t spotcount[2];
    uint8_t diagram[PCALL_DIAGBYTES];
    uint8_t pictures[2][3][PCALL_DIAGPIXELS];  // each side's three diagram pictures
};
extern PcallSide pcallsides[2];
extern PcallShared pcall;

enum : int { PCTEXT_DOWN, PCTEXT_TOGO, PCTEXT_BALL, PCTEXT_PERIOD, PCTEXT_CLOCK, PCTEXT_PLAYCLOCK, PCTEXT_TIMEOUTS0,
             PCTEXT_TIMEOUTS1, PCTEXT_OFFFORM, PCTEXT_DEFFORM };

void PCALL_init(ObjList* list, uint16_t archive);
// One step of the screen's state machine with the step's ticks.
void PCALL_handler(int32_t ticks);
void PCALL_resetstate();
void PCALL_shutdown();
// Clears the time-out request word and the hold word of the play-calling screen.
void PCALL_cleartimeoutrequest();
void PCALL_clearhold();
// The snap: the game clock is noted, so that the screen's finish can tell whether it has run since.
void PCALL_snapped();
// Whether the game clock has moved since the last snap (not before the match's first snap).
bool PCALL_clockransincesnap();
// Starts the slide-out (states 5 and 13).
void PCALL_startslideout();
// The "ready" cue, once per screen.
void PCALL_readycue();
// The match's "ready" word: set once the cue went off on this screen.
bool PCALL_ready();
// Calls a side: status 3 (the practice state 11 goes to 13).
void PCALL_callside(int side);
// The offence's call delay against the elapsed ticks (computer offence only).
void PCALL_computerdelay(int32_t ticks);
// The in-game menu opened from the screen by a controller's pause button; false when refused
// (that controller's side is choosing a play).
bool PCALL_openmenu(int32_t controller);

// ---- selectors, diagrams, browsing ----
// The game team index of a screen side, its playbook buffer and whether a user plays it.
int PCALL_team(int side);
bool PCALL_user(int side);
bool PCALL_kickoff();
uint32_t PCALL_readinput(int side, int32_t ticks);
void PCALL_localinput(int32_t ticks);
// Formation phase: moves the cursor by the input's directions; true when it moved.
bool PCALL_cursormove(PlaybookCursor* cursor, uint32_t input);
// Play phase: a page up or down; true when it moved.
bool PCALL_pagemove(uint32_t input, int side);
// The play place a play button stands for, or -1 when the input holds none or the set is empty.
int32_t PCALL_playindex(const PlaybookCursor* cursor, uint32_t input, uint32_t modifiers);
void PCALL_formationstep(PlaybookCursor* cursor, int step);
void PCALL_applyinput(int side, uint32_t input);
void PCALL_mousehighlight(int side, uint32_t* input);
// Picks the formation and set at the cursor; picks the play at place (level 2).
void PCALL_pickformation(int side);
void PCALL_pickplay(int side, int32_t place);
void PCALL_entercursors(bool reentry);
void PCALL_drawdiagrams(int side);
void PCALL_formationpreview(int side);
void PCALL_scoretexts();
void PCALL_buttonlabels();
const char* PCALL_helpline(int line);

// The state of a running match: the one `GameState` record, the word `PlayFlags` and the match-wide
// variables beside them. Every match routine reads and writes them directly; only the game thread
// touches them (the input sampler reads PLAYFLAG_AIMING).
//
// The record's field order is fixed: the snapshot regions are byte ranges over it, always computed
// with offsetof (GAMESTATE_* below), never with literal sizes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "league/players.h"
#include "match/playerrec.h"

struct ObjRecord;

// ---------------------------------------------------------------------------------------------
// Game phase

enum GamePhase : int16_t {
    PHASE_PERIOD1 = 1,
    PHASE_PERIOD2 = 2,
    PHASE_PERIOD3 = 3,
    PHASE_PERIOD4 = 4,
    PHASE_OVERTIME = 5,
    PHASE_GAMEOVER = 6,       // the final-score display follows
    PHASE_ENDGAME = 7,        // the frame callback ends the match
    PHASE_ENDSEQUENCE = 8,    // the fixed steps stop and the winner sequence starts
    PHASE_RESUME = 9,         // interruption over: the next period or a restart is set up
};

// The match was played to its end: the final score stands, whatever follows on screen.
constexpr bool GAME_phaseover(int phase) { return phase >= PHASE_GAMEOVER && phase <= PHASE_ENDSEQUENCE; }

// Down values besides 1..4.
constexpr int16_t DOWN_KICKOFF = -1;
constexpr int16_t DOWN_TRY = 0;

// ---------------------------------------------------------------------------------------------
// PlayFlags bits (PLAYFLAG_USEROFFENCE 0x2 and PLAYFLAG_USERDEFENCE 0x4 live with the league)

constexpr uint32_t PLAYFLAG_POSSCHANGED = 0x1;        // possession changed during the play
constexpr uint32_t PLAYFLAG_CROSSEDLINE = 0x8;        // the ball crossed the line of scrimmage
constexpr uint32_t PLAYFLAG_RECEIVERICONS = 0x10;     // receiver icons are shown
constexpr uint32_t PLAYFLAG_QUICKSNAP = 0x20;         // the computer snaps within 0-1 seconds
constexpr uint32_t PLAYFLAG_NAMEDRECEIVERS = 0x40;    // pass play naming receivers: hot routes, icons
constexpr uint32_t PLAYFLAG_READORDER = 0x80;         // the offensive play has a read order
constexpr uint32_t PLAYFLAG_KICKPLAY = 0x100;         // kick, kickoff or aimed pass play
constexpr uint32_t PLAYFLAG_GAMECLOCK = 0x200;        // the game clock runs
constexpr uint32_t PLAYFLAG_PLAYCLOCK = 0x400;        // the play clock runs
constexpr uint32_t PLAYFLAG_PRESNAP = 0x800;          // the plays are set and the snap may come
constexpr uint32_t PLAYFLAG_SNAPATTWO = 0x1000;       // with 0x200: the computer snaps at 2 seconds
constexpr uint32_t PLAYFLAG_AIMING = 0x2000;          // a user aims a pass or kick
constexpr uint32_t PLAYFLAG_BALLLIVE = 0x4000;
constexpr uint32_t PLAYFLAG_OWNENDZONE = 0x8000;      // the ball is in the offence's own end zone
constexpr uint32_t PLAYFLAG_NOTBEGUN = 0x10000;       // intro, restart or coin toss running
constexpr uint32_t PLAYFLAG_READORDERKIND = 0x20000;  // with 0x80: the offensive play has a read order
constexpr uint32_t PLAYFLAG_BALLTOUCHED = 0x40000;    // touched or knocked loose during the play
constexpr uint32_t PLAYFLAG_QUARTERSTART = 0x80000;   // blocks time-outs
constexpr uint32_t PLAYFLAG_REPLAYDOWN = 0x100000;    // a penalty was enforced: the down is replayed
constexpr uint32_t PLAYFLAG_ADJUDICATED = 0x200000;
constexpr uint32_t PLAYFLAG_BACKWARDPASS = 0x400000;  // a backward pass is in flight
constexpr uint32_t PLAYFLAG_TWOCHANGES = 0x800000;    // possession changed twice in the play
constexpr uint32_t PLAYFLAG_NOUSERCONTROL = 0x1000000;  // the user-control routines do nothing
constexpr uint32_t PLAYFLAG_SECUREDSCORE = 0x2000000; // end zone reached inside the securing window
constexpr uint32_t PLAYFLAG_FAIRCATCH = 0x4000000;    // a fair catch was signalled
constexpr uint32_t PLAYFLAG_DEFENCESTEP = 0x8000000;  // set by defensive steps
constexpr uint32_t PLAYFLAG_FREEKICK = 0x10000000;    // the next play is a free kick
constexpr uint32_t PLAYFLAG_HALFTIME = 0x20000000;    // the half-time menu was requested
constexpr uint32_t PLAYFLAG_TIMEOUT0 = 0x40000000;    // side 0 called a time-out (side 1: << 1)
constexpr uint32_t PLAYFLAG_TIMEOUT1 = 0x80000000u;

// The word's transitions: bits lost and gained at the snap, at the end of a play, when a play is
// called and when an audible is applied to the offence; the state reset assigns PLAYFLAGS_RESET.
constexpr uint32_t PLAYFLAGS_SNAPCLEAR = PLAYFLAG_PRESNAP | PLAYFLAG_BALLTOUCHED | PLAYFLAG_QUARTERSTART |
                                         PLAYFLAG_REPLAYDOWN | PLAYFLAG_FAIRCATCH | PLAYFLAG_TIMEOUT0 |
                                         PLAYFLAG_TIMEOUT1;
constexpr uint32_t PLAYFLAGS_SNAPSET = PLAYFLAG_BALLLIVE;
constexpr uint32_t PLAYFLAGS_ENDPLAYCLEAR =
    PLAYFLAG_POSSCHANGED | PLAYFLAG_QUICKSNAP | PLAYFLAG_PRESNAP | PLAYFLAG_SNAPATTWO | PLAYFLAG_ADJUDICATED;
constexpr uint32_t PLAYFLAGS_AUDIBLECLEAR = PLAYFLAG_POSSCHANGED | PLAYFLAG_CROSSEDLINE |
                                            PLAYFLAG_NAMEDRECEIVERS | PLAYFLAG_READORDER | PLAYFLAG_KICKPLAY |
                                            PLAYFLAG_OWNENDZONE | PLAYFLAG_READORDERKIND;
constexpr uint32_t PLAYFLAGS_CALLEDCLEAR = PLAYFLAGS_AUDIBLECLEAR | PLAYFLAG_ADJUDICATED | PLAYFLAG_BACKWARDPASS |
                                           PLAYFLAG_TWOCHANGES | PLAYFLAG_NOUSERCONTROL | PLAYFLAG_SECUREDSCORE |
                                           PLAYFLAG_DEFENCESTEP;
constexpr uint32_t PLAYFLAGS_CALLEDSET = PLAYFLAG_PRESNAP;     // also for an offensive audible
constexpr uint32_t PLAYFLAGS_RESET = PLAYFLAG_NOTBEGUN;

// ---------------------------------------------------------------------------------------------
// Sizes

constexpr int MATCH_SIDES = 2;
constexpr int MATCH_OFFICIALRECORDS = 8;     // 4 officials, then 4 field markers
constexpr int MATCH_TABLESLOTS = 22;         // player-table entries per side; slots 0..10 are used
constexpr int MATCH_SIDEPLAYERS = 11;
constexpr int MATCH_PLAYERS = 22;
constexpr int SITUATION_VARS = 29;
constexpr int DISPLAY_LINES = 63;
constexpr int DISPLAY_LINELENGTH = 48;
constexpr int CUSTOMPLAY_SLOTS = 48;         // per game team: 24 offensive, then 24 defensive
constexpr int CUSTOMPLAY_SIZE = 361;         // the largest compiled play
constexpr int CUSTOMPLAY_SUMMARYSIZE = 28;
constexpr int MATCH_MARKERS = 9;             // 8 controller rings and the ball carrier's ring
constexpr int MATCH_LABELS = 14;
constexpr int LABEL_TEXTSIZE = 8;
constexpr int16_t PLAYCLOCK_NONE = 1000;     // pending play clock: none

// ---------------------------------------------------------------------------------------------
// Records inside the game state

// A play's outcome as adjudicated, and the penalty's accepted one beside it.
struct PlayOutcome {
    int16_t result;          // result code
    int32_t spotx;           // spot of the next play
    int32_t spoty;
    int16_t flags;           // OUTCOME_*
    int16_t nextdown;        // -1 kickoff, 0 try, 1-4
};
constexpr int16_t OUTCOME_PENALTYCHANGE = 0x2;   // possession changes by penalty
constexpr int16_t OUTCOME_TURNOVER = 0x4;
constexpr int16_t OUTCOME_NEWSERIES = 0x8;
constexpr int16_t OUTCOME_KICKFOLLOWS = 0x10;    // a score, or a kickoff follows

// The ball carrier's furthest progress.
struct ProgressMark {
    int32_t best;            // 0x80000000 = none
    int32_t current;
    int16_t ticks;           // -1 = idle
    PlayerRec* carrier;      // the carrier it belongs to
    int32_t facing;          // the carrier's facing when the mark was last set
};

// ---------------------------------------------------------------------------------------------
// The game state

struct GameState {
    PlayerRec officials[MATCH_OFFICIALRECORDS];  // 0-3 the officials, 4-7 the field markers
    int16_t clockticks;              // ticks left in the current game-clock second
    int16_t secondsleft;             // game clock of the period; 0 ends the period
    int16_t playclockticks;          // ticks left in the current play-clock second
    int16_t playclock;               // play-clock seconds
    int16_t pendingplayclock;        // taken when the play clock starts; PLAYCLOCK_NONE = none
    int16_t deadballdelay;           // ticks until the play is over after the whistle
    int16_t tickspersecond;          // 50
    int16_t twominutemark;           // seconds left at the last two-minute check
    int16_t fastrunoff;              // ticks of four-times runoff left under the play-calling screen
    int16_t runoffspare;
    uint8_t snapflag;                // the adjudicated play had a snap
    PlayerRec* ballofficial;         // the official holding the dead ball
    int32_t resultspot[2];           // x, y while a play is adjudicated
    int32_t officialwork[2];         // the officials' work spot
    int32_t linetogain;              // y of the first-down line; +50 yards = goal to go
    PlayOutcome outcome;             // the play's own outcome
    PlayOutcome accepted;            // the penalty's accepted outcome
    ObjRecord* markerobject;         // the extra field-marker sprite (landing marker)
    int32_t officialspotword;
    int32_t officialspots[4][4];     // where the officials stand
    int32_t measurementpending;      // non-zero while a measurement is walked
    uint8_t whistlelevel;
    uint8_t playclockstart;          // 1 start now, 2 start when the ball is at the spot
    uint8_t measurementshown;        // cleared at the snap
    uint8_t reviewkind;              // 0 none, 1-3 a review pending, 4 review shown
    uint8_t reviewplayer;
    int32_t reviewy;
    int32_t reviewframe;
    uint8_t spare;                   // cleared with the officials
    int16_t periodlength;            // seconds per period
    uint8_t acceleratedclock;
    int16_t down;                    // DOWN_KICKOFF, DOWN_TRY, 1-4
    int16_t gamephase;               // GamePhase
    PlayerRec* players[MATCH_SIDES][MATCH_TABLESLOTS];  // by side and slot
    PlayerRec* playerlist;           // head of the list of the active players
    uint16_t playercount;            // 22
    int32_t groundfriction;          // 0x10000, 0xC000 in rain, 0xA000 in snow
    PlayerRec* ballcarrier;          // null when nobody holds the ball
    int32_t carrierticks;            // ticks since the carrier took the ball
    PlayerRec* snapreceiver;         // the player the snap or a throw goes to
    uint8_t receiverspeed;
    uint8_t fatigueoption;           // 0 in practice
    uint8_t fatiguepending;
    PlayerRec* passtarget;           // the receiver a pass is aimed at
    PlayerRec* controlled[MATCH_CONTROLLERS];  // the player under each controller
    PlayerRec* currentplayer;        // the record whose routines run at this moment
    ProgressMark progress;           // the forward-progress mark
    uint8_t recognitioncount;        // the offence's last play among the defence's newest 8
    int16_t defencecontrol;          // 0 = the computer; else 0x40 or 0x80 and the controller number
    void* scriptblock;               // the loaded play-calling scripts
    int16_t scriptverdict;
    int16_t situation[SITUATION_VARS];  // the situation variables the scripts read
    int16_t scriptresult;
    int16_t offencecontrol;
    PlayEvent event;                 // the slot writers fill before GAME_logevent
    uint32_t prevbuttons[MATCH_CONTROLLERS];   // button word last seen by the button-edge reads
    // Human control.
    uint8_t ctrlteam[MATCH_CONTROLLERS];       // per controller: the team byte
    PlayerRec* anyreceiver;          // the any-player option's remembered receiver
    int16_t labelmode;
    uint8_t selectedplayer;
    uint8_t receivericonstate;
    uint32_t practiceprevbuttons;    // the practice user's previous buttons
    uint32_t stepbuttons[MATCH_CONTROLLERS];   // button word of the current step
    // Control work values.
    uint32_t receiverbuttons;        // receiver buttons pressed
    uint8_t lockslots[MATCH_CONTROLLERS][2];   // player lock: offence slot, defence slot; 255 = none
    uint8_t simplepass;              // the simple-mode pass choice
    uint8_t anyplayer;               // the any-player option
    uint8_t switchtotarget;          // the defence's first switch in a pass flight takes the target
    uint8_t markertargets[MATCH_MARKERS];      // target slot (+11 for side 1); 255 = none
    uint8_t ringowner;               // marker owning the carrier's ring; 8 = grey
    char labeltext[MATCH_LABELS][LABEL_TEXTSIZE];
    int16_t landinganim;             // the landing marker's animation
    uint8_t indicatorson;
    CtrlInput inputs[MATCH_CONTROLLERS];       // the live input record of each controller
    uint8_t stickreceiver;           // receiver chosen under the stick in simple mode
    ObjRecord* ballspotmarker;
    int16_t penaltyprocessed;        // the penalty step has handled the flag
    char display[DISPLAY_LINES][DISPLAY_LINELENGTH];   // text lines of the on-screen display
    // The compiled custom plays of each game team and their summaries; the play editor's working
    // play is the first offensive slot of team 0.
    uint8_t customplays[MATCH_SIDES][CUSTOMPLAY_SLOTS][CUSTOMPLAY_SIZE];
    uint8_t customsummaries[MATCH_SIDES][CUSTOMPLAY_SLOTS][CUSTOMPLAY_SUMMARYSIZE];
    // Further fields of the match engine.
    int32_t playticks;               // ticks of the current play, counted by the player update
    // The quarterback's run value 0..8: the higher, the sooner the defence reads a quarterback run.
    // No rule of the match raises it, so it stays 0 and the defence reads him by awareness alone.
    uint8_t qbrunvalue;
    // The play editor's skip flag: in its practice the defence counts as set at once and stops pursuing.
    // PLACEHOLDER: set by the play editor screen (PRO); until then it stays clear.
    uint8_t editorskip;
};

// Snapshot regions over the game state, as byte ranges.
// From the start through the review fields (the spare byte excluded).
constexpr size_t GAMESTATE_HEADSIZE = offsetof(GameState, spare);
// The carrier block: the ball carrier through the forward-progress mark.
constexpr size_t GAMESTATE_CARRIERFIRST = offsetof(GameState, ballcarrier);
constexpr size_t GAMESTATE_CARRIERSIZE = offsetof(GameState, recognitioncount) - GAMESTATE_CARRIERFIRST;
// Down and game phase, adjacent.
constexpr size_t GAMESTATE_DOWNFIRST = offsetof(GameState, down);
constexpr size_t GAMESTATE_DOWNSIZE = offsetof(GameState, gamephase) + sizeof(int16_t) - GAMESTATE_DOWNFIRST;
static_assert(GAMESTATE_DOWNSIZE == 2 * sizeof(int16_t));

// ---------------------------------------------------------------------------------------------
// The one instance and the match-wide variables

extern GameState gamestate;
extern uint32_t PlayFlags;

// `offenceside` and `defenceside` are the league's (league/players.h).
extern uint8_t sidestate[MATCH_SIDES];     // SIDESTATE_*
extern int16_t snapat;                     // play-clock second of the computer's snap; 0 undrawn, -1 a user
extern int16_t setat;                      // play-clock second of the next readiness check; -1 once set
extern int16_t betweenplaysdelay;          // steps before a called play is set up
extern int16_t deadballtimer;              // ticks of the dead-ball presentation flow; 0 = idle
extern int16_t hurryup;                    // the offence repeats its call without a huddle
extern int16_t audiblepending[MATCH_SIDES];   // -1 an audible is shown and waits
extern int16_t audibletimer[MATCH_SIDES];
extern uint32_t audiblebuttons[MATCH_SIDES];  // buttons seen at the last pre-snap step
extern int16_t qbidletimer;                // ticks until the quarterback's next pre-snap gesture
extern int16_t cputimeoutclock;            // ticks until the computer coaches are asked about a time-out
extern int32_t presnapticks[MATCH_SIDES];  // ticks from set to snap, summed over the match
extern int16_t falsestartwindow;           // the false-start rolls run while above 0
extern uint32_t framecounter;              // ticks simulated since the state reset
extern int32_t steptickmax;                // largest step in ticks
extern int8_t pauseowner;                  // the controller that paused; PAUSE_*
extern uint8_t stopintro;                  // the intro is being cut short
extern uint8_t arcademode;                 // 1 = arcade rules
extern uint8_t restarting;                 // between GAME_nextperiod and the restart's first play
extern uint8_t MatchModeFlag;              // state 1: the alternative animation, celebration and camera values
extern uint8_t MatchNoCelebration;         // set: no player is given a celebration
extern int16_t pcallscreen;                // the play-calling screen state; 0 = not up
// The defence's early-jump roll: it runs only while the penalty allowance is above 0; its window is
// (awareness + draw) x 21 while the early-jump option is 0 (x 19 otherwise), shifted right by the
// jump shift. No rule of the match changes them from their starting values (1, 0, 0).
extern int16_t penaltyallowance;
extern uint8_t earlyjumpoption;
extern uint8_t jumpshift;

enum : uint8_t { SIDESTATE_CALLED = 0, SIDESTATE_SET = 1, SIDESTATE_MUSTCALL = 2 };
constexpr int8_t PAUSE_NONE = -1;
constexpr int8_t PAUSE_RELEASE = -2;       // waiting for the button's release
constexpr int32_t STEPTICKS_MAX = 2;

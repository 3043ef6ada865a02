// The coin toss before the kickoff: a mode function of its own between the intro and the first play.
// The calling captain calls heads or tails, the referee tosses the coin, the winner chooses to
// receive, to kick or an end to defend and the loser makes the remaining choice; then the match
// takes over with the kickoff set-up. Every draw is on stream 0, and in network play the choices
// travel on the channel 'coin', so both machines toss in lockstep.
#pragma once
#include <cstdint>

struct ObjRecord;
struct MsgHandler;

constexpr uint32_t COIN_CHANNEL = 0x636F696E;   // 'coin'
constexpr const char* CTPIX_ARCHIVE = "ctpix.dat";
constexpr uint32_t CTPIX_TABLESIZE = 1704;
constexpr uint8_t COIN_COMPUTER = 254;
constexpr uint8_t COIN_NOPEER = 255;
constexpr int32_t COIN_DECISIONTICKS = 150, COIN_CURSORTICKS = 30;
constexpr int32_t COIN_RESULTTICKS = 105, COIN_HANDOVERTICKS = 120;
constexpr int32_t COIN_PANELSTEP = 6, COIN_PANELSTART = -240;
// The selection moves left with 0x100000 and right with 0x400000 (up and down in the controller's
// word); the stick's own left (0x800000) and right (0x200000) move it the same way.
constexpr uint32_t COIN_SKIPBUTTON = 0x80000, COIN_LEFT = 0x100000 | 0x800000, COIN_RIGHT = 0x400000 | 0x200000,
                   COIN_CONFIRM = 0x40000000;
constexpr int COIN_CONTROLLERS = 8;
constexpr int COIN_PEERQUEUE = 8;
constexpr int COIN_TEXTLINES = 3;
// The panel's place (its offset added to y) and its option buttons, which hold the selection in the
// middle one with its neighbours either side.
constexpr int32_t COIN_PANELX = 120, COIN_PANELY = 300, COIN_PANELWIDTH = 400;
constexpr int32_t COIN_OPTIONX = 130, COIN_OPTIONSTEP = 130, COIN_OPTIONY = 410;
constexpr int32_t COIN_OPTIONWIDTH = 120, COIN_OPTIONHEIGHT = 32;
constexpr int32_t COIN_TEXTY = 312, COIN_LINESTEP = 28;
// The match's text slots: the large lettering for the prompts, the bold one for the buttons.
constexpr uint16_t COIN_PROMPTFONT = 2, COIN_OPTIONFONT = 0;

// Pictures of "ctpix.dat".
enum : uint32_t {
    CTPIX_PANEL = 0,
    CTPIX_OPTION = 1,          // an option button, normal
    CTPIX_OPTIONLIT = 2,       // highlighted
    CTPIX_RESULT = 3,          // heads, tails for open-air light; +2 dome; +4 bad weather
    CTPIX_WIND = 9,            // eight arrows by eighths of a turn, strong wind
    CTPIX_LIGHTWIND = 17,      // eight arrows, light wind
    CTPIX_CALM = 25,
    CTPIX_PICTURES = 26,
};

struct CoinToss {
    ObjRecord* panel;
    ObjRecord* options[3];
    ObjRecord* coin;
    ObjRecord* picture;        // the result picture, then the wind picture
    ObjRecord* lines[COIN_TEXTLINES];    // the panel text, a text image a line
    ObjRecord* labels[3];      // the option objects' texts
    int16_t linex[COIN_TEXTLINES];       // centred x of each line and label
    int16_t labelx[3];
    char text[50];
    const char* optiontexts[4];
    uint8_t result;            // 0 heads, 1 tails
    uint8_t won;               // the result equals the call
    uint8_t chooser;           // controller, COIN_COMPUTER for the computer
    uint8_t chooseruser;
    uint8_t selection;
    uint8_t mask;              // 1: two options, 3: four
    uint16_t archive;
    uint16_t previousarchive;
    int32_t decision;          // the computer's countdowns, ticks
    int32_t cursor;
    uint32_t previous[COIN_CONTROLLERS];  // button words last seen, for new presses
    uint32_t buttons;          // the toss's own copy of the chooser's button word
    MsgHandler* handler;
    uint8_t skiprequested;
    uint8_t peerselection;     // COIN_NOPEER: none
    uint8_t peerqueue[COIN_PEERQUEUE];
    uint8_t peercount;
    int32_t offset;            // the panel's offset below its place
    int32_t timer;
    int16_t angles[3];         // the coin's spin
    uint8_t flightover;
    uint8_t winner;            // side that won the toss
    uint8_t endchooser;        // side whose choice fixed the end
};

// Match variables the toss writes: the kicking side and the side to defend (1 the left end, 0 the
// right), -1 until chosen.
extern int16_t cointosskick;
extern int16_t cointossdefend;
extern int32_t cointossstate;
extern CoinToss* cointoss;

// The mode function.
void cointossframe();
// Runs one tick of the toss (the per-tick checks and the current state).
void cointosstick();

// The hand-over's draws for the kickoff set-up: possession (a draw of 0 swaps the ball to side 1)
// and direction (1 mirrors the field).
int16_t cointosspossessiondraw(int16_t kickingside);
int16_t cointossdirectiondraw(int16_t endchooser, int16_t kickingside, int16_t sidetodefend);
// The wind picture of a direction relative to the field (12-bit angle) and speed.
uint32_t cointosswindpicture(uint16_t relativedirection, uint16_t speed);
// The result picture of a result, a dome flag and bad weather.
uint32_t cointossresultpicture(uint8_t result, bool dome, bool badweather);
// The wind picture's size by speed band, in percent of the picture's own.
int32_t cointosswindsize(uint16_t speed);
// A selection byte from the peer: kept when within the mask, else dropped.
bool cointossacceptpeer(CoinToss* toss, uint8_t value);
// The option shown on option object `object` (0..2): the selection sits in the middle; -1 for none.
int cointossoptionat(const CoinToss* toss, int object);
// The panel's text after the flight.
const char* cointossresulttext(uint8_t result, uint8_t won);

// The front end's news ticker: a scrolling text strip above the screens, fed with the focused pane's
// help text, with texts that screens hand it, or with the message set of a screen that owns one. The
// screen hooks (OVERLAY_*) keep it in step with the panes; outside the front end they do nothing.
#pragma once
#include <cstdint>

struct ObjRecord;
struct ScreenDef;
struct ScreenRec;
struct StripDecl;
struct StripText;

// A message record: text pointers (strings or TextRefs) ended by a null.
using TickerMessages = const char* const*;

constexpr int TICKER_LINES = 35;
constexpr int32_t TICKER_WRAPWIDTH = 387;
constexpr uint32_t TICKER_HELPBYTES = 500;
constexpr uint32_t TICKER_FRAMEPICTURE = 371;
enum : uint8_t { TICKER_SET0 = 0, TICKER_SET1 = 1, TICKER_SET2 = 2, TICKER_SUSPENDED = 4, TICKER_ENDED = 5 };

struct TickerState {
    uint8_t mode;
    uint8_t savedmode;
    uint8_t savedset;
    int32_t message;              // message index
    int32_t line;                 // wrapped-line index
    ObjRecord* strip;
    char* lines[TICKER_LINES];    // the wrapped lines of the current message's first text
    int32_t linecount;
    TickerMessages remembered;    // put back when a pane with its own texts loses the focus
    ObjRecord* frame;
    TickerMessages current;
};

using TickerHook = void (*)();
using TickerSource = void (*)(StripText* record);
struct TickerSet {
    ScreenDef* owner;
    TickerHook start;
    TickerHook end;
    TickerSource content;
};
// Set 0 is the help text of the pane shown; sets 1 and 2 belong to the play-week and fantasy-draft
// screens, whose rows their screens fill.
extern TickerSet tickersets[3];

// The text slot the front end loads from font entry 0; the ticker writes in it.
extern int16_t TICKER_fontslot;

void TICKER_new(int make, const StripDecl* decl);
void TICKER_init(ScreenDef* pane);
void TICKER_end();
void TICKER_restart();
void TICKER_source(StripText* record);
void TICKER_moveto(int32_t y);
void TICKER_setmessages(TickerMessages record);
void TICKER_showtext(TickerMessages record);
void TICKER_frame();
uint8_t TICKER_mode();
void TICKER_setmode(uint8_t set);
void TICKER_suspend(int on);
void TICKER_helpstart();
void TICKER_helpend();
void TICKER_helpsource(StripText* record);
const TickerState* TICKER_state();

// Front-end services of the panes.
void GS_tickertext(TickerMessages record);
void GS_paneticker(ScreenDef* pane);
void GS_restoreticker();

// Screen hooks.
void OVERLAY_init();
void OVERLAY_afterenter(ScreenRec* screen);
void OVERLAY_beforeenter(ScreenRec* screen);
void OVERLAY_onsetchange(ScreenRec* screen);
void OVERLAY_onclose(ScreenRec* screen);

// Reports between plays: the queue of deferred display events the match runs one at a time in the
// dead time before the next play (each holds the display for its count of ticks), the busy word,
// the pending play result and the banner prefix.
#pragma once
#include <cstdint>

#include "match/playerrec.h"

struct DispEvent;
using DispEventFn = void (*)(DispEvent* event);

// One queued event. The routine gets a copy and may change the copy's count.
struct DispEvent {
    DispEventFn routine;
    int32_t args[3];
    uint16_t count;      // ticks the event holds the display after its routine ran; 0 = the busy word only
};

// Room for every event of one dead-ball period; a full queue refuses further events.
constexpr int DISP_QUEUESIZE = 32;

// 1 when the event was queued.
int32_t DISP_queueevent(const DispEvent& event);
int32_t DISP_pusheventfront(const DispEvent& event);
// Takes the first event into out (routine null when the queue is empty). An isolated-camera hold
// goes back to the end while other events are queued.
void DISP_takeevent(DispEvent* out);
// Runs the next event and stores its count in the wait counter (1 without one); nothing while busy.
void DISP_runevent();
void DISP_setmsgactive(int32_t flag);
int32_t DISP_getmsgactive();
bool DISP_haseventqueued();
int16_t DISP_queuelength();
// Empty queue, display not busy, no challenge box.
void DISP_resetqueue();
// The queue and the result message, big message and pass-receiver alternation of an earlier match
// forgotten.
void DISP_clearmatch();
bool DISP_haschallengebox();
// Where the announcement of completed challenges stands (100: none left).
int16_t DISP_challengecursor();
// Takes down the banner, the centre message and the message box.
void DISP_clearboxes();
// Takes down the message box (its portrait and card too) and keeps the busy word.
void DISP_dropmsgbox();
// The ticks left for the event that ran last.
int16_t DISP_waitcounter();
void DISP_setwaitcounter(int16_t ticks);
// While the between-plays delay counts: a running wait counter goes down by the ticks and is set
// back to the given ticks whenever it drops below 1.
void DISP_waitqueue(int16_t ticks);
// The display's per-step wait for the touchdown celebration: busy while the celebrating player still
// has a celebration choice (code 37) queued.
void DISP_celebrationwait();

// The pending play result and the banner prefix.
struct ResultMsg {
    int32_t kind;
    int32_t value;
    PlayerRec* player;
    PlayerRec* player2;
    int32_t returnvalue;
};
void DISP_setresultmsg(int32_t kind, int32_t value, PlayerRec* player, PlayerRec* player2);
const ResultMsg* DISP_resultmsg();
void DISP_setbigmsg(const char* text);
const char* DISP_bigmsg();

// Event routines.
void DISP_evresult(DispEvent* event);
void DISP_evdone(DispEvent* event);
void DISP_evcelebcam(DispEvent* event);       // (player, kind)
void DISP_evwaitceleb(DispEvent* event);      // (player)
void DISP_evtimeout(DispEvent* event);        // (side, time-outs left, injury time-out)
void DISP_evtwominute(DispEvent* event);
void DISP_evendperiod(DispEvent* event);      // (period)
void DISP_evtrivia(DispEvent* event);         // (period)
void DISP_evdrivesummary(DispEvent* event);
void DISP_evscorechecks(DispEvent* event);
void DISP_evgameover(DispEvent* event);
void DISP_evwaitgame(DispEvent* event);
void DISP_evisocamhold(DispEvent* event);     // (tick the isolated camera started)
void DISP_evteamcard(DispEvent* event);
void DISP_evplayercard(DispEvent* event);     // (side, player)
void DISP_evclosebox(DispEvent* event);
void DISP_evchallengebox(DispEvent* event);
void DISP_closechallengebox(DispEvent* event);
// Takes the shown challenge box away now (a time-out called over it); the queued close goes on.
void DISP_hidechallengebox();

// Events in a player argument carry the record's index (side * 11 + slot, officials from 22);
// -1 = none.
int32_t DISP_playerarg(const PlayerRec* player);
PlayerRec* DISP_argplayer(int32_t arg);
// True while a queued event names the player (the celebration camera and wait, the player card).
bool DISP_eventnames(const PlayerRec* player);

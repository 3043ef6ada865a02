// Speech commentary: the officials' calls, play results and player actions (commentplayerevent),
// the game situations (commentgameevent) and the set pieces (the opening, the down and distance
// before each snap, referee calls, stadium chants, numbers, player facts, once-per-game remarks and
// summaries). Every chance is drawn on random stream 3; nothing here changes the match.
#pragma once
#include <cstdint>

#include "scene/phrases.h"

// A game-situation event of a kind (1..37) with its two arguments (a player record or a number).
void commentgameevent(int32_t kind, intptr_t first, intptr_t second);
// A player event of a type and kind with up to three values (a player record or a number); callers
// pass 0 for values their event lacks.
void commentplayerevent(int32_t type, int32_t kind, intptr_t a, intptr_t b = 0, intptr_t c = 0);
// The pre-snap call from the state the end-of-play set-up left: down, yards to go, the ball's line.
void commentpresnap();

// A celebration kind to say when the celebration is spoken of; its line once.
void setcelebcomment(int32_t kind);
void commentcelebration();

// The sequencer's calls: the match-start reset (arms the opening commentary), freeing the used-variant
// flags, arming the opening's delay when music ends or stops, and the delay's per-frame step.
void initcommentary();
void freecommentary();
void startcommentdelay();
void commentdelaystep();
// The stadium music after a result: a pass by the side in possession, a blocked field goal.
void playresultcue16();
void playresultcue();
// A stadium number folded into 0..54 (its night and snow variants onto the base stadium).
int32_t stadiumindex(int32_t n);

// Set pieces.
void commentopening(int32_t where);
void commentdowncall(int32_t down, int32_t togo, int32_t spot);
void commentdowncallarcade(int32_t down, int32_t togo);
void commentrefoffence();
void commentrefdefence();
void stadiumchant(int32_t which);
void stadiumchant2(int32_t which);
void saynumber(int32_t n, bool more);
bool commentplayerfact(int32_t side, int32_t rosterslot, int32_t kind);
void commentonce(int32_t index, int32_t clip, int32_t group, int32_t unused);
void commentsituation();
void commentteamstats();
void commentsummary();
void commentsummaryline(int32_t kind);
bool nearmarker();

// Per match step with the sound cues: the clock remark between plays (the cues send the rest).
void COMMENT_clockremark();

// Tests: the per-play flags, the penalty-said flag, and the opening countdown.
bool COMMENT_perplayclear();
bool COMMENT_penaltysaid();
int32_t COMMENT_openingcountdown();

// The boxes of the reports between plays (penalties, reviews, time-outs, injuries, substitutions,
// records and the player and team cards), and the name copies that queued record events own.
#pragma once
#include <cstdint>

#include "presentation/reports.h"

struct ObjRecord;

// Pictures of the match image set.
enum : uint16_t {
    DISPPIC_RECORDCARD = 112,
    DISPPIC_CARDBACK = 140,       // the card background (image ids are multiples of 4)
    DISPPIC_PLAYERCARD = 328,
    DISPPIC_CHALLENGEBOX = 376,
    DISPPIC_TEAMCARD = 524,       // 520 is the screen kit's backdrop in this set
};
constexpr int DISP_NAMECOPY = 20;          // bytes of a record event's name copy, terminator included
constexpr int DISP_RECORDTITLES = 12;

// Fills the template into the message box of a side (-1 none) and sets the busy word; the item.
int16_t DISP_showreport(const char* format, const char* const* args, int32_t count, int32_t team,
                        ObjRecord* portrait);
// The last report's text (lines joined by blanks; a card's texts joined by "|") and box team.
const char* DISP_reporttext();
int32_t DISP_reportteam();

// The injury sentence of an injury type (types past the last band take the last).
const char* DISP_injurytext(int32_t type);
const char* DISP_recordtitle(int32_t kind);

// Queues a new-record event (175 ticks) that owns a copy of the previous holder's name.
void DISP_queuerecord(int32_t kind, int32_t team, int32_t value, const char* previous);
// Name copies: the pool index (-1 when none is free), the copy, its release.
int32_t DISP_copyname(const char* name);
const char* DISP_namecopy(int32_t n);
void DISP_freename(int32_t n);
void DISP_freenames();
int32_t DISP_namesinuse();

// Queuing from the league's report hooks; the last queued event of a routine gets an argument.
void DISP_setlastarg(DispEventFn routine, int32_t arg, int32_t value);
constexpr int32_t DISP_PENALTY_ENFORCED = 2, DISP_PENALTY_OPEN = 3;
// The flag's report (enforced at once unless the choice opens: DISP_penaltychoiceopen marks it).
void DISP_queuepenaltyreport(int32_t id);
void DISP_penaltychoiceopen();
// Part 0: the review's first box (350 ticks: a penalty discussed); part 1: the ruling.
void DISP_queuereview(int32_t ticks, int32_t part);
void DISP_queueoverturned();
// The injury report of a roster row (its injury slot found by the player's id) and then the
// substitution that replaced him.
void DISP_queueinjury(int32_t side, int32_t row, int32_t ticks);
void DISP_queuesubstitution(int32_t side, int32_t ticks);

void DISP_evpenalty(DispEvent* event);        // (penalty, player, result: 0 accepted, 1 declined, 2 enforced, 3 open)
void DISP_evdiscuss(DispEvent* event);        // (what, ruling)
void DISP_evoverturned(DispEvent* event);
void DISP_evsubstitution(DispEvent* event);   // (side, substitute's row, injured player's row)
void DISP_evinjury(DispEvent* event);         // (side, injury slot, row)
void DISP_evrecord(DispEvent* event);         // (kind << 16 | side, previous value, name copy)

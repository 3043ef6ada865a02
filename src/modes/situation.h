// Situation games: a match that starts in the middle, from a situation the user made or from one of
// the ten historic-game presets of "league.dat" (entry 4). Sides 0 and 1 are the match's game teams:
// side 0 the second team, side 1 the first.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int SITUATION_RECORDSIZE = 27;
constexpr uint32_t SITUATION_ITEMSIZE = 28;   // the "SITU" item: the record and a spare byte
constexpr int SITU_PRESETS = 10;
constexpr int SITU_DESCSIZE = 160;
constexpr int SITU_TIMESIZE = 12;
constexpr int SITU_DATESIZE = 24;
constexpr int32_t SITU_YARD = 1 << 20;
constexpr int32_t SITU_GOALLINE = 50 * SITU_YARD;
constexpr uint32_t LEAGUEDAT_PRESETENTRY = 4;

#pragma pack(push, 1)
struct SituationRec {
    uint16_t first;          // team ids
    uint16_t second;
    uint16_t possession;     // side with the ball
    uint8_t timeouts[2];
    uint8_t scores[2];
    uint16_t phase;          // 1-4 periods, 5 overtime
    uint16_t secondsleft;
    int16_t down;            // -1 kick-off, 0 try, 1-4
    int32_t spot;            // along the field from side 0's view, one yard = 1 << 20
    int32_t distance;        // to the first-down line, same units
    uint16_t periodlength;   // seconds
    int8_t preset;           // -1 a situation the user made
};
// A historic game: its situation (preset index its own), the bowl field it names, the side that must
// win and three texts, each NUL-terminated in its field.
struct SituationPreset {
    SituationRec situation;
    int16_t bowlfield;   // non-zero: the championship's bowl field
    int16_t winner;
    char description[SITU_DESCSIZE];
    char kickoff[SITU_TIMESIZE];
    char date[SITU_DATESIZE];
};
#pragma pack(pop)
static_assert(sizeof(SituationRec) == SITUATION_RECORDSIZE);
static_assert(offsetof(SituationRec, phase) == 10 && offsetof(SituationRec, spot) == 16);
static_assert(offsetof(SituationRec, periodlength) == 24 && offsetof(SituationRec, preset) == 26);
constexpr uint32_t SITU_PRESETSIZE = sizeof(SituationPreset);
constexpr uint32_t SITU_PRESETENTRYSIZE = SITU_PRESETS * SITU_PRESETSIZE;

// Checks a situation: period 1..5, down -1..4, spot on the field, distance 0..100 yards, at most 3
// time-outs, possession 0 or 1, team ids below `teamcount` (unchecked when 0), seconds and period
// length at most an hour, preset -1..9. False (with the reason) for anything else.
bool SITU_validate(const SituationRec& record, uint32_t teamcount, const char** why);
// Reads entry 4 of "league.dat": exactly ten presets, each a valid situation naming its own index,
// a side 0 or 1 to win and three non-empty texts ending inside their fields.
bool SITU_parsepresets(const uint8_t* data, uint32_t size, uint32_t teamcount, SituationPreset* out, const char** why);

// Stores the default situation (teams 3 and 13, kick-off, a full period of the set-up's length).
void SITU_setdefault();
// Stores a situation; a refused one leaves the default stored instead. False when refused.
bool SITU_set(const SituationRec& record);
// Copies the stored situation record (27 bytes).
void SITU_copy(uint8_t* out);
const SituationRec& SITU_get();
// Preset n (null outside 0..9 or when "league.dat" has none), and whether both its teams may be
// chosen.
const SituationPreset* SITU_preset(int n);
bool SITU_presetusable(int n);
// Prepares the match from the stored situation: entry mode 14, the teams, the stadium (the first
// team's unless `stadium` names one), the period length and, for a preset, day or night.
void SITU_setupgame(int stadium = -1);
// Starts a situation-mode game from the stored situation (when the match begins).
void SITU_startgame();
// After the match: a preset won by its side and not quit unlocks its teams and is marked completed;
// then the historic-games or situation screen opens.
void SITU_finish();
void SITU_unlockpreset(int n);
// Whether preset n was completed (won by its side) in this run.
bool SITU_presetcompleted(int n);
// The number of situation games set up in the current run.
int32_t SITU_count();
// The save-file hooks: the "SITU" item out and in, and the two teams' names for the file name.
void SITU_connect();

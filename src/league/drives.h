// The current drive's record with a summary of each of its plays, the ring of finished drives, the
// highlight card of a play, the players' performance scores and the card texts.
#pragma once
#include <cstdint>

#include "league/players.h"

// One play's summary: kind (1 run, 2 pass or sack, 4 punt, 5 fumble, 6 interception, 7 field goal,
// 9 penalty; bit 7 once superseded by a penalty), yards, two player bytes (roster row, + 0x80 for
// side 1; 255 none).
struct PlaySummaryEntry {
    uint8_t kind;
    uint8_t yards;
    uint8_t first;
    uint8_t second;
};
static constexpr uint8_t SUMMARY_SUPERSEDED = 0x80;
static constexpr int DRIVE_RING = 30;

struct DriveStatRec {
    uint8_t plays;
    int16_t startspot;       // sixteenths, the drive team's frame
    int16_t endspot;
    uint16_t startclock;     // game seconds elapsed
    uint16_t clock;
    uint8_t redzone;
    uint8_t side;
    uint8_t resultplayer;
    uint8_t resultvalue;
    uint8_t resulttype;
    int8_t resultyards;
    uint8_t startline;       // spot in yards + 50
    uint8_t ringcount;
    uint8_t ringstart;
    PlaySummaryEntry ring[DRIVE_RING];
};

// A finished drive, 12 bytes as stored.
struct DriveSummary {
    uint8_t type;
    uint8_t yards;
    uint8_t player;          // bit 7: side 1
    uint8_t value;           // bit 7: side 1
    uint16_t periodclock;    // period << 13 | seconds left
    uint16_t seconds;        // drive time
    uint8_t gained;
    uint8_t plays;
    uint8_t score0;
    uint8_t score1;
};

// The current play's summary entry, rebuilt by every statistics walk.
PlaySummaryEntry& STAT_summary();
void STAT_setsummary(uint8_t kind, int32_t yards, uint8_t first, uint8_t second);
// The player byte of a game team's on-field slot (255 when nobody fills it).
uint8_t STAT_playerbyte(int side, int slot);

const DriveStatRec& STAT_drive();
void STAT_drivebegin();
// Forgets the drives and play summaries of an earlier match.
void STAT_cleardrives();
void STAT_clockmark();
void STAT_redzone();
void STAT_clocksub();
void STAT_driveresult(uint8_t player, int32_t value, int type, int32_t yards);
void STAT_drivelog();
PlaySummaryEntry STAT_driveentry(int n);
int STAT_driveplays();
int STAT_drivestart();
void STAT_redzoneresult();
void STAT_driveend();
void STAT_pushsummary(const DriveSummary& summary);
int STAT_summarycount();
DriveSummary STAT_summaryentry(int n);
// Empties the finished-drive ring (with the game lines).
void STAT_clearsummaries();
// The clock mark of the last snap or change of possession, game seconds elapsed.
void STAT_setrestartclock(uint16_t clock);

// The highlight card of the play; the score of one per-play entry.
void STAT_playcard();
int32_t STAT_cardscore(int category, int32_t value, bool ontry);

int32_t STAT_teamplayerscore(const TeamRecord& team, int row);
int STAT_bestplayer(const TeamRecord& team);
uint16_t STAT_bestoffense();
uint16_t STAT_bestdefense();
// Season figures of a player by id come through this reader (category -> value).
using StatReader = int32_t (*)(uint16_t id, int category);
int32_t STAT_gamescore(uint16_t id, StatReader read);
// The game score plus, for a player on team `teamid` (255 none), 3 x the season record's byte 0 and
// the team's wins in weeks 17, 18 and 19 weighted 5, 10 and 15.
int32_t STAT_gamescoreteam(uint16_t id, uint16_t teamid, StatReader read);
int32_t STAT_positionscore(uint16_t id, int position, StatReader read);

void STAT_statline(const TeamRecord& team, int row, int32_t values[5]);
// Writes up to `lines` lines of at most `width` characters each (NUL included).
void STAT_playerline(int position, int lines, char* out, int width, const int32_t values[5]);

// The tracked season rushing total: side, roster row and base total (side -1 ends the tracking).
void STAT_settracked(int side, int row, int32_t base);
int32_t STAT_trackrushing();

/*
 * Writes a readable account of a simulated game to one text file per week. AISTAT_openlog starts
 * the file, the other calls append pieces of text to it, and AISTAT_closelog ends it. All of them
 * write through logprintf, which keeps its own write offset and does nothing while no file is
 * open, so the simulator can call them without asking first. Lines are built from several calls:
 * the pieces carry their own spaces, full stops and line breaks, and the order of the calls is the
 * order in the file.
 */
#include "modes/simlog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "league/depthchart.h"
#include "league/gamestats.h"
#include "league/injuries.h"
#include "league/players.h"
#include "modes/simgame.h"
#include "platform/files.h"

static int logfile = -1;      // the open log, -1 when none
static uint64_t logoffset;    // where the next text goes

static void logprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
static void logprintf(const char* format, ...)
{
    if (logfile < 0)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Covers a formatting error (negative) as well as an empty text.
    if (n <= 0)
        return;
    // vsnprintf returns the length the whole text would need, so a text of 600 characters is cut
    // to the 511 that fit before the terminator.
    uint32_t length = uint32_t(n < int(sizeof text) ? n : int(sizeof text) - 1);
    // The offset moves only after a complete write. After a failed or short one the next text goes
    // to the same place and overwrites the partial piece, so no gap is left.
    if (PLAT_pwrite(logfile, text, length, logoffset) == int64_t(length))
        logoffset += length;
}

// A player's name from his record: at most 12 characters, terminated or not.
static void playername(int side, int slot, char (&name)[13])
{
    // Set first, so that a negative side or slot, or a player without a record, gives an empty
    // name and not an unset buffer.
    name[0] = 0;
    const PlayerEntry* p = side >= 0 && slot >= 0 ? PLAYER_record(side, slot) : nullptr;
    if (!p)
        return;
    size_t length = strnlen(p->name, 12);
    std::memcpy(name, p->name, length);
    name[length] = 0;
}

void AISTAT_openlog(const uint8_t*, int week)
{
    // Ends a log that is still open; otherwise its handle would be lost and its end mark never
    // written.
    AISTAT_closelog();
    char path[32];
    // Week 7 gives "Franch07.txt". The name holds nothing but the week, so a second game logged in
    // the same week uses the same file.
    std::snprintf(path, sizeof path, "Franch%02d.txt", week);
    logfile = PLAT_open(path, PLATFILE_WRITE | PLATFILE_CREATE | PLATFILE_TRUNCATE);
    logoffset = 0;
    logprintf("\n\n\nSTART OF GAME\n\n\n");
}

void AISTAT_closelog()
{
    if (logfile < 0)
        return;
    // Must come before the handle is closed and reset, since logprintf needs both the handle and
    // the offset.
    logprintf("\n\n\nEND OF GAME\n\n\n");
    PLAT_close(logfile);
    logfile = -1;
}

bool AISTAT_logopen() { return logfile >= 0; }

void AISTAT_logtext(const char* text) { logprintf("%s", text); }

void AISTAT_logyards(const char* word, int yards) { logprintf("%s of %d yards. ", word, yards); }

void AISTAT_logplayers(const char* kind, int side, int first, int side2, int second)
{
    if (logfile < 0)
        return;
    char name[13];
    // One buffer serves both names, so the first must be printed before the second is fetched.
    playername(side, first, name);
    logprintf("%s by %s", kind, name);
    if (second >= 0) {
        playername(side2, second, name);
        logprintf(" to %s", name);
    }
    logprintf(". ");
}

void AISTAT_logsituation(const SimContext& ctx)
{
    if (logfile < 0)
        return;
    char spot[16];
    // The spot counts yards from midfield, with the opponent's half at or below zero: -20 prints
    // "opp 30", 20 prints "own 30" and midfield itself "opp 50".
    if (ctx.spot <= 0)
        std::snprintf(spot, sizeof spot, "opp %d", ctx.spot + 50);
    else
        std::snprintf(spot, sizeof spot, "own %d", 50 - ctx.spot);
    // A down above 4 stands for a moment without a scrimmage down, so no down and distance are
    // printed. Each branch leaves its bracket open for the clock text below to close.
    if (ctx.down > 4)
        logprintf(ctx.kind == SIM_KICK ? "[Kick from %s" : "[COP at %s", spot);
    else
        logprintf("[(%d) %d and %d at %s", ctx.offence, ctx.down, ctx.togo, spot);
    // A clock that has run below zero is shown as 0:00; 125 seconds are shown as 2:05.
    int clock = ctx.clock > 0 ? ctx.clock : 0;
    logprintf(" <%d:%02d>]", clock / 60, clock % 60);
    logprintf("\n");
}

void AISTAT_loginjury(int side, int slot)
{
    if (logfile < 0 || slot < 0 || slot >= 4)
        return;
    const TeamRecord* team = TEAM_data(side);
    if (!team)
        return;
    const uint8_t* s = team->injuries[slot];
    // The player id is stored low byte first: bytes 0x34 0x12 give 0x1234.
    uint16_t id = uint16_t(s[0] | s[1] << 8);
    char name[13];
    playername(side, TEAM_findplayer(*team, id), name);
    logprintf("\n*** %s was injured on the play. ", name);
    int duration = s[3];
    // The top three bits choose the wording and the low five hold the count. 0x43 splits into 2
    // and 3, which prints "Out for 3 weeks."
    switch (duration >> 5 & 7) {
    case 3: logprintf("Out for the season! "); break;
    case 2: logprintf("Out for %d weeks. ", duration & 0x1F); break;
    case 1: logprintf("Out for %d quarters. ", duration & 0x1F); break;
    default: logprintf("He looks to be ok. "); break;
    }
    // INJ_simsubstitute takes no injury slot, so this line is right only while its answer still
    // belongs to the injury being logged.
    playername(side, INJ_simsubstitute(), name);
    logprintf("%s is subbed in. ***\n", name);
}

void AISTAT_boxscore(const SimContext& ctx)
{
    if (logfile < 0)
        return;
    // Fourteen zeroed bytes for a copy of thirteen, so each name is terminated even if the
    // header's field is full. A side without team data keeps an empty name and zero totals.
    char names[2][14] = {};
    int32_t col[2][TEAMSTAT_CATEGORIES] = {};
    for (int side = 0; side < 2; side++) {
        const TeamRecord* team = TEAM_data(side);
        if (!team)
            continue;
        std::memcpy(names[side], team->header.name, 13);
        for (int c = 0; c < TEAMSTAT_CATEGORIES; c++)
            col[side][c] = team->teamtotals[c];
    }
    const char* bar = "           |____|____|____|____|________|\n";
    logprintf("           ______________________________\n");
    for (int side = 0; side < 2; side++) {
        // Period scores lie in pairs, one byte per side: period q (from 0) of a side is at 2 * q +
        // side. Without the array the periods print as 0. The last column comes from AISTAT_score
        // and is not added up from the four periods.
        const uint8_t* p = ctx.periodscores;
        logprintf("%10s |%3d |%3d |%3d |%3d |  %3d   |\n", names[side], p ? p[side] : 0, p ? p[2 + side] : 0,
                  p ? p[4 + side] : 0, p ? p[6 + side] : 0, AISTAT_score(ctx, side));
        logprintf(side == 0 ? "%s" : "%s\n\n", bar);
    }
    logprintf("%25s  %10s\n", names[0], names[1]);
    logprintf("               ----------------------\n");
    // Prints two figures for side 0 and then two for side 1, so the arguments go side by side and
    // not figure by figure.
    auto pair = [&](const char* label, int32_t a0, int32_t b0, int32_t a1, int32_t b1) {
        logprintf("%s", label);
        logprintf("%4d - %3d  %4d - %3d\n", a0, b0, a1, b1);
    };
    auto single = [&](const char* label, int32_t a, int32_t b) {
        logprintf("%s", label);
        logprintf("%10d  %10d\n", a, b);
    };
    logprintf("Possession:    ");
    // Possession is kept in seconds: 1805 prints as 30:05.
    logprintf("%7d:%02d  %7d:%02d\n", col[0][TC_POSSESSION] / 60, col[0][TC_POSSESSION] % 60, col[1][TC_POSSESSION] / 60,
              col[1][TC_POSSESSION] % 60);
    pair("Passing:       ", col[0][TC_KIND1], col[0][TC_PASSYARDS], col[1][TC_KIND1], col[1][TC_PASSYARDS]);
    pair("Rushing:       ", col[0][TC_KIND2], col[0][TC_RUSHYARDS], col[1][TC_KIND2], col[1][TC_RUSHYARDS]);
    // Has no category of its own; it is the sum of the passing and rushing rows above.
    pair("Total:         ", col[0][TC_KIND2] + col[0][TC_KIND1], col[0][TC_PASSYARDS] + col[0][TC_RUSHYARDS],
         col[1][TC_KIND2] + col[1][TC_KIND1], col[1][TC_PASSYARDS] + col[1][TC_RUSHYARDS]);
    single("First Downs:   ", col[0][TC_FIRSTDOWNS], col[1][TC_FIRSTDOWNS]);
    pair("Third Downs:   ", col[0][TC_THIRDCONV], col[0][TC_THIRDATT], col[1][TC_THIRDCONV], col[1][TC_THIRDATT]);
    pair("Fourth Downs:  ", col[0][TC_FOURTHCONV], col[0][TC_FOURTHATT], col[1][TC_FOURTHCONV], col[1][TC_FOURTHATT]);
    pair("Penalties:     ", col[0][TC_PENALTIES], col[0][TC_PENALTYYARDS], col[1][TC_PENALTIES], col[1][TC_PENALTYYARDS]);
    single("Turnovers:     ", col[0][TC_TURNOVERS], col[1][TC_TURNOVERS]);
}

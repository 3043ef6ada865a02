/*
 * Writes a running text account of a match: a line for each rise in score, a line for each period
 * that ends, and a box score at the finish. SCORE_frame is meant to be called repeatedly; it
 * compares the live team records and phase with the values remembered from its previous call and
 * sends any news through put. SCORE_final makes one last comparison and adds the box score if the
 * match reached its final display. SCORE_reset must run before another match, or the old scores
 * would hide new ones.
 */
#include "presentation/scoreboard.h"

#include "engine/trace.h"
#include "league/gamestats.h"
#include "league/players.h"
#include "match/state.h"

#include <cstdarg>
#include <cstring>

static FILE* output;
static int16_t lastscore[2];
static int16_t lastperiod;
static bool finished;      // the match reached its final whistle (not cut short, as a demo is by a key)

// The box score reads visitors first: side 1 (`awayteam`) is the visitors, side 0 the home team.
static constexpr int VISITORS = 1, HOME = 0;

// The stream stays the caller's: it is flushed here but not closed. With null, the lines for the
// trace are still recorded.
void SCORE_setoutput(FILE* out) { output = out; }

void SCORE_reset() {
    lastscore[0] = lastscore[1] = 0;
    lastperiod = 0;
    finished = false;
}

// One call adds at most 255 characters; longer output is cut. Text already in the string is kept.
static void appendf(std::string& text, const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    text += line;
}

// A text field of a header, read within its bytes.
static std::string field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }
static std::string abbreviation(const TeamRecord* team) {
    std::string abbr = field(team->header.shortname, sizeof team->header.shortname);
    // The fallback, such as T7 for team id 7, keeps a blank name from leaving a hole in the
    // space-separated lines.
    return abbr.empty() ? "T" + std::to_string(team->header.teamid) : abbr;
}
static std::string teamname(const TeamRecord* team) {
    std::string name = field(team->header.name, sizeof team->header.name);
    return name.empty() ? abbreviation(team) : name;
}

// The phase number of a regular period is printed directly as the quarter number.
static std::string periodname(int period) { return period >= PHASE_OVERTIME ? "OT" : "Q" + std::to_string(period); }

static std::string clocktext(int seconds) {
    // A negative time prints as 0:00; 125 seconds print as 2:05.
    if (seconds < 0) seconds = 0;
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    return text;
}

// Judges by the points gained since the previous call, so two scores seen together, 6 and 1 as 7,
// become just "score". Two points count as a conversion only for the offence while the down is
// still the try.
static const char* scorekind(int points, bool byoffence) {
    switch (points) {
    case 6: return "touchdown";
    case 3: return "field goal";
    case 1: return "extra point";
    case 2: return byoffence && gamestate.down == DOWN_TRY ? "two-point conversion" : "safety";
    default: return "score";
    }
}

static void put(const std::string& line) {
    // Score and period-end lines go to the trace too.
    const bool score = line.compare(0, 6, "SCORE ") == 0, period = line.compare(0, 4, "END ") == 0;
    // The trace gets the line without its last character, so score and period lines must end in a
    // newline. The box score starts with "Team" and is not traced.
    if (score || period) TRACE_add(score ? "score" : "period", "%.*s", int(line.size() - 1), line.c_str());
    if (!output) return;
    std::fputs(line.c_str(), output);
    std::fflush(output);
}

static std::string scoreline(const TeamRecord* visitors, const TeamRecord* home) {
    std::string text;
    appendf(text, "%s %d %s %d", abbreviation(visitors).c_str(), visitors->score, abbreviation(home).c_str(),
            home->score);
    return text;
}

void SCORE_frame() {
    TeamRecord* visitors = TEAM_data(VISITORS);
    TeamRecord* home = TEAM_data(HOME);
    if (!visitors || !home) return;
    const int phase = gamestate.gamephase;
    // Scores are handled before the period change below, so points first seen in the call where
    // the period changes still belong to the old one.
    for (int side : {VISITORS, HOME}) {
        const TeamRecord* team = side == VISITORS ? visitors : home;
        int points = team->score - lastscore[side];
        if (points <= 0) continue;
        lastscore[side] = team->score;
        std::string line = "SCORE ";
        // Both totals are read live, after the score: "SCORE Q2 3:05 VIS 6 HOM 0 VIS touchdown".
        // Without a current period the phase itself gives the name.
        appendf(line, "%s %s %s %s %s\n", periodname(lastperiod > 0 ? lastperiod : phase).c_str(),
                clocktext(gamestate.secondsleft).c_str(), scoreline(visitors, home).c_str(),
                abbreviation(team).c_str(), scorekind(points, side == offenceside));
        put(line);
    }
    // Relies on the phase values of the periods being consecutive, with overtime last.
    const bool inperiod = phase >= PHASE_PERIOD1 && phase <= PHASE_OVERTIME;
    const bool over = GAME_phaseover(phase);
    // A match that ends normally passes the final-score display or the end sequence; one cut short
    // goes straight to its end.
    if (phase == PHASE_GAMEOVER || phase == PHASE_ENDSEQUENCE)
        finished = true;
    // A phase outside the periods does not end one by itself: the line waits until another period
    // starts or the match is over. Going from period 2 through a break to period 3 prints "END Q2"
    // when 3 is first seen.
    if (lastperiod > 0 && ((inperiod && phase != lastperiod) || over)) {
        put("END " + periodname(lastperiod) + " " + scoreline(visitors, home) + "\n");
        lastperiod = 0;
    }
    if (inperiod) lastperiod = int16_t(phase);
}

static int32_t playersum(const TeamRecord* team, int category) {
    int32_t sum = 0;
    // 0xFFFF marks an empty roster slot, whose stats are left out.
    for (int slot = 0; slot < ROSTER_SLOTS; slot++)
        if (team->ids[slot] != 0xFFFF) sum += team->stats[slot][category];
    return sum;
}

// Among the roster slots with any of `tries` (attempts, carries, catches), the one with the most of
// `category`, yards lost included (ties to the lower slot); -1 when nobody tried.
static int leader(const TeamRecord* team, int category, int tries) {
    int best = -1;
    for (int slot = 0; slot < ROSTER_SLOTS; slot++) {
        if (team->ids[slot] == 0xFFFF || team->stats[slot][tries] <= 0) continue;
        // Taking the first candidate unconditionally lets a player with -3 yards lead when he is
        // the only one who tried.
        if (best < 0 || team->stats[slot][category] > team->stats[best][category]) best = slot;
    }
    return best;
}

static std::string playername(const TeamRecord* team, int slot) {
    std::string name = field(team->players[slot].name, sizeof team->players[slot].name);
    // A blank name falls back to the jersey number, such as #12.
    return name.empty() ? "#" + std::to_string(team->players[slot].jersey) : name;
}

static std::string leaders(const TeamRecord* team) {
    std::string text = "Leaders " + abbreviation(team);
    int slot = leader(team, SC_PASSYARDS, SC_ATTEMPTS);
    if (slot >= 0) {
        const int16_t* s = team->stats[slot];
        appendf(text, " passing %s %d/%d %d yds", playername(team, slot).c_str(), s[SC_COMPLETIONS],
                s[SC_ATTEMPTS], s[SC_PASSYARDS]);
    } else {
        text += " passing none";
    }
    slot = leader(team, SC_RUSHYARDS, SC_RUSHES);
    if (slot >= 0) {
        const int16_t* s = team->stats[slot];
        appendf(text, ", rushing %s %d for %d yds", playername(team, slot).c_str(), s[SC_RUSHES], s[SC_RUSHYARDS]);
    } else {
        text += ", rushing none";
    }
    slot = leader(team, SC_RECYARDS, SC_RECEPTIONS);
    if (slot >= 0) {
        const int16_t* s = team->stats[slot];
        appendf(text, ", receiving %s %d for %d yds", playername(team, slot).c_str(), s[SC_RECEPTIONS],
                s[SC_RECYARDS]);
    } else {
        text += ", receiving none";
    }
    // Tackles serve as both category and attempts, so a leader needs at least one; otherwise the
    // text says none.
    slot = leader(team, SC_TACKLES, SC_TACKLES);
    if (slot >= 0)
        appendf(text, ", tackles %s %d", playername(team, slot).c_str(), team->stats[slot][SC_TACKLES]);
    else
        text += ", tackles none";
    return text + "\n";
}

std::string SCORE_boxscore() {
    const TeamRecord* visitors = TEAM_data(VISITORS);
    const TeamRecord* home = TEAM_data(HOME);
    // An empty string makes put write nothing visible.
    if (!visitors || !home) return "";
    std::string text;
    appendf(text, "Team %s %s\n", abbreviation(visitors).c_str(), abbreviation(home).c_str());
    // Each row is the label, the visitors' figure and the home figure, in the same order as the
    // "Team" line.
    auto row = [&](const char* label, auto value) {
        text += label;
        text += " " + value(visitors) + " " + value(home) + "\n";
    };
    auto total = [](int category) {
        // The category is captured by value because the returned function outlives the call that
        // made it.
        return [category](const TeamRecord* t) { return std::to_string(t->teamtotals[category]); };
    };
    auto sum = [](int category) {
        return [category](const TeamRecord* t) { return std::to_string(playersum(t, category)); };
    };
    // `team` chooses the source for both numbers, team totals or the sum over the roster. The
    // category indices differ between the two, so the flag must match them: TC_ with true, SC_
    // with false.
    auto ratio = [](int made, int tried, bool team) {
        return [=](const TeamRecord* t) {
            int32_t m = team ? t->teamtotals[made] : playersum(t, made);
            int32_t a = team ? t->teamtotals[tried] : playersum(t, tried);
            return std::to_string(m) + "/" + std::to_string(a);
        };
    };
    row("First downs", total(TC_FIRSTDOWNS));
    row("Rushing yards", total(TC_RUSHYARDS));
    row("Passing yards", total(TC_PASSYARDS));
    row("Total yards", total(TC_YARDS));
    row("Sacks", sum(SC_SACKS));
    row("Turnovers", total(TC_TURNOVERS));
    row("Punts", sum(SC_PUNTS));
    row("Field goals", ratio(SC_FGMADE, SC_FGATTEMPTS, false));
    row("Extra points", ratio(SC_TRYMADE, SC_TRYATTEMPTS, false));
    row("Third downs", ratio(TC_THIRDCONV, TC_THIRDATT, true));
    row("Kick returns", sum(SC_KICKRETURNS));
    row("Penalties", [](const TeamRecord* t) {
        return std::to_string(t->teamtotals[TC_PENALTIES]) + "-" + std::to_string(t->teamtotals[TC_PENALTYYARDS]);
    });
    row("Time of possession", [](const TeamRecord* t) { return clocktext(t->teamtotals[TC_POSSESSION]); });
    text += leaders(visitors);
    text += leaders(home);
    appendf(text, "FINAL %s %d, %s %d\n", teamname(visitors).c_str(), visitors->score, teamname(home).c_str(),
            home->score);
    return text;
}

void SCORE_final() {
    // Picks up a score or period end since the last call, and may itself set `finished`, so it has
    // to come before the test. The flag stays set until SCORE_reset; a second call would print the
    // box score again.
    SCORE_frame();
    if (finished)
        put(SCORE_boxscore());
}

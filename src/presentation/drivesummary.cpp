/*
 * Turns the record of a scoring drive into the strings of a banner and runs that banner from start
 * to end. DRIVE_show takes down an earlier banner, has the strings built from the drive log and
 * the team records, puts the item up and readies the field. From then on DRIVE_tick must be called
 * as time passes: it counts the ticks, keeps the display busy and in the end calls DRIVE_hide. The
 * strings, the item, the side and the timer are shared by these steps at file level, so there is
 * one banner at a time.
 */
#include "presentation/drivesummary.h"

#include <cstdio>
#include <cstring>

#include "engine/random.h"
#include "engine/trace.h"
#include "frontend/frontend.h"
#include "league/drives.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "league/teamart.h"
#include "match/fieldmarks.h"
#include "match/nextseries.h"
#include "match/state.h"
#include "presentation/cameras.h"
#include "presentation/display.h"
#include "presentation/matchsounds.h"
#include "presentation/reports.h"
#include "presentation/resultcues.h"
#include "presentation/results.h"
#include "presentation/sideline.h"

namespace {

constexpr uint16_t ENTRYMODE_EDITOR = 13;
constexpr int32_t SENTENCEWIDTH = 210;
constexpr int SENTENCELINES = 3;
constexpr uint32_t PRESENTATION_STREAM = 7;
constexpr uint32_t BANNERCOLOURFIRST = 102;
// The wait counter the banner keeps up: above the 15 ticks at which the dead-ball flow clears the
// boxes.
constexpr int16_t DRIVE_HOLDWAIT = 30;

// argptrs is aimed at these buffers, so they have static life; each string holds 63 characters and
// its terminator.
char args[DRIVE_ARGS][64];
const char* argptrs[DRIVE_ARGS];
int16_t banner = -1;
int16_t bannerside = -1;
int32_t shownticks;
// Separate from banner, which can be changed through the pointer DRIVE_getstate gives out; the two
// may disagree, so DRIVE_hide looks at both.
bool timing;

struct ScoringText {
    int32_t kind;
    const char* text;
    bool yards;
};
// Kinds without a row, such as 8 and 9, give no sentence. ~A, ~B and ~C take the scorer, the
// passer and the result value, in the order of sentenceargs in buildbanner.
const ScoringText SCORINGTEXTS[] = {
    {1, "RUN BY ~A FOR ~C YARDS.", true},
    {2, "PASS BY ~B TO ~A FOR ~C YARDS.", true},
    {3, "KICKOFF RETURNED BY ~A FOR ~C YARDS.", true},
    {4, "PUNT RETURNED BY ~A FOR ~C YARDS.", true},
    {5, "FUMBLE RECOVERED BY ~A FOR ~C YARDS.", true},
    {6, "INTERCEPTION BY ~A RETURNED FOR ~C YARDS.", true},
    {7, "~C YARD FIELD GOAL BY ~A.", true},
    {10, "PUNT BLOCK RECOVERED BY ~A.", false},
    {11, "FIELD GOAL BLOCK RECOVERED BY ~A.", false},
    {12, "FREE KICK RECOVERED BY ~A.", false},
};

const char* const RUNWORDS[2] = {" RUN FOR ", " RUNS FOR "};
const char* const PASSWORDS[2] = {" PASS FOR ", " PASSES FOR "};
const char* const PENALTYWORDS[2] = {" PENALTY FOR ", " PENALTIES FOR "};

void setarg(int n, const char* text)
{
    // Text past 63 characters is cut off. n is not checked here and must be below DRIVE_ARGS.
    size_t length = strnlen(text, sizeof args[n] - 1);
    std::memcpy(args[n], text, length);
    args[n][length] = 0;
}

// A player byte's side and roster row (row | 0x80 for side 1); false for 255 or a row outside the roster.
bool playerofbyte(uint8_t byte, int* side, int* row)
{
    // 255 is tested first, since its bits would otherwise read as side 1, row 127. A byte of 0x85
    // gives side 1, row 5.
    if (byte == 255)
        return false;
    *side = byte & 0x80 ? 1 : 0;
    *row = byte & 0x7F;
    return *row < ROSTER_SLOTS;
}

void nameofbyte(uint8_t byte, char* out, size_t size)
{
    // Set before the checks, so each early return leaves an empty string.
    out[0] = 0;
    int side = 0, row = 0;
    if (!playerofbyte(byte, &side, &row))
        return;
    const TeamRecord* team = TEAM_data(side);
    if (!team)
        return;
    const PlayerEntry& entry = team->players[row];
    // The length is bounded by the field, so a name filling it without a terminator is not read
    // past its end.
    size_t length = strnlen(entry.name, sizeof entry.name);
    if (length >= size)
        length = size - 1;
    std::memcpy(out, entry.name, length);
    out[length] = 0;
}

struct DriveTotals {
    int32_t runs, runyards, passes, passyards, others, penalties, penaltyyards;
    uint8_t passer;     // the first player of the last pass, 255 none
};

// The drive log in ring order; superseded entries are skipped (their penalty entry counts instead).
DriveTotals walklog(const DriveStatRec& drive)
{
    DriveTotals totals{};
    totals.passer = 255;
    // Count and start are brought into range first; the walk then wraps, so the entry after the
    // last slot is in slot 0.
    int count = drive.ringcount <= DRIVE_RING ? drive.ringcount : DRIVE_RING;
    int start = drive.ringstart < DRIVE_RING ? drive.ringstart : 0;
    for (int i = 0; i < count; i++) {
        const PlaySummaryEntry& entry = drive.ring[(start + i) % DRIVE_RING];
        if (entry.kind & SUMMARY_SUPERSEDED)
            continue;
        // The byte is signed: 0xFD counts as a loss of 3 yards.
        int32_t yards = int8_t(entry.yards);
        switch (entry.kind & 0x0F) {
        case 1:
            totals.runs++;
            totals.runyards += yards;
            break;
        case 2:
            totals.passes++;
            totals.passyards += yards;
            totals.passer = entry.first;
            break;
        case 9:
            totals.penalties++;
            totals.penaltyyards += yards;
            break;
        default:
            // Other kinds count as plays, but their yards enter no total.
            totals.others++;
            break;
        }
    }
    return totals;
}

void clocktext(char* out, size_t size, int32_t seconds)
{
    // A negative time shows as ":00"; 59 gives ":59", 60 gives "1:00" and 125 gives "2:05".
    if (seconds < 0)
        seconds = 0;
    if (seconds < 60)
        std::snprintf(out, size, ":%02d", int(seconds));
    else
        std::snprintf(out, size, "%d:%02d", int(seconds / 60), int(seconds % 60));
}

// The banner's texts from the drive record.
void buildbanner(const DriveStatRec& drive)
{
    for (int i = 0; i < DRIVE_ARGS; i++) {
        // A space in every argument first, so lines not filled below stay blank and nothing is
        // left of an earlier banner.
        setarg(i, " ");
        argptrs[i] = args[i];
    }
    int32_t kind = drive.resulttype;
    DriveTotals totals = walklog(drive);
    char scorer[16], second[16], value[16], sentence[64];
    nameofbyte(drive.resultplayer, scorer, sizeof scorer);
    // Only a pass score names a second player; 255 yields an empty name, which becomes a space.
    nameofbyte(kind == 2 ? totals.passer : uint8_t(255), second, sizeof second);
    if (!second[0])
        std::snprintf(second, sizeof second, " ");
    std::snprintf(value, sizeof value, "%d", int(drive.resultvalue));
    // DRIVE_scoringtext has to stay the left operand: it fills sentence, which is read below
    // whatever the result value is.
    if (DRIVE_scoringtext(kind, sentence) && drive.resultvalue == 1) {
        size_t length = std::strlen(sentence);
        // "YARDS." loses its "S".
        if (length >= 2) {
            sentence[length - 2] = '.';
            sentence[length - 1] = 0;
        }
    }
    const char* sentenceargs[3] = {scorer, second, value};
    char lines[8][128];
    // Up to eight lines can come back, but the banner has room for the first three.
    int32_t count = sentence[0] ? DISP_formatlines(sentence, sentenceargs, 3, SENTENCEWIDTH, lines, 8) : 0;
    for (int i = 0; i < SENTENCELINES && i < count; i++)
        setarg(DRIVEARG_SENTENCE + i, lines[i]);
    int side = 0, row = 0;
    // The scorer's side comes before the drive's, so a touchdown on an interception return shows
    // the team that scored. A drive side other than 0 or 1 falls back to 0.
    bannerside = playerofbyte(drive.resultplayer, &side, &row) ? int16_t(side) : int16_t(drive.side <= 1 ? drive.side : 0);
    if (const TeamRecord* team = TEAM_data(bannerside)) {
        char name[sizeof team->header.name + 1];
        size_t length = strnlen(team->header.name, sizeof team->header.name);
        std::memcpy(name, team->header.name, length);
        name[length] = 0;
        setarg(DRIVEARG_TEAM, name);
    }
    // A start clock that is negative as a 16-bit value has no usable time. Otherwise the clock
    // counts up: from 75 to 200 is 125 seconds, "2:05".
    if (int16_t(drive.startclock) < 0)
        setarg(DRIVEARG_TIME, "---");
    else
        clocktext(args[DRIVEARG_TIME], sizeof args[DRIVEARG_TIME], int32_t(drive.clock) - int32_t(drive.startclock));
    // Penalties are left out of the play count, though their yards go into the total below.
    std::snprintf(args[DRIVEARG_PLAYS], sizeof args[DRIVEARG_PLAYS], "%d", int(totals.runs + totals.passes + totals.others));
    if (totals.runs > 0)
        DRIVE_line(args[DRIVEARG_RUNS], totals.runs, totals.runyards, RUNWORDS);
    if (totals.passes > 0)
        DRIVE_line(args[DRIVEARG_PASSES], totals.passes, totals.passyards, PASSWORDS);
    if (totals.penalties > 0)
        DRIVE_line(args[DRIVEARG_PENALTIES], totals.penalties, totals.penaltyyards, PENALTYWORDS);
    int32_t total = totals.runyards + totals.passyards + totals.penaltyyards;
    // With no run, pass or penalty in the log the result value stands in: a kickoff returned 95
    // yards shows 95. A field goal is excepted, as its value is the length of the kick.
    if (totals.runs == 0 && totals.passes == 0 && totals.penalties == 0 && kind != 7)
        total = drive.resultvalue;
    std::snprintf(args[DRIVEARG_TOTAL], sizeof args[DRIVEARG_TOTAL], "%d", int(total));
}

void putbanner()
{
    // Needs buildbanner to have run, which sets argptrs and bannerside. Without a team record the
    // item still goes up, with colours and side objects left alone.
    banner = DISP_makeitem(DISPPIC_DRIVEBANNER, argptrs, DRIVE_ARGS, DISP_gettextstyle(), 7);
    const TeamRecord* team = TEAM_data(bannerside);
    if (team) {
        DISP_colourchildren(banner, BANNERCOLOURFIRST, BANNERCOLOURFIRST + 3, TEAM_colour(team->header.teamid));
        DISP_clearsideobjects();
        DISP_setsideobject(DISPPLACE_LOGO, TEAM_artobject(team->art[TEAMART_LOGO]));
        DISP_setsideobject(DISPPLACE_SECOND0, TEAM_artobject(team->art[TEAMART_IMAGE]));
        DISP_markside();
    }
    shownticks = 0;
    timing = true;
    TRACE_add("drive", "banner team=%d plays=%s total=%s \"%s %s %s\"", int(bannerside), args[DRIVEARG_PLAYS],
              args[DRIVEARG_TOTAL], args[DRIVEARG_SENTENCE], args[DRIVEARG_SENTENCE + 1], args[DRIVEARG_SENTENCE + 2]);
}

}  // namespace

int32_t DRIVE_scoringtext(int32_t kind, char* out)
{
    // An unknown kind leaves this empty string, which buildbanner takes as no sentence.
    out[0] = 0;
    for (const ScoringText& text : SCORINGTEXTS)
        if (text.kind == kind) {
            std::snprintf(out, 64, "%s", text.text);
            return text.yards ? 1 : 0;
        }
    return 0;
}

void DRIVE_line(char* out, int32_t count, int32_t yards, const char* const words[2])
{
    // Only exactly 1 is singular: "1 RUN FOR 1 YARD", but "2 RUNS FOR -1 YARDS" and "1 RUN FOR 0
    // YARDS".
    std::snprintf(out, 64, "%d%s%d%s", int(count), words[count == 1 ? 0 : 1], int(yards),
                  yards == 1 ? " YARD" : " YARDS");
}

void DRIVE_show(DispEvent*)
{
    const DriveStatRec& drive = STAT_drive();
    if (drive.resulttype == 0)
        return;
    // Comes first because hiding clears the side, stops the music and drops the busy word, all of
    // which are set up again below.
    if (banner != -1)
        DRIVE_hide();
    // The strings are finished before STAT_drivebegin is called, so they do not depend on what it
    // does to the record. In the editor they are built, but no item or timer starts.
    buildbanner(drive);
    if (EntryModeWord != ENTRYMODE_EDITOR) {
        putbanner();
        STAT_drivebegin();
    }
    // The field is made ready for the next play behind the banner; after the last score no play follows.
    if (gamestate.gamephase < PHASE_GAMEOVER)
        AI_setupnextplay();
    DISP_setmsgactive(1);
    MSND_stadiumcue(480);
    if (EntryModeWord != ENTRYMODE_EDITOR && gamestate.down == DOWN_KICKOFF) {
        SIDE_endcamera();
        ISOCAM_stop();
        // The cut-away's kind is a presentation choice: stream 7, never the match's stream 0.
        CAM_sidelinecut(4 + int32_t(RAND_next(PRESENTATION_STREAM, RAND_HERE) & 1));
        presentationskippable = 1;
    }
}

void DRIVE_hide()
{
    // Taken before the fields are reset, as the last step needs to know. The music is stopped even
    // when nothing was shown.
    bool shown = banner != -1 || timing;
    if (banner != -1) {
        DISP_removetext(banner);
        TRACE_add("drive", "hidden after=%d", int(shownticks));
    }
    banner = -1;
    bannerside = -1;
    timing = false;
    shownticks = 0;
    SND_musicstop();
    // Only the banner's own hold is let go: a later report's box keeps the display.
    if (shown)
        DISP_setmsgactive(0);
}

void DRIVE_tick(int32_t ticks)
{
    if (!timing)
        return;
    if (ticks > 0)
        shownticks += ticks;
    // The 240th tick still shows the banner, the 241st takes it down. Ticks passed in during a
    // pause are counted too, so a banner already over its time goes on the first call after the
    // pause.
    if (shownticks > DRIVE_SHOWTICKS && pauseowner == PAUSE_NONE) {
        DRIVE_hide();
        return;
    }
    // The banner's event has no count: the busy word alone holds the dead-ball flow. The flow drops
    // the busy word once an event's count is spent, which for a count of 0 is the tick it ran, so
    // the banner keeps it set, and the wait counter above the point where the boxes are cleared,
    // until it goes.
    DISP_setmsgactive(1);
    // Only raised, so a longer wait set elsewhere is kept.
    if (DISP_waitcounter() < DRIVE_HOLDWAIT)
        DISP_setwaitcounter(DRIVE_HOLDWAIT);
}

int16_t* DRIVE_getstate() { return &banner; }

const char* DRIVE_arg(int32_t n) { return n >= 0 && n < DRIVE_ARGS ? args[n] : nullptr; }

// The item is checked because bannerside is also set in the editor, where no banner goes up.
int16_t DRIVE_side() { return banner != -1 ? bannerside : int16_t(-1); }

// The item and its timer carry on; only DRIVE_side's answer changes to -1.
void DRIVE_clearshown() { bannerside = -1; }

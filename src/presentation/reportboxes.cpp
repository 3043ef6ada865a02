// The boxes of the reports between plays: penalties, reviews, time-outs, injuries and substitutions,
// new single-game records, the late-game player card and the season team card. Each routine
// formats its sentence into the message box (or its card picture) and sets the busy word; the
// counts the queuing code gave stay, since they decide the match's dead time.
#include "presentation/reportboxes.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/trace.h"
#include "frontend/frontend.h"
#include "league/drives.h"
#include "league/gamestats.h"
#include "league/gameteams.h"
#include "league/injuries.h"
#include "league/penalties.h"
#include "league/players.h"
#include "league/teamart.h"
#include "match/adjudicate.h"
#include "match/ball.h"
#include "match/events.h"
#include "match/liverules.h"
#include "match/officials.h"
#include "match/player.h"
#include "match/signals.h"
#include "match/state.h"
#include "presentation/cameras.h"
#include "presentation/display.h"
#include "presentation/replay.h"
#include "presentation/results.h"

namespace {

constexpr int32_t BOXWIDTH = 180;
constexpr int32_t MAXLINES = 8;
constexpr uint16_t ENTRYMODE_EDITOR = 13;
constexpr int32_t CAMVIEW_INJURY = 15;
constexpr int32_t ISOKIND_INJURY = 3;
constexpr int INJURY_HELPERTYPE = 29;      // above: the helpers come on and the camera watches
constexpr uint32_t CARDCOLOURFIRST = 102;

// Shared by the reports: each DISP_showreport call overwrites the lines of the one before.
char lines[MAXLINES][128];
char reporttext[512];
int32_t reportteam = -1;

// The name copies that queued record events own, by pool index.
struct NameCopy {
    char name[DISP_NAMECOPY];
    bool used;
};
// As many entries as the event queue has places. DISP_queuerecord takes one, and DISP_evrecord
// gives it back when the card is shown.
NameCopy namecopies[DISP_QUEUESIZE];

const char* const RECORDTITLES[DISP_RECORDTITLES] = {
    "LONGEST PASS",   "LONGEST RUSH",  "LONGEST FG",   "LONGEST PUNT", "LONGEST PUNT RET", "LONGEST KICK RET",
    "MOST PASS YDS",  "MOST RUSH YDS", "MOST REC YDS", "MOST INTS",    "MOST SACKS",       "MOST FGS",
};
constexpr int RECORD_LASTYARDS = 8;        // kinds 0..8 are measured in yards

// Bands are searched in order and the first whose `last` is not below the type wins, so the table
// must stay ascending.
struct InjuryBand {
    int last;
    const char* text;
};
const InjuryBand INJURYTEXTS[] = {
    {15, "~C~A SEEMS TO BE FAVORING HIS ~B."},
    {29, "~C~A APPEARED TO CLUTCH HIS ~B AS HE WENT DOWN."},
    {45, "~C~A WENT DOWN HARD AND MAY HAVE INJURED HIS ~B."},
    {60, "~C~A MAY HAVE AGGRAVATED A PAST INJURY TO HIS ~B."},
    {72, "~C~A MAY HAVE SERIOUSLY INJURED HIS ~B."},
    {80, "~C~A APPEARS TO HAVE SERIOUSLY INJURED HIS ~B."},
};

// Any side other than 0 or 1 gives null, which lets reports without a team pass -1 through the
// same helpers.
const TeamRecord* teamof(int32_t side) { return side == 0 || side == 1 ? TEAM_data(side) : nullptr; }

// A roster row's record, or null for a row outside the roster.
const PlayerEntry* rosterentry(int32_t side, int32_t row)
{
    const TeamRecord* team = teamof(side);
    if (!team || row < 0 || row >= ROSTER_SLOTS)
        return nullptr;
    return &team->players[row];
}

// The source is a fixed-width field that may fill its width without a terminator, so its length is
// bounded by `field`. The output is cut to fit and terminated; `size` must be at least 1, or size
// - 1 would wrap.
void copyname(char* out, size_t size, const char* name, size_t field)
{
    size_t length = strnlen(name, field);
    if (length >= size)
        length = size - 1;
    std::memcpy(out, name, length);
    out[length] = 0;
}

void rowname(int32_t side, int32_t row, char* out, size_t size)
{
    out[0] = 0;
    if (const PlayerEntry* entry = rosterentry(side, row))
        copyname(out, size, entry->name, sizeof entry->name);
}

// The on-field record of a roster row (null when he is not on the field).
PlayerRec* onfieldplayer(int32_t side, int32_t row)
{
    const TeamRecord* team = teamof(side);
    if (!team)
        return nullptr;
    for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++)
        if (team->onfield[slot] == row)
            return PLAYER_get(side, slot);
    return nullptr;
}

// The service pointers are optional; without one the report is still shown, just without its
// commentary.
void commentary(int32_t type, int32_t kind, intptr_t a)
{
    if (dispresultservices.playerevent)
        dispresultservices.playerevent(type, kind, a, 0, 0);
}

void crowd(int32_t n)
{
    if (dispresultservices.crowdevent)
        dispresultservices.crowdevent(n);
}

// The banner prefix, which the play editor never shows.
const char* prefix()
{
    const char* big = DISP_bigmsg();
    return EntryModeWord == ENTRYMODE_EDITOR || !big ? "" : big;
}

// The ball's spot as the ruling names it: the abbreviation of the half's team and the yard line.
void spottext(char* out, size_t size)
{
    // Yards are counted from midfield, negative in the offence's half. A value of -30 gives the
    // offence's abbreviation and 50 - 30 = 20; 30 gives the defence's 20. Midfield belongs to
    // neither team and has no abbreviation.
    int32_t yards = DISP_yards(GAME_sixteenths(ball.spoty));
    if (yards == 0) {
        std::snprintf(out, size, "50");
        return;
    }
    const TeamRecord* team = teamof(yards < 0 ? offenceside : defenceside);
    char abbreviation[sizeof team->header.shortname + 1] = {};
    if (team)
        copyname(abbreviation, sizeof abbreviation, team->header.shortname, sizeof team->header.shortname);
    std::snprintf(out, size, "%s %d", abbreviation, 50 - (yards < 0 ? -yards : yards));
}

}  // namespace

// Common path of the sentence reports: clears the banner, messages and timer, formats the
// sentence, keeps a joined copy for DISP_reporttext and the trace, then opens the box and marks a
// message as active. The item is returned so that the caller can work on the box.
int16_t DISP_showreport(const char* format, const char* const* args, int32_t count, int32_t team,
                        ObjRecord* portrait)
{
    DISP_clearbanner();
    DISP_clearmsg2();
    DISP_clearmsgbox();
    DISP_hidetimer();
    int32_t linecount = DISP_formatlines(format, args, count, BOXWIDTH, lines, MAXLINES);
    const char* shown[MAXLINES];
    size_t used = 0;
    reporttext[0] = 0;
    for (int32_t i = 0; i < linecount; i++) {
        shown[i] = lines[i];
        used += size_t(std::snprintf(reporttext + used, sizeof reporttext - used, "%s%s", i ? " " : "", lines[i]));
        // snprintf returns the length it wanted, not what it wrote. With 500 of 512 bytes used and
        // 21 more wanted, `used` would be 521; it is set to 511, so the remaining size stays 1
        // instead of wrapping.
        if (used >= sizeof reporttext)
            used = sizeof reporttext - 1;
    }
    reportteam = team;
    TRACE_add("report", "box team=%d \"%s\"", int(team), reporttext);
    int16_t item = DISP_msgbox(-1, team, shown, linecount, nullptr, portrait);
    DISP_setmsgboxitem(item);
    DISP_setmsgactive(1);
    return item;
}

// A card picture with its own texts, in the message box's place and with its side objects.
static int16_t showcard(uint16_t picture, int32_t team, const char* const* texts, int32_t count, ObjRecord* portrait)
{
    // Follows the same order as DISP_showreport, but the texts are placed as they are, without
    // line breaking, and the picture is given by the caller.
    DISP_clearbanner();
    DISP_clearmsg2();
    DISP_clearmsgbox();
    DISP_hidetimer();
    reporttext[0] = 0;
    size_t used = 0;
    for (int32_t i = 0; i < count; i++) {
        // The texts are separate fields of the card, so the copy joins them with a bar where a
        // sentence report uses a space.
        used += size_t(std::snprintf(reporttext + used, sizeof reporttext - used, "%s%s", i ? "|" : "", texts[i]));
        if (used >= sizeof reporttext)
            used = sizeof reporttext - 1;
    }
    reportteam = team;
    TRACE_add("report", "card %u team=%d portrait=%d \"%s\"", unsigned(picture), int(team), portrait ? 1 : 0, reporttext);
    int16_t item = DISP_msgbox(picture, team, texts, count, nullptr, portrait);
    // Without a valid side the card keeps the colours it was built with.
    if (const TeamRecord* record = teamof(team))
        DISP_colourchildren(item, CARDCOLOURFIRST, CARDCOLOURFIRST + 4, TEAM_colour(record->header.teamid));
    DISP_setmsgboxitem(item);
    DISP_setmsgactive(1);
    return item;
}

const char* DISP_reporttext() { return reporttext; }
int32_t DISP_reportteam() { return reportteam; }

// ---------------------------------------------------------------------------------------------
// Penalties and reviews

void DISP_evpenalty(DispEvent* event)
{
    int32_t kind = event->args[0];
    PlayerRec* player = DISP_argplayer(event->args[1]);
    int32_t result = event->args[2];
    const PenaltyInfo& info = PEN_info(kind);
    commentary(1, info.report, reinterpret_cast<intptr_t>(player));
    REF_officialspot();
    // Kind 2 and kinds 4 and 14 send the opposite crowd numbers for the same offence side; other
    // kinds send none.
    if (kind == 2)
        crowd(offenceside == 0 ? 3 : 13);
    else if (kind == 4 || kind == 14)
        crowd(offenceside == 0 ? 13 : 3);
    // Without a player on side 0 or 1 the side is -1, the jersey text stays empty and the box
    // belongs to no team.
    int32_t side = player && (player->side == 0 || player->side == 1) ? player->side : -1;
    char jersey[8] = "";
    if (player && side >= 0) {
        const TeamRecord* team = TEAM_data(side);
        int16_t row = team && player->slot < MATCH_SIDEPLAYERS ? team->onfield[player->slot] : -1;
        if (const PlayerEntry* entry = rosterentry(side, row))
            std::snprintf(jersey, sizeof jersey, "%u", unsigned(entry->jersey));
    }
    // Bit 0 of PlayFlags swaps the roles. The side in offenceside is called OFFENSE while the bit
    // is clear and DEFENSE once it is set; for the other side it is the reverse.
    bool possession = side == int32_t(offenceside);
    bool bit0 = (PlayFlags & 0x1) != 0;
    const char* unit = possession != bit0 ? "OFFENSE" : "DEFENSE";
    const char* decision = result == 1 ? "DECLINED" : "ACCEPTED";
    // Results 2 and 3 leave out the decision; among the others, 1 reads DECLINED and the rest
    // ACCEPTED. ~A to ~F pick the arguments by position, so the prefix is sixth and the fifth is
    // an empty filler.
    const char* format = result == 2 || result == 3 ? "~F~A ON #~B ~C." : "~F~A ON #~B ~C WAS ~D.";
    const char* args[6] = {info.name ? info.name : "", jersey, unit, decision, "", prefix()};
    DISP_showreport(format, args, 6, side, nullptr);
}

// The first argument selects the stage: 0 for the discussion of a penalty, 1 for a challenge,
// anything else for the ruling, whose number is the second argument. A ruling outside 0 to 2 shows
// no box.
void DISP_evdiscuss(DispEvent* event)
{
    static const char* const RULINGS[3] = {
        "THE PLAYER HAS BEEN RULED OUT OF BOUNDS AT THE ~C.",
        "THE PLAYER HAS BEEN RULED IN THE ENDZONE. TOUCHDOWN.",
        "THE PLAYER HAS BEEN RULED NOT IN THE ENDZONE. NO TOUCHDOWN.",
    };
    const char* format = nullptr;
    char spot[32] = "";
    switch (event->args[0]) {
    case 0:
        format = "THE REFEREES WANT TO DISCUSS A PENALTY.";
        REF_officialtoball();
        break;
    case 1:
        format = "THERE WAS A CHALLENGE TO THE CALL. THE REFEREES ARE REVIEWING THE PLAY.";
        REF_officialtoball();
        break;
    default:
        if (event->args[1] < 0 || event->args[1] > 2)
            return;
        format = RULINGS[event->args[1]];
        spottext(spot, sizeof spot);
        break;
    }
    // Two empty fillers put the spot at ~C. Just the out-of-bounds ruling uses it; the other
    // sentences ignore it.
    const char* args[3] = {"", "", spot};
    DISP_showreport(format, args, 3, defenceside, nullptr);
}

void DISP_evoverturned(DispEvent*)
{
    DISP_showreport("THE PENALTY WAS OVERTURNED. NO PENALTY ON THE PLAY.", nullptr, 0, defenceside, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Time-outs, injuries and substitutions

void DISP_evtimeout(DispEvent* event)
{
    int32_t side = event->args[0];
    commentary(1, 22, side);
    char name[sizeof TeamHeader::name + 1] = "";
    if (const TeamRecord* team = teamof(side))
        copyname(name, sizeof name, team->header.name, sizeof team->header.name);
    char left[16];
    if (event->args[1] > 0)
        std::snprintf(left, sizeof left, "%d", event->args[1]);
    else
        std::snprintf(left, sizeof left, "NONE");
    size_t length = std::strlen(name);
    // The league's names are written in mixed case ("Prospectors"): a plural ends in either 's'.
    const bool plural = length > 0 && std::toupper(static_cast<unsigned char>(name[length - 1])) == 'S';
    // The injury wording comes first, since its verb is the same for singular and plural names.
    const char* format = event->args[2] ? "INJURY TIMEOUT:|~A ASSESSED A TIMEOUT. ~B REMAINING."
                         : plural       ? "~A CALL A TIMEOUT.|~B REMAINING."
                                        : "~A CALLS A TIMEOUT.|~B REMAINING.";
    const char* args[2] = {name, left};
    DISP_showreport(format, args, 2, side, nullptr);
}

// The second argument is the row coming in and the third the row going out. A row outside the
// roster leaves its name empty.
void DISP_evsubstitution(DispEvent* event)
{
    char in[16], out[16];
    rowname(event->args[0], event->args[1], in, sizeof in);
    rowname(event->args[0], event->args[2], out, sizeof out);
    const char* args[2] = {in, out};
    DISP_showreport("~A HAS BEEN SUBSTITUTED FOR ~B.", args, 2, event->args[0], nullptr);
}

// Type 29 still falls in the band up to 29, while 30 goes on to the one up to 45. Types above 80
// use the last sentence and negative ones the first.
const char* DISP_injurytext(int32_t type)
{
    for (const InjuryBand& band : INJURYTEXTS)
        if (type <= band.last)
            return band.text;
    return INJURYTEXTS[std::size(INJURYTEXTS) - 1].text;
}

// `slot` is an entry in the team's injury list, not a place on the field; the row names the
// player. The type is read from the list when the report is shown, so the entry must still be
// there by then.
void DISP_evinjury(DispEvent* event)
{
    int32_t side = event->args[0];
    int32_t slot = event->args[1];
    int32_t row = event->args[2];
    const TeamRecord* team = teamof(side);
    if (!team || slot < 0 || slot >= INJURY_SLOTS)
        return;
    int32_t type = team->injuries[slot][2];
    char name[16];
    rowname(side, row, name, sizeof name);
    const char* part = INJ_bodypartname(INJ_bodypart(type));
    PlayerRec* player = onfieldplayer(side, row);
    // The player may have left the field while the event was waiting; then the text appears
    // without a camera change.
    if (player && player->body) {
        if (type > INJURY_HELPERTYPE) {
            CAM_setview(CAMVIEW_INJURY, player->body, 0);
            REF_helperflag();
        } else {
            ISOCAM_start(player, ISOKIND_INJURY);
        }
    }
    const char* args[3] = {name, part, "INJURY REPORT:|"};
    DISP_showreport(DISP_injurytext(type), args, 3, side, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Records

int32_t DISP_copyname(const char* name)
{
    for (int32_t i = 0; i < DISP_QUEUESIZE; i++)
        if (!namecopies[i].used) {
            namecopies[i].used = true;
            copyname(namecopies[i].name, DISP_NAMECOPY, name ? name : "", DISP_NAMECOPY);
            return i;
        }
    return -1;
}

const char* DISP_namecopy(int32_t n)
{
    return n >= 0 && n < DISP_QUEUESIZE && namecopies[n].used ? namecopies[n].name : nullptr;
}

// An index outside the pool is ignored, so callers may pass on the -1 of a failed DISP_copyname.
void DISP_freename(int32_t n)
{
    if (n >= 0 && n < DISP_QUEUESIZE)
        namecopies[n] = NameCopy{};
}

void DISP_freenames()
{
    for (NameCopy& copy : namecopies)
        copy = NameCopy{};
}

int32_t DISP_namesinuse()
{
    int32_t n = 0;
    for (const NameCopy& copy : namecopies)
        n += copy.used ? 1 : 0;
    return n;
}

const char* DISP_recordtitle(int32_t kind) { return kind >= 0 && kind < DISP_RECORDTITLES ? RECORDTITLES[kind] : ""; }

void DISP_queuerecord(int32_t kind, int32_t team, int32_t value, const char* previous)
{
    // Kind and team share the first argument: kind 3 with team 1 is 0x30001. If the queue refuses
    // the event, its name is freed at once, as no handler would do it later. With a full pool the
    // event is still queued with copy -1, and the previous holder's name stays empty.
    int32_t copy = DISP_copyname(previous);
    if (!DISP_queueevent(DispEvent{DISP_evrecord, {kind << 16 | (team & 0xFFFF), value, copy}, 175}))
        DISP_freename(copy);
}

// The new holder's portrait when it is the one loaded: the roster of the team is searched for the
// holder's name; null when he is not found or another portrait (or none) is loaded.
static ObjRecord* holderportrait(int32_t team, const char* holder)
{
    const TeamRecord* record = teamof(team);
    const int32_t loaded = DISP_portraitid();
    const size_t length = std::strlen(holder);
    if (!record || loaded < 0 || length == 0)
        return nullptr;
    // Names are compared by length and bytes because the roster field may have no terminator. Rows
    // with jersey 255 are skipped, and the first matching name decides, even if its portrait is
    // not the loaded one.
    for (const PlayerEntry& entry : record->players)
        if (entry.jersey != 255 && strnlen(entry.name, sizeof entry.name) == length &&
            std::memcmp(entry.name, holder, length) == 0)
            return PLAYER_portrait(entry) == loaded ? DISP_portraitobject() : nullptr;
    return nullptr;
}

void DISP_evrecord(DispEvent* event)
{
    int32_t kind = event->args[0] >> 16;
    // The cast through int16_t restores the sign, so a team of -1 packed as 0xFFFF comes back as
    // -1.
    int32_t team = int16_t(event->args[0] & 0xFFFF);
    // The name is copied to the stack before its pool entry is freed, since freeing clears the
    // entry and the card still needs the text.
    char previous[DISP_NAMECOPY] = "";
    if (const char* copy = DISP_namecopy(event->args[2]))
        copyname(previous, sizeof previous, copy, DISP_NAMECOPY);
    DISP_freename(event->args[2]);
    char holder[DISP_NAMECOPY] = "";
    // The holder and the table value are read when the card is shown, whereas the event's value
    // was fixed at queuing.
    STAT_recordholder(kind, holder, sizeof holder);
    const char* units = kind >= 0 && kind <= RECORD_LASTYARDS ? " YDS" : "";
    char value[24], tablevalue[24];
    std::snprintf(value, sizeof value, "%d%s", event->args[1], units);
    std::snprintf(tablevalue, sizeof tablevalue, "%d%s", STAT_recordvalue(kind), units);
    if (team != 0 && team != 1)
        team = -1;
    const char* texts[5] = {DISP_recordtitle(kind), holder, tablevalue, previous, value};
    showcard(DISPPIC_RECORDCARD, team, texts, 5, holderportrait(team, holder));
}

// ---------------------------------------------------------------------------------------------
// Cards

void DISP_evplayercard(DispEvent* event)
{
    int32_t side = event->args[0];
    int32_t row = event->args[1];
    const PlayerEntry* entry = rosterentry(side, row);
    if (!entry)
        return;
    // The portrait is requested first and DISP_runmodal runs before its id is read. A negative id
    // then gives a card without a portrait.
    DISP_loadportrait(PLAYER_portrait(*entry));
    DISP_runmodal();
    char name[16], jersey[8];
    copyname(name, sizeof name, entry->name, sizeof entry->name);
    std::snprintf(jersey, sizeof jersey, "#%u", unsigned(entry->jersey));
    int32_t values[5] = {};
    // TEAM_data can be dereferenced here because rosterentry has already found the team for this
    // side.
    STAT_statline(*TEAM_data(side), row, values);
    constexpr int WIDTH = 32;
    // One buffer holds three texts of 32 bytes each, starting at 0, 32 and 64. Cleared beforehand,
    // a line that is not filled shows as empty.
    char statlines[3 * WIDTH] = {};
    STAT_playerline(entry->position, 3, statlines, WIDTH, values);
    const char* texts[6] = {name, jersey, POS_shortname(entry->position), statlines, statlines + WIDTH,
                            statlines + 2 * WIDTH};
    ObjRecord* portrait = DISP_portraitid() >= 0 ? DISP_portraitobject() : nullptr;
    int16_t item = showcard(DISPPIC_PLAYERCARD, side, texts, 6, portrait);
    DISP_showcardbackground(DISPPIC_CARDBACK);
    if (const TeamRecord* team = teamof(side))
        DISP_colourchildren(item, 102, 103, TEAM_colour(team->header.teamid));
}

void DISP_evclosebox(DispEvent*) { DISP_endportrait(); }

// Any argument other than 1 means side 0. If the team has no record, the card still appears, with
// an empty name and without logo, image or colours.
void DISP_evteamcard(DispEvent* event)
{
    int32_t side = event->args[0] == 1 ? 1 : 0;
    const TeamRecord* team = TEAM_data(side);
    char name[sizeof TeamHeader::name + 1] = "";
    if (team)
        copyname(name, sizeof name, team->header.name, sizeof team->header.name);
    const char* texts[1] = {name};
    int16_t item = showcard(DISPPIC_TEAMCARD, side, texts, 1, nullptr);
    if (team) {
        DISP_setsideobject(DISPPLACE_LOGO2, TEAM_artobject(team->art[TEAMART_LOGO]));
        DISP_setsideobject(DISPPLACE_SECOND0, TEAM_artobject(team->art[TEAMART_IMAGE]));
        DISP_colourchildren(item, 101, 101, TEAM_colour(team->header.teamid));
    }
}

// ---------------------------------------------------------------------------------------------
// Queued from the league's report hooks

namespace {
// Memory of the last injury reported to DISP_queueinjury, which DISP_queuesubstitution needs to
// name the player going out.
int32_t injuredside = -1, injuredrow = -1, injuredslot = -1;
}

void DISP_queuepenaltyreport(int32_t id)
{
    // Queued as enforced at first; DISP_penaltychoiceopen can then replace the third argument,
    // which DISP_evpenalty reads as the result.
    DISP_queueevent(DispEvent{DISP_evpenalty, {id, DISP_playerarg(PEN_fouler()), DISP_PENALTY_ENFORCED}, 175});
}

void DISP_penaltychoiceopen() { DISP_setlastarg(DISP_evpenalty, 2, DISP_PENALTY_OPEN); }

void DISP_queuereview(int32_t ticks, int32_t part)
{
    // Part 0 opens the discussion and the length selects its kind: 400 ticks give the penalty
    // text, 200 the challenge text followed by a replay. A length of 0 also counts as a challenge
    // and is shown for 175.
    if (part == 0) {
        DISP_queueevent(DispEvent{DISP_evdiscuss, {ticks >= 350 ? 0 : 1, 0, 0}, uint16_t(ticks > 0 ? ticks : 175)});
        // A review without a flag shows the play again before the ruling.
        if (ticks < 350)
            REPLAY_queueshow();
        return;
    }
    // A sideline review gives ruling 0 whatever the outcome; otherwise the recorded result decides
    // between touchdown (1) and no touchdown (2).
    int32_t ruling = gamestate.reviewkind == REVIEW_SIDELINE      ? 0
                     : gamestate.outcome.result == RESULT_TOUCHDOWN ? 1
                                                                    : 2;
    DISP_queueevent(DispEvent{DISP_evdiscuss, {2, ruling, 0}, uint16_t(ticks > 0 ? ticks : 175)});
}

void DISP_queueoverturned() { DISP_queueevent(DispEvent{DISP_evoverturned, {0, 0, 0}, 175}); }

// Must run before DISP_queuesubstitution for the same injury. The slot is reset to -1 first, so a
// call that finds no injury entry also blocks the substitution report.
void DISP_queueinjury(int32_t side, int32_t row, int32_t ticks)
{
    injuredside = side;
    injuredrow = row;
    injuredslot = -1;
    const TeamRecord* team = teamof(side);
    if (!team || row < 0 || row >= ROSTER_SLOTS)
        return;
    uint16_t id = team->ids[row];
    if (id == PLAYERID_NONE)
        return;
    // The player id is stored in two bytes, low byte first. The search does not stop at a match,
    // so with several entries for one player the last one is reported.
    for (int slot = 0; slot < INJURY_SLOTS; slot++)
        if ((team->injuries[slot][0] | team->injuries[slot][1] << 8) == id)
            injuredslot = slot;
    if (injuredslot < 0)
        return;
    DISP_queueevent(DispEvent{DISP_evinjury, {side, injuredslot, row}, uint16_t(ticks < 0 ? 0 : ticks)});
}

void DISP_queuesubstitution(int32_t side, int32_t ticks)
{
    // Reports a change just for the side of the remembered injury and when its list entry was
    // found.
    if (side != injuredside || injuredslot < 0)
        return;
    // The replacement is asked for now, and a row outside the roster means there is nobody to
    // announce.
    int16_t substitute = INJ_replacement(side, injuredslot);
    if (substitute < 0 || substitute >= ROSTER_SLOTS)
        return;
    DISP_queueevent(DispEvent{DISP_evsubstitution, {side, substitute, injuredrow}, uint16_t(ticks < 0 ? 0 : ticks)});
}

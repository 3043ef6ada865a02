/*
 * Turns player and team counters into the text lists that the display items show. A column, code
 * or kind picks a table row; the row names a picture, a title and the figures, and a StatReader
 * callback fetches either game or season values for the same formatting code. The strings gather
 * in a BoxTexts in the order the picture expects, and pointers to them go to DISP_msgbox or
 * DISP_makeitem. The show functions give back the item number, or -1 when a team, player or row is
 * not available.
 */
#include "presentation/statboxes.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/frameclock.h"
#include "league/gamestats.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "league/seasonstats.h"
#include "league/teamart.h"
#include "presentation/display.h"
#include "ui/gobjrecords.h"

namespace {

// Statistic descriptors by what they show.
constexpr StatDesc ATT{0, 3, 0, "ATT"}, COMP{0, 4, 0, "COMP"}, PCT{1, 4, 3, "PCT"}, PASSTD{0, 6, 0, "TDS"},
    PASSYDS{0, 5, 0, "YARDS"}, INT7{0, 7, 0, "INT"}, SACKED{0, 8, 0, "SACKS"}, RATT{0, 9, 0, "ATT"},
    RYDS{0, 10, 0, "YARDS"}, RAVG{2, 10, 9, "AVG"}, RTDS{0, 11, 0, "TDS"}, FUMB{0, 12, 0, "FUMB"},
    REC{0, 13, 0, "REC"}, RECYDS{0, 14, 0, "YARDS"}, RECAVG{2, 14, 13, "AVG"}, RECTDS{0, 15, 0, "TDS"},
    TACKLE{0, 19, 0, "TACKLE"}, SACKS{0, 20, 0, "SACKS"}, INT23{0, 23, 0, "INT"}, HURRY{0, 21, 0, "HURRY"},
    KDNS{0, 22, 0, "K DNS"}, FORCED{0, 27, 0, "FORCE FUM"}, RECOVERED{0, 28, 0, "FUM REC"},
    MADE{0, 30, 0, "MADE"}, FGATT{0, 29, 0, "ATT"}, FGLONG{0, 47, 0, "LONG"}, FGBLOCKED{0, 31, 0, "BLOCKED"},
    PUNTS{0, 35, 0, "ATT"}, PUNTYDS{0, 36, 0, "YARDS"}, PUNTAVG{2, 36, 35, "AVG"}, PUNTLONG{0, 53, 0, "LONG"},
    IN20{0, 37, 0, "IN 20"}, PUNTBLOCKED{0, 38, 0, "BLOCKED"}, KR{0, 40, 0, "ATT"}, KRYDS{0, 41, 0, "YARDS"},
    KRAVG{2, 41, 40, "AVG"}, KRTDS{0, 42, 0, "TDS"}, PR{0, 43, 0, "ATT"}, PRYDS{0, 44, 0, "YARDS"},
    PRAVG{2, 44, 43, "AVG"}, PRTDS{0, 45, 0, "TDS"}, PASSTIP{0, 46, 0, "PASS TIP"}, PASSLONG{0, 48, 0, "LONG"},
    RUNLONG{0, 49, 0, "LONG"}, RECLONG{0, 50, 0, "LONG"};

// The picture number and the count of descriptors must agree: showplayerbox fills four places for
// 320 and three for 312, so a 312 row ends in a null that is never read.
constexpr StatBoxRow PASSING1{320, "PASSING", {&ATT, &COMP, &PCT, &PASSTD}},
    PASSING2{320, "PASSING", {&COMP, &ATT, &PCT, &PASSYDS}}, PASSING3{320, "PASSING", {&COMP, &ATT, &PASSYDS, &PASSTD}},
    PASSING4{320, "PASSING", {&COMP, &ATT, &PASSTD, &INT7}}, PASSING5{320, "PASSING", {&COMP, &ATT, &PASSTD, &SACKED}},
    PASSING6{320, "PASSING", {&COMP, &ATT, &PASSLONG, &PASSTD}},
    RUSHING1{320, "RUSHING", {&RATT, &RYDS, &RAVG, &RTDS}}, RUSHING2{320, "RUSHING", {&RATT, &RYDS, &RTDS, &FUMB}},
    RUSHING3{320, "RUSHING", {&RATT, &RYDS, &RAVG, &RUNLONG}},
    RECEIVING1{320, "RECEIVING", {&REC, &RECYDS, &RECAVG, &RECTDS}},
    RECEIVING2{320, "RECEIVING", {&REC, &RECYDS, &RECAVG, &RECLONG}},
    DEFENSE1{312, "DEFENSE", {&TACKLE, &SACKS, &INT23, nullptr}}, DEFENSE2{312, "DEFENSE", {&SACKS, &HURRY, &KDNS, nullptr}},
    DEFENSE3{312, "DEFENSE", {&TACKLE, &FORCED, &RECOVERED, nullptr}},
    DEFENSE4{312, "DEFENSE", {&PASSTIP, &INT23, &TACKLE, nullptr}},
    FIELDGOAL1{312, "FIELD GOAL", {&MADE, &FGATT, &FGLONG, nullptr}},
    FIELDGOAL2{320, "FIELD GOAL", {&MADE, &FGATT, &FGBLOCKED, &FGLONG}},
    PAT{320, "PAT", {&MADE, &FGATT, &FGBLOCKED, &FGLONG}}, PUNT1{320, "PUNT", {&PUNTS, &PUNTYDS, &PUNTAVG, &PUNTLONG}},
    PUNT2{320, "PUNT", {&PUNTS, &PUNTYDS, &PUNTAVG, &IN20}}, PUNT3{320, "PUNT", {&PUNTS, &PUNTYDS, &PUNTLONG, &PUNTBLOCKED}},
    KICKRETURNS{320, "KICK RETURNS", {&KR, &KRYDS, &KRAVG, &KRTDS}},
    PUNTRETURNS{320, "PUNT RETURNS", {&PR, &PRYDS, &PRAVG, &PRTDS}};

// The game box of each column.
constexpr const StatBoxRow* GAMEROWS[STATBOX_COLUMNS] = {
    &PASSING1,    &PASSING1,    &PASSING1,    &PASSING2,    &PASSING2,    &PASSING3,    &PASSING3,    &PASSING4,
    &PASSING5,    &RUSHING1,    &RUSHING1,    &RUSHING1,    &RUSHING2,    &RECEIVING1,  &RECEIVING1,  &RECEIVING1,
    &RECEIVING1,  &RECEIVING1,  &RECEIVING1,  &DEFENSE1,    &DEFENSE2,    &DEFENSE2,    &DEFENSE1,    &DEFENSE1,
    &DEFENSE1,    &DEFENSE1,    &DEFENSE1,    &DEFENSE3,    &DEFENSE3,    &FIELDGOAL1,  &FIELDGOAL1,  &FIELDGOAL2,
    &PAT,         &PAT,         &PAT,         &PUNT1,       &PUNT1,       &PUNT2,       &PUNT3,       &PUNT3,
    &KICKRETURNS, &KICKRETURNS, &KICKRETURNS, &PUNTRETURNS, &PUNTRETURNS, &PUNTRETURNS, &DEFENSE4,    &FIELDGOAL1,
    &PASSING6,    &RUSHING3,    &RECEIVING2,  &PUNTRETURNS, &KICKRETURNS, &PUNT1,
};

// Season rows: codes 0-8 carry no statistics (number and name only).
constexpr StatBoxRow SEASONPLAIN{320, "SEASON", {nullptr, nullptr, nullptr, nullptr}},
    SEASONRUSH{312, "SEASON", {&RAVG, &RYDS, &RTDS, nullptr}}, SEASONREC{312, "SEASON", {&REC, &RECYDS, &RECTDS, nullptr}},
    SEASONDEF{312, "SEASON", {&TACKLE, &SACKS, &INT23, nullptr}};

// Comparison groups (position codes 0, 1 and 3).
struct CompareGroup {
    // Sent as the first text of the comparison item, ahead of the column headings.
    const char* title;
    // Upper and lower heading lines of the three figures; they are sent in pairs, upper[k]
    // directly before lower[k]. A heading with one line uses a blank for the other so the pairs
    // stay in step.
    const char* upper[3];
    const char* lower[3];
    // Indexes into a player's row of TeamRecord::stats. In the first two groups they also decide
    // who qualifies for the list.
    uint8_t columns[3];
};
// Indexed by the group number worked out in DISP_showleaders, not by position code: position 3
// uses entry 2.
constexpr CompareGroup GROUPS[3] = {
    {"PASSING COMPARISON", {"PASS", "PASS", "PASS"}, {"ATT", "COMP", "YDS"}, {3, 4, 5}},
    {"RUSHING COMPARISON", {"RUSH", "RUSH", "RUSH"}, {"ATT", "YDS", "TDS"}, {9, 10, 11}},
    {"RECEIVING COMPARISON", {"CATCH", "REC", "REC"}, {" ", "YDS", "TDS"}, {13, 14, 15}},
};

// Team statistic lines: title, picture, line count, columns and labels.
struct TeamLine {
    const char* title;
    uint16_t picture;
    // How many entries of columns and labels are used; the rest stay zero or null and must not be
    // read.
    uint8_t lines;
    // Column codes of teamvalue, which are a different numbering from the player statistic
    // columns.
    uint8_t columns[4];
    const char* labels[4];
};
// Indexed by the kind given to DISP_showstatline, so the order is part of the interface. Entry 1
// is also read directly by DISP_showgamestats, which shows it for one team only.
constexpr TeamLine TEAMLINES[STATLINE_KINDS] = {
    {"PENALTIES", 464, 1, {4}, {"PENALTIES"}},
    {"RED ZONE", 456, 4, {0, 1, 2, 3}, {"TRIPS", "TDS", "FGS", "TD %"}},
    {"THIRD DOWNS", 464, 3, {5, 6, 7}, {"ATT", "CONV.", "PCT "}},
    {"FIRST DOWNS", 464, 1, {8}, {"FIRST DOWNS"}},
    {"GIVEAWAYS", 464, 1, {9}, {"TURNOVERS"}},
    {"PLAY SELECTION", 464, 2, {13, 11}, {"RUSH ", "PASS "}},
    {"TIME OF POSSESSION", 464, 1, {10}, {"TIME OF POSSESSION"}},
};

// Texts of the box being built.
struct BoxTexts {
    // Has the same size as the args arrays of the callers, so pointers() cannot overrun them. The
    // largest use is the comparison: 1 title, 6 headings and 3 rows of 2 players with 4 texts
    // each, 31 in all.
    std::string strings[40];
    int count = 0;
    // Texts beyond the fortieth are dropped without notice.
    void add(const std::string& text)
    {
        if (count < 40)
            strings[count++] = text;
    }
    // The pointers lead into the strings held here, so the object must stay alive and unchanged
    // until the display call has returned. Entries of out from count onwards are left unset, which
    // is why count is passed along with them.
    void pointers(const char** out) const
    {
        for (int i = 0; i < count; i++)
            out[i] = strings[i].c_str();
    }
};

// Gives null for a side other than 0 or 1, a team without a record or a slot outside the roster,
// so callers need only one test.
const PlayerEntry* entryof(int32_t team, int32_t slot)
{
    const TeamRecord* record = team == 0 || team == 1 ? TEAM_data(team) : nullptr;
    if (!record || slot < 0 || slot >= ROSTER_SLOTS)
        return nullptr;
    return &record->players[slot];
}

// The length is bounded by the field, so a name that fills it without a terminating zero is still
// read correctly.
std::string nametext(const PlayerEntry& entry) { return std::string(entry.name, strnlen(entry.name, sizeof entry.name)); }

std::string shortname(int side)
{
    const TeamRecord* team = TEAM_data(side);
    return team ? std::string(team->header.shortname, strnlen(team->header.shortname, sizeof team->header.shortname))
                : std::string();
}

// What the user pointer of gamevalue and seasonvalue refers to. It lives on the caller's stack, so
// a reader may use it only during the call.
struct PlayerRef {
    int32_t team, slot;
};

// Reader for the current game. Anything out of range counts as 0, so a box still gets a figure and
// the stats array is never indexed outside its bounds.
int32_t gamevalue(int32_t column, const void* user)
{
    const auto* ref = static_cast<const PlayerRef*>(user);
    const TeamRecord* record = TEAM_data(ref->team);
    if (!record || column < 0 || column >= STAT_CATEGORIES || ref->slot < 0 || ref->slot >= ROSTER_SLOTS)
        return 0;
    return record->stats[ref->slot][column];
}

// Reader for the season. Figures are kept by player id rather than roster slot, so the slot is
// translated first; id 0xFFFF gives 0 without a lookup.
int32_t seasonvalue(int32_t column, const void* user)
{
    const auto* ref = static_cast<const PlayerRef*>(user);
    const TeamRecord* record = TEAM_data(ref->team);
    if (!record || ref->slot < 0 || ref->slot >= ROSTER_SLOTS || record->ids[ref->slot] == 0xFFFF)
        return 0;
    return STAT_get(record->ids[ref->slot], column);
}

// Places the box's side objects for a player's box and shows it.
int16_t showplayerbox(const StatBoxRow& row, int32_t team, int32_t slot, StatReader reader)
{
    const PlayerEntry* entry = entryof(team, slot);
    if (!entry)
        return -1;
    PlayerRef ref{team, slot};
    BoxTexts texts;
    // The order of texts is fixed: jersey number, name, a label and value for each place, then the
    // title. A four-place box has 2 + 8 + 1 = 11 texts, a three-place box 9.
    texts.add(PLAYER_isempty(*entry) ? std::string() : std::to_string(entry->jersey));
    texts.add(nametext(*entry));
    int places = row.picture == 320 ? 4 : 3;
    for (int i = 0; i < places; i++) {
        // An empty place still adds two empty texts; leaving them out would move the title and
        // later figures into the wrong fields.
        const StatDesc* stat = row.stats[i];
        char value[16] = "";
        if (stat)
            DISP_statvalue(value, *stat, reader, &ref);
        texts.add(stat ? stat->label : "");
        texts.add(value);
    }
    texts.add(row.title);
    const char* args[40];
    texts.pointers(args);
    ObjRecord* portrait = nullptr;
    const TeamRecord* record = TEAM_data(team);
    // The portrait is used only when the id it was loaded for equals the one read for this team
    // and slot. Otherwise null is passed, so the box does not show another player's face.
    if (record && DISP_portraitid() >= 0 && DISP_portraitid() == TEAM_readbe16(team, slot))
        portrait = DISP_portraitobject();
    return DISP_msgbox(row.picture, team, args, texts.count, nullptr, portrait);
}

// Translates the column codes of TEAMLINES into the team's counters; an unknown code gives 0.
int32_t teamvalue(const TeamRecord& team, int32_t column)
{
    const int16_t* t = team.teamtotals;
    switch (column) {
    case 0: return t[TC_REDZONE];
    case 1: return t[TC_REDZONETD];
    case 2: return t[TC_REDZONEFG];
    // The zero test avoids a division by zero before the first trip. The product is formed before
    // the integer division, which cuts off the fraction: 2 of 3 gives 66.
    case 3: return t[TC_REDZONE] ? t[TC_REDZONETD] * 100 / t[TC_REDZONE] : 0;
    case 4: return t[TC_PENALTIES];
    case 5: return t[TC_THIRDATT];
    case 6: return t[TC_THIRDCONV];
    case 7: return t[TC_THIRDATT] ? t[TC_THIRDCONV] * 100 / t[TC_THIRDATT] : 0;
    case 8: return t[TC_FIRSTDOWNS];
    case 9: return t[TC_TURNOVERS];
    // Read as unsigned so that a total above 32767 does not turn negative.
    case 10: return uint16_t(t[TC_POSSESSION]);
    case 11:
    case 12: return t[TC_KIND2];
    case 13:
    case 14: return t[TC_KIND1];
    default: return 0;
    }
}

// Columns 3 and 7 are percentages and column 10 is a time in seconds shown as minutes and seconds:
// 754 becomes "12:34". The others are plain numbers.
std::string teamtext(const TeamRecord& team, int32_t column)
{
    int32_t value = teamvalue(team, column);
    char text[16];
    if (column == 3 || column == 7)
        DISP_percent(text, value);
    else if (column == 10)
        std::snprintf(text, sizeof text, "%d:%02d", value / 60, value % 60);
    else
        std::snprintf(text, sizeof text, "%d", value);
    return text;
}

}  // namespace

const StatBoxRow* DISP_statboxrow(int32_t column)
{
    return column >= 0 && column < STATBOX_COLUMNS ? GAMEROWS[column] : nullptr;
}

// The ranges are tested in rising order, so each test needs only its upper limit: 9 to 12 give
// rushing, 13 to 15 receiving, and everything above falls through to defence.
const StatBoxRow* DISP_seasonrow(int32_t code)
{
    if (code < 0)
        return nullptr;
    if (code <= 8)
        return &SEASONPLAIN;
    if (code <= 12)
        return &SEASONRUSH;
    if (code <= 15)
        return &SEASONREC;
    return &SEASONDEF;
}

void DISP_statvalue(char* text, const StatDesc& stat, StatReader reader, const void* user)
{
    // Both columns are read for every kind. Plain statistics have 0 as column2, so the reader must
    // accept that column even though its value is then unused.
    int32_t a = reader(stat.column1, user);
    int32_t b = reader(stat.column2, user);
    switch (stat.kind) {
    case 1:
        // The product is taken in 64 bits because a season total times 100 could exceed 32. With a
        // = 7 and b = 12 the result is 58; b = 0 gives 0.
        DISP_percent(text, b ? int32_t(int64_t(a) * 100 / b) : 0);
        return;
    case 2: {
        // The ratio comes packed, with the whole part in the upper 16 bits and the tenth in the
        // low four. A whole part of 0 cannot carry a sign, so the minus is written separately for
        // a negative a: whole 0 and tenth 3 print as "-0.3".
        int32_t tenths = STAT_ratiotenths(a, b);
        std::snprintf(text, 16, "%s%d.%d", a < 0 && tenths >> 16 == 0 ? "-" : "", int16_t(tenths >> 16), tenths & 0xF);
        return;
    }
    case 3: {
        // The rating always uses columns 3 to 7 and ignores the two columns of the descriptor. The
        // upper half is the whole part and the lower half is printed as the decimal.
        uint32_t rating = STAT_rating(reader(3, user), reader(4, user), reader(5, user), reader(6, user), reader(7, user));
        std::snprintf(text, 16, "%u.%u", rating >> 16, rating & 0xFFFF);
        return;
    }
    default:
        std::snprintf(text, 16, "%d", a);
    }
}

int16_t DISP_showstatbox(int32_t column, int32_t team, int32_t slot)
{
    const StatBoxRow* row = DISP_statboxrow(column);
    if (!row)
        return -1;
    return showplayerbox(*row, team, slot, gamevalue);
}

int16_t DISP_showleaderbox(int32_t code, int32_t team, int32_t slot)
{
    const StatBoxRow* row = DISP_seasonrow(code);
    if (!row)
        return -1;
    // The figure that decides whether a season box is worth showing: yards for codes 9 to 12,
    // catches for 13 to 15, tackles above that. Codes 0 to 8 have no descriptor and skip the test.
    const StatDesc* test = code <= 12 ? row->stats[1] : row->stats[0];
    PlayerRef ref{team, slot};
    // With a season value of 0 the game box of the current milestone is shown instead. It takes
    // its column, side and slot from STAT_note, not from the arguments.
    if (test && seasonvalue(test->column1, &ref) == 0) {
        const StatNote& note = STAT_note();
        return DISP_showstatbox(note.category, note.side, note.row);
    }
    return showplayerbox(*row, team, slot, seasonvalue);
}

int16_t DISP_showleaders()
{
    const StatNote& note = STAT_note();
    const PlayerEntry* milestone = entryof(note.side, note.row);
    if (!milestone)
        return -1;
    int position = PLAYER_poscode(*milestone);
    // Only position codes 0, 1 and 3 have a comparison; for any other player nothing is shown.
    int group = position == 0 ? 0 : position == 1 ? 1 : position == 3 ? 2 : -1;
    if (group < 0)
        return -1;
    const CompareGroup& g = GROUPS[group];
    int lists[2][3];
    int counts[2] = {0, 0};
    for (int side = 0; side < 2; side++) {
        const TeamRecord* team = TEAM_data(side);
        if (!team)
            return -1;
        // Passers and runners are taken in roster order, up to three a side, and are not ranked by
        // their figures.
        if (group < 2) {
            for (int slot = 0; slot < ROSTER_SLOTS && counts[side] < 3; slot++) {
                if (PLAYER_isempty(team->players[slot]))
                    continue;
                const int16_t* s = team->stats[slot];
                bool any = s[g.columns[0]] || s[g.columns[1]] || s[g.columns[2]];
                // A runner needs at least two attempts, so a single carry does not put him on the
                // list; a passer needs just one figure that is not zero.
                if (any && (group == 0 || s[9] > 1))
                    lists[side][counts[side]++] = slot;
            }
        } else {
            // The three best catchers, earlier roster slots first among equals.
            bool taken[ROSTER_SLOTS] = {};
            for (int pick = 0; pick < 3; pick++) {
                int best = -1;
                for (int slot = 0; slot < ROSTER_SLOTS; slot++) {
                    if (taken[slot] || PLAYER_isempty(team->players[slot]) || team->stats[slot][13] <= 0)
                        continue;
                    // The strict comparison keeps the earlier slot on a tie. Catches of 5, 7 and 7
                    // in slots 10, 11 and 12 give the order 11, 12, 10.
                    if (best < 0 || team->stats[slot][13] > team->stats[best][13])
                        best = slot;
                }
                if (best < 0)
                    break;
                taken[best] = true;
                lists[side][counts[side]++] = best;
            }
        }
    }
    // Each row pairs one player from each side, so the shorter list sets the number of rows: 3
    // against 1 gives one row. Beyond counts[side] the entries of lists are uninitialised.
    int rows = counts[0] < counts[1] ? counts[0] : counts[1];
    if (rows == 0)
        return -1;
    BoxTexts texts;
    texts.add(g.title);
    for (int k = 0; k < 3; k++) {
        texts.add(g.upper[k]);
        texts.add(g.lower[k]);
    }
    // Rows are the outer loop, so the texts alternate between the sides: name and three figures of
    // side 0, then the same for side 1.
    for (int row = 0; row < rows; row++)
        for (int side = 0; side < 2; side++) {
            const TeamRecord* team = TEAM_data(side);
            int slot = lists[side][row];
            texts.add(nametext(team->players[slot]));
            for (int k = 0; k < 3; k++)
                texts.add(std::to_string(team->stats[slot][g.columns[k]]));
        }
    const char* args[40];
    texts.pointers(args);
    DISP_clearsideobjects();
    for (int side = 0; side < 2; side++) {
        const TeamRecord* team = TEAM_data(side);
        DISP_setsideobject(side ? DISPPLACE_LOGO2 : DISPPLACE_LOGO, TEAM_artobject(team->art[TEAMART_LOGO]));
        DISP_setsideobject(side ? DISPPLACE_SECOND1 : DISPPLACE_SECOND0, TEAM_artobject(team->art[TEAMART_IMAGE]));
    }
    DISP_markside();
    int16_t item = DISP_makeitem(DISPPIC_COMPARE, args, texts.count, DISP_gettextstyle(), 4);
    // Children 101 to 103 take the colour of side 0 and 104 to 106 that of side 1, matching the
    // order in which the texts were added.
    DISP_colourchildren(item, 101, 103, TEAM_colour(TEAM_data(0)->header.teamid));
    DISP_colourchildren(item, 104, 106, TEAM_colour(TEAM_data(1)->header.teamid));
    // The item is laid out for 640 by 480; this centres it across the screen and sets it against
    // the lower edge. At 800 by 600 it moves to 80, 120.
    DISP_moveitem(item, (screenwidth() - 640) / 2, screenheight() - 480);
    return item;
}

int16_t DISP_showstatline(int32_t kind)
{
    if (kind < 0 || kind >= STATLINE_KINDS)
        return -1;
    // A team line never replaces something already on show; it gives way to a message box, a
    // centre item or a pre-snap item.
    if (DISP_hasmsgbox() || DISP_centreitem() != -1 || DISP_presnapitem() != -1)
        return -1;
    // The red zone line is handed over only after the tests above, which DISP_showgamestats does
    // not make itself.
    if (kind == 1)
        return DISP_showgamestats();
    const TeamLine& line = TEAMLINES[kind];
    const TeamRecord* visitors = TEAM_data(1);
    const TeamRecord* home = TEAM_data(0);
    if (!visitors || !home)
        return -1;
    BoxTexts texts;
    texts.add(line.title);
    // Visitors, side 1, come before the home team, and the values of each line below follow the
    // same order.
    texts.add(shortname(1));
    texts.add(shortname(0));
    for (int i = 0; i < line.lines; i++) {
        texts.add(line.labels[i]);
        texts.add(teamtext(*visitors, line.columns[i]));
        texts.add(teamtext(*home, line.columns[i]));
    }
    const char* args[40];
    texts.pointers(args);
    int16_t item = DISP_makeitem(line.picture, args, texts.count, nullptr, 3);
    DISP_moveitem(item, (screenwidth() - 640) / 2, screenheight() - 480);
    return item;
}

int16_t DISP_showgamestats()
{
    // Any value of offenceside other than 1 is treated as side 0.
    int side = offenceside == 1 ? 1 : 0;
    const TeamRecord* team = TEAM_data(side);
    if (!team)
        return -1;
    const TeamLine& line = TEAMLINES[1];
    BoxTexts texts;
    texts.add(line.title);
    texts.add(shortname(side));
    // With a single team each line adds only a label and one value, so the list has 2 + 2 * 4 = 10
    // texts.
    for (int i = 0; i < line.lines; i++) {
        texts.add(line.labels[i]);
        texts.add(teamtext(*team, line.columns[i]));
    }
    const char* args[40];
    texts.pointers(args);
    DISP_clearsideobjects();
    DISP_setsideobject(DISPPLACE_LOGO, TEAM_artobject(team->art[TEAMART_LOGO]));
    DISP_setsideobject(DISPPLACE_PORTRAIT, TEAM_artobject(team->art[TEAMART_IMAGE]));
    DISP_markside();
    int16_t item = DISP_makeitem(line.picture, args, texts.count, DISP_gettextstyle(), 3);
    DISP_colourchildren(item, 102, 110, TEAM_colour(team->header.teamid));
    DISP_moveitem(item, (screenwidth() - 640) / 2, screenheight() - 480);
    return item;
}

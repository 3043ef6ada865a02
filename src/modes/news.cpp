/*
 * Keeps each franchise team's news as compact type-and-value items and turns them into sentences
 * on demand. An item enters through NEWS_add, is worded by compose from the current league data
 * and wrapped by TEXT_format; text made only for counting is freed at once. The store and the
 * index of line counts are the shared state, and the index follows additions and removals only
 * while it is open. NEWS_finditem and NEWS_pick use it to turn a line number into an item.
 * NEWS_create has to come first, as without a store nothing is added, formatted or found.
 */
#include "modes/news.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/random.h"
#include "frontend/frontend.h"
#include "league/gameteams.h"
#include "league/playerindex.h"
#include "league/players.h"
#include "modes/contracts.h"
#include "modes/franchise.h"
#include "ui/textformats.h"

namespace {

// The front end's text slot, whose font measures the lines.
constexpr int32_t NEWS_TEXTSLOT = 0;

// An item's value picks the text by its position here. compose passes the number of texts as a
// plain 5, so adding or dropping one means changing that number too.
const char* const WARNINGS[] = {
    "IF THE ~A ~B DON'T IMPROVE SOON, THE OWNERSHIP MAY BE LOOKING TO MAKE A COACHING CHANGE.",
    "TO BE A COACH IN THE PGX, YOU MUST WIN.  IF THE ~A ~B COACH DOESN'T WIN SOON, HE'LL BE OUT OF A JOB.",
    "THE ~A ~B HAVE NOT MET THE OWNER'S EXPECTATIONS SO FAR.  THE COACH'S JOB MAY BE IN JEOPARDY.",
    "THE ~A ~B HAVE BEEN MEDIOCRE LATELY; IF THEY DON'T STEP IT UP, THE COACH MAY BE OUT OF A JOB.",
    "WITH THE POOR PERFORMANCE OF ~A ~B THIS SEASON, OWNERSHIP MAY BE LOOKING TO MAKE A COACHING CHANGE."};
// Chosen like the warnings, with the plain 3 in compose as the count.
const char* const FIRINGS[] = {
    "THE ~A ~B COACH HAS BEEN REPLACED DUE TO THE TEAM'S POOR PERFORMANCE.",
    "THE ~A ~B COACH HAS BEEN FIRED.  HOPEFULLY THE NEW COACH CAN TURN THE TEAM AROUND.",
    "AFTER MUCH SPECULATION, THE ~A ~B COACH HAS BEEN REPLACED."};
// Placeholders follow the order in which compose fills the arguments: the player's position and
// name, the team's city and name, then the years.
const char* const RETIRED_AGE = "~A ~B OF THE ~C ~D HAS RETIRED AFTER ~E YEAR(S) AS A PRO PLAYER.";
// Uses the same first four arguments as RETIRED_AGE, so compose can return it before the years are
// added.
const char* const RETIRED_INJURY = "~A ~B OF THE ~C ~D HAS RETIRED DUE TO A CAREER-ENDING INJURY.";
const char* const RESIGNED = "~A ~B RE-SIGNED ~C ~D TO A ~E YEAR, ~F/YR CONTRACT.";
const char* const HOLDOUT = "~A ~B OF THE ~C ~D IS HOLDING OUT FOR A BETTER CONTRACT.";
const char* const RELEASED = "~A ~B RELEASED ~C ~D.";
const char* const TRADEPLAYERS = "~A ~B TRADED ~C ~D TO THE ~E ~F FOR ~G ~H.";
const char* const SUMMARY =
    "~A ~B TRADED ~C PLAYER(S) AND ~D DRAFT PICK(S) TO THE ~E ~F FOR ~G PLAYER(S) AND ~H DRAFT PICK(S).";
// Has the same argument order as RESIGNED, because one branch of compose fills both.
const char* const SIGNED = "~A ~B SIGNED ~C ~D TO A ~E YEAR, ~F/YR CONTRACT.";
// Pick trades, by round only (outside the off-season) and by number and round (inside it): pick for
// pick (their / named given x their / named received), player for pick, pick for player.
const char* const PICKS_BYROUND[8] = {
    "~A ~B TRADED THEIR ROUND ~C DRAFT PICK TO THE ~D ~E FOR THEIR ROUND ~F DRAFT PICK.",
    "~A ~B TRADED THE ~C ~D ROUND ~E DRAFT PICK TO THE ~F ~G FOR THEIR ROUND ~H DRAFT PICK.",
    "~A ~B TRADED THEIR ROUND ~C DRAFT PICK TO THE ~D ~E FOR THE ~F ~G ROUND ~H DRAFT PICK.",
    "~A ~B TRADED THE ~C ~D ROUND ~E DRAFT PICK TO THE ~F ~G FOR THE ~H ~I ROUND ~J DRAFT PICK.",
    "~A ~B TRADED ~C ~D TO THE ~E ~F FOR THEIR ROUND ~G DRAFT PICK.",
    "~A ~B TRADED ~C ~D TO THE ~E ~F FOR THE ~G ~H ROUND ~I DRAFT PICK.",
    "~A ~B TRADED THEIR ROUND ~C DRAFT PICK TO THE ~D ~E FOR ~F ~G.",
    "~A ~B TRADED THE ~C ~D ROUND ~E DRAFT PICK TO THE ~F ~G FOR ~H ~I."};
// The eight forms stand in the same order as in PICKS_BYROUND, so one form number serves both
// tables. Each pick takes one argument more here, its number ahead of its round.
const char* const PICKS_BYNUMBER[8] = {
    "~A ~B TRADED THEIR DRAFT PICK ~C IN ROUND ~D TO THE ~E ~F FOR THEIR DRAFT PICK ~G IN ROUND ~H.",
    "~A ~B TRADED THE ~C ~D DRAFT PICK ~E IN ROUND ~F TO THE ~G ~H FOR THEIR DRAFT PICK ~I IN ROUND ~J.",
    "~A ~B TRADED THEIR DRAFT PICK ~C IN ROUND ~D TO THE ~E ~F FOR THE ~G ~H DRAFT PICK ~I IN ROUND ~J.",
    "~A ~B TRADED THE ~C ~D DRAFT PICK ~E IN ROUND ~F TO THE ~G ~H FOR THE ~I ~J DRAFT PICK ~K IN ROUND ~L.",
    "~A ~B TRADED ~C ~D TO THE ~E ~F FOR THEIR DRAFT PICK ~G IN ROUND ~H.",
    "~A ~B TRADED ~C ~D TO THE ~E ~F FOR THE ~G ~H DRAFT PICK ~I IN ROUND ~J.",
    "~A ~B TRADED THEIR DRAFT PICK ~C IN ROUND ~D TO THE ~E ~F FOR ~G ~H.",
    "~A ~B TRADED THE ~C ~D DRAFT PICK ~E IN ROUND ~F TO THE ~G ~H FOR ~I ~J."};

// Owned here: NEWS_create allocates it, NEWS_free deletes it and sets it back to null.
NewsStore* store;
// Null while no index is open; NEWS_add and NEWS_clearitem then skip the line counting, and
// NEWS_init later counts everything afresh.
NewsIndex* newsindex;

bool teamok(int t) { return t >= 0 && t < NEWS_TEAMS; }

// The arguments of one text, filled in order.
class Args {
public:
    // The first text is ~A, the second ~B, and so on. Anything past the 26th overwrites the last
    // entry instead of running off the array.
    void text(const std::string& s) { values[n < 26 ? n++ : 25] = s; }
    void number(int v) { text(std::to_string(v)); }
    // A team reads as its city (the location's first part) and its name.
    void team(int t)
    {
        // Both arguments are filled even without a team entry, so the letters after them stay in
        // step. strnlen allows for a field that uses all 20 characters and has no terminator.
        const TeamEntry* entry = TEAM_headerptr(uint16_t(t));
        text(entry ? std::string(entry->header.location1, strnlen(entry->header.location1, 20)) : "");
        text(entry ? std::string(entry->header.name, strnlen(entry->header.name, 20)) : "");
    }
    void player(const PlayerEntry& p)
    {
        // A position without a short name still takes up its argument, or the player's name would
        // slide into the wrong placeholder.
        const char* position = POS_shortname(PLAYER_poscode(p));
        text(position ? position : "");
        text(std::string(p.name, strnlen(p.name, sizeof p.name)));
    }
    void money(int units)
    {
        char buffer[24];
        formatmoney(units, buffer, sizeof buffer);
        text(buffer);
    }
    TextArgs record()
    {
        // The pointers lead into this object's own strings, so the record holds only while the
        // Args lives and gets no further text.
        for (int i = 0; i < n; i++)
            pointers[i] = values[i].c_str();
        return TextArgs{n, pointers};
    }

private:
    std::string values[26];
    const char* pointers[26] = {};
    int n = 0;
};

// The roster slot of a player on league team t, -1 when he is not on it.
int rosterslot(int t, uint16_t id)
{
    if (!teamok(t) || id == PLAYERID_NONE)
        return -1;
    // Static, so each call overwrites it. The search stops at the first empty slot and relies on
    // the roster being packed from slot 0.
    static uint16_t ids[ROSTER_SLOTS];
    TEAM_loadroster(uint16_t(t), ids);
    for (int s = 0; s < ROSTER_SLOTS && ids[s] != PLAYERID_NONE; s++)
        if (ids[s] == id)
            return s;
    return -1;
}

// Accepting either side lets a trade be worded both before and after the player has changed teams.
bool onrosters(uint16_t id, int a, int b) { return rosterslot(a, id) >= 0 || rosterslot(b, id) >= 0; }

// The record of a known player; null for an id that names nobody (an empty record comes back).
const PlayerEntry* playerof(uint32_t id)
{
    if (id >= PLAYERID_NONE)
        return nullptr;
    const PlayerEntry* p = ROST_player(uint16_t(id));
    return p && !PLAYER_isempty(*p) ? p : nullptr;
}

bool inoffseason()
{
    // Without a franchise the answer is false, which makes trade texts name picks by round only.
    const FranchiseRec* r = FRAN_get();
    return r && r->phase >= 8 && r->phase <= 19;
}

// A pick's words: its original team named (or "THEIR" when that is `owner`), then round only or
// number and round. False for a pick index outside the table.
struct Pick {
    bool theirs;
    int original, number, round;
};
// The index runs through one round's picks before the next. With 31 teams, index 35 is number 35 %
// 31 + 1 = 5 in round 35 / 31 + 1 = 2.
bool pickof(int p, int owner, Pick* out)
{
    const FranchiseRec* r = FRAN_get();
    if (p < 0 || p >= FRAN_PICKS)
        return false;
    // Without a franchise record the pick counts as the owner's own, so the text says THEIR.
    int original = r ? r->picks[p][0] : owner;
    if (original != owner && !teamok(original))
        return false;
    *out = {original == owner, original, p % FRAN_TEAMS + 1, p / FRAN_TEAMS + 1};
    return true;
}
void pickargs(Args& args, const Pick& pick, bool bynumber)
{
    // An own pick adds no team, since its template has the word THEIR in that place; the other
    // arguments then move up two letters.
    if (!pick.theirs)
        args.team(pick.original);
    if (bynumber)
        args.number(pick.number);
    args.number(pick.round);
}

int drawvariant(uint32_t value, int count)
{
    if (value < uint32_t(count))
        return int(value);
    return int(RAND_range(1, uint32_t(count), RAND_HERE));
}

// The template and arguments of an item; null when the item gives no text.
const char* compose(int t, const NewsItem& item, Args& args)
{
    // The item holds little more than ids, so the wording uses rosters, contracts and picks as
    // they stand at formatting time. The same item can give a text now and none later.
    const uint32_t v = item.value;
    switch (item.type) {
    case NEWS_WARNING:
        args.team(t);
        return WARNINGS[drawvariant(v, 5)];
    case NEWS_FIRED:
        args.team(t);
        return FIRINGS[drawvariant(v, 3)];
    case NEWS_RETIRED: {
        // The player id sits in bits 16 to 28 and the cause in the low five bits, where 1 selects
        // the injury text.
        const PlayerEntry* p = playerof(v >> 16 & 0x1FFF);
        if (!p)
            return nullptr;
        args.player(*p);
        args.team(t);
        if ((v & 0x1F) == 1)
            return RETIRED_INJURY;
        args.number(p->ratings[RATING_YEARSPRO]);
        return RETIRED_AGE;
    }
    case NEWS_RESIGNED:
    case NEWS_SIGNED: {
        uint16_t id = uint16_t(v & 0x1FFF);
        // Contracts are stored by team and slot, so a player who has left the team has no terms to
        // quote and the item gives no text.
        int slot = rosterslot(t, id);
        const FranchiseRec* r = FRAN_get();
        if (slot < 0 || !r)
            return nullptr;
        ContractWord w = r->contracts[t][slot];
        args.team(t);
        args.player(*ROST_player(id));
        // Expired and held-out contracts carry negative years, which would read badly in a
        // sentence and are shown as 0.
        args.number(std::max(0, CONTRACT_years(w)));
        args.money(CONTRACT_salary(w));
        return item.type == NEWS_SIGNED ? SIGNED : RESIGNED;
    }
    case NEWS_HOLDOUT: {
        uint16_t id = uint16_t(v & 0x1FFF);
        if (rosterslot(t, id) < 0)
            return nullptr;
        args.player(*ROST_player(id));
        args.team(t);
        return HOLDOUT;
    }
    case NEWS_RELEASED: {
        // Looked up by id alone, because a released player is no longer on the team's roster.
        const PlayerEntry* p = playerof(v & 0x1FFF);
        if (!p)
            return nullptr;
        args.team(t);
        args.player(*p);
        return RELEASED;
    }
    case NEWS_TRADEPLAYERS:
    case NEWS_TRADEPICKS:
    case NEWS_TRADEPLAYERFORPICK:
    case NEWS_TRADEPICKFORPLAYER: {
        int given, other, received;
        NEWS_tradefields(v, &given, &other, &received);
        if (!teamok(other))
            return nullptr;
        // The type alone tells whether each of the two 13-bit numbers is a player id or a pick
        // index.
        bool givenisplayer = item.type == NEWS_TRADEPLAYERS || item.type == NEWS_TRADEPLAYERFORPICK;
        bool receivedisplayer = item.type == NEWS_TRADEPLAYERS || item.type == NEWS_TRADEPICKFORPLAYER;
        if (givenisplayer && !onrosters(uint16_t(given), t, other))
            return nullptr;
        if (receivedisplayer && !onrosters(uint16_t(received), t, other))
            return nullptr;
        bool bynumber = inoffseason();
        Pick givenpick{}, receivedpick{};
        // Each pick is compared with the team giving it up: t for the one given, other for the one
        // received. These checks precede the first argument, so a rejected trade leaves args
        // untouched.
        if (!givenisplayer && !pickof(given, t, &givenpick))
            return nullptr;
        if (!receivedisplayer && !pickof(received, other, &receivedpick))
            return nullptr;
        args.team(t);
        if (givenisplayer)
            args.player(*ROST_player(uint16_t(given)));
        else
            pickargs(args, givenpick, bynumber);
        args.team(other);
        if (receivedisplayer)
            args.player(*ROST_player(uint16_t(received)));
        else
            pickargs(args, receivedpick, bynumber);
        if (item.type == NEWS_TRADEPLAYERS)
            return TRADEPLAYERS;
        // Pick for pick uses forms 0 to 3, adding 1 when the given pick is named after another
        // team and 2 when the received one is. A named pick given for the other team's own is 1 +
        // 0 = 1. Player for pick uses 4 and 5, pick for player 6 and 7.
        int form = item.type == NEWS_TRADEPICKS ? (givenpick.theirs ? 0 : 1) + (receivedpick.theirs ? 0 : 2)
                   : item.type == NEWS_TRADEPLAYERFORPICK ? 4 + (receivedpick.theirs ? 0 : 1)
                                                           : 6 + (givenpick.theirs ? 0 : 1);
        return bynumber ? PICKS_BYNUMBER[form] : PICKS_BYROUND[form];
    }
    case NEWS_TRADESUMMARY: {
        // The shifts mirror NEWS_summaryvalue and have to change together with it.
        int other = int(v >> 23 & 0x1F);
        if (!teamok(other))
            return nullptr;
        args.team(t);
        args.number(int(v >> 30 & 3));
        args.number(int(v >> 28 & 3));
        args.team(other);
        args.number(int(v >> 21 & 3));
        args.number(int(v & 3));
        return SUMMARY;
    }
    default:
        return nullptr;
    }
}

// Lines the item gives (formatting it for the count when it has none).
int linesof(int t, NewsItem& item)
{
    // An item that came in unformatted leaves that way, so counting the whole league does not keep
    // every text in memory.
    bool had = item.lines != nullptr;
    if (!had)
        NEWS_formatitem(t, &item);
    int n = item.lines ? item.lines->count : 0;
    if (!had)
        NEWS_freeitemtext(&item);
    return n;
}

// Adds (sign 1) or removes (sign -1) n lines in all four totals together; NEWS_pick relies on the
// type totals agreeing with the team counts. One team and type can reach 60 items x 3 lines = 180,
// which fits the byte. The clamp at 0 keeps a subtraction from wrapping round.
void countlines(int t, const NewsItem& item, int n, int sign)
{
    if (!newsindex || !teamok(t) || item.type >= NEWS_TYPES || n == 0)
        return;
    newsindex->lines[t][item.type] = uint8_t(std::max(0, newsindex->lines[t][item.type] + sign * n));
    newsindex->teamlines[t] = uint16_t(std::max(0, newsindex->teamlines[t] + sign * n));
    newsindex->typelines[item.type] = uint16_t(std::max(0, newsindex->typelines[item.type] + sign * n));
    newsindex->total = uint16_t(std::max(0, newsindex->total + sign * n));
}

}  // namespace

// Ids above 8191 and teams above 31 lose their high bits. Given 100, team 5 and received 200 make
// 100 + (5 << 13) + (200 << 18) = 0x320A064.
uint32_t NEWS_tradevalue(int given, int team, int received)
{
    return uint32_t(given & 0x1FFF) | uint32_t(team & 0x1F) << 13 | uint32_t(received & 0x1FFF) << 18;
}

// Undoes NEWS_tradevalue; a caller passes null for a field it does not want.
void NEWS_tradefields(uint32_t value, int* given, int* team, int* received)
{
    if (given)
        *given = int(value & 0x1FFF);
    if (team)
        *team = int(value >> 13 & 0x1F);
    if (received)
        *received = int(value >> 18 & 0x1FFF);
}

// Each count has two bits, so 4 would be stored as 0. Two players and one pick given to team 5 for
// one player and three picks make 0x92A00003.
uint32_t NEWS_summaryvalue(int playersgiven, int picksgiven, int team, int playersreceived, int picksreceived)
{
    return uint32_t(playersgiven & 3) << 30 | uint32_t(picksgiven & 3) << 28 | uint32_t(team & 0x1F) << 23 |
           uint32_t(playersreceived & 3) << 21 | uint32_t(picksreceived & 3);
}

void NEWS_create(int width)
{
    NEWS_free();
    store = new NewsStore{};
    // The type is set explicitly because a zeroed item would read as NEWS_WARNING, whose value is
    // 0.
    for (NewsTeamList& list : store->teams)
        for (NewsItem& item : list.items)
            item = {NEWS_EMPTY, nullptr, 0, 0};
    store->warningtexts = uint8_t(std::size(WARNINGS));
    store->firingtexts = uint8_t(std::size(FIRINGS));
    store->width = uint16_t(width);
}

// Items have no destructor, so their lines are released one by one before the store goes. The
// index goes too, as its counts describe that store.
void NEWS_free()
{
    NEWS_freeindex();
    if (!store)
        return;
    for (NewsTeamList& list : store->teams)
        for (NewsItem& item : list.items)
            NEWS_freeitemtext(&item);
    delete store;
    store = nullptr;
}

NewsStore* NEWS_getstore() { return store; }

// Affects later formatting only. Lines already made and counts already in an open index keep the
// old wrapping until NEWS_init counts again.
void NEWS_setwidth(int width)
{
    if (store)
        store->width = uint16_t(width);
}

// Compares addresses, so the pointer has to lead into the store itself; a copy of an item gives
// -1.
int NEWS_itemteam(const NewsItem* item)
{
    if (!store || !item)
        return -1;
    for (int t = 0; t < NEWS_TEAMS; t++) {
        const NewsItem* first = store->teams[t].items;
        if (item >= first && item < first + NEWS_ITEMS)
            return t;
    }
    return -1;
}

void NEWS_add(int type, int t, uint32_t value, uint32_t extra)
{
    if (!store || !teamok(t) || type < 0 || type >= NEWS_TYPES)
        return;
    NewsTeamList& list = store->teams[t];
    // A full list drops the new item without telling the caller.
    if (list.count >= NEWS_ITEMS)
        return;
    for (NewsItem& item : list.items) {
        if (item.type != NEWS_EMPTY)
            continue;
        item = {uint8_t(type), nullptr, value, extra};
        list.count++;
        store->total++;
        // With an open index the item is worded at once to learn its line count, so whatever the
        // text reads, such as a new contract, must be in place before the call.
        if (newsindex) {
            NEWS_formatitem(t, &item);
            countlines(t, item, item.lines ? item.lines->count : 0, 1);
            NEWS_freeitemtext(&item);
        }
        return;
    }
}

void NEWS_formatitem(int t, NewsItem* item)
{
    if (!store || !item || !teamok(t))
        return;
    // Old lines go first, so formatting twice leaks nothing and an item that gives no text ends up
    // with null lines.
    NEWS_freeitemtext(item);
    Args args;
    const char* text = compose(t, *item, args);
    if (!text)
        return;
    TextArgs record = args.record();
    auto* lines = new NewsLines{};
    // TEXT_format writes its line pointers straight into this array, so the strings belong to the
    // item until NEWS_freeitemtext gives them back.
    TextLines out{NEWS_MAXLINES, lines->text};
    lines->count = TEXT_format(text, &record, &out, store->width, NEWS_TEXTSLOT);
    item->lines = lines;
}

void NEWS_freeitemtext(NewsItem* item)
{
    if (!item || !item->lines)
        return;
    // The strings are released before the struct that holds their pointers. The null left behind
    // makes a second call do nothing.
    TextLines out{NEWS_MAXLINES, item->lines->text};
    TEXT_freelines(&out);
    delete item->lines;
    item->lines = nullptr;
}

// Empties the slot in place and leaves a gap, which NEWS_add may fill again or NEWS_sortteam
// close.
void NEWS_clearitem(NewsItem* item)
{
    int t = NEWS_itemteam(item);
    if (t < 0 || item->type == NEWS_EMPTY)
        return;
    // The lines have to come off the index while type and value are still set, as both are needed
    // to work out how many there are.
    if (newsindex)
        countlines(t, *item, linesof(t, *item), -1);
    NEWS_freeitemtext(item);
    item->type = NEWS_EMPTY;
    item->value = item->extra = 0;
    NewsTeamList& list = store->teams[t];
    if (list.count > 0)
        list.count--;
    if (store->total > 0)
        store->total--;
}

void NEWS_clearall()
{
    if (!store)
        return;
    for (NewsTeamList& list : store->teams) {
        for (NewsItem& item : list.items) {
            NEWS_freeitemtext(&item);
            item = {NEWS_EMPTY, nullptr, 0, 0};
        }
        list.count = 0;
    }
    store->total = 0;
    // Zeroed, not deleted, so a pointer from NEWS_getindex stays valid.
    if (newsindex)
        *newsindex = NewsIndex{};
}

void NEWS_init()
{
    // The old index is deleted first, so pointers from an earlier NEWS_getindex must be fetched
    // again.
    NEWS_freeindex();
    if (!store)
        return;
    newsindex = new NewsIndex{};
    for (int t = 0; t < NEWS_TEAMS; t++)
        for (NewsItem& item : store->teams[t].items)
            if (item.type < NEWS_TYPES)
                countlines(t, item, linesof(t, item), 1);
}

void NEWS_freeindex()
{
    delete newsindex;
    newsindex = nullptr;
}

NewsIndex* NEWS_getindex() { return newsindex; }

// Moves items within the array, so an item pointer taken earlier may afterwards lead to a
// different item.
void NEWS_sortteam(int t)
{
    if (!store || !teamok(t))
        return;
    NewsItem* items = store->teams[t].items;
    std::stable_partition(items, items + NEWS_ITEMS, [](const NewsItem& i) { return i.type != NEWS_EMPTY; });
    // Empty slots stay last because 13 is above every type 0 to 11, and stable sorting keeps news
    // of one type in its former order.
    std::stable_sort(items, items + NEWS_ITEMS, [](const NewsItem& a, const NewsItem& b) { return a.type < b.type; });
}

void NEWS_sortall()
{
    PIDX_open();
    for (int t = 0; t < NEWS_TEAMS; t++)
        NEWS_sortteam(t);
    PIDX_close();
}

// Walks the items of team t of one type in list order for line n of them.
static NewsItem* findintype(int t, int type, int n, int* line)
{
    for (NewsItem& item : store->teams[t].items) {
        if (item.type != type)
            continue;
        int count = linesof(t, item);
        if (n < count) {
            if (line)
                *line = n;
            return &item;
        }
        n -= count;
    }
    return nullptr;
}

NewsItem* NEWS_finditem(const NewsIndex* idx, int t, int n, int* line)
{
    if (!store || !idx || !teamok(t) || n < 0)
        return nullptr;
    // Whole types are skipped by their counts alone, so only items of the type holding the line
    // get formatted. The index must describe the present store.
    for (int type = 0; type < NEWS_TYPES; type++) {
        if (n < idx->lines[t][type])
            return findintype(t, type, n, line);
        n -= idx->lines[t][type];
    }
    return nullptr;
}

NewsItem* NEWS_pick(const NewsIndex* idx, int n, int* line, int* team)
{
    if (!store || !idx || n < 0)
        return nullptr;
    for (int type = 0; type < NEWS_TYPES; type++) {
        if (n >= idx->typelines[type]) {
            n -= idx->typelines[type];
            continue;
        }
        // From here n counts within the one type, and the teams' shares narrow it down to a line
        // of one team.
        for (int t = 0; t < NEWS_TEAMS; t++) {
            if (n < idx->lines[t][type]) {
                if (team)
                    *team = t;
                return findintype(t, type, n, line);
            }
            n -= idx->lines[t][type];
        }
        // Reached only when the teams' counts add up to less than the type's total.
        return nullptr;
    }
    return nullptr;
}

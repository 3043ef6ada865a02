/*
 * Checks whether the open roster can serve a franchise and, for a running season, replaces the
 * lists and player records in a save slot with those of the open roster file. The season update
 * reads the file a second time, builds new lists and records from it, and matches players between
 * old and new by identity, not by id, since an id is just a place in a file. Season statistics are
 * stored by team and slot, so they are moved while the old lists still show who owned them. Award
 * rows are then remapped from the old records, and only after that are the slot's chunks
 * overwritten. Questions and game state come through RosterUpdateHooks, with a fallback where a
 * hook is not set.
 */
#include "league/rosterupdate.h"

#include "engine/app.h"
#include "engine/savestore.h"
#include "league/depthchart.h"
#include "league/gameteams.h"
#include "league/playerindex.h"
#include "league/rosterdb.h"
#include "league/rosterfile.h"
#include "league/seasonstats.h"
#include "league/statrecords.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

RosterUpdateServices RosterUpdateHooks;

// One minimum per position group, indexed like the counts in ROST_franchisevalid. A player counts
// in one group only, so the 17 values together ask for at least 94 free agents.
static const int FREEAGENTMINIMUM[POSITION_GROUPS] = {5, 5, 4, 9, 4, 8, 8, 4, 6, 5, 8, 5, 7, 5, 5, 3, 3};
// The mark is added to ids in the season's lists during merge: old record 7 becomes 0x4007. It can
// then no longer equal a plain id, so a search for an unmatched player passes over him.
static constexpr uint16_t ID_MATCHED = 0x4000;   // added to an id: matched with the new file
// Just below ID_MATCHED, so matched() rejects it and the second pass of merge resets the
// statistics at that place.
static constexpr uint16_t ID_RESERVED = 0x3FFF;  // a place kept for a player new to the season
static constexpr uint32_t PSEA_SIZE = uint32_t(LEAGUE_PLAYERS) * PLAYER_ENTRYSIZE;

// Gives the index of the chosen button, so 0 is the first one, YES in the questions here. Without
// a hook the answer is 0 too, which means that questions count as answered YES.
static int box(std::initializer_list<const char*> lines, std::initializer_list<const char*> buttons) {
    if (!RosterUpdateHooks.messagebox) return 0;
    return RosterUpdateHooks.messagebox(lines.begin(), int(lines.size()), buttons.begin(), int(buttons.size()));
}

// Without the hook the group is -1, which the free agent count skips; no free agent then counts
// and the first minimum of 5 fails.
static int groupof(int position) { return RosterUpdateHooks.rostergroup ? RosterUpdateHooks.rostergroup(position) : -1; }
static int minimum(int group) { return RosterUpdateHooks.mincount ? RosterUpdateHooks.mincount(group) : 0; }
static const char* groupname(int group) { return RosterUpdateHooks.groupname ? RosterUpdateHooks.groupname(group) : ""; }

// ---------------------------------------------------------------------------------------------
// Franchise validity

static void showgroup(const char* first, int count, int group, const char* last) {
    char line[48];
    std::snprintf(line, sizeof line, "%d %s'S", count, groupname(group));
    box({first, line, last}, {"OK"});
}

// Runs three checks in turn: team sizes, position groups per team, then the free agent list. It
// stops at the first failure, so showreasons shows one reason and not a full list.
int ROST_franchisevalid(bool showreasons) {
    for (int t = 0; t < LEAGUE_SLOTS; t++) {
        uint16_t ids[ROSTER_SLOTS];
        TEAM_loadroster(uint16_t(t), ids);
        if (std::count_if(ids, ids + ROSTER_SLOTS, [](uint16_t id) { return id != PLAYERID_NONE; }) <
            FRANCHISE_MINPLAYERS) {
            if (showreasons) box({"EACH TEAM MUST HAVE AT LEAST 44 PLAYERS."}, {"OK"});
            return 0;
        }
    }
    // One record on the heap is reused for the teams; the ids must be loaded before the players,
    // because TEAM_loadplayers takes them as input.
    auto team = std::make_unique<TeamRecord>();
    for (int t = 0; t < LEAGUE_SLOTS; t++) {
        TEAM_loadheader(uint16_t(t), *team);
        TEAM_loadroster(uint16_t(t), team->ids);
        TEAM_loadplayers(uint16_t(t), team->ids, team->players);
        for (int g = 0; g < POSITION_GROUPS; g++) {
            // With neither countgroup nor mincount set, this compares 0 with 0 and the group
            // passes.
            int count = RosterUpdateHooks.countgroup ? RosterUpdateHooks.countgroup(t, *team, g, 0) : 0;
            if (count >= minimum(g)) continue;
            if (showreasons) {
                char first[64];
                // The precision limits the read to the name field, so a name that fills it needs
                // no terminator.
                std::snprintf(first, sizeof first, "THE \"%.*s\" MUST HAVE AT LEAST", int(sizeof team->header.name),
                              team->header.name);
                showgroup(first, minimum(g), g, "ON THEIR ROSTER.");
            }
            return 0;
        }
    }
    int counts[POSITION_GROUPS] = {};
    const uint16_t* freeagents = ROST_freeagentlist();
    for (int k = 0; k < FREEAGENT_COUNT; k++) {
        // Without a free agent list, the ids are taken as consecutive from PLAYERID_EXTRAFIRST.
        uint16_t id = freeagents ? freeagents[k] : uint16_t(PLAYERID_EXTRAFIRST + k);
        const PlayerEntry* player = id == PLAYERID_NONE ? nullptr : ROST_player(id);
        // The first empty place ends the count, so free agents must stand without gaps: one listed
        // behind a gap is not counted.
        if (!player || PLAYER_isempty(*player)) break;
        int g = groupof(PLAYER_poscode(*player));
        if (g >= 0 && g < POSITION_GROUPS) counts[g]++;
    }
    for (int g = 0; g < POSITION_GROUPS; g++) {
        if (counts[g] >= FREEAGENTMINIMUM[g]) continue;
        if (showreasons) showgroup("THERE MUST BA AT LEAST", FREEAGENTMINIMUM[g], g, "ON THE FREE AGENT LIST.");
        return 0;
    }
    return 1;
}

// Gives false when there is no franchise or the roster passes, and true after the open roster was
// closed in favour of ROSTDATA.DAT. The validity check runs silently first and is repeated with
// messages only if the player asks for the reasons.
bool checkfranchiseroster() {
    if (!RosterUpdateHooks.franchiseexists || !RosterUpdateHooks.franchiseexists() || ROST_franchisevalid(false))
        return false;
    if (box({"THE CURRENTLY LOADED ROSTER", "CANNOT BE USED IN FRANCHISE.", "DO YOU WANT TO SEE THE REASONS?"},
            {"YES", "NO"}) == 0)
        ROST_franchisevalid(true);
    box({"SINCE THE CURRENT ROSTER CANNOT", "BE USED IN FRANCHISE MODE,", "LOADING DEFAULT ROSTER."}, {"OK"});
    box({"THE CURRENT ROSTER", "WILL BE RELOADED", "UPON LEAVING FRANCHISE."}, {"OK"});
    ROST_close();
    ROST_open("ROSTDATA.DAT");
    return true;
}

// ---------------------------------------------------------------------------------------------
// Season roster update

static bool created(uint16_t id) { return id >= PLAYERID_CREATEDFIRST && id <= PLAYERID_CREATEDLAST; }
// The range ends below the created players, whose ids are also above 0x4000 and would otherwise
// pass as matched.
static bool matched(uint16_t id) { return id >= ID_MATCHED && id < PLAYERID_CREATEDFIRST; }

// W and R are private copies, while B and A point straight into the save slot's chunks. A change
// to B therefore changes the slot at once, and A must stay as it was until merge and remapawards
// have finished with it.
struct UpdateState {
    RosterBlock working;            // W: the new file's lists
    std::vector<PlayerEntry> fresh; // R: the new file's league array
    RosterBlock* season;            // B: the slot's "ROST" chunk
    PlayerEntry* old;               // A: the slot's "PSEA" chunk
    int searched;                   // records of A that the stored header counts
    bool debug;
};

static void cleartail(uint16_t* list, int count) {
    int last = count - 1;
    while (last >= 0 && list[last] == PLAYERID_NONE) last--;
    for (int i = last + 1; i < count; i++) list[i] = PLAYERID_NONE;
}

// Gives the index of the first old record with this identity, or -1. When two records share an
// identity, the later one is never returned.
static int findold(const UpdateState& u, uint16_t identity) {
    for (int o = 0; o < u.searched; o++)
        if (!PLAYER_isempty(u.old[o]) && PLAYER_identity(u.old[o]) == identity) return o;
    return -1;
}

// Searches team lists only, not the free agents. Marked ids don't equal a plain id, so a player
// already matched is not found again. After a false result t and s are past the end and must not
// be used as indexes.
static bool findplace(const RosterBlock* block, uint16_t id, int& t, int& s) {
    for (t = 0; t < LEAGUE_SLOTS; t++)
        for (s = 0; s < ROSTER_SLOTS; s++)
            if (block->teams[t].ids[s] == id) return true;
    return false;
}

// Must run before the swap, since it reads the names from the places as they stand. The mask
// 0x3FFF strips a match mark to give an index into the old records. Answering YES ends the
// messages for the rest of the update.
static void debugswap(UpdateState& u, int t, int s, int t2, int s2) {
    if (!u.debug) return;
    char first[64], second[64];
    std::snprintf(first, sizeof first, "ERROR SWAPING %.12s WITH %.12s.", u.fresh[u.working.teams[t].ids[s]].name,
                  u.old[u.season->teams[t2].ids[s2] & 0x3FFF].name);
    std::snprintf(second, sizeof second, "TEAM:%d POS:%d  WITH TEAM:%d POS:%d.", t, s, t2, s2);
    box({first, second}, {"OK"});
    if (box({"QUIT DEBUGGING SEASON ROSTER UPDATE?"}, {"YES", "NO"}) == 0) u.debug = false;
}

// Works in two passes. The first brings each old player found on a team to his place in the new
// file, together with his statistics, and marks him. The second handles the places left unmarked.
// It leaves marks in the season's lists, so the caller must overwrite them with W afterwards.
static void merge(UpdateState& u) {
    RosterBlock& W = u.working;
    RosterBlock& B = *u.season;
    for (int t = 0; t < LEAGUE_SLOTS; t++) {
        cleartail(W.teams[t].ids, ROSTER_SLOTS);
        cleartail(B.teams[t].ids, ROSTER_SLOTS);
    }
    cleartail(W.freeagents, FREEAGENT_COUNT);
    cleartail(B.freeagents, FREEAGENT_COUNT);
    PIDX_open();
    for (int t = 0; t < LEAGUE_SLOTS; t++)
        for (int s = 0; s < ROSTER_SLOTS; s++) {
            uint16_t w = W.teams[t].ids[s];
            uint16_t b = B.teams[t].ids[s];
            if (w == PLAYERID_NONE || created(w) || w >= LEAGUE_PLAYERS) continue;
            uint16_t identity = PLAYER_identity(u.fresh[w]);
            // The same player already stands at this place, so his statistics are right where they
            // are and a mark is enough.
            if (b < LEAGUE_PLAYERS && !PLAYER_isempty(u.old[b]) && PLAYER_identity(u.old[b]) == identity) {
                B.teams[t].ids[s] = uint16_t(b + ID_MATCHED);
                continue;
            }
            int o = findold(u, identity);
            int t2 = 0, s2 = 0;
            if (o < 0 || !findplace(&B, uint16_t(o), t2, s2)) {
                // A newcomer at an empty place gets the reserved id, because the second pass skips
                // PLAYERID_NONE and would leave that statistics record as it was.
                if (o < 0 && b == PLAYERID_NONE) B.teams[t].ids[s] = ID_RESERVED;
                continue;
            }
            // Example: the new file has at team 2, slot 0 the player of old record 7, now listed
            // at team 0, slot 7, while team 2, slot 0 holds 110. After the swap team 0, slot 7
            // holds 110 and team 2, slot 0 holds 0x4007. Player 110 can still be found and moved
            // later in the pass.
            debugswap(u, t, s, t2, s2);
            // the player's season statistics follow him to his place in the new file
            std::swap(B.teams[t].ids[s], B.teams[t2].ids[s2]);
            // Lists and statistics must be swapped together: the second pass takes a record by its
            // place, t * ROSTER_SLOTS + s, and relies on it belonging to the id listed there.
            STAT_swapplayers(t, s, t2, s2);
            B.teams[t].ids[s] = uint16_t(o + ID_MATCHED);
            // The place he left is now empty but still has a statistics record; the reserved id
            // makes the second pass reset it.
            if (B.teams[t2].ids[s2] == PLAYERID_NONE) B.teams[t2].ids[s2] = ID_RESERVED;
        }
    // Counts the file's own free agents, so that created players are added behind them and the
    // list stays without gaps.
    int freecount = 0;
    while (freecount < FREEAGENT_COUNT && W.freeagents[freecount] != PLAYERID_NONE) freecount++;
    uint8_t* stat = const_cast<uint8_t*>(STAT_seasonblock(nullptr));
    // Has to wait until the first pass is complete, since an unmarked id may still be moved by a
    // later swap.
    for (int t = 0; t < LEAGUE_SLOTS; t++)
        for (int s = 0; s < ROSTER_SLOTS; s++) {
            uint16_t b = B.teams[t].ids[s];
            if (b == PLAYERID_NONE || matched(b)) continue;
            uint8_t* record = stat ? stat + (t * ROSTER_SLOTS + s) * STATREC_SIZE : nullptr;
            if (created(b) && freecount < FREEAGENT_COUNT) {
                // a created player whose place the new file fills joins the free agents, statistics and all
                W.freeagents[freecount] = b;
                // Copied before the reset below wipes the source. The list position and the
                // statistics record use the same index, freecount.
                if (stat) std::memcpy(stat + (STAT_FREEAGENTBASE + freecount) * STATREC_SIZE, record, STATREC_SIZE);
                freecount++;
            }
            if (record) {
                uint16_t w = W.teams[t].ids[s];
                std::memset(record, 0, STATREC_SIZE);
                // The cleared record takes its kind from the position of the new player at this
                // place, or 0 when the new file has nobody there.
                STATREC_setkind(record, w < LEAGUE_PLAYERS ? PLAYER_poscode(u.fresh[w]) : 0);
            }
        }
    PIDX_close();
}

// Award rows of the season name players by id: each moves to the new array's record of the same
// identity; a winner the new file no longer has becomes the empty id (0 is a real player). Created
// players are not in the file and keep their ids through the update.
static void remapawards(const UpdateState& u) {
    if (!RosterUpdateHooks.seasonactive || !RosterUpdateHooks.seasonactive()) return;
    if (!StatisticsHooks.getawardrow || !StatisticsHooks.setawardrow) return;
    for (int table = 0; table < 2; table++)
        for (int week = 0; week < 18; week++) {
            uint8_t row[STAT_AWARDROW];
            if (!StatisticsHooks.getawardrow(table, week, row)) continue;
            // The id is the first two bytes of the row; the rest is written back unchanged. A
            // winner with old id 60 whom the new file has at team 3, slot 2 becomes 3 * 55 + 2 =
            // 167.
            uint16_t id = LE_get16(row);
            if (id == PLAYERID_NONE || (id >= PLAYERID_CREATEDFIRST && id <= PLAYERID_CREATEDLAST)) continue;
            uint16_t mapped = PLAYERID_NONE;
            if (id < LEAGUE_PLAYERS && !PLAYER_isempty(u.old[id]))
                for (int n = 0; n < LEAGUE_PLAYERS; n++)
                    if (!PLAYER_isempty(u.fresh[n]) && PLAYER_identity(u.fresh[n]) == PLAYER_identity(u.old[id])) {
                        mapped = uint16_t(n);
                        break;
                    }
            LE_put16(row, mapped);
            StatisticsHooks.setawardrow(table, week, row);
        }
}

// The working set from the second copy of the file: lists, league array and charts.
static void buildworking(UpdateState& u, const RosterFileView& view) {
    // Slots that the file doesn't fill keep 0xFFFF, which later marks the end of the free agents
    // when merge counts them.
    std::memset(&u.working, 0xFF, sizeof u.working);
    u.fresh.assign(LEAGUE_PLAYERS, PlayerEntry{});
    std::memset(u.fresh.data(), 255, u.fresh.size() * sizeof(PlayerEntry));
    // Elements are 121 bytes, the 53-byte record followed by 68 bytes of statistics, so element 2
    // starts 242 bytes into its entry. Only the record is taken; the season has statistics of its
    // own.
    auto element = [&](uint32_t entry, int k) {
        return std::span<const uint8_t, PLAYER_ENTRYSIZE>(view.bytes + view.offset[entry] + k * ROSTF_ELEMENTSIZE,
                                                          PLAYER_ENTRYSIZE);
    };
    for (int t = 0; t < LEAGUE_SLOTS; t++) {
        // A team beyond the file's team table gets an empty list.
        int n = t < view.teamcount ? std::min<int>(view.playercount[t], ROSTER_SLOTS) : 0;
        for (int k = 0; k < n; k++) {
            // An id is a place in the league array: team 3, player 4 gives 3 * 55 + 4 = 169. Entry
            // 0 is the team table, so this team's players are in entry 4.
            uint16_t id = uint16_t(t * ROSTER_SLOTS + k);
            u.working.teams[t].ids[k] = id;
            PLAYER_frombytes(element(uint32_t(t + 1), k), u.fresh[id]);
        }
        // the file's stored chart, else one built from the new players
        if (view.haschartsentry)
            std::memcpy(&u.working.teams[t].chart, view.bytes + view.offset[226] + t * sizeof(DepthChart),
                        sizeof(DepthChart));
        else
            DEPTH_build(u.working.teams[t].chart, u.working.teams[t].ids, &u.fresh[t * ROSTER_SLOTS]);
    }
    for (int k = 0; k < std::min<int>(view.extracount, FREEAGENT_COUNT); k++) {
        u.working.freeagents[k] = uint16_t(PLAYERID_EXTRAFIRST + k);
        PLAYER_frombytes(element(224, k), u.fresh[PLAYERID_EXTRAFIRST + k]);
    }
}

// True only when the slot was rewritten. The refusals all come before merge, which edits the
// slot's chunks in place and has no way back.
bool updateseasonrosters(int saveslot) {
    const char* commandline = APP_commandline();
    bool debug = commandline && std::strstr(commandline, "testrost");
    if (RosterUpdateHooks.franchiseexists && RosterUpdateHooks.franchiseexists()) return false;
    if (RosterUpdateHooks.seasonkind && RosterUpdateHooks.seasonkind() != 0) return false;
    uint8_t datebytes[ROSTF_HEADERSIZE] = {};
    if (saveslot < 0 || !SAVE_readblock(datebytes, saveslot, "DATE")) return false;
    RosterHeader stored;
    ROST_headerfrombytes(datebytes, stored);
    const RosterHeader& current = ROST_header();
    // Words 0 and 1 cover the first eight bytes, the date and time from day to hour. If they
    // agree, the season already uses this file and nothing is asked.
    if (ROST_headerword(stored, 0) == ROST_headerword(current, 0) &&
        ROST_headerword(stored, 1) == ROST_headerword(current, 1))
        return false;
    RosterBlock* season = reinterpret_cast<RosterBlock*>(SAVE_findchunk("ROST", saveslot));
    PlayerEntry* old = reinterpret_cast<PlayerEntry*>(SAVE_findchunk("PSEA", saveslot));
    if (!season || !old) return false;
    if (box({"THE CURRENTLY LOADED ROSTER IS NOT", "THE SAME AS THE CURRENT SEASON ROSTER.",
             "DO YOU WANT TO UPDATE THE SEASON ROSTER?"}, {"YES", "NO"}) != 0)
        return false;
    // A second copy of the open file; one that can't be read changes nothing.
    std::string path = ROST_datafolder() + "ROSTERS/" + ROST_currentname() + ".DAT";
    std::vector<uint8_t> bytes = ROSTF_readfile(path.c_str());
    // The view points into bytes, which must therefore stay alive and unchanged until buildworking
    // has copied the players and charts.
    RosterFileView view;
    char error[256];
    if (bytes.empty() || !ROSTF_check(bytes.data(), bytes.size(), path.c_str(), &view, error, sizeof error))
        return false;
    auto u = std::make_unique<UpdateState>();
    u->season = season;
    u->old = old;
    u->debug = debug;
    // the stored header counts the whole file's players: only the league array's can be searched
    u->searched = std::min<int>(LE_get16(datebytes + 20), LEAGUE_PLAYERS);
    buildworking(*u, view);
    merge(*u);
    // Needs both the old and the new records to translate an id, so it must come before the old
    // array is overwritten.
    remapawards(*u);
    if (RosterUpdateHooks.clearinjuries) RosterUpdateHooks.clearinjuries();
    // Replaces the marked lists with the clean ones, which removes the 0x4000 marks and reserved
    // ids. The copy stops short by the size of the unused field.
    std::memcpy(season, &u->working, sizeof(RosterBlock) - sizeof season->unused);
    std::memcpy(old, u->fresh.data(), PSEA_SIZE);
    SAVE_touchblock(saveslot, "ROST");
    SAVE_touchblock(saveslot, "PSEA");
    // Takes the header read with the merged players, not the one loaded from the slot, which
    // describes the replaced roster.
    DATE_store(saveslot, view.header);
    box({"SEASON ROSTER UPDATED!"}, {"OK"});
    return true;
}

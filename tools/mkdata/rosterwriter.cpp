/*
 * Ranks a team's roster slots into a depth chart, and turns a whole league into a roster file's
 * bytes. The two jobs do not call each other: the caller puts finished charts into the MkRoster,
 * and the build passes them on unchanged. An empty vector is the build's one sign of failure, with
 * no reason given.
 */
#include "rosterwriter.h"

#include "league/ratings.h"

#include <algorithm>
#include <cstring>

// The position codes each depth position draws from.
static bool fitsdepth(int depthposition, int code) {
    switch (depthposition) {
    case POS_LT: case POS_RT: return code == POS_LT || code == POS_RT;
    case POS_LG: case POS_RG: return code == POS_LG || code == POS_RG || code == POS_C;
    case POS_C: return code == POS_C || code == POS_LG || code == POS_RG;
    case POS_LE: case POS_RE: return code == POS_LE || code == POS_RE;
    case POS_LOLB: case POS_ROLB: return code == POS_LOLB || code == POS_ROLB;
    case POS_LILB: case POS_RILB: return code == POS_LILB || code == POS_RILB;
    case POS_LCB: case POS_RCB: return code == POS_LCB || code == POS_RCB;
    case POS_FS: case POS_SS: return code == POS_FS || code == POS_SS;
    case POS_KR: return code == POS_HB || code == POS_WR || code == POS_LCB || code == POS_RCB;
    case POS_PR: return code == POS_WR || code == POS_LCB || code == POS_RCB || code == POS_HB;
    // Relies on depth positions and position codes sharing one numbering.
    default: return code == depthposition;
    }
}

DepthChart MKROST_depthchart(const PlayerEntry* records) {
    DepthChart chart;
    int first = 0;
    for (int p = 0; p < DEPTH_POSITIONS; ++p) {
        chart.first[p] = uint8_t(first);
        std::vector<std::pair<int, int>> ranked;  // rating, slot
        for (int slot = 0; slot < ROSTER_SLOTS; ++slot) {
            const PlayerEntry& player = records[slot];
            if (PLAYER_isempty(player) || !fitsdepth(p, PLAYER_poscode(player))) continue;
            ranked.push_back({PLAYER_positionrating(player, p), slot});
        }
        // Own position first, then by rating; ties by slot so the chart is the same on every build.
        std::stable_sort(ranked.begin(), ranked.end(), [&](const auto& a, const auto& b) {
            // At POS_LT a left tackle rated 70 goes ahead of a right tackle rated 90. No returner
            // has p as his own code, so POS_KR and POS_PR go by rating alone.
            bool owna = PLAYER_poscode(records[a.second]) == p, ownb = PLAYER_poscode(records[b.second]) == p;
            if (owna != ownb) return owna;
            return a.first > b.first;
        });
        // Every position fills its full count: with 3 entries and 2 ranked players the third is
        // DEPTH_EMPTY, and surplus players are dropped. Entries hold slots in records, not player
        // ids.
        for (int n = 0; n < DepthEntryCounts[p]; ++n)
            chart.entries[first + n] = n < int(ranked.size()) ? uint8_t(ranked[size_t(n)].second) : DEPTH_EMPTY;
        first += DepthEntryCounts[p];
    }
    return chart;
}

std::vector<uint8_t> MKROST_build(const MkRoster& roster) {
    if (roster.players.size() != roster.stats.size() || roster.teams.size() > ROSTF_TEAMS) return {};
    size_t listed = 0;
    for (const TeamEntry& team : roster.teams) listed += size_t(ROST_count(team.ids));
    // The parts carry bare player and stats pointers without a length, so the team lists plus the
    // extras must account for every record before encoding.
    if (listed + roster.extracount != roster.players.size()) return {};
    RosterFileParts parts{};
    parts.teams = roster.teams.data();
    parts.teamcount = uint16_t(roster.teams.size());
    parts.players = roster.players.data();
    parts.stats = roster.stats.data();
    parts.extracount = roster.extracount;
    parts.header = roster.header;
    parts.charts = roster.charts;
    std::vector<uint8_t> bytes = ROSTF_encode(parts);
    if (bytes.empty()) return bytes;
    // What the game refuses is never written.
    if (!ROSTF_check(bytes.data(), bytes.size(), "ROSTDATA.DAT", nullptr, nullptr, 0)) return {};
    return bytes;
}

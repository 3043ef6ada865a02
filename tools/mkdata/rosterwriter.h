// Roster files for the data builder and the tests: a league's teams, players, statistics, header
// and depth charts in, the roster file's bytes out.
#pragma once
#include <cstdint>
#include <vector>

#include "league/players.h"
#include "league/rosterfile.h"

struct MkRoster {
    std::vector<TeamEntry> teams;            // by team id; ids numbered in file order
    std::vector<PlayerEntry> players;        // file order: team 0's first, then the extras
    std::vector<PlayerStatsRec> stats;       // parallel to players
    uint32_t extracount = 0;
    RosterHeader header{};
    DepthChart charts[ROSTF_CHARTCOUNT]{};
};

// A team's chart from its records (55, empty ones jersey 255): each depth position ranks the
// players of its positions (returners from everyone) by their rating there, best first.
DepthChart MKROST_depthchart(const PlayerEntry* records);
// The file's bytes; empty when the roster breaks the format's limits.
std::vector<uint8_t> MKROST_build(const MkRoster& roster);
// The fictional league (leaguewriter.cpp): 223 teams (31 in the league), full rosters, 64 extra
// players, charts, a fixed header. The same on every build.
MkRoster MKROST_league();

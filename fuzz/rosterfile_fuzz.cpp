// Roster files from arbitrary bytes: the checks the roster database makes before it uses anything
// of a file, and the reads of every entry of a file that passed them.
#include "league/rosterfile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A small good file: 31 teams, three players on team 0, one extra player.
std::vector<uint8_t> basefile() {
    static std::vector<TeamEntry> teams(LEAGUE_SLOTS);
    static PlayerEntry players[4];
    static PlayerStatsRec stats[4];
    static DepthChart charts[ROSTF_CHARTCOUNT];
    for (uint16_t t = 0; t < LEAGUE_SLOTS; ++t) {
        std::memset(&teams[t], 0, sizeof teams[t]);
        teams[t].header.teamid = uint8_t(t);
        for (uint16_t& id : teams[t].ids) id = PLAYERID_NONE;
    }
    for (uint16_t k = 0; k < 3; ++k) teams[0].ids[k] = k;
    for (PlayerEntry& p : players) std::memset(&p, 7, sizeof p);
    RosterFileParts parts{teams.data(), LEAGUE_SLOTS, players, stats, 1, RosterHeader{}, charts};
    parts.header.charts = 1;
    return ROSTF_encode(parts);
}

// Even first byte: the bytes are a file. Odd: 5-byte patches (24-bit offset, 16-bit value) on the
// good file, the last partial patch cutting the file at its value.
std::vector<uint8_t> makefile(const uint8_t* data, size_t size) {
    if (size == 0 || !(data[0] & 1)) return std::vector<uint8_t>(data, data + size);
    static const std::vector<uint8_t> base = basefile();
    std::vector<uint8_t> file = base;
    size_t at = 1;
    for (; at + 5 <= size; at += 5) {
        size_t offset = (data[at] | data[at + 1] << 8 | data[at + 2] << 16) % file.size();
        file[offset] = data[at + 3];
        if (offset + 1 < file.size()) file[offset + 1] = data[at + 4];
    }
    if (at < size) file.resize(file.size() - data[at] % file.size());
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputsize) {
    std::vector<uint8_t> file = makefile(input, inputsize);
    const uint8_t* data = file.data();
    size_t size = file.size();
    RosterFileView view;
    char error[256];
    if (!ROSTF_check(data, size, "FUZZ.DAT", &view, error, sizeof error)) {
        if (std::strstr(error, "FUZZ.DAT") == nullptr) std::abort();  // the message names the file
        return 0;
    }
    // Everything the view promises lies inside the bytes.
    for (uint32_t entry = 0; entry < ROSTF_ENTRIES; ++entry)
        if (uint64_t{view.offset[entry]} + view.entrysize[entry] > size) std::abort();
    uint32_t players = 0;
    for (uint32_t t = 0; t < view.teamcount; ++t) {
        TeamEntry team;
        TEAM_entryfrombytes(std::span<const uint8_t, TEAM_ENTRYSIZE>(data + view.offset[0] + t * TEAM_ENTRYSIZE,
                                                                     TEAM_ENTRYSIZE),
                            team);
        for (int k = 0; k < view.playercount[t]; ++k) {
            if (team.ids[k] != players + uint32_t(k)) std::abort();
            PlayerEntry player;
            PLAYER_frombytes(std::span<const uint8_t, PLAYER_ENTRYSIZE>(
                                 data + view.offset[t + 1] + uint32_t(k) * ROSTF_ELEMENTSIZE, PLAYER_ENTRYSIZE),
                             player);
        }
        players += view.playercount[t];
    }
    if (players != view.firstextra || view.extracount > ROSTF_EXTRAMAX) std::abort();
    return 0;
}

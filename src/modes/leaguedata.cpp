#include "modes/leaguedata.h"

#include <cstring>
#include <vector>

#include "engine/archive.h"
#include "engine/debug.h"

static bool refuse(const char** why, const char* reason)
{
    if (why)
        *why = reason;
    return false;
}

bool LDAT_parseschedule(const uint8_t* data, uint32_t size, FixedSchedule& out, const char** why)
{
    if (!data || size != FIXED_SCHEDULESIZE)
        return refuse(why, "schedule entry of the wrong size");
    for (int w = 0; w < FIXED_WEEKS; w++) {
        bool seen[31] = {};
        for (int g = 0; g < FIXED_GAMES; g++) {
            const uint8_t* p = data + (w * FIXED_GAMES + g) * 6;
            unsigned visitors = p[0] | p[1] << 8, home = p[2] | p[3] << 8, slot = p[4] | p[5] << 8;
            FixedGame& game = out.games[w][g];
            if (visitors == 255 && home == 255) {
                game = {255, 255, 0};
                continue;
            }
            if (visitors > 30 || home > 30 || visitors == home)
                return refuse(why, "schedule game of a team that is not a league slot");
            if (seen[visitors] || seen[home])
                return refuse(why, "a team plays twice in a week");
            if (slot > 15)
                return refuse(why, "kick-off slot above 15");
            seen[visitors] = seen[home] = true;
            game = {uint8_t(visitors), uint8_t(home), uint8_t(slot)};
        }
    }
    return true;
}

bool LDAT_parsefile(const uint8_t* data, uint32_t size, FixedSchedule& out, const char** why)
{
    if (!data || size < 12 * LEAGUEDAT_ENTRIES)
        return refuse(why, "file shorter than its table");
    ArchiveEntry entry = ARC_tableentry(data, 0);
    if (!ARC_checkentry(entry, size))
        return refuse(why, "entry 0 outside the file");
    if (!ARC_ispacked(entry))
        return LDAT_parseschedule(data + entry.offset, entry.size, out, why);
    if (entry.size != FIXED_SCHEDULESIZE)
        return refuse(why, "schedule entry of the wrong size");
    std::vector<uint8_t> unpacked(entry.size);
    if (!ARC_unpackmemory(unpacked.data(), entry.size, data + entry.offset, entry.packedsize & 0x7FFFFFFFu))
        return refuse(why, "schedule entry does not unpack");
    return LDAT_parseschedule(unpacked.data(), entry.size, out, why);
}

bool LDAT_checkrules(const FixedSchedule& s, const uint8_t* conference, const uint8_t* division, const char** why)
{
    int games[31] = {}, byes[31] = {};
    int meetings[31][31] = {};   // home x visitors
    for (int w = 0; w < FIXED_WEEKS; w++) {
        int count = 0, slot3 = 0, slot4 = 0;
        bool plays[31] = {};
        for (int g = 0; g < FIXED_GAMES; g++) {
            const FixedGame& game = s.games[w][g];
            if (game.home == 255)
                continue;
            if (game.home > 30 || game.visitors > 30)
                return refuse(why, "a team that is not a league slot");
            count++;
            games[game.home]++;
            games[game.visitors]++;
            plays[game.home] = plays[game.visitors] = true;
            meetings[game.home][game.visitors]++;
            if (game.slot == 3)
                slot3++;
            else if (game.slot == 4)
                slot4++;
            else if (game.slot != 1 && game.slot != 2)
                return refuse(why, "a kick-off slot other than 1-4");
        }
        if (count != (w >= 2 && w <= 8 ? 14 : 15))
            return refuse(why, "wrong number of games in a week");
        if (slot3 != 1 || slot4 != 1)
            return refuse(why, "not one Sunday-night and one Monday-night game");
        for (int t = 0; t < 31; t++)
            byes[t] += !plays[t];
    }
    for (int t = 0; t < 31; t++) {
        if (games[t] != 16 || byes[t] != 1)
            return refuse(why, "a team without 16 games and one bye");
        for (int u = 0; u < 31; u++)
            if (u != t && conference[t] == conference[u] && division[t] == division[u] &&
                (meetings[t][u] != 1 || meetings[u][t] != 1))
                return refuse(why, "division rivals not met home and away");
        int run = 0, last = -1;
        for (int w = 0; w < FIXED_WEEKS; w++)
            for (int g = 0; g < FIXED_GAMES; g++) {
                const FixedGame& game = s.games[w][g];
                if (game.home != t && game.visitors != t)
                    continue;
                int home = game.home == t;
                run = home == last ? run + 1 : 1;
                last = home;
                if (run >= 4)
                    return refuse(why, "four games in a row at home or away");
            }
    }
    return true;
}

const FixedSchedule* LDAT_schedule()
{
    static FixedSchedule schedule;
    static int state = 0;   // 0 unread, 1 read, -1 refused
    if (state == 0) {
        state = -1;
        uint16_t archive = ARC_open("league.dat", LEAGUEDAT_ENTRIES * 12);
        if (archive != ARC_NONE) {
            const uint8_t* data = static_cast<const uint8_t*>(ARC_getentry(archive, 0));
            const char* why = nullptr;
            if (data && LDAT_parseschedule(data, ARC_entrysize(archive, 0), schedule, &why))
                state = 1;
            else
                format_message("LDAT_schedule - league.dat: %s\n", why ? why : "no schedule entry");
            ARC_close(archive);
        }
    }
    return state == 1 ? &schedule : nullptr;
}

bool LDAT_parselastseason(const uint8_t* data, uint32_t size, LastSeasonRecords& out, const char** why)
{
    if (!data || size != LASTSEASON_SIZE)
        return refuse(why, "last-season entry of the wrong size");
    for (int t = 0; t < LASTSEASON_TEAMS; t++) {
        uint8_t wins = data[t * 2], losses = data[t * 2 + 1];
        if (wins + losses > 16)
            return refuse(why, "last-season record of more than 16 games");
        out.wins[t] = wins;
        out.losses[t] = losses;
    }
    return true;
}

bool LDAT_parselastseasonfile(const uint8_t* data, uint32_t size, LastSeasonRecords& out, const char** why)
{
    if (!data || size < 12 * LEAGUEDAT_ENTRIES)
        return refuse(why, "file shorter than its table");
    ArchiveEntry entry = ARC_tableentry(data, 1);
    if (!ARC_checkentry(entry, size))
        return refuse(why, "entry 1 outside the file");
    if (!ARC_ispacked(entry))
        return LDAT_parselastseason(data + entry.offset, entry.size, out, why);
    if (entry.size != LASTSEASON_SIZE)
        return refuse(why, "last-season entry of the wrong size");
    uint8_t unpacked[LASTSEASON_SIZE];
    if (!ARC_unpackmemory(unpacked, entry.size, data + entry.offset, entry.packedsize & 0x7FFFFFFFu))
        return refuse(why, "last-season entry does not unpack");
    return LDAT_parselastseason(unpacked, entry.size, out, why);
}

bool LDAT_lastseason(int t, int* wins, int* losses)
{
    static LastSeasonRecords records;
    static int state = 0;   // 0 unread, 1 read, -1 refused
    if (state == 0) {
        state = -1;
        uint16_t archive = ARC_open("league.dat", LEAGUEDAT_ENTRIES * 12);
        if (archive != ARC_NONE) {
            const uint8_t* data = static_cast<const uint8_t*>(ARC_getentry(archive, 1));
            const char* why = nullptr;
            if (data && LDAT_parselastseason(data, ARC_entrysize(archive, 1), records, &why))
                state = 1;
            else
                format_message("LDAT_lastseason - league.dat: %s\n", why ? why : "no last-season entry");
            ARC_close(archive);
        }
    }
    bool known = state == 1 && t >= 0 && t < LASTSEASON_TEAMS;
    *wins = known ? records.wins[t] : 0;
    *losses = known ? records.losses[t] : 0;
    return known;
}

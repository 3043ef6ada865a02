/*
 * Reads the fixed schedule, last season's records and the draft prospects from the entries of
 * league.dat and refuses data that breaks their format. The parsers work on plain bytes, the file
 * variants first find and unpack an entry in a whole file image, and the accessors load from the
 * archive on first use. An accessor remembers its outcome, so a refused file is not tried again.
 * Parsers write into their output while they check, so it may be half filled after a refusal and
 * must be used only on success. The league's scheduling rules are a separate check that parsing
 * does not run.
 */
#include "modes/leaguedata.h"

#include <cstring>
#include <vector>

#include "engine/archive.h"
#include "engine/debug.h"

static bool refuse(const char** why, const char* reason)
{
    // Callers may pass null when they do not want the reason. The reasons are string literals, so
    // the pointer stays valid. The constant false lets a caller refuse in one return statement.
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
            // A game takes 6 bytes: visitors, home and slot as 16-bit values with the low byte
            // first. Bytes 4, 1 thus read as 260, which the range check refuses instead of cutting
            // it down to 4.
            const uint8_t* p = data + (w * FIXED_GAMES + g) * 6;
            unsigned visitors = p[0] | p[1] << 8, home = p[2] | p[3] << 8, slot = p[4] | p[5] << 8;
            FixedGame& game = out.games[w][g];
            // Both teams at 255 mark an unused place. A single 255 fails the range check below.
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
    // Checked before the buffer is made, so the size claimed by the table cannot ask for more
    // memory than a schedule needs.
    if (entry.size != FIXED_SCHEDULESIZE)
        return refuse(why, "schedule entry of the wrong size");
    std::vector<uint8_t> unpacked(entry.size);
    // The mask takes the top bit off packedsize, leaving the number of packed bytes.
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
            // Unused places are told by the home team alone; a real home team with visitors of 255
            // is refused by the next test.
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
        // With 31 teams, 15 games leave one team idle and 14 leave three. The shorter weeks are
        // those with index 2 to 8, counted from 0.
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
        // Each pair of division rivals must meet exactly once at each one's home. Other pairs may
        // meet any number of times.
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
                // The run goes on across a bye, since weeks without a game are skipped. Home,
                // home, bye, home, home counts as four and is refused. Starting last at -1 makes
                // the first game a run of 1.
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
        // Set before the attempt, so a failed open, a missing entry and a bad entry all end as
        // refused, and later calls return null without opening the archive again.
        state = -1;
        uint16_t archive = ARC_open("league.dat", LEAGUEDAT_ENTRIES * 12);
        if (archive != ARC_NONE) {
            const uint8_t* data = static_cast<const uint8_t*>(ARC_getentry(archive, 0));
            const char* why = nullptr;
            // Parsing copies the games into the static schedule, so nothing points into the
            // archive once it is closed.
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
        // The bytes are added as int, so 200 and 100 make 300 and are refused rather than wrapping
        // to 44. Sums below 16 pass.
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
    // The array below has this fixed size, so the check must come before unpacking.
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
    // An unknown team or a refused file gives 0 wins and 0 losses with a false result. Both
    // pointers are written either way, so neither may be null.
    bool known = state == 1 && t >= 0 && t < LASTSEASON_TEAMS;
    *wins = known ? records.wins[t] : 0;
    *losses = known ? records.losses[t] : 0;
    return known;
}

// Indexed by position code. The counts add up to 512, and LDAT_parseprospects demands each of them
// exactly, so a change here needs matching templates in league.dat.
const uint8_t PROSPECT_POSITIONCOUNT[23] = {32, 28, 20, 48, 28, 20, 20, 20, 20, 20, 16, 16,
                                            28, 20, 14, 14, 20, 18, 18, 36, 24, 16, 16};

bool LDAT_parseprospects(const uint8_t* names, uint32_t namessize, const uint8_t* templates, uint32_t templatessize,
                         ProspectData& out, const char** why)
{
    if (!names || namessize != PROSPECT_NAMESSIZE)
        return refuse(why, "prospect name entry of the wrong size");
    if (!templates || templatessize != PROSPECT_TEMPLATESSIZE)
        return refuse(why, "prospect template entry of the wrong size");
    for (int n = 0; n < PROSPECT_NAMES; n++) {
        const uint8_t* p = names + n * PROSPECT_NAMEBYTES;
        ProspectName& name = out.names[n];
        // Clearing the whole field ends shorter surnames with zeros, which the strcmp for
        // duplicates below relies on.
        std::memset(name.surname, 0, sizeof name.surname);
        int length = 0;
        while (length < PROSPECT_SURNAMELENGTH && p[length])
            length++;
        if (length == 0)
            return refuse(why, "prospect surname empty");
        // Bytes after the first zero must be zero too, so no leftover text can hide behind a
        // surname.
        for (int k = length; k < PROSPECT_SURNAMELENGTH; k++)
            if (p[k])
                return refuse(why, "prospect surname not zero-filled");
        for (int k = 0; k < length; k++) {
            uint8_t c = p[k];
            // Apostrophe and hyphen may stand only between other characters: A-B passes, while -AB
            // and AB- are refused.
            bool inside = k > 0 && k < length - 1 && (c == '\'' || c == '-');
            if (!(c >= 'A' && c <= 'Z') && !inside)
                return refuse(why, "prospect surname of other than upper-case letters");
            name.surname[k] = char(c);
        }
        name.sound[0] = p[PROSPECT_SURNAMELENGTH];
        name.sound[1] = p[PROSPECT_SURNAMELENGTH + 1];
        if (p[PROSPECT_SURNAMELENGTH + 2])
            return refuse(why, "prospect name entry's pad byte set");
        // Comparing with the earlier names alone is enough, as each pair is met once when its
        // later name is read.
        for (int m = 0; m < n; m++)
            if (std::strcmp(out.names[m].surname, name.surname) == 0)
                return refuse(why, "prospect surname twice");
    }
    int counts[23] = {};
    for (int m = 0; m < PROSPECT_TEMPLATES; m++) {
        const uint8_t* p = templates + m * PROSPECT_TEMPLATEBYTES;
        // The position is checked first because it indexes counts below. Byte 0 is the jersey and
        // byte 2 the development scale.
        if (p[1] >= 23)
            return refuse(why, "prospect template of an unknown position");
        if (p[0] < 1 || p[0] > 99)
            return refuse(why, "prospect template's jersey outside 1..99");
        if (p[2] < 60 || p[2] > 140)
            return refuse(why, "prospect template's development scale outside 60..140");
        counts[p[1]]++;
        std::memcpy(out.templates[m].bytes, p, PROSPECT_TEMPLATEBYTES);
    }
    for (int c = 0; c < 23; c++)
        if (counts[c] != PROSPECT_POSITIONCOUNT[c])
            return refuse(why, "prospect templates of a position not as many as listed");
    return true;
}

// Entry n of an image, unpacked into `buffer` when needed; null (with the reason) when refused.
static const uint8_t* imageentry(const uint8_t* data, uint32_t size, int n, std::vector<uint8_t>& buffer,
                                 uint32_t* entrysize, const char** why)
{
    ArchiveEntry entry = ARC_tableentry(data, n);
    if (!ARC_checkentry(entry, size)) {
        refuse(why, "prospect entry outside the file");
        return nullptr;
    }
    // An empty packed entry would unpack into no buffer at all (a null pointer).
    if (entry.size == 0) {
        refuse(why, "prospect entry empty");
        return nullptr;
    }
    *entrysize = entry.size;
    // An entry that is not packed is returned in place, so the result lives as long as the image.
    // A packed one lives in the caller's buffer and only until that is resized or destroyed.
    if (!ARC_ispacked(entry))
        return data + entry.offset;
    // Limits the size claimed by the table before memory is set aside for it. The exact size is
    // left to LDAT_parseprospects.
    if (entry.size > PROSPECT_NAMESSIZE + PROSPECT_TEMPLATESSIZE) {
        refuse(why, "prospect entry too large");
        return nullptr;
    }
    buffer.resize(entry.size);
    if (!ARC_unpackmemory(buffer.data(), entry.size, data + entry.offset, entry.packedsize & 0x7FFFFFFFu)) {
        refuse(why, "prospect entry does not unpack");
        return nullptr;
    }
    return buffer.data();
}

bool LDAT_parseprospectsfile(const uint8_t* data, uint32_t size, ProspectData& out, const char** why)
{
    if (!data || size < 12 * LEAGUEDAT_ENTRIES)
        return refuse(why, "file shorter than its table");
    // Each entry has its own buffer, because the names must stay valid while the templates are
    // unpacked and then parsed together with them.
    std::vector<uint8_t> a, b;
    uint32_t asize = 0, bsize = 0;
    const uint8_t* names = imageentry(data, size, 2, a, &asize, why);
    if (!names)
        return false;
    const uint8_t* templates = imageentry(data, size, 3, b, &bsize, why);
    if (!templates)
        return false;
    return LDAT_parseprospects(names, asize, templates, bsize, out, why);
}

static const ProspectData* givenprospects;

// Keeps the pointer, not a copy, so the data must outlive its use here. Null goes back to
// league.dat.
void LDAT_setprospects(const ProspectData* data) { givenprospects = data; }

const ProspectData* LDAT_prospects()
{
    static ProspectData prospects;
    static int state = 0;   // 0 unread, 1 read, -1 refused
    // Given data comes before the cached state, so it wins even after league.dat was read or
    // refused, and the file stays unopened while it is set.
    if (givenprospects)
        return givenprospects;
    if (state == 0) {
        state = -1;
        uint16_t archive = ARC_open("league.dat", LEAGUEDAT_ENTRIES * 12);
        if (archive != ARC_NONE) {
            // Entry 2 is copied before entry 3 is read: the archive may reuse its buffer.
            std::vector<uint8_t> copy;
            if (const uint8_t* p = static_cast<const uint8_t*>(ARC_getentry(archive, 2)))
                copy.assign(p, p + ARC_entrysize(archive, 2));
            const uint8_t* names = copy.empty() ? nullptr : copy.data();
            uint32_t namessize = uint32_t(copy.size());
            const uint8_t* templates = static_cast<const uint8_t*>(ARC_getentry(archive, 3));
            const char* why = nullptr;
            // The reason stays null when an entry is missing, as the parser is then not called;
            // the message falls back to its own text.
            if (names && templates &&
                LDAT_parseprospects(names, namessize, templates, ARC_entrysize(archive, 3), prospects, &why))
                state = 1;
            else
                format_message("LDAT_prospects - league.dat: %s\n", why ? why : "no prospect entries");
            ARC_close(archive);
        }
    }
    return state == 1 ? &prospects : nullptr;
}

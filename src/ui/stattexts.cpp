/*
 * Computes a statistic from a three-byte descriptor and formats it by the descriptor's kind. The
 * value functions choose the source (game, career, rating or team) from the flags and the kind,
 * and the text functions print what they return; TEXT_teamstat instead reads the season slot
 * functions itself while STAT_mode is nonzero. Inverse percentages travel as plain values and are
 * turned round only when printed. Text buffers are emptied first, so a kind without a format
 * leaves an empty string.
 */
#include "ui/stattexts.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "league/drives.h"
#include "league/players.h"
#include "league/seasonstats.h"
#include "ui/textformats.h"

namespace {

constexpr uint8_t PASSERRATING = 57, TEAMGAMESCORE = 58, GAMESCORE = 59, POSITIONSCORE = 60;
constexpr int TEAMPENALTYSTAT = 18;  // a team statistic that turns kind 6 into 100 minus the value
constexpr uint16_t NOTEAM = 255;

struct Descriptor {
    uint8_t kind, a, b;
};
// A null descriptor reads as kind 0xFF, which matches no STATKIND value, so callers need no null
// test of their own.
Descriptor read(const void* descriptor) {
    const auto* d = static_cast<const uint8_t*>(descriptor);
    return d ? Descriptor{d[0], d[1], d[2]} : Descriptor{0xFF, 0, 0};
}

// "whole.digits", with "-" in front when the whole part is 0 and the fraction negative.
void decimals(int32_t packed, char* buffer, size_t size) {
    // The whole part is the signed high half and the fraction the signed low half: 0x00030005
    // prints "3.5". For 0x0000FFFB the whole part is 0 and cannot carry the sign, so the prefix
    // makes it "-0.5".
    const int whole = int16_t(uint32_t(packed) >> 16), fraction = int16_t(packed & 0xFFFF);
    std::snprintf(buffer, size, "%s%d.%d", whole == 0 && fraction < 0 ? "-" : "", whole, std::abs(fraction));
}

void clear(char* buffer, size_t size) {
    if (buffer && size) buffer[0] = 0;
}

int32_t playerrating(uint8_t n, const PlayerEntry& record) {
    if (n < RATING_COUNT) return record.ratings[n];
    // Past the ratings, the franchise contract bytes while a franchise runs.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    // The first number past the ratings maps to the first byte of contractyears, the next to the
    // byte after it. The record's portrait field bounds the range; numbers reaching it, or any of
    // these without a franchise, give 0.
    const size_t at = offsetof(PlayerEntry, contractyears) + (n - RATING_COUNT);
    return LEAGUE_franchiseactive() && at < offsetof(PlayerEntry, portrait) ? bytes[at] : 0;
}

}  // namespace

int32_t TEXT_careerstatvalue(const void* descriptor, uint16_t id, const PlayerEntry& record, uint32_t flags) {
    const Descriptor d = read(descriptor);
    if (d.kind > STATKIND_INVERSE) return 0;
    // The rating flag is tested before the kind is looked at, so any valid kind returns the rating
    // numbered by a.
    if (flags & STATF_RATING) return playerrating(d.a, record);
    const bool career = flags & STATF_CAREER;
    const StatReader reader = career ? CSTT_value : STAT_get;
    if (d.kind == STATKIND_DECIMALS) return int32_t(career ? CSTT_passerrating(id) : STAT_playerpasserrating(id));
    if (d.kind == STATKIND_COUNT || d.kind == STATKIND_TIME) {
        switch (d.a) {
        // The passer rating is packed like the decimals kind, and a plain count keeps just its
        // whole part.
        case PASSERRATING: return int32_t((career ? CSTT_passerrating(id) : STAT_playerpasserrating(id)) >> 16);
        case TEAMGAMESCORE: return STAT_gamescoreteam(id, NOTEAM, reader);
        case GAMESCORE: return STAT_gamescore(id, reader);
        case POSITIONSCORE: return STAT_positionscore(id, PLAYER_poscode(record), reader);
        default: return reader(id, d.a);
        }
    }
    switch (d.kind) {
    case STATKIND_PERCENT:
    // Both kinds return the same percentage; TEXT_careerstat does the subtraction, so callers of
    // this function get the value not inverted.
    case STATKIND_INVERSE: return career ? CSTT_pct(id, d.a, d.b) : STAT_pct(id, d.a, d.b);
    case STATKIND_TENTHS: return career ? CSTT_tenths(id, d.a, d.b) : STAT_tenths(id, d.a, d.b);
    case STATKIND_CONSTANT: return d.a;
    default: return 0;
    }
}

// Time and constant kinds have no player format and leave the buffer empty. An inverse value of 35
// prints as "65%".
void TEXT_careerstat(const void* descriptor, uint16_t id, const PlayerEntry& record, char* buffer, size_t size,
                     uint32_t flags) {
    clear(buffer, size);
    if (!buffer || !size) return;
    const int32_t value = TEXT_careerstatvalue(descriptor, id, record, flags);
    switch (read(descriptor).kind) {
    case STATKIND_COUNT: std::snprintf(buffer, size, "%d", int(value)); break;
    case STATKIND_PERCENT: std::snprintf(buffer, size, "%d%%", int(value)); break;
    case STATKIND_TENTHS:
    case STATKIND_DECIMALS: decimals(value, buffer, size); break;
    case STATKIND_INVERSE: std::snprintf(buffer, size, "%d%%", int(100 - value)); break;
    default: break;
    }
}

int32_t STAT_teamstatvalue(const void* descriptor, int team, uint32_t flags) {
    // Without the game flag there is no team figure to give, whatever the descriptor says.
    if (!(flags & STATF_GAME)) return 0;
    const Descriptor d = read(descriptor);
    switch (d.kind) {
    case STATKIND_COUNT:
    case STATKIND_TIME: return STAT_teamget(team, d.a);
    case STATKIND_PERCENT:
    case STATKIND_INVERSE: return STAT_teamratio(team, d.a, d.b);
    case STATKIND_TENTHS: return STAT_teamratiotenths(team, d.a, d.b);
    case STATKIND_CONSTANT: return d.a;
    default: return 0;
    }
}

int32_t STAT_teamvalue(const void* descriptor, int team) { return STAT_teamstatvalue(descriptor, team, STATF_GAME); }

void TEXT_teamstat(const void* descriptor, int team, char* buffer, size_t size) {
    clear(buffer, size);
    if (!buffer || !size) return;
    const Descriptor d = read(descriptor);
    int32_t value = 0;
    if (STAT_mode()) {
        switch (d.kind) {
        case STATKIND_PERCENT:
        case STATKIND_INVERSE: value = STAT_seasonslotpct(team, d.a, d.b); break;
        case STATKIND_TENTHS: value = STAT_seasonslottenths(team, d.a, d.b); break;
        case STATKIND_CONSTANT: value = d.a; break;
        default: value = STAT_seasonslot(team, d.a); break;
        }
    } else {
        value = STAT_teamvalue(descriptor, team);
    }
    switch (d.kind) {
    case STATKIND_COUNT:
    // Team percentages are printed without the "%" that TEXT_careerstat adds.
    case STATKIND_PERCENT: std::snprintf(buffer, size, "%d", int(value)); break;
    case STATKIND_TENTHS: decimals(value, buffer, size); break;
    case STATKIND_TIME: {
        // The sign is printed separately so that the minutes and seconds stay positive: -75 gives
        // "-1:15".
        const int32_t seconds = std::abs(value);
        std::snprintf(buffer, size, "%s%d:%02d", value < 0 ? "-" : "", int(seconds / 60), int(seconds % 60));
        break;
    }
    case STATKIND_INVERSE: {
        // The value is inverted only if the team's statistic 18 is nonzero. A value of 30 then
        // shows as 70, while a team with none of that statistic shows the value as it is, so 0
        // does not turn into 100.
        const bool inverse = (STAT_mode() ? STAT_seasonslot(team, TEAMPENALTYSTAT) : STAT_teamget(team, TEAMPENALTYSTAT)) != 0;
        std::snprintf(buffer, size, "%d", int(inverse ? 100 - value : value));
        break;
    }
    default: break;
    }
}

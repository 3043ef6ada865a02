// The situation record's checks and the reader of the historic-game presets: shared by the game
// and the data builder, which checks what it writes with them.
#include "modes/situation.h"

#include <cstring>

// Its result is the constant false, so a check can report its reason and leave in one statement.
// Callers that don't want the reason pass null.
static bool refuse(const char** why, const char* reason)
{
    if (why)
        *why = reason;
    return false;
}

// Stops at the first rule broken, so the reason names one fault even if the record has several.
// The record is only read.
bool SITU_validate(const SituationRec& r, uint32_t teamcount, const char** why)
{
    if (r.phase < 1 || r.phase > 5)
        return refuse(why, "period outside 1..5");
    if (r.down < -1 || r.down > 4)
        return refuse(why, "down outside -1..4");
    // Both goal lines are allowed: -50 to 50 yards from midfield.
    if (r.spot < -SITU_GOALLINE || r.spot > SITU_GOALLINE)
        return refuse(why, "spot outside the field");
    if (r.distance < 0 || r.distance > 2 * SITU_GOALLINE)
        return refuse(why, "distance outside the field");
    if (r.timeouts[0] > 3 || r.timeouts[1] > 3)
        return refuse(why, "more than 3 time-outs");
    if (r.possession > 1)
        return refuse(why, "possession not side 0 or 1");
    if (teamcount && (r.first >= teamcount || r.second >= teamcount))
        return refuse(why, "team id outside the team table");
    if (r.secondsleft > 3600 || r.periodlength > 3600)
        return refuse(why, "clock above an hour");
    if (r.preset < -1 || r.preset >= SITU_PRESETS)
        return refuse(why, "preset index outside -1..9");
    return true;
}

// A text ends inside its field and says something.
static bool goodtext(const char* text, size_t size) { return text[0] != 0 && std::memchr(text, 0, size) != nullptr; }

// Reads the entry as ten packed records of 227 bytes, so preset 3 starts at byte 681. Records are
// checked and stored one by one: on false, those before the bad one are already in out, and the
// caller must not use them.
bool SITU_parsepresets(const uint8_t* data, uint32_t size, uint32_t teamcount, SituationPreset* out, const char** why)
{
    if (!data || size != SITU_PRESETENTRYSIZE)
        return refuse(why, "preset entry of the wrong size");
    for (int n = 0; n < SITU_PRESETS; n++) {
        SituationPreset p;
        std::memcpy(&p, data + n * SITU_PRESETSIZE, SITU_PRESETSIZE);
        if (!SITU_validate(p.situation, teamcount, why))
            return false;
        // SITU_preset finds a preset by its position and SITU_finish by the index inside its
        // record, so the two must agree. This also refuses -1, which SITU_validate lets through.
        if (p.situation.preset != n)
            return refuse(why, "preset not naming its own index");
        // SITU_finish gets the losing side by flipping the lowest bit, which works for 0 and 1
        // only.
        if (p.winner != 0 && p.winner != 1)
            return refuse(why, "side to win not 0 or 1");
        if (!goodtext(p.description, sizeof p.description) || !goodtext(p.kickoff, sizeof p.kickoff) ||
            !goodtext(p.date, sizeof p.date))
            return refuse(why, "preset text empty or not ended in its field");
        out[n] = p;
    }
    return true;
}


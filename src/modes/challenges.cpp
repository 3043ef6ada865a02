/*
 * Tracks the challenges one user meets during a game and turns levels into points and unlocked
 * codes. CHAL_begin copies the profile's levels into a working array, CHAL_evaluate raises them
 * there and CHAL_end writes the changed ones back; until then the profile keeps its old levels.
 * CHAL_setallowed has to come before CHAL_begin and CHAL_resetflags after it, because
 * CHAL_resetflags does nothing while tracking is off and sets the mode mask that CHAL_evaluate
 * filters by. The level and point queries read the working array for a tracked profile and the
 * stored levels otherwise.
 */
#include "modes/challenges.h"
#include "modes/challengeeval.h"

#include "engine/archive.h"
#include "engine/inputdevices.h"
#include "engine/mainloop.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "league/profiles.h"
#include "match/matchinput.h"
#include "modes/codes.h"
#include "modes/modes.h"
#include "presentation/reports.h"

#include <cstring>

ChallengeProfile challengeslots[CHAL_SLOTS];
ChallengeServices ChallengeHooks;

// Has to stay sorted by points, since CHAL_checkunlocks stops at the first threshold above the
// total. Challenges alone give at most 20 * (10 + 15 + 18 + 21 + 26) = 1800 points, so the entries
// from 1840 on also need the profile's bonus count.
const ChallengeUnlock challengeunlocks[CHAL_UNLOCKS] = {
    {0, 20},    {57, 40},   {25, 70},   {56, 100},  {16, 140},  {77, 170},  {11, 200},  {70, 240},
    {63, 265},  {17, 290},  {76, 330},  {1, 370},   {30, 410},  {67, 450},  {20, 500},  {12, 530},
    {59, 580},  {80, 620},  {2, 660},   {61, 700},  {27, 730},  {75, 760},  {24, 790},  {78, 820},
    {60, 840},  {3, 880},   {18, 910},  {28, 940},  {68, 970},  {79, 1000}, {4, 1050},  {23, 1090},
    {72, 1140}, {73, 1180}, {29, 1210}, {21, 1260}, {5, 1290},  {26, 1330}, {62, 1360}, {6, 1390},
    {31, 1420}, {58, 1450}, {7, 1480},  {32, 1500}, {8, 1540},  {22, 1590}, {9, 1630},  {33, 1670},
    {64, 1710}, {34, 1750}, {65, 1790}, {19, 1840}, {71, 1870}, {66, 1910}, {69, 1940}, {10, 1980},
    {35, 2000}};

// Points by level (rows) and group (columns).
static const uint8_t pointstable[CHAL_LEVELS][CHAL_GROUPS] = {
    {1, 2, 3, 4, 5}, {3, 4, 5, 6, 7}, {6, 8, 10, 12, 14}, {10, 15, 18, 21, 26}};

static bool allowed;
static bool tracking;
static uint8_t trackedusers[CHAL_SLOTS + 1] = {CHAL_LISTEND};
static int startedslots;
// One array for the whole game. Slots would share it, so CHAL_begin leaves a single slot active.
static uint8_t progress[CHAL_ROWS];
static uint16_t recordlist[CHAL_RECORDLIST];
static uint16_t modemask;
static bool textregistered;
static uint16_t textarchive = ARC_NONE;
// Nonzero when the archive was opened here, which makes closing it this code's duty too.
static int textopened;

// ---- mode ----

int CHAL_gamemode()
{
    switch (EntryModeWord) {
    case ENTRYMODE_EXHIBITION: return GAMEMODE_EXHIBITION;
    case ENTRYMODE_SEASON: return FRAN_phase() >= 0 ? GAMEMODE_FRANCHISE : GAMEMODE_SEASON;
    case ENTRYMODE_TOURNAMENT: return GAMEMODE_TOURNAMENT;
    case ENTRYMODE_FANTASY: return GAMEMODE_FANTASY;
    default: return 0;
    }
}

// Gives the CHALF mode bits shifted down by 4, to be compared with flags >> 4: CHALF_TOURNAMENT
// 0x80 becomes 0x08. Another mode gives 0, which matches no row.
uint16_t CHAL_modemask(int gamemode)
{
    switch (gamemode) {
    case GAMEMODE_EXHIBITION: return 0x01;
    case GAMEMODE_FANTASY: return 0x10;
    case GAMEMODE_FRANCHISE: return 0x04;
    case GAMEMODE_SEASON: return 0x02;
    case GAMEMODE_TOURNAMENT: return 0x08;
    default: return 0;
    }
}

bool CHAL_modecounts() { return CHAL_modemask(CHAL_gamemode()) != 0; }

// ---- texts ----

void CHAL_opentext()
{
    if (textregistered)
        return;
    int opened = 0;
    uint16_t archive = ARC_openshared("holding.dat", HOLDINGTABLESIZE, &opened);
    if (archive == ARC_NONE)
        return;
    // On failure the archive is closed if it was opened here, and textregistered stays false, so a
    // later call tries again.
    if (TEXT_register(archive, CHAL_TEXTENTRY, CHAL_TEXTKEY)) {
        textregistered = true;
        textarchive = archive;
        textopened = opened;
    } else if (opened) {
        ARC_close(archive);
    }
}

void CHAL_closetext()
{
    if (!textregistered)
        return;
    TEXT_unregister(CHAL_TEXTKEY, 1);
    if (textopened)
        ARC_close(textarchive);
    textregistered = false;
    textarchive = ARC_NONE;
    textopened = 0;
}

const char* CHAL_getentry(int32_t row)
{
    if (row < 0 || row >= CHAL_ROWS)
        return "";
    return TEXT_refptr(TEXT_ref(CHAL_TEXTKEY, uint32_t(row + 1)));
}

int32_t CHAL_getlevelvalue(int32_t level, int32_t group)
{
    if (level < 0 || level >= CHAL_LEVELS || group < 0 || group >= CHAL_GROUPS)
        return 0;
    return pointstable[level][group];
}

// ---- tracking ----

void CHAL_setallowed(int on) { allowed = on != 0; }

bool CHAL_isallowed() { return currentmode == runfrontend ? allowed : tracking; }

bool CHAL_isenabled() { return tracking; }

int32_t CHAL_findprofile(int32_t controller)
{
    UserProfile* record = PROF_find(controller);
    return record ? PROF_indexof(record) : 255;
}

static bool activeslot(int slot) { return slot >= 0 && slot < CHAL_SLOTS && (challengeslots[slot].flags & CHALS_ACTIVE); }
// The shift binds before the mask: flags 0x0D (active, profile 3) give 13 >> 2 = 3. Whether the
// slot is active is for the caller to check.
static int slotprofile(int slot) { return challengeslots[slot].flags >> CHALS_PROFILESHIFT & 31; }

int32_t CHAL_slotprofile(int32_t slot) { return activeslot(slot) ? slotprofile(slot) : 255; }

// The active slot tracking a profile, -1 when it is not tracked.
static int trackedslot(int user)
{
    if (!tracking)
        return -1;
    for (int slot = 0; slot < CHAL_SLOTS; slot++)
        if (activeslot(slot) && slotprofile(slot) == user)
            return slot;
    return -1;
}

bool CHAL_begin(const uint8_t* users)
{
    // Tracking goes off first, so each refusal below leaves it off.
    tracking = false;
    trackedusers[0] = CHAL_LISTEND;
    startedslots = 0;
    if (!allowed || !users)
        return false;
    int count = 0;
    while (count <= CHAL_SLOTS && users[count] != CHAL_LISTEND)
        count++;
    if (count != 1 || users[0] >= CHAL_SLOTS)
        return false;
    const int slot = users[0];
    const int user = CHAL_findprofile(slot);
    if (user == 255 || user >= PROF_RECORDS)
        return false;
    for (ChallengeProfile& p : challengeslots) {
        p.flags &= uint16_t(~CHALS_ACTIVE);
        p.progress = nullptr;
    }
    ChallengeProfile& p = challengeslots[slot];
    // The old profile number is masked out before the new one goes in; OR alone would mix them, 1
    // and 2 giving 3. The record count in bits 7-11 is left to CHAL_resetflags.
    p.flags = uint16_t((p.flags & ~(31u << CHALS_PROFILESHIFT)) | CHALS_ACTIVE | user << CHALS_PROFILESHIFT);
    p.progress = progress;
    // Copies the level bits alone: with the met and announce marks clear, a challenge achieved in
    // an earlier game does not count as new in this one.
    for (int row = 0; row < CHAL_ROWS; row++)
        progress[row] = uint8_t(PROF_getbits3(user, row) & CHALW_LEVEL);
    startedslots = 1;
    trackedusers[0] = uint8_t(slot);
    trackedusers[1] = CHAL_LISTEND;
    tracking = true;
    return true;
}

void CHAL_resetflags()
{
    if (!tracking)
        return;
    modemask = CHAL_modemask(CHAL_gamemode());
    // 0x7F keeps bits 0-6, the active bit and the profile index, and zeroes the record count,
    // which makes recordlist empty again.
    for (ChallengeProfile& p : challengeslots)
        if (p.flags & CHALS_ACTIVE)
            p.flags &= 0x7F;
}

// Adds a record once per game; a duplicate, or a fifth different record, is ignored.
void CHAL_notecomplete(int slot, int record)
{
    if (!tracking || !activeslot(slot))
        return;
    ChallengeProfile& p = challengeslots[slot];
    const int count = p.flags >> CHALS_RECORDSHIFT & 31;
    if (count >= CHAL_RECORDLIST)
        return;
    for (int i = 0; i < count; i++)
        if (recordlist[i] == uint16_t(record))
            return;
    recordlist[count] = uint16_t(record);
    p.flags = uint16_t((p.flags & ~(31u << CHALS_RECORDSHIFT)) | (count + 1) << CHALS_RECORDSHIFT);
}

void CHAL_evaluate(int32_t moment, int32_t x, int32_t y)
{
    if (!tracking)
        return;
    int level = int(USET_byte(USET_SKILL)) + 1;
    if (level > CHAL_LEVELS)
        level = CHAL_LEVELS;
    for (int row = 0; row < CHAL_ROWS; row++) {
        const ChallengeRec& rec = challengetable[row];
        // The low four flag bits must contain the moment and the bits above them the game's mode.
        // A row marked with CHALF_RESULT alone is thus not tested after a play.
        if (!(rec.flags & moment & 0xF) || !((rec.flags >> 4) & modemask))
            continue;
        int answers[2] = {-1, -1};   // per side, asked once
        for (int u = 0; u < CHAL_SLOTS && trackedusers[u] != CHAL_LISTEND; u++) {
            const int slot = trackedusers[u];
            if (!activeslot(slot) || !challengeslots[slot].progress)
                continue;
            uint8_t& work = challengeslots[slot].progress[row];
            // Checked before the test runs, so a row already at this level is neither tested nor
            // marked again.
            if ((work & CHALW_LEVEL) >= level)
                continue;
            const int side = ctrlside[slot] & 1;
            if (answers[side] < 0)
                answers[side] = rec.test(slot, side, x, y) ? 1 : 0;
            if (!answers[side])
                continue;
            // The level bits are replaced, not ORed: 1 | 2 would read as 3. The announce mark is a
            // separate bit because CHAL_nextcompleted clears it, while the met mark has to last
            // for CHAL_isnew.
            work = uint8_t((work & ~CHALW_LEVEL) | level | CHALW_MET);
            if (rec.flags & CHALF_SHOWN)
                work |= CHALW_ANNOUNCE;
        }
    }
}

void CHAL_end()
{
    if (!tracking)
        return;
    for (int slot = 0; slot < CHAL_SLOTS; slot++) {
        ChallengeProfile& p = challengeslots[slot];
        if (!(p.flags & CHALS_ACTIVE))
            continue;
        const int user = slotprofile(slot);
        bool changed = false;
        for (int row = 0; p.progress && row < CHAL_ROWS; row++) {
            const int level = p.progress[row] & CHALW_LEVEL;
            if (level != PROF_getbits3(user, row)) {
                PROF_setbits3(user, row, level);
                changed = true;
            }
        }
        if (changed)
            if (UserProfile* record = PROF_record(user))
                record->bytes[PROFO_SAVED] = 0;
        // The slot is released after its levels are stored, since both the array and the profile
        // index are reached through it.
        p.flags &= uint16_t(~CHALS_ACTIVE);
        p.progress = nullptr;
    }
    tracking = false;
    trackedusers[0] = CHAL_LISTEND;
    startedslots = 0;
}

int32_t CHAL_nextcompleted(int32_t* slot, int32_t row)
{
    int s = 0, r = 0;
    if (row < CHAL_ROWS && slot) {
        s = *slot;
        r = row + 1;
    }
    // Within the slot passed in, the search goes on behind the last row returned, so 41 continues
    // at 42; each further slot starts at row 0.
    for (; s >= 0 && s < CHAL_SLOTS; s++, r = 0) {
        if (!activeslot(s) || !challengeslots[s].progress)
            continue;
        for (; r < CHAL_ROWS; r++)
            if (challengeslots[s].progress[r] & CHALW_ANNOUNCE) {
                challengeslots[s].progress[r] &= uint8_t(~CHALW_ANNOUNCE);
                if (slot)
                    *slot = s;
                return r;
            }
    }
    return CHAL_ROWS;
}

// ---- queries ----

bool CHAL_isnew(int user, int row)
{
    const int slot = trackedslot(user);
    return slot >= 0 && row >= 0 && row < CHAL_ROWS && (challengeslots[slot].progress[row] & CHALW_MET);
}

int CHAL_getlevel(int user, int row)
{
    if (row < 0 || row >= CHAL_ROWS)
        return 0;
    const int slot = trackedslot(user);
    return slot >= 0 ? challengeslots[slot].progress[row] & CHALW_LEVEL : PROF_getbits3(user, row);
}

// Rows of a group: 1..5 twenty rows each, 0 all.
static bool grouprange(int group, int& first, int& last)
{
    if (group < 0 || group > CHAL_GROUPS)
        return false;
    // last is one past the end: group 3 covers rows 40 to 59.
    first = group ? (group - 1) * 20 : 0;
    last = group ? first + 20 : CHAL_ROWS;
    return true;
}

int CHAL_countdone(int user, int group)
{
    int first, last, n = 0;
    if (!grouprange(group, first, last))
        return 0;
    for (int row = first; row < last; row++)
        n += CHAL_getlevel(user, row) > 0;
    return n;
}

int CHAL_points(int user, int group, bool newonly)
{
    int first, last, sum = 0;
    if (!grouprange(group, first, last))
        return 0;
    if (newonly && trackedslot(user) < 0)
        return 0;
    for (int row = first; row < last; row++) {
        const int level = CHAL_getlevel(user, row);
        if (level < 1 || (newonly && !CHAL_isnew(user, row)))
            continue;
        // Three bits can hold up to 7, so a level above 4 counts as 4. Level 3 in row 45 reads row
        // 2, column 2 of the table and adds 10. With newonly the full value counts, not the gain
        // over the earlier level.
        sum += pointstable[(level > CHAL_LEVELS ? CHAL_LEVELS : level) - 1][row / 20];
    }
    return sum;
}

int CHAL_checkunlocks()
{
    int any = 0;
    for (int user = 0; user < PROF_count() && user < PROF_RECORDS; user++) {
        const int total = CHAL_points(user, 0, false) + PROF_getcount(user);
        // Ascending thresholds allow the early stop: a total of 100 opens the first four codes and
        // stops at 140. Codes already open are passed over, so the result reports new ones.
        for (const ChallengeUnlock& pair : challengeunlocks) {
            if (pair.points > total)
                break;
            if (!CODE_isunlocked(pair.code)) {
                CODE_unlock(pair.code);
                any = 1;
            }
        }
    }
    return any;
}

void CHAL_closebox() { DISP_hidechallengebox(); }

// ---- word wrapping ----

int CHAL_wraplines(char (*lines)[CHAL_LINESIZE], const uint8_t* widths, const char* text)
{
    if (!lines || !widths)
        return 0;
    const int count = widths[0];
    for (int i = 0; i < count; i++)
        lines[i][0] = 0;
    if (!text)
        return 0;
    // The visible characters, with a break mark for each "%N".
    constexpr char BREAK = '\n';
    char chars[TEXT_BUFFERSIZE];
    int n = 0;
    // "%%" gives a percent sign, and a lone "%" at the end stops the copying. A raw newline
    // becomes a blank, so that a break mark can come from "%N" alone. Text beyond the buffer is
    // cut off.
    for (const char* p = text; *p && n < int(sizeof chars); p++) {
        if (*p == '%') {
            if (!p[1])
                break;
            p++;
            chars[n++] = *p == 'N' ? BREAK : *p;
        } else {
            chars[n++] = *p == BREAK ? ' ' : *p;
        }
    }
    int width = 0, written = 0, at = 0;
    for (int i = 0; i < count && at < n; i++) {
        if (widths[i + 1])
            width = widths[i + 1] < CHAL_LINESIZE ? widths[i + 1] : CHAL_LINESIZE - 1;
        if (!width)
            break;
        int end = at, lastblank = -1;
        while (end < n && chars[end] != BREAK && end - at < width) {
            if (chars[end] == ' ')
                lastblank = end;
            end++;
        }
        int next = end;
        if (end < n && chars[end] == BREAK) {
            next = end + 1;
        } else if (end < n && end - at == width) {
            // A blank just past the width is swallowed: "HELLO WORLD" at width 5 gives HELLO and
            // WORLD.
            if (chars[end] == ' ')
                next = end + 1;
            else if (lastblank > at) {
                // Goes back to the last blank and drops it: "AB CDEF" at width 5 gives AB and
                // CDEF. A blank in the line's first place is not used, as cutting there would give
                // an empty line.
                end = lastblank;
                next = lastblank + 1;
            }
        }
        std::memcpy(lines[i], chars + at, size_t(end - at));
        lines[i][end - at] = 0;
        written = i + 1;
        at = next;
    }
    return written;
}

int CHAL_wraptext(char (*lines)[CHAL_LINESIZE], const uint8_t* widths, const char* text)
{
    if (!TEXT_isref(text))
        return CHAL_wraplines(lines, widths, text);
    // Decoded into the shared buffer, which the wrapping copies from.
    return CHAL_wraplines(lines, widths, TEXT_decode(TextRef(reinterpret_cast<uintptr_t>(text)), 1));
}

/*
 * Keeps two bit sets, unlocked and active, with code n at bit n % 32 of word n / 32. Changes stay
 * in memory until CODE_save packs them into the settings item; CODE_reset saves by itself. Teams
 * reach their codes through a table search.
 */
#include "modes/codes.h"

#include "engine/mainloop.h"
#include "engine/savestore.h"
#include "frontend/frontend.h"
#include "modes/challenges.h"
#include "net/netstart.h"

#include <cstring>

CodeSets codesets;

// Bits of codes 82..95 of the third word.
static constexpr uint32_t LASTWORDMASK = (1u << (CODE_COUNT - 64)) - 1;

static bool valid(int n) { return n >= 0 && n < CODE_COUNT; }
// The range test comes first, so a bad number reads as a clear bit and never indexes past the
// words.
static bool bit(const uint32_t* set, int n) { return valid(n) && (set[n / 32] >> (n % 32) & 1); }

static uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
static void put32(uint8_t* p, uint32_t v)
{
    for (int k = 0; k < 4; k++) p[k] = uint8_t(v >> (8 * k));
}

void CODE_tobytes(const CodeSets& sets, uint8_t* out)
{
    for (int w = 0; w < CODE_WORDS; w++) {
        put32(out + 4 * w, sets.unlocked[w]);
        put32(out + 12 + 4 * w, sets.active[w]);
    }
}

void CODE_frombytes(const uint8_t* in, CodeSets& sets)
{
    for (int w = 0; w < CODE_WORDS; w++) {
        sets.unlocked[w] = get32(in + 4 * w);
        sets.active[w] = get32(in + 12 + 4 * w);
    }
    // The mask is 18 ones, 0x3FFFF: codes 64..81 stay, and stray bits in a stored item are
    // dropped.
    sets.unlocked[2] &= LASTWORDMASK;
    sets.active[2] &= LASTWORDMASK;
}

void CODE_load()
{
    uint8_t item[CODE_ITEMSIZE] = {};
    // Cleared again on failure, so nothing a failed read left behind gets into the sets.
    if (SAVE_settingsslot < 0 || !SAVE_readblock(item, SAVE_settingsslot, "CODE"))
        std::memset(item, 0, sizeof item);
    CODE_frombytes(item, codesets);
}

void CODE_save()
{
    uint8_t item[CODE_ITEMSIZE];
    CODE_tobytes(codesets, item);
    if (SAVE_settingsslot >= 0)
        SAVE_writeblock(item, SAVE_settingsslot, "CODE");
}

void CODE_reset()
{
    codesets = CodeSets{};
    CODE_save();
}

void CODE_unlock(int n)
{
    if (!valid(n))
        return;
    codesets.unlocked[n / 32] |= 1u << (n % 32);
    // Code 20 sets bit 20 of word 0 in both sets; code 60 sets bit 28 of word 1 in the unlocked
    // set alone.
    if (n < CODE_FIRSTCHANGER)
        codesets.active[n / 32] |= 1u << (n % 32);
}

bool CODE_isunlocked(int n) { return bit(codesets.unlocked, n); }

void CODE_setactive(int n, int on)
{
    if (!valid(n))
        return;
    if (on)
        codesets.active[n / 32] |= 1u << (n % 32);
    else
        codesets.active[n / 32] &= ~(1u << (n % 32));
}

bool CODE_isactive(int n)
{
    // Tested first, so the menus show the real switches even when the rules below would hold a
    // code back.
    if (currentmode == runfrontend)
        return bit(codesets.active, n);
    if (NET_isstate(1))
        return false;
    if (n >= CODE_FIRSTCHANGER && CHAL_isenabled())
        return false;
    return bit(codesets.active, n);
}

// The team's code, -1 when none is tied to it.
static int teamcode(int team)
{
    // The table position gives the code: team 158 stands at index 3, so its code is 19.
    for (int i = 0; i < CODE_TEAMS; i++)
        if (CODE_teams[i] == team)
            return CODE_FIRSTTEAM + i;
    return -1;
}

bool CODE_teamallowed(int team)
{
    int code = teamcode(team);
    // The sign test is needed: CODE_isactive(-1) is false and would bar every team without a code.
    return code < 0 || CODE_isactive(code);
}

void CODE_unlockteam(int team)
{
    int code = teamcode(team);
    if (code >= 0) {
        CODE_unlock(code);
        CODE_setactive(code, 1);
    }
}

#include "assign/compiler.h"

#include <cstring>

#include "assign/assign.h"
#include "assign/defence.h"
#include "assign/offence.h"
#include "engine/debug.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "frontend/frontend.h"
#include "league/assigncodes.h"
#include "league/playbook.h"
#include "match/gamestart.h"
#include "match/playscripts.h"
#include "league/players.h"
#include "match/player.h"
#include "match/state.h"
#include "presentation/lookat.h"

namespace {

uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
void put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
bool inside(uint32_t size, uint64_t off, uint64_t len) { return off <= size && len <= size - off; }

// Library script strings: length, art code, name number, then the packed script.
constexpr uint32_t SCRIPTSTRING_HEADER = 4;
constexpr uint32_t SCRIPTSTRING_MAX = 32;   // so that eleven of them fit a compiled play

AssignLibraryView library;
bool haslibrary;

}  // namespace

// ---------------------------------------------------------------------------------------------
// The script reader

void ASSIGN_beginscripts(ScriptReader& reader, const uint8_t* play, uint32_t size)
{
    reader.play = play;
    reader.size = play ? size : 0;
    reader.at = PLAY_HEADERSIZE;
    reader.packed = play && size >= PLAY_HEADERSIZE && (get16(play + 2) & PLAYWORD_PACKED);
    reader.count = 0;
}

int ASSIGN_readcmd(ScriptReader& reader, AssignmentCommand& out)
{
    if (!inside(reader.size, reader.at, 1))
        return SCRIPT_BAD;
    uint8_t first = reader.play[reader.at];
    uint8_t code = first & 0x7F;
    out.code = code;
    if (code >= ASSIGN_CODES || reader.count >= ASSIGN_MAXSCRIPT)
        return SCRIPT_BAD;
    uint32_t params = reader.packed ? ASSIGN_codeinfo[code].params : 3;
    if (!inside(reader.size, reader.at + 1, params))
        return SCRIPT_BAD;
    out.param[0] = out.param[1] = out.param[2] = 0;
    for (uint32_t i = 0; i < params; i++)
        out.param[i] = reader.play[reader.at + 1 + i];
    reader.at += 1 + params;
    if (first & ASSIGN_LASTCMD) {
        reader.count = 0;
        return SCRIPT_LAST;
    }
    reader.count++;
    return SCRIPT_MORE;
}

// ---------------------------------------------------------------------------------------------
// The assignment library

static bool badlibrary(const char* what, uint32_t index)
{
    format_message("PANEL_setlibrary - THE ASSIGNMENT LIBRARY'S %s %u IS BAD; NO CUSTOM PLAYS.\n", what, index);
    haslibrary = false;
    return false;
}

// A table: a count (16 bits in a 32-bit word), then that many 32-bit offsets.
static bool librarytable(const uint8_t* base, uint32_t size, uint32_t at, uint32_t* count)
{
    if (!inside(size, at, 4))
        return false;
    *count = get16(base + at);
    return inside(size, uint64_t{at} + 4, uint64_t{*count} * 4);
}

// A script string is sound when its packed script ends exactly at its length, with at most 8
// commands and known codes.
static bool soundscript(const uint8_t* script, uint32_t length)
{
    uint32_t at = 0;
    for (int n = 0; n < ASSIGN_MAXSCRIPT; n++) {
        if (at >= length)
            return false;
        uint8_t code = script[at] & 0x7F;
        if (code >= ASSIGN_CODES)
            return false;
        bool last = script[at] & ASSIGN_LASTCMD;
        at += 1 + ASSIGN_codeinfo[code].params;
        if (last)
            return at == length;
    }
    return false;
}

bool PANEL_setlibrary(const uint8_t* block, uint32_t size)
{
    haslibrary = false;
    if (!block)
        return false;
    AssignLibraryView v{};
    v.base = block;
    v.size = size;
    if (!inside(size, 0, 28))
        return badlibrary("HEADER", 0);
    v.scripts = get32(block + 8);
    v.lists = get32(block + 12);
    v.groups = get32(block + 16);
    v.formations = get32(block + 20);
    if (!librarytable(block, size, v.scripts, &v.scriptcount))
        return badlibrary("SCRIPT TABLE", 0);
    for (uint32_t i = 0; i < v.scriptcount; i++) {
        uint32_t at = get32(block + v.scripts + 4 + 4 * i);
        if (!inside(size, at, SCRIPTSTRING_HEADER))
            return badlibrary("SCRIPT", i);
        uint32_t length = get16(block + at);
        if (length > SCRIPTSTRING_MAX || !inside(size, uint64_t{at} + SCRIPTSTRING_HEADER, length) ||
            !soundscript(block + at + SCRIPTSTRING_HEADER, length))
            return badlibrary("SCRIPT", i);
    }
    if (!librarytable(block, size, v.lists, &v.listcount))
        return badlibrary("LIST TABLE", 0);
    for (uint32_t i = 0; i < v.listcount; i++) {
        uint32_t at = get32(block + v.lists + 4 + 4 * i);
        if (!inside(size, at, 4) || !inside(size, uint64_t{at} + 4, uint64_t{block[at]} * 2))
            return badlibrary("LIST", i);
        for (uint32_t k = 0; k < block[at]; k++)
            if (get16(block + at + 4 + 2 * k) >= v.scriptcount)
                return badlibrary("LIST", i);
    }
    if (!librarytable(block, size, v.groups, &v.groupcount))
        return badlibrary("GROUP TABLE", 0);
    for (uint32_t i = 0; i < v.groupcount; i++) {
        uint32_t at = get32(block + v.groups + 4 + 4 * i);
        if (!inside(size, at, 2) || !inside(size, uint64_t{at} + 2, uint64_t{get16(block + at)} * 4))
            return badlibrary("GROUP", i);
    }
    // The formation table has no count: as many whole rows as lie between its start and the name
    // table (or the block's end).
    uint32_t names = get32(block + 24);
    uint32_t end = names > v.formations && names <= size ? names : size;
    if (v.formations > size)
        return badlibrary("FORMATION TABLE", 0);
    v.formationcount = (end - v.formations) / 12;
    library = v;
    haslibrary = true;
    return true;
}

const AssignLibraryView* PANEL_library() { return haslibrary ? &library : nullptr; }

// ---------------------------------------------------------------------------------------------
// Compiling

namespace {

// What one player slot's choice leads to in the library.
struct Choice {
    int32_t carrierlist;        // of the chosen alternative
    const uint8_t* string;      // the script string
};

// Slot `who`'s choice, taking its alternative's carrier list instead of its list when `carrier`.
bool choose(const uint8_t* custom, int who, bool carrier, Choice* out)
{
    const AssignLibraryView& v = library;
    uint32_t formation = custom[CUSTOM_FORMATION];
    if (formation >= v.formationcount)
        return false;
    uint32_t group = v.base[v.formations + 12 * formation + who];
    if (group >= v.groupcount)
        return false;
    const uint8_t* g = v.base + get32(v.base + v.groups + 4 + 4 * group);
    int alternative = int8_t(custom[CUSTOM_ALTERNATIVE + who]);
    if (alternative < 0 || alternative >= get16(g))
        return false;
    int32_t list = int16_t(get16(g + 2 + 4 * alternative));
    out->carrierlist = int16_t(get16(g + 4 + 4 * alternative));
    int32_t used = carrier ? out->carrierlist : list;
    if (used < 0 || uint32_t(used) >= v.listcount)
        return false;
    const uint8_t* l = v.base + get32(v.base + v.lists + 4 + 4 * used);
    int variant = int8_t(custom[CUSTOM_VARIANT + who]);
    if (variant < 0 || variant >= l[0])
        return false;
    uint32_t script = get16(l + 4 + 2 * variant);
    out->string = v.base + get32(v.base + v.scripts + 4 + 4 * script);
    return true;
}

// The choices of all eleven slots (slot 0 by the carrier rule); false for a bad play.
bool chooseall(const uint8_t* custom, Choice choices[11])
{
    if (!haslibrary)
        return false;
    int carrier = int8_t(custom[CUSTOM_CARRIER]);
    if (carrier < -1 || carrier > 10)
        return false;
    for (int i = 0; i < 11; i++) {
        bool bycarrier = i == 0 && carrier >= 1;
        if (!choose(custom, bycarrier ? carrier : i, bycarrier, &choices[i]))
            return false;
    }
    return true;
}

bool badplay(const uint8_t* custom)
{
    char name[12] = {};
    std::memcpy(name, custom + CUSTOM_NAME, 11);
    format_message("PANEL_compileplay - CUSTOM PLAY \"%s\" NAMES AN ASSIGNMENT THE LIBRARY LACKS; SKIPPED.\n", name);
    return false;
}

}  // namespace

bool PANEL_compileplay(const uint8_t* custom, uint8_t* out, bool header)
{
    Choice choices[11];
    if (!custom || !out || !chooseall(custom, choices))
        return custom ? badplay(custom) : false;
    uint8_t play[PLAY_MAXSIZE];
    std::memcpy(play, out, PLAY_HEADERSIZE);
    uint16_t word = get16(custom + CUSTOM_WORD);
    int carrier = int8_t(custom[CUSTOM_CARRIER]);
    uint32_t at = PLAY_HEADERSIZE;
    int receivers = 0;
    for (int i = 0; i < 11; i++) {
        uint32_t length = get16(choices[i].string);
        std::memcpy(play + at, choices[i].string + SCRIPTSTRING_HEADER, length);
        at += length;
        // Five receiver bytes: a sixth receiver is not listed.
        if (i != 0 && choices[i].carrierlist == -2 && receivers < 5)
            play[PLAY_RECEIVERS + receivers++] = uint8_t(i | 0xF0);
    }
    for (int r = receivers; r < 5; r++)
        play[PLAY_RECEIVERS + r] = 0;
    if (header) {
        word &= PLAYWORD_ID;
        if (carrier == -1) {
            word |= 1 << 13;
        } else {
            word |= 2 << 13;
            play[PLAY_RECEIVERS] = 10;
        }
    }
    put16(play + 2, uint16_t(word | PLAYWORD_PACKED));
    std::memcpy(out, play, at);
    return true;
}

uint8_t* PANEL_compilecurrent(const uint8_t* custom, int flag)
{
    uint8_t* slot = gamestate.customplays[0][0];
    if (!PANEL_compileplay(custom, slot, flag == 0))
        return nullptr;
    if (get16(custom + CUSTOM_WORD) & 0x2000)
        PANEL_mergeroute(custom, slot);
    return slot;
}

void PANEL_mergeroute(const uint8_t*, uint8_t* compiled)
{
    uint32_t count = PLAYBK_playcount(0);
    uint32_t id = get16(compiled + 2) & PLAYWORD_ID;
    const uint8_t* found = nullptr;
    const uint8_t* fallback = nullptr;
    uint32_t remembered = 0;
    for (uint32_t i = 0; i < count && !found; i++) {
        const uint8_t* h = PLAYBK_playhdr(0, i);
        if (!h || PLAYBK_playhdrsize(0, i) < PLAY_HEADERSIZE || ((get16(h + 2) & PLAYWORD_KIND) >> 13) != 1)
            continue;
        if ((get16(h + 2) & PLAYWORD_ID) == id)
            found = h;
        else if (remembered == 0) {
            fallback = h;
            remembered = i;
        }
    }
    const uint8_t* from = found ? found : fallback;
    if (!from)
        return;
    bool noted[16] = {};
    for (int r = 0; r < 5; r++) {
        uint8_t b = compiled[PLAY_RECEIVERS + r];
        if (b >> 4)
            noted[b & 15] = true;
    }
    for (int r = 0; r < 5; r++) {
        uint8_t slot = from[PLAY_RECEIVERS + r] & 15;
        compiled[PLAY_RECEIVERS + r] = uint8_t(slot + (noted[slot] ? 0x30 : 0));
    }
}

bool PANEL_summarise(const uint8_t* custom, uint8_t* out)
{
    Choice choices[11];
    std::memset(out, 0, PLAYSUMMARY_SIZE);
    if (!custom || !chooseall(custom, choices))
        return custom ? badplay(custom) : false;
    for (int i = 0; i < 11; i++)
        out[i] = choices[i].string[2];
    int carrier = int8_t(custom[CUSTOM_CARRIER]);
    if (carrier >= 0)
        out[11] = uint8_t(carrier | 0x80);
    if (carrier > 0)
        out[0] = 0xFF;
    return true;
}

void PANEL_defaultscript(const uint8_t* compiled, uint8_t* summary)
{
    static constexpr int ORDER[5] = {3, 0, 1, 2, 4};
    summary[11] = 5;
    summary[12] = 0x1F;
    for (int k = 0; k < 5; k++) {
        uint8_t b = compiled[PLAY_RECEIVERS + ORDER[k]];
        summary[13 + 2 * k] = 0xFF;
        summary[14 + 2 * k] = (b >> 4) ? uint8_t((b & 15) << 4 | 0xF) : 0x7F;
    }
    summary[0] = 0xFF;
}

// ---------------------------------------------------------------------------------------------
// Readers of plays

uint16_t ASSIGN_findscriptcmd(int side, int slot, uint8_t code, int occurrence, AssignmentCommand* out)
{
    uint32_t size = 0;
    const uint8_t* play = PLAY_current(side, &size);
    AssignmentCommand command{};
    ScriptReader reader;
    ASSIGN_beginscripts(reader, play, size);
    if (!play || !reader.packed || slot < 0 || slot > 10)
        return 0xFFFF;
    int seen = 0;
    for (int player = 0; player <= slot; player++) {
        for (;;) {
            int r = ASSIGN_readcmd(reader, command);
            if (out)
                out->code = command.code;
            if (r == SCRIPT_BAD)
                return 0xFFFF;
            if (player == slot && command.code == code) {
                if (seen == occurrence) {
                    if (out)
                        *out = command;
                    return uint16_t(occurrence);
                }
                seen++;
            }
            if (r == SCRIPT_LAST)
                break;
        }
    }
    return 0xFFFF;
}

bool ASSIGN_playhascode(const uint8_t* play, uint32_t size, uint8_t code)
{
    ScriptReader reader;
    ASSIGN_beginscripts(reader, play, size);
    if (!play || !reader.packed)
        return false;
    AssignmentCommand command;
    for (int player = 0; player < 11; player++) {
        for (;;) {
            int r = ASSIGN_readcmd(reader, command);
            if (r == SCRIPT_BAD)
                return false;
            if (command.code == code)
                return true;
            if (r == SCRIPT_LAST)
                break;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Before the snap and at the snap

// The alignment step of a defender from the first step of his script.
static AssignmentCommand alignstep(PlayerRec* p, int side)
{
    AssignmentCommand first;
    PLAY_firststep(side, p->slot, &first);
    AssignmentCommand step = ASSIGN_cmd(STEP_ALIGN, 0xFF, 0xFF, 0);
    bool kick = PlayFlags & PLAYFLAG_KICKPLAY;
    // The play editor's practice field aligns nobody; plain practice aligns as a match does.
    if (EntryModeWord == ENTRYMODE_PRACTICE && practicesubmode == 1)
        return step;
    if (first.code == 25) {
        step.param[0] = (first.param[1] & 0x04) ? 0 : 0xFF;
        if (first.param[1] & 0x08) {
            // A man entry outside 1..5 names nobody.
            step.param[1] = first.param[0] >= 1 && first.param[0] <= 5 ? first.param[0] : 0xFF;
            defenceorders.fullsort = 0;
            if (p->body && p->side < MATCH_SIDES && p->slot < MATCH_SIDEPLAYERS)
                assignshared.targets[p->side * MATCH_SIDEPLAYERS + p->slot].x = int16_t(p->body->pos[0] >> 16);
        }
    } else if (first.code == 55 && !kick) {
        if (RAND_range(0, 100, "prepare team") < 60)
            step = ASSIGN_cmd(STEP_ALIGN, 2, 0, 0);
    } else {
        int position = p->ratings.position & 0x3F;
        if (!kick && position >= POS_LOLB && position <= POS_ROLB && RAND_range(0, 100, "prepare team") < 30)
            step = ASSIGN_cmd(STEP_ALIGN, 2, 0, 0);
    }
    return step;
}

void ASSIGN_prepareteam(int side)
{
    defenceorders.man[1] = 1;
    defenceorders.man[2] = 5;
    defenceorders.man[5] = 2;
    defenceorders.hold = 0;
    bool offence = side == offenceside;
    if (!offence)
        defenceorders.fullsort = 1;
    for (PlayerRec* p = gamestate.playerlist; p; p = p->next) {
        if (p->side != side)
            continue;
        if (offence) {
            p->flags |= PLAYERFLAG_OFFENCE;
            if (sidestate[side] == 1)   // called
                ASSIGNO_setupmotion(p);
            if ((PlayFlags & PLAYFLAG_PRESNAP) && !(PlayFlags & PLAYFLAG_KICKPLAY) && p->slot >= 6)
                ASSIGN_append(p, ASSIGN_cmd(39));
        } else {
            p->flags &= uint16_t(~PLAYERFLAG_OFFENCE);
            if (gamestate.down != DOWN_KICKOFF && sidestate[side] == 1)
                ASSIGN_append(p, alignstep(p, side));
        }
        if (p->body)
            p->body->flags &= ~uint32_t(0x30000);
        p->flags &= uint16_t(~(PLAYERFLAG_USERTAKEN | PLAYERFLAG_OUTOFPLAY | PLAYERFLAG_FLAGTHROWN));
        ASSIGN_start(p);
    }
    const TeamRecord* team = TEAM_data(side);
    uint32_t size;
    const uint8_t* play = PLAY_current(side, &size);
    uint16_t word = play && size >= 4 ? get16(play + 2) : 0xFFFF;
    if (offence && team && (word & 0x2000) && word != 0xFFFF && sidestate[side] != 2 &&
        PLAYBK_slotusable(0, uint32_t(team->playslot)))
        TEAM_kickteam(side);
}

void ASSIGN_startplay()
{
    for (int side = 0; side < MATCH_SIDES; side++) {
        uint32_t size;
        const uint8_t* play = PLAY_current(side, &size);
        PLAY_loadscripts(side, play, size);
    }
    ASSIGNO_preparereads();
    ASSIGNO_setholex();
    for (PlayerRec* p = gamestate.playerlist; p; p = p->next) {
        if (p->side >= MATCH_SIDES)
            continue;
        if (p->body)
            p->body->flags |= BODY_COLLIDES;
        ANIM_lookatstop(p);
        if (p->side == offenceside)
            p->flags &= uint16_t(~PLAYERFLAG_USERTAKEN);
        if (!(p->flags & PLAYERFLAG_OUTOFPLAY))
            ASSIGN_start(p);
    }
    ASSIGNO_setpassprotection();
    ASSIGNO_addroutecuts();
    ASSIGND_buildzones();
    ASSIGND_snapreset();
    defenceorders.returnscheme = 0;
}

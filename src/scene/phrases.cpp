/*
 * Turns phrase scripts into lists of clip numbers and hands each list to the music sequencer. The
 * tables must be loaded first, then PHRASE_initvariants sizes the used-flag block from their
 * counts, and after that playphrase can draw variants. playphrase walks the script, resolves
 * names, teams, numbers and variants to clips, and collects them in the sequencer's shared list
 * through COMMENT_push. COMMENT_play or COMMENT_queue then passes that list on, traces it and
 * empties it. A clip number of -1 stands for "no such clip" throughout and keeps a phrase from
 * being said.
 */
#include "scene/phrases.h"

#include "audio/music.h"
#include "audio/sound.h"
#include "engine/archive.h"
#include "engine/debug.h"
#include "engine/memory.h"
#include "engine/random.h"
#include "engine/trace.h"
#include "league/customteams.h"
#include "league/players.h"
#include "match/playerrec.h"
#include "match/state.h"

#include <cstring>
#include <string>

namespace {

constexpr uint8_t MAGIC[4] = {'C', 'M', 'T', '0'};
// The entry is laid out as 4 magic bytes, 395 counts and an end byte, three team tables of 224
// bytes, a two-byte fact count, then the facts. That puts the nicknames at 400, the cities at 624,
// the announcers at 848 and the facts at 1074.
constexpr uint32_t COUNTS_AT = 4, NICK_AT = COUNTS_AT + VARIANT_GROUPS + 1, CITY_AT = NICK_AT + TEAM_NAMETABLE,
                   ANNOUNCER_AT = CITY_AT + TEAM_NAMETABLE, FACTS_AT = ANNOUNCER_AT + TEAM_NAMETABLE + 2;
constexpr int32_t MAXFACTS = 4096;
constexpr int32_t GROUP_OPENING = 138;
constexpr uint32_t COMMENTTABLESIZE = 94584;

int8_t counts[VARIANT_GROUPS];
uint8_t nicktable[TEAM_NAMETABLE], citytable[TEAM_NAMETABLE], announcertable[TEAM_NAMETABLE];
uint8_t facts[MAXFACTS];
int32_t factsize;

// The used-flag block: per group a last-pick byte, then one used byte per variant.
uint8_t* used;
uint32_t usedsize;
// Offset in the used block of each group's last-pick byte; the group's flags follow it. Counts of
// 3, 0 and 4 give starts of 0, 4 and 5.
int32_t groupstart[VARIANT_GROUPS];

// The fact bytes stay as they are, since a factsize of 0 already hides them from factkind. The
// used block is not touched either; zero counts make pickcommentvariant return before it reads it.
void cleartables() {
    std::memset(counts, 0, sizeof counts);
    std::memset(nicktable, 0, sizeof nicktable);
    std::memset(citytable, 0, sizeof citytable);
    std::memset(announcertable, 0, sizeof announcertable);
    factsize = 0;
}

// The variant count a group is picked with (group 138 as enlarged at match start).
int32_t count(int32_t group) { return group >= 0 && group < VARIANT_GROUPS ? counts[group] : 0; }

// Gives -1 when the side has no team record; the team clip lookups turn that into a missing clip.
int32_t teamofside(int32_t side) {
    const TeamRecord* record = TEAM_data(side);
    return record ? record->header.teamid : -1;
}

// Range check for computed clip numbers: 0 to 7881 pass, anything else becomes -1, which
// Composer::push records as missing.
int32_t clipnumber(int32_t clip) { return clip >= 0 && clip <= COMMENT_LASTCLIP ? clip : -1; }

int32_t eventtype, eventkind;

// Lists reach the sequencer (and the trace) only while sound runs; a silent run says nothing.
bool soundrunning() { return SND_present() && SND_outputmode() != 0; }

std::string listtext() {
    const ClipQueue& q = clipqueueview();
    std::string text;
    for (int32_t i = 0; i < q.listcount && i < CLIP_LISTSIZE && q.list[i] != -1; ++i)
        text += (i ? "," : "") + std::to_string(q.list[i]);
    return text;
}

// The composing state of one playphrase run: a clip that is missing or does not fit spoils it.
struct Composer {
    // The first reason is kept and later pushes are ignored. The script still runs on to its end
    // word or a pause, so later opcodes keep drawing random numbers and setting follow-up clips.
    const char* spoiled = nullptr;  // why the phrase cannot be said: a clip missing, or the list full
    void push(int32_t clip) {
        if (spoiled) return;
        if (clip < 0) spoiled = "missing";
        else if (!COMMENT_push(clip)) spoiled = "full";
    }
};

int32_t sideclip(bool three) { return three ? 175 + pickcommentvariant(3) : 26 + pickcommentvariant(4); }

// True for an offence player while PLAYFLAG_POSSCHANGED is clear, and for the other side once it
// is set. A null player counts as not on offence, so the result is then the flag itself.
bool sidepair(const PlayerRec* a) {
    const bool own = a && a->side == offenceside;
    return own != bool(PlayFlags & PLAYFLAG_POSSCHANGED);
}

}  // namespace

// Used in the trace lines only; it has no effect on what is spoken.
void COMMENT_setevent(int32_t type, int32_t kind) {
    eventtype = type;
    eventkind = kind;
}

bool COMMENT_push(int32_t clip) {
    if (clip < 0) return true;
    // One place of the list stays free, because its readers stop at a -1 end word as well as at
    // the count.
    if (clipqueueview().listcount >= CLIP_LISTSIZE - 1) return false;
    pushmusictrack(clip);
    return true;
}

int32_t COMMENT_listcount() { return clipqueueview().listcount; }

void COMMENT_play() {
    if (COMMENT_listcount() == 0 || !soundrunning()) {
        clearmusicqueue();
        return;
    }
    // The sequencer loses a list while a sequence plays, and play-by-play lists with the switch off.
    const char* why = SND_speechplaying()                                          ? "playing"
                      : !commentaryswitch() && clipbankclass(clipqueueview().list[0]) ? "switch"
                                                                                     : nullptr;
    if (why) TRACE_add("speech", "event=%d.%d dropped=%s clips=%s", eventtype, eventkind, why, listtext().c_str());
    else TRACE_add("speech", "event=%d.%d play clips=%s", eventtype, eventkind, listtext().c_str());
    musicqueueplay();
    clearmusicqueue();
}

void COMMENT_queue(int32_t delay) {
    if (COMMENT_listcount() == 0 || !soundrunning()) {
        clearmusicqueue();
        return;
    }
    // Nothing is queued with the switch off, nor past three pending sequences.
    const char* why = !commentaryswitch()                               ? "switch"
                      : clipqueueview().pendingcount >= CLIP_PENDING ? "pending"
                                                                     : nullptr;
    if (why) TRACE_add("speech", "event=%d.%d dropped=%s clips=%s", eventtype, eventkind, why, listtext().c_str());
    else TRACE_add("speech", "event=%d.%d queue %d clips=%s", eventtype, eventkind, int(delay), listtext().c_str());
    musicqueuestop();
    musiccue(delay);
    clearmusicqueue();
}

void COMMENT_follow(int32_t clip) {
    if (clip < 0 || !soundrunning()) return;
    // A follow-up is only taken while no sequence plays, with the switch on.
    const char* why = SND_speechplaying() ? "playing" : !commentaryswitch() ? "switch" : nullptr;
    if (why) TRACE_add("speech", "event=%d.%d dropped=%s clips=%d", eventtype, eventkind, why, int(clip));
    else TRACE_add("speech", "event=%d.%d follow clips=%d", eventtype, eventkind, int(clip));
    setmusicrequest(clip);
}

// Only writes trace lines; the pending sequences themselves are left for the caller's event to
// flush, so call this before the flush.
void COMMENT_droppending() {
    const ClipQueue& q = clipqueueview();
    if (!soundrunning() || !q.pending) return;
    for (int32_t i = 0; i < q.pendingcount && i < CLIP_PENDING; ++i) {
        std::string text;
        for (int32_t k = 0; k < CLIP_LISTSIZE && q.pending[i].words[k] != -1; ++k)
            text += (k ? "," : "") + std::to_string(q.pending[i].words[k]);
        TRACE_add("speech", "event=%d.%d dropped=flushed clips=%s", eventtype, eventkind, text.c_str());
    }
}

// A null reason empties the list without a trace line. The trace has to come before the clearing,
// which would leave it no clips to print.
void COMMENT_drop(const char* why) {
    if (soundrunning() && why)
        TRACE_add("speech", "event=%d.%d dropped=%s clips=%s", eventtype, eventkind, why, listtext().c_str());
    clearmusicqueue();
}

uint32_t PHRASE_tablesize(uint32_t n) { return FACTS_AT + n; }

bool PHRASE_loadtables(std::span<const uint8_t> bytes) {
    cleartables();
    // The length is checked before any field is read, since the fact count sits in the two bytes
    // just below FACTS_AT.
    if (bytes.size() < FACTS_AT || std::memcmp(bytes.data(), MAGIC, 4) != 0) return false;
    // Low byte first: bytes 0x10, 0x02 give 528 facts, so the entry must be exactly 1074 + 528 =
    // 1602 bytes long.
    const uint32_t n = uint32_t(bytes[FACTS_AT - 2] | bytes[FACTS_AT - 1] << 8);
    if (n > MAXFACTS || bytes.size() != PHRASE_tablesize(n) || int8_t(bytes[COUNTS_AT + VARIANT_GROUPS]) != -1) return false;
    for (int32_t g = 0; g < VARIANT_GROUPS; ++g) {
        const int8_t c = int8_t(bytes[COUNTS_AT + uint32_t(g)]);
        // Counts are signed bytes, so 127 is the largest. A negative one wipes the counts already
        // copied, so a bad entry never leaves half a table.
        if (c < 0) {
            cleartables();
            return false;
        }
        counts[g] = c;
    }
    std::memcpy(nicktable, bytes.data() + NICK_AT, TEAM_NAMETABLE);
    std::memcpy(citytable, bytes.data() + CITY_AT, TEAM_NAMETABLE);
    std::memcpy(announcertable, bytes.data() + ANNOUNCER_AT, TEAM_NAMETABLE);
    std::memcpy(facts, bytes.data() + FACTS_AT, n);
    factsize = int32_t(n);
    return true;
}

bool PHRASE_loadarchive() {
    const uint16_t archive = ARC_open("COMNTARY.DAT", COMMENTTABLESIZE);
    if (archive == ARC_NONE) {
        cleartables();
        return false;
    }
    bool ok = false;
    const uint32_t size = ARC_entrycount(archive) > 0 ? ARC_entrysize(archive, 0) : 0;
    if (const auto* data = size ? static_cast<const uint8_t*>(ARC_getentry(archive, 0)) : nullptr) {
        // The tables are copied out of the entry, so it can be released straight away.
        // PHRASE_loadtables clears the tables itself on failure; the other failing paths here must
        // do it themselves.
        ok = PHRASE_loadtables({data, size});
        ARC_releaseentry(archive, 0);
    } else {
        cleartables();
    }
    ARC_close(archive);
    return ok;
}

// Must run again after tables are loaded: the offsets and the block size come from the counts, and
// pickcommentvariant indexes the block with both.
void PHRASE_initvariants() {
    PHRASE_freevariants();
    const int32_t t = teamofside(0);
    int32_t e = 0;
    // The opening group's count is set outright, whatever the archive held: 51 for teams 6, 10 and
    // 20, 47 for team 19, 48 for the rest of 0 to 30, and 45 for other teams or none.
    if (t >= 0 && t <= 30) e = t == 6 || t == 10 || t == 20 ? 6 : t == 19 ? 2 : 3;
    counts[GROUP_OPENING] = int8_t(45 + e);
    uint32_t size = 0;
    for (int32_t g = 0; g < VARIANT_GROUPS; ++g) {
        groupstart[g] = int32_t(size);
        size += uint32_t(counts[g]) + 1;
    }
    used = static_cast<uint8_t*>(MEM_alloc(0, size));
    usedsize = size;
    std::memset(used, 0, size);
}

// May be called repeatedly. With the block gone, pickcommentvariant returns 0 for every group.
void PHRASE_freevariants() {
    if (used) MEM_free(0, used);
    used = nullptr;
    usedsize = 0;
}

int32_t commentvariantcount(int32_t group) { return count(group); }

int32_t pickcommentvariant(int32_t group) {
    const int32_t n = count(group);
    // A group of fewer than two variants would redraw for ever.
    if (n < 2 || !used) return 0;
    uint8_t* record = used + groupstart[group];
    uint8_t* flags = record + 1;
    // Starting at 1 clears the flags while one variant is still unused. Otherwise at least two are
    // unused and at most one of them is the last pick, so the redraw loop below can end. With n =
    // 2 the picks simply alternate.
    int32_t u = 1;
    for (int32_t i = 0; i < n; ++i) u += flags[i] ? 1 : 0;
    if (u >= n) std::memset(flags, 0, size_t(n));
    int32_t r = int32_t(RAND_range(3, uint32_t(n), "hlcoment.C (8027)"));
    while (flags[r] || r == record[0]) r = int32_t(RAND_range(3, uint32_t(n), "hlcoment.C (8030)"));
    // The last pick outlives the clearing of the flags, which prevents a repeat across two rounds.
    // After PHRASE_initvariants this byte is 0, so a group's first pick is never variant 0.
    record[0] = uint8_t(r);
    flags[r] = 1;
    return r;
}

const PlayerEntry* PHRASE_entry(const PlayerRec* player) {
    // Only the 22 on-field records: an official's or a stray record has no roster entry.
    if (!player || player->side > 1 || player->slot >= MATCH_SIDEPLAYERS || gamestate.players[player->side][player->slot] != player)
        return nullptr;
    const TeamRecord* record = TEAM_data(player->side);
    if (!record) return nullptr;
    // Translates the field position into a roster index; an index outside the roster gives no
    // entry, and the name lookups then return -1.
    const int16_t slot = record->onfield[player->slot];
    if (slot < 0 || slot >= ROSTER_SLOTS) return nullptr;
    return &record->players[slot];
}

// The speech id rule shared by the name lookups: id + base for ids 1..900, else the jersey clip of
// the other form, with the bad id reported.
static int32_t nameclip(const PlayerEntry& entry, int32_t idbase, int32_t jerseybase, int32_t teamid) {
    const uint16_t id = PLAYER_speech(entry);
    // With base 3819, id 5 gives clip 3824. Id 0 falls through quietly to the jersey clip, so
    // jersey 12 with base 2833 gives 2845.
    if (id >= 1 && id <= 900) return clipnumber(id + idbase);
    if (id > 900) {
        format_message("_GetPlNameBOS: ERROR! bad roster file cmt name %ld", long(id));
        format_message("Team: %d, jersey: %d\n", teamid, int(entry.jersey));
        format_message("Name: %s\n", entry.name);
    }
    return clipnumber(entry.jersey + jerseybase);
}

int32_t GetPlNameBOSrec(const PlayerEntry& entry) { return nameclip(entry, 3819, 2833, -1); }

int32_t _GetPlNameBOS(const PlayerRec* player) {
    const PlayerEntry* entry = PHRASE_entry(player);
    return entry ? nameclip(*entry, 3819, 2833, teamofside(player->side)) : -1;
}

int32_t GetPlName2(const PlayerRec* player) {
    const PlayerEntry* entry = PHRASE_entry(player);
    return entry ? nameclip(*entry, 4710, 2734, teamofside(player->side)) : -1;
}

int32_t jerseyclip(const PlayerRec* player) {
    const PlayerEntry* entry = PHRASE_entry(player);
    return entry ? clipnumber(29 + entry->jersey) : -1;
}

bool teamhasnickclip(int32_t t) {
    // The upper bound of 220 also keeps the index inside the 224-byte name tables, and the sign
    // test must precede the narrowing cast.
    return t >= 0 && (t < 150 || (t >= 190 && t <= 220)) && !iscustomteam(uint16_t(t));
}

bool teamhasnameclip(int32_t t) {
    return t >= 0 && (t < 160 || (t >= 190 && t <= 220)) && !iscustomteam(uint16_t(t));
}

int32_t teamnickclip(int32_t t, int32_t k) { return teamhasnickclip(t) ? clipnumber(2642 + nicktable[t] + k) : -1; }
int32_t teamcityclip(int32_t t, int32_t k) { return teamhasnameclip(t) ? clipnumber(2674 + citytable[t] + k) : -1; }

int32_t teamclip(int32_t t) {
    if (t < 0 || t >= TEAM_NAMETABLE) return -1;
    // Teams 0 to 160 have a clip of their own, so team 10 gives 309. Higher ids share two clips,
    // chosen by whether the team is on side 0: team 200 gives 427 there and 428 otherwise.
    if (t <= 160) return t + 299;
    return t == teamofside(0) ? 427 : 428;
}

int32_t factkind(int32_t index) { return index >= 0 && index < factsize ? facts[index] : -1; }
int32_t factcount() { return factsize; }
int32_t announcerindex(int32_t t) { return t >= 0 && t < TEAM_NAMETABLE ? announcertable[t] : 0; }

PhraseResult playphrase(std::span<const uint16_t> script, const PhraseArgs& args) {
    clearmusicqueue();
    Composer c;
    size_t i = 0;
    // Operand w of the opcode at i: the end of the span reads as "no end word".
    auto operand = [&](size_t w) -> int32_t { return i + w < script.size() ? script[i + w] : -1; };
    auto abort = [&](const char* why = "abort") {
        COMMENT_drop(why);
        return PHRASE_NOTHING;
    };
    while (i < script.size()) {
        const uint16_t word = script[i];
        if (word == PH_QUEUE || word == PH_PLAY) {
            // A spoiled phrase is dropped whole here, so no sentence is spoken with a gap in it.
            if (c.spoiled) return abort(c.spoiled);
            // The result tells how the script ended, not that anything was heard: COMMENT_play may
            // still drop the list, for example while sound is off.
            if (word == PH_PLAY) {
                COMMENT_play();
                return PHRASE_PLAYED;
            }
            COMMENT_queue(args.delay);
            return PHRASE_QUEUED;
        }
        if (word < 0x8000) {
            c.push(word);
            ++i;
            continue;
        }
        static constexpr uint8_t OPERANDS[0x13] = {0, 0, 0, 0, 0, 0, 2, 3, 1, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0};
        // Words above PH_PLAY are skipped singly; this also keeps the index into OPERANDS within
        // its 19 entries.
        if (word > PH_PLAY) {
            ++i;
            continue;
        }
        const size_t width = OPERANDS[word - 0x8000];
        // The last operand must lie inside the span, so operand() gives real words in the cases
        // below.
        if (i + width >= script.size()) return abort("noend");
        switch (word) {
        case PH_OFFNICK:
        case PH_DEFNICK:
        case PH_OFFCITY:
        case PH_DEFCITY: {
            const int32_t side = word == PH_OFFNICK || word == PH_OFFCITY ? offenceside : 1 - offenceside;
            const int32_t t = teamofside(side);
            // Relies on the enum order: both nickname opcodes come before the city ones.
            const int32_t clip = word <= PH_DEFNICK ? teamnickclip(t, 0) : teamcityclip(t, 0);
            if (clip < 0) return abort();
            c.push(clip);
            break;
        }
        case PH_NAMEA:
        case PH_NAMEB: {
            const int32_t clip = _GetPlNameBOS(word == PH_NAMEA ? args.a : args.b);
            if (clip < 0) return abort();
            c.push(clip);
            break;
        }
        case PH_VARIANT: c.push(clipnumber(operand(1) + pickcommentvariant(operand(2)))); break;
        case PH_CHANCEFOLLOW: {
            const int32_t r = int32_t(RAND_range(3, 100, "hlcoment.C (10055)"));
            // Strictly below, so a chance of 30 accepts rolls 0 to 29. PH_CHANCE accepts a roll
            // equal to its operand, so 30 there lets 0 to 30 pass.
            if (r < operand(1)) COMMENT_follow(clipnumber(operand(2) + pickcommentvariant(operand(3))));
            break;
        }
        case PH_CHANCE:
            if (int32_t(RAND_range(3, 100, "hlcoment.C (9879)")) > operand(1)) return abort();
            break;
        case PH_NUMBER: c.push(clipnumber(operand(1) + args.number)); break;
        case PH_FOLLOW: COMMENT_follow(clipnumber(operand(1) + pickcommentvariant(operand(2)))); break;
        case PH_PAUSE:
            if (c.spoiled) return abort(c.spoiled);
            // Queues the part before the pause and starts a new list with the part after it. If
            // the script aborts later, the first part has already been handed over although the
            // result is PHRASE_NOTHING.
            COMMENT_queue(args.delay);
            c.push(clipnumber(operand(1) + pickcommentvariant(operand(2))));
            break;
        case PH_SIDEV3: c.push(sideclip(true)); break;
        case PH_SIDEV4: c.push(sideclip(false)); break;
        case PH_JERSEY: c.push(jerseyclip(args.a)); break;
        case PH_SIDEPAIR: c.push(sideclip(sidepair(args.a))); break;
        case PH_JERSEYSIDE:
            c.push(jerseyclip(args.a));
            c.push(sideclip(sidepair(args.a)));
            break;
        case PH_TEAM0CLIP: c.push(teamclip(teamofside(0))); break;
        case PH_TEAM1CLIP: c.push(teamclip(teamofside(1))); break;
        default: break;
        }
        i += 1 + width;
    }
    return abort("noend");
}

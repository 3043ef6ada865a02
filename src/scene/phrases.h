// Phrase scripts: spoken commentary composed from numbered speech clips of the commentary archive.
// A script is a list of 16-bit words: clip numbers, and opcodes that insert a player's or a team's
// name clip or a number, pick one of a group's interchangeable clips, roll a chance on stream 3,
// split the phrase with a pause, and end it at once or through the sequencer's pending queue.
// The variant groups, the team name tables and the fact table come from entry 0 of the archive.
#pragma once
#include <cstdint>
#include <span>

struct PlayerRec;
struct PlayerEntry;

enum : uint16_t {
    PH_OFFNICK = 0x8000,
    PH_DEFNICK = 0x8001,
    PH_OFFCITY = 0x8002,
    PH_DEFCITY = 0x8003,
    PH_NAMEA = 0x8004,
    PH_NAMEB = 0x8005,
    PH_VARIANT = 0x8006,       // base, group
    PH_CHANCEFOLLOW = 0x8007,  // chance, base, group
    PH_CHANCE = 0x8008,        // chance
    PH_NUMBER = 0x8009,        // base
    PH_FOLLOW = 0x800A,        // base, group
    PH_PAUSE = 0x800B,         // base, group
    PH_SIDEV3 = 0x800C,
    PH_SIDEV4 = 0x800D,
    PH_JERSEY = 0x800E,
    PH_SIDEPAIR = 0x800F,
    PH_JERSEYSIDE = 0x8010,
    PH_TEAM0CLIP = 0x8011,
    PH_TEAM1CLIP = 0x8012,
    PH_QUEUE = 0x8013,
    PH_PLAY = 0x8014,
};

// The record a script runs against.
struct PhraseArgs {
    PlayerRec* a;
    PlayerRec* b;
    int16_t number;
    int16_t delay;  // ticks a queued phrase waits
};

inline constexpr int32_t VARIANT_GROUPS = 395;
inline constexpr int32_t TEAM_NAMETABLE = 224;
inline constexpr int32_t COMMENT_LASTCLIP = 7881;

// What a script did: played or queued its list, or nothing (an abort, a missing name, no end word).
enum PhraseResult : int32_t { PHRASE_NOTHING = 0, PHRASE_PLAYED = 1, PHRASE_QUEUED = 2 };

// Runs one script against the args. The script ends at PH_QUEUE or PH_PLAY; a script that runs past
// its span without one plays nothing.
PhraseResult playphrase(std::span<const uint16_t> script, const PhraseArgs& args);

// A variant 0..n-1 of the group, never the group's last pick and never one used since the group was
// last cleared; 0 for a group that cannot be picked (outside the table, or fewer than two variants).
int32_t pickcommentvariant(int32_t group);
// The group's variant count (0 outside the table).
int32_t commentvariantcount(int32_t group);

// Entry 0 of the commentary archive: checks and takes the tables; false (and empty tables: every
// group unpickable, no team clips, no facts) when the bytes do not hold them.
bool PHRASE_loadtables(std::span<const uint8_t> bytes);
// Reads entry 0 of "COMNTARY.DAT" into the tables; false when it is missing or bad.
bool PHRASE_loadarchive();
// The size entry 0 must have for a fact table of n entries.
uint32_t PHRASE_tablesize(uint32_t facts);

// The match-start reset of the used-variant flags (sized from the counts; group 138 enlarged by the
// side-0 team) and their release.
void PHRASE_initvariants();
void PHRASE_freevariants();

// Spoken-name clips: -1 for no player.
int32_t _GetPlNameBOS(const PlayerRec* player);
int32_t GetPlNameBOSrec(const PlayerEntry& entry);
int32_t GetPlName2(const PlayerRec* player);
// The roster record of an on-field player (null for none).
const PlayerEntry* PHRASE_entry(const PlayerRec* player);
// Jersey clip of a player (-1 for none).
int32_t jerseyclip(const PlayerRec* player);
// Team clips: nickname or city of team t with offset k, -1 when the team has none; the team clip.
int32_t teamnickclip(int32_t teamid, int32_t k);
int32_t teamcityclip(int32_t teamid, int32_t k);
int32_t teamclip(int32_t teamid);
bool teamhasnameclip(int32_t teamid);
bool teamhasnickclip(int32_t teamid);
// Fact table: the kind of fact entry i, -1 past the table.
int32_t factkind(int32_t index);
int32_t factcount();
// The announcer team table byte of a team (0 outside it).
int32_t announcerindex(int32_t teamid);

// Handing the composed list to the sequencer, each with one trace line naming the event being said
// (set by the dispatchers), how the list goes and its clips, or why it was dropped.
void COMMENT_setevent(int32_t type, int32_t kind);
// Plays the list at once (lost while a commentary sequence plays).
void COMMENT_play();
// Makes the list a pending sequence with the delay (lost when three are pending).
void COMMENT_queue(int32_t delay);
// Sets the clip that follows the playing sequence.
void COMMENT_follow(int32_t clip);
// Empties the composed list, tracing why it was not said.
void COMMENT_drop(const char* why);
// Traces the pending lists an event is about to flush as dropped.
void COMMENT_droppending();
// Pushes a clip onto the composed list (nothing for -1); false when the list is full.
bool COMMENT_push(int32_t clip);
// Clips pushed since the list was last emptied.
int32_t COMMENT_listcount();

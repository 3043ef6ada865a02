// Numbering of the animation set: the event tables (a figure's actions are the events of its table),
// the entries of the animation archive and what each one holds. The data builder writes this set;
// the match asks for actions by these numbers.
#pragma once
#include <cstdint>

constexpr const char* ANIM_ARCHIVE = "sprites.dat";
constexpr uint32_t ANIM_DIRECTORYSIZE = 1332;   // 111 entries
constexpr uint32_t ANIM_ENTRIES = ANIM_DIRECTORYSIZE / 12;

// Event tables.
enum : uint16_t {
    ANIMTABLE_PLAYER = 0,
    ANIMTABLE_OFFICIAL = 1,
};
constexpr uint16_t ANIM_PLAYEREVENTS = 63;
constexpr uint16_t ANIM_OFFICIALEVENTS = 15;

// Player actions (events of table 0). Every event of the table has its meaning; where an action
// takes values, the first value picks among the script's candidates.
enum : uint16_t {
    ACT_STANCE3 = 0,        // three-point stance
    ACT_STANCE2 = 1,        // two-point stance
    ACT_STANCE4 = 2,        // four-point stance
    ACT_BACKPEDAL = 3,
    ACT_TURN = 4,           // contact on the move: first value 0 braced, 1 giving ground; also the flinch
    ACT_CATCH = 5,          // first value the direction class of the ball; a catching leap or dive
    ACT_CATCHPOSE = 6,      // waiting under a kick
    ACT_CELEBRATE = 7,      // first value the celebration's blend byte
    ACT_READY = 8,          // defender's ready stance
    ACT_IDLE = 9,           // first value 1..4: the shuffle in place
    ACT_KNOCKDOWN = 10,     // a defender knocked off his feet; two values pick the fall
    ACT_JAM = 11,           // a defender's jam or block engagement
    ACT_DIVEOVER = 12,      // the high dive over the pile at the goal line
    ACT_DIVE = 13,
    ACT_FAIRCATCH = 14,     // the fair-catch signal
    ACT_FALL = 15,          // tackled: first value the fall's direction class, then the carrier value
    ACT_GETUPFRONT = 16,
    ACT_GETUPBACK = 17,
    ACT_QUIETCROWD = 18,    // the quieting gesture; value 1 a defender's call
    ACT_GOALLINEDIVE = 19,  // the carrier's dive for the goal line
    ACT_HOLDKICK = 20,      // the holder's kneel for a place kick (first value 2, 0 while the kick flies)
    ACT_HURDLE = 21,
    ACT_INJURED = 22,
    ACT_TENDINJURED = 23,   // a team-mate kneeling by an injured player
    ACT_JOG = 24,
    ACT_JUKE = 25,          // first value the side
    ACT_KICK = 26,          // field goal and kickoff
    ACT_KICKOFFREADY = 27,  // the kicker's raised arm before a kickoff
    ACT_KNEEL = 28,         // the carrier downs the ball
    ACT_CHEER = 29,         // a team-mate cheering at the sideline
    ACT_STUMBLEDOWN = 30,   // the carrier losing his footing
    ACT_POWER = 31,         // power move through a contact
    ACT_LEAVEPLAY = 32,     // the quarterback leaving the play
    ACT_LUNGE = 33,
    ACT_PUNT = 34,
    ACT_CLAP = 35,          // quarterback's clap before the snap
    ACT_BACKPEDALRUN = 36,  // carrier running backwards
    ACT_HANDOFF = 37,
    ACT_CALLSIGNALS = 38,   // quarterback calling out the signals
    ACT_LOOKBACK = 39,      // quarterback under centre watching the man in motion
    ACT_CARRYSTAND = 40,    // carrier standing with the ball
    ACT_THROW = 41,         // standing throw; first value 1 the pump fake
    ACT_THROWMOVING = 42,   // throw on the move, first value the kind of pass
    ACT_PITCH = 43,
    ACT_POINT = 44,         // quarterback pointing at the defence
    ACT_SLIDE = 45,         // quarterback's feet-first slide
    ACT_UNDERCENTRE = 46,
    ACT_SHOTGUN = 47,       // upright set stance: the shotgun, the end of a motion
    ACT_PLANT = 48,         // plant and cut, first value the side
    ACT_RUN = 49,
    ACT_CARRYRUN = 50,      // running with the ball
    ACT_SIDESTEP = 51,      // first value 1 side-step, 0 shuffle
    ACT_BURST = 52,         // the carrier's burst of speed
    ACT_SPIN = 53,          // first value the side
    ACT_STAND = 54,
    ACT_LEAP = 55,          // pass break-up or kick block
    ACT_STIFFARM = 56,      // first value the arm
    ACT_STUMBLE = 57,       // first value 0 stumbles free, 1 goes down
    ACT_SHED = 58,          // shedding a block, first value the side
    ACT_DANCE = 59,         // the touchdown dance
    ACT_WALK = 60,
    ACT_WRAPTACKLER = 61,   // wrap-up moves (kind 5) and joining moves (kinds 0..3)
    ACT_WRAPCARRIER = 62,
};

// Officials' actions (events of table 1).
enum : uint16_t {
    REFACT_WALK = 0,
    REFACT_HIT = 1,         // knocked back after a contact
    REFACT_FIRSTDOWN = 2,   // the first-down signal
    REFACT_PICKUP = 3,      // key frame: the ball or flag is taken
    REFACT_RECOVER = 4,
    REFACT_SHORT = 5,       // the short-of-the-line signal
    REFACT_KICKMISSED = 6,
    REFACT_RUN = 7,
    REFACT_ANNOUNCE = 8,    // the penalty announcement (the signal file of the foul answers it)
    REFACT_SETBALL = 9,     // key frame: the ball is put down
    REFACT_STAND = 10,
    REFACT_KICKGOOD = 11,
    REFACT_THROWFLAG = 12,  // key frame: the flag leaves the hand
    REFACT_TIMEOUT = 13,
    REFACT_TOSS = 14,       // the coin toss: the hand goes up, flips the coin (key frame), eyes follow it
};

// Archive entries. The match loads the always-needed sets into pool slots, in this order: 6, 0, 4
// (5 in arcade mode), 16, 25, 9, 10, 17 (21, 22, 23 in arcade mode), 27, 28, 29, 30, 109, 108. The
// arcade copies hold the same moves as the regular ones. The signals go to fixed slots by need.
// The entries not named here are empty.
enum : uint16_t {
    ANIMFILE_PLAYERBALL = 0,    // passing, catching, ball handling
    ANIMFILE_PLAYERCONTACT = 4, // blocks, tackles, falls, dives, get-ups
    ANIMFILE_PLAYERCONTACTARCADE = 5,
    ANIMFILE_PLAYERMOVES = 6,   // stances, idles, locomotion (its first transition: stand)
    ANIMFILE_WRAPUPFIRST = 9,   // a wrap-up set of the reserved size, also reserved for the first play
    ANIMFILE_WRAPUPFIRSTARCADE = 21,
    ANIMFILE_WRAPUP = 10,       // wrap-up moves of the tackler and the carrier, joining moves
    ANIMFILE_WRAPUPARCADE = 22,
    ANIMFILE_PLAYERKICKS = 16,  // kicks, punts, holds
    ANIMFILE_CARRIERMOVES = 17, // the carrier's moves: spins, jukes, cuts, stiff arms, hurdles
    ANIMFILE_CARRIERMOVESARCADE = 23,
    ANIMFILE_OFFICIALS = 25,    // the officials' walking, running, ball and flag handling
    ANIMFILE_KICKOFF = 27,      // the kicker's raised arm before a kickoff (also reserved as the kickoff set)
    ANIMFILE_QUARTERBACK = 28,  // the quarterback's clap, signals, pointing and quieting gesture
    ANIMFILE_INJURY = 29,       // an injured player and the team-mate tending him
    ANIMFILE_SIDELINE = 30,     // cheering, leaving the play
    ANIMFILE_KNEEL = 108,       // the carrier downs the ball
    ANIMFILE_RETURNS = 109,     // waiting under a kick, the fair-catch signal
    ANIMFILE_SIGNALSCORE = 37,  // both arms up: a field goal or try kicked, a touchdown
    ANIMFILE_SIGNALFIRSTDOWN = 38,
    ANIMFILE_SIGNALSHORT = 39,
    ANIMFILE_SIGNALKICK = 40,   // kick good or missed
    ANIMFILE_SIGNALTIMEOUT = 41,
    ANIMFILE_SIGNALPENALTYFIRST = 42,   // penalty signals 42..51 (the penalty table names them)
    ANIMFILE_SIGNALPENALTYLAST = 51,
    ANIMFILE_CELEBFIRST = 65,   // celebrations 'A'..'U': the letter is the id
    ANIMFILE_CELEBLAST = 85,
    ANIMFILE_TEAMCELEB = 110,   // the team celebration
};
// The always-loaded sets in their load order, by mode (0 regular, 1 arcade).
constexpr uint16_t ANIMFILE_ALWAYS[2][14] = {
    {6, 0, 4, 16, 25, 9, 10, 17, 27, 28, 29, 30, 109, 108},
    {6, 0, 5, 16, 25, 21, 22, 23, 27, 28, 29, 30, 109, 108},
};
// The touchdown dances lie at 52-63 and 86-96 (the dance table names them).

// Sets reserved into fixed slots by need before a play: the huddle and its break, the place-kick and
// punt sets, and the wrap-up sets (any of which the next play's tackles may use).
enum : uint16_t {
    ANIMFILE_PLACEKICK = 7,     // the kicker's and holder's place kick
    ANIMFILE_PUNT = 8,
    ANIMFILE_HUDDLEBREAKFIRST = 100,    // the break out of the huddle: 100..102, 103..106 in arcade mode
    ANIMFILE_HUDDLEBREAKARCADE = 103,
    ANIMFILE_HUDDLE = 107,
};
// The wrap-up sets of the reserved size (9 and 21 are also always loaded).
constexpr uint16_t ANIMFILE_WRAPUPSETS[] = {9, 11, 12, 13, 14, 15, 18, 19, 20, 21, 24, 26};

// The fixed slots of the match, (size, kind): a set is reserved into the least recently used slot
// holding every bit of its kind. Signals take any fixed slot.
constexpr uint32_t ANIM_POOLSLOTS = 16;
constexpr uint32_t ANIM_FIXEDSLOTS = 8;
constexpr uint16_t ANIMKIND_KICKSET = 0x1;
constexpr uint16_t ANIMKIND_WRAPUP = 0x8;
constexpr uint16_t ANIMKIND_CELEBRATION = 0x10;     // a celebration with a partner, the team's
constexpr uint16_t ANIMKIND_KICKOFF = 0x40;
constexpr uint16_t ANIMKIND_HUDDLEBREAK = 0x80;
constexpr uint16_t ANIMKIND_HUDDLE = 0x100;
constexpr uint16_t ANIMKIND_ALONE = 0x400;          // a celebration alone (the reactions), a signal
struct AnimSlotSize {
    uint32_t size;
    uint16_t kind;
};
constexpr AnimSlotSize ANIM_MATCHSLOTS[ANIM_FIXEDSLOTS] = {
    {17000, 0x9}, {17000, 0x8}, {17000, 0x8}, {17000, 0x8}, {17000, 0x48}, {19456, 0x80}, {10000, 0x136}, {10000, 0x400},
};

// The sprite archive: the sprite library's banks of animated pictures (sequence banks "rpST"). It is
// a file of its own: the animation set above keeps its 111 entries where the match looks for them,
// and the sideline scenery's sequence sets lie at entries 141 and 142, beyond that table.
constexpr const char* SPRITE_ARCHIVE = "spritelib.dat";
constexpr uint32_t SPRITE_DIRECTORYSIZE = 1728;   // 144 entries
constexpr uint32_t SPRITE_ENTRIES = SPRITE_DIRECTORYSIZE / 12;

enum : uint16_t {
    SPRITEBANK_FIRSTSET = 1,    // sequence ids 256..511: the marks of the field
    SPRITEBANK_SECONDSET = 2,   // sequence ids 512..767: the chain crew's figure
};

// Sequences of the first set (id = 256 + number).
enum : uint16_t {
    SPRITESEQ_RING = 27,        // a controller's ring
    SPRITESEQ_POINTER = 28,     // the mouse pointer arrow, eight directions
    SPRITESEQ_CARRIER = 29,     // the ball carrier's ring
    SPRITESEQ_LANDING = 30,     // 30..33: the ball-landing mark, shrinking as the flight runs out
    SPRITESEQ_TARGET = 34,      // the target marker
    SPRITESEQ_BALLSHADOW = 35,  // the ball's ground shadow
    SPRITESEQ_FIRSTSETCOUNT = 36,
};

// Sequences of the second set (id = 512 + number): one group, so the stride carries between them.
enum : uint16_t {
    SPRITESEQ_CREWSTAND = 0,
    SPRITESEQ_CREWWALK = 1,
};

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
constexpr uint16_t ANIM_OFFICIALEVENTS = 14;

// Player actions (events of table 0).
enum : uint16_t {
    ACT_STANCE3 = 0,        // three-point stance
    ACT_STANCE2 = 1,        // two-point stance
    ACT_STANCE4 = 2,        // four-point stance
    ACT_BACKPEDAL = 3,
    ACT_TURN = 4,           // first value 0 or 1: turn in place, or turn looking upfield
    ACT_THROW = 5,
    ACT_CATCH = 6,
    ACT_PITCH = 7,
    ACT_READY = 8,          // defender's ready stance
    ACT_IDLE = 9,
    ACT_HANDOFF = 10,
    ACT_TAKEHANDOFF = 11,
    ACT_KICK = 12,
    ACT_PUNT = 13,
    ACT_HOLDKICK = 14,      // the holder's kneel for a place kick
    ACT_SNAP = 15,
    ACT_DIVETACKLE = 16,
    ACT_BLOCK = 17,
    ACT_QUIETCROWD = 18,    // the quieting gesture
    ACT_JUMPCATCH = 19,
    ACT_KICKSETUP = 20,     // the kicker measuring his steps
    ACT_TACKLE = 21,
    ACT_FALLFORWARD = 22,
    ACT_FALLBACKWARD = 23,
    ACT_JOG = 24,
    ACT_SPIN = 25,
    ACT_JUKE = 26,
    ACT_KICKOFFREADY = 27,  // the kicker's raised arm before a kickoff
    ACT_KNEEL = 28,
    ACT_STIFFARM = 29,
    ACT_HURDLE = 30,
    ACT_DIVECATCH = 31,
    ACT_SLIDE = 32,
    ACT_SPIKE = 33,
    ACT_PUMPFAKE = 34,
    ACT_CLAP = 35,          // quarterback's clap before the snap
    ACT_BACKPEDALRUN = 36,  // carrier running backwards
    ACT_CELEBRATE = 37,
    ACT_CALLSIGNALS = 38,   // quarterback calling out the signals
    ACT_LOOKBACK = 39,
    ACT_CARRYSTAND = 40,    // carrier standing with the ball
    ACT_STUMBLE = 41,
    ACT_SWIM = 42,
    ACT_RIP = 43,
    ACT_POINT = 44,         // quarterback pointing at the defence
    ACT_JAM = 45,
    ACT_UNDERCENTRE = 46,
    ACT_SHOTGUN = 47,
    ACT_FAIRCATCH = 48,
    ACT_RUN = 49,
    ACT_SLOWDOWN = 50,      // carrier easing up after the play
    ACT_SIDESTEP = 51,      // first value 1 side-step, 0 shuffle
    ACT_CARRYRUN = 52,
    ACT_GETUP = 53,
    ACT_STAND = 54,
    ACT_INJURED = 55,
    ACT_SPRINT = 56,
    ACT_RECOVER = 57,       // after a wrap-up: first value 0 stumbles free, 1 goes down
    ACT_SHOVE = 58,
    ACT_HIGHFIVE = 59,
    ACT_STANDING = 60,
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
};

// Archive entries. Always-needed sets go to pool slots; the wrap-up sets and the signals to fixed
// slots by need. The entries not named here are empty.
enum : uint16_t {
    ANIMFILE_PLAYERMOVES = 0,   // stances, idles, locomotion (its first transition: stand)
    ANIMFILE_PLAYERBALL = 1,    // passing, catching, handling, quarterback gestures
    ANIMFILE_PLAYERCONTACT = 2, // blocks, tackles, falls, get-ups, moves of the carrier
    ANIMFILE_PLAYERKICKS = 3,   // kicks, punts, holds, kneels, celebrations
    ANIMFILE_WRAPUP = 4,        // wrap-up moves of the tackler and the carrier, joining moves
    ANIMFILE_OFFICIALS = 5,     // the officials' walking, running, ball and flag handling
    ANIMFILE_WRAPUPFIRST = 20,  // four more wrap-up sets for fixed slots: entries 20..23
    ANIMFILE_WRAPUPCOUNT = 4,
    ANIMFILE_SIGNALFIRSTDOWN = 38,
    ANIMFILE_SIGNALSHORT = 39,
    ANIMFILE_SIGNALKICK = 40,   // kick good or missed
    ANIMFILE_SIGNALTIMEOUT = 41,
    ANIMFILE_SIGNALPENALTYFIRST = 42,   // penalty signals 42..51 (the penalty table names them)
    ANIMFILE_SIGNALPENALTYLAST = 51,
};

// The fixed slots of the match: (size, kind). Signals go to kind 0x400 slots, wrap-up sets to kind 8.
constexpr uint32_t ANIM_POOLSLOTS = 16;
constexpr uint32_t ANIM_FIXEDSLOTS = 8;
constexpr uint16_t ANIMKIND_WRAPUP = 0x8;
constexpr uint16_t ANIMKIND_SIGNAL = 0x400;

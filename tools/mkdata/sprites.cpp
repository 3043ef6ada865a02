// "sprites.dat": the animation set of the player figures and the officials. Every action the match
// starts is answered by a script; key frames are animation flags (flag n = object bit 18 + n):
// flag 0 the moment of a ball or flag handling (release, catch, pick-up, put-down, kick contact),
// flag 10 (the down command) the body reaching the ground, and in the wrap-up moves flag 8 (a third
// player may join), flags 4 and 5 (the push), flag 7 (the break-free window), flag 9 (the join
// window closes), flag 6 (a finishing hit), flags 0 and 1 (the pair parts standing or falling).
#include "animwriter.h"
#include "archivewriter.h"
#include "mkdata.h"
#include "posewriter.h"

#include "engine/animids.h"
#include "engine/animstate.h"
#include "presentation/tdanim.h"

#include <initializer_list>
#include <iterator>
#include <map>

namespace {

constexpr uint16_t cmd(uint8_t op, uint8_t operand = 0) { return ANIMST_command(op, operand); }
constexpr uint16_t flag(uint8_t n) { return cmd(ANIMOP_FLAG, n); }

// A candidate's value from its four attribute bytes (a0 the low byte), which the match's choice
// rules compare with the situation.
constexpr uint32_t attrs(uint8_t a0, uint8_t a1 = 0, uint8_t a2 = 0, uint8_t a3 = 0) {
    return uint32_t{a0} | uint32_t{a1} << 8 | uint32_t{a2} << 16 | uint32_t{a3} << 24;
}

// The catch rows (action 5): a0 the catcher's stance (0 diving, 1 on the run, 2 standing, 3 sliding at
// the sideline), a1 the kind of catch (0 high, 1 leaping or diving, 2 low, 3 at the chest), a2 the
// direction class of the ball from his facing (0 ahead, 2 to his right, 4 behind, 6 to his left).
// The choice matches the stance only for kinds 1 and 2, so the high and chest catches never put the
// body down; of the others the diving and sliding ones do.
constexpr bool catchdown(uint32_t value) {
    const uint32_t stance = value & 0xFF, kind = (value >> 8) & 0xFF;
    return (kind == 1 || kind == 2) && (stance == 0 || stance == 3);
}

// One file being put together: each script gets poses of its own.
struct SetBuilder {
    MkAnimFile file{};
    std::map<uint16_t, size_t> byevent;
    std::vector<uint16_t> firstpose;       // per script
    std::vector<uint16_t> posecount;
    std::vector<uint8_t> loops;
    std::vector<int> kinds;                // per script: its pose kind, -1 until an action names it
    MkPoseKind (*kindof)(uint16_t event, uint32_t value) = nullptr;

    // A script over n new poses; extras[i] are the commands put before frame i (i == n: after the
    // last frame, before the ending).
    uint16_t script(uint8_t length, uint8_t group, uint16_t n, const std::map<uint16_t, std::vector<uint16_t>>& extras,
                    bool loops) {
        MkAnimScript script{length, group, {}};
        for (uint16_t i = 0; i <= n; ++i) {
            auto found = extras.find(i);
            if (found != extras.end()) script.words.insert(script.words.end(), found->second.begin(), found->second.end());
            if (i < n) script.words.push_back(static_cast<uint16_t>(file.posecount + i));
        }
        script.words.push_back(loops ? cmd(ANIMOP_LOOP) : cmd(ANIMOP_END));
        firstpose.push_back(file.posecount);
        posecount.push_back(n);
        this->loops.push_back(loops);
        kinds.push_back(-1);
        file.posecount = static_cast<uint16_t>(file.posecount + n);
        file.scripts.push_back(script);
        return static_cast<uint16_t>(file.scripts.size() - 1);
    }
    uint16_t cycle(uint8_t length, uint8_t group, uint16_t n, const std::map<uint16_t, std::vector<uint16_t>>& extras = {}) {
        return script(length, group, n, extras, true);
    }
    uint16_t once(uint8_t length, uint16_t n, const std::map<uint16_t, std::vector<uint16_t>>& extras = {}) {
        return script(length, 0, n, extras, false);
    }
    MkAnimTransition& answer(uint16_t event, std::initializer_list<MkAnimCandidate> candidates) {
        return answer(event, std::vector<MkAnimCandidate>(candidates));
    }
    MkAnimTransition& answer(uint16_t event, const std::vector<MkAnimCandidate>& candidates) {
        for (const MkAnimCandidate& candidate : candidates)
            if (kindof && kinds[candidate.script] < 0) kinds[candidate.script] = kindof(event, candidate.value);
        byevent[event] = file.transitions.size();
        file.transitions.push_back(MkAnimTransition{event, {}, candidates});
        return file.transitions.back();
    }
    void blend(uint16_t from, MkAnimBlend blend) { file.transitions[byevent.at(from)].blends.push_back(blend); }
    // The skeleton and every script's frames; the key pose of a script is the one its first flag 0
    // command stands before.
    std::vector<uint8_t> build() {
        file.tree = MKPOSE_tree();
        file.frames.assign(file.posecount, {});
        for (size_t k = 0; k < file.scripts.size(); ++k) {
            int32_t key = -1, seen = 0;
            for (uint16_t word : file.scripts[k].words) {
                if (word == flag(0) && key < 0) key = seen;
                if (word < 0x8000) ++seen;
            }
            const MkPoseKind kind = kinds[k] < 0 ? POSE_STAND : MkPoseKind(kinds[k]);
            for (uint16_t i = 0; i < posecount[k]; ++i)
                file.frames[firstpose[k] + i] = MKPOSE_frame(kind, i, posecount[k], loops[k], key);
        }
        return MKANIM_build(file);
    }
};

// The pose kind of the players' actions.
MkPoseKind playerkind(uint16_t event, uint32_t value) {
    switch (event) {
        case ACT_STAND: return (value >> 16 & 0xFF) == 0 ? POSE_READY : POSE_STAND;
        case ACT_IDLE: case ACT_LOOKBACK: case ACT_KICKOFFREADY: case ACT_CATCHPOSE: return POSE_STAND;
        case ACT_CARRYSTAND: return POSE_CARRY;
        case ACT_READY: case ACT_SHOTGUN: return POSE_READY;
        case ACT_STANCE2: case ACT_STANCE3: case ACT_STANCE4: return POSE_STANCE;
        case ACT_UNDERCENTRE: return POSE_CENTRE;
        case ACT_WALK: case ACT_LEAVEPLAY: return POSE_WALK;
        case ACT_TURN: return value == 1 ? POSE_BACKPEDAL : POSE_BLOCK;
        case ACT_JOG: case ACT_RUN: case ACT_CARRYRUN: case ACT_BURST: case ACT_SPIN: case ACT_JUKE:
        case ACT_PLANT: case ACT_HURDLE: case ACT_LUNGE: case ACT_STUMBLE: return POSE_RUN;
        case ACT_BACKPEDAL: case ACT_BACKPEDALRUN: return POSE_BACKPEDAL;
        case ACT_SIDESTEP: return POSE_SIDESTEP;
        case ACT_THROW: case ACT_THROWMOVING: case ACT_PITCH: return POSE_THROW;
        case ACT_CATCH: return catchdown(value) ? POSE_DIVE : POSE_CATCH;
        case ACT_LEAP: case ACT_FAIRCATCH: return value == 2 ? POSE_DIVE : POSE_CATCH;
        case ACT_HANDOFF: return POSE_HANDOFF;
        case ACT_JAM: case ACT_STIFFARM: case ACT_POWER: case ACT_SHED: case ACT_WRAPTACKLER: case ACT_WRAPCARRIER:
            return POSE_BLOCK;
        case ACT_FALL: case ACT_KNOCKDOWN: return value == 0 || value == 6 || (event == ACT_KNOCKDOWN && value == 1) ? POSE_FALLBACK : POSE_FALLFORWARD;
        case ACT_DIVE: case ACT_DIVEOVER: case ACT_GOALLINEDIVE: case ACT_SLIDE: case ACT_STUMBLEDOWN: return POSE_DIVE;
        case ACT_INJURED: return POSE_FALLBACK;
        case ACT_GETUPFRONT: case ACT_GETUPBACK: return POSE_GETUP;
        case ACT_KICK: case ACT_PUNT: return POSE_KICK;
        case ACT_HOLDKICK: case ACT_KNEEL: case ACT_TENDINJURED: return POSE_KNEEL;
        case ACT_CELEBRATE: case ACT_CHEER: case ACT_DANCE: case ACT_CLAP: case ACT_CALLSIGNALS: case ACT_QUIETCROWD: return POSE_CHEER;
        case ACT_POINT: return POSE_POINT;
        default: return POSE_STAND;
    }
}

MkPoseKind officialkind(uint16_t event, uint32_t) {
    switch (event) {
        case REFACT_WALK: return POSE_WALK;
        case REFACT_RUN: return POSE_RUN;
        case REFACT_HIT: return POSE_FALLBACK;
        case REFACT_RECOVER: return POSE_GETUP;
        case REFACT_PICKUP: case REFACT_SETBALL: case REFACT_THROWFLAG: return POSE_HANDOFF;
        case REFACT_KICKGOOD: case REFACT_ANNOUNCE: case REFACT_TIMEOUT: case REFACT_TOSS: return POSE_SIGNAL;
        case REFACT_FIRSTDOWN: case REFACT_SHORT: case REFACT_KICKMISSED: return POSE_POINT;
        default: return POSE_STAND;
    }
}

// A builder for a file of the players' or the officials' actions, under its header.
SetBuilder setof(MkPoseKind (*kindof)(uint16_t, uint32_t), uint16_t eventtable, uint16_t header) {
    SetBuilder s;
    s.kindof = kindof;
    s.file.eventtable = eventtable;
    s.file.header = header;
    return s;
}
SetBuilder playerset(uint16_t header) { return setof(playerkind, ANIMTABLE_PLAYER, header); }
SetBuilder officialset(uint16_t header) { return setof(officialkind, ANIMTABLE_OFFICIAL, header); }

MkAnimCandidate only(uint16_t script) { return MkAnimCandidate{script, 0}; }

// Root motion, given as right, ahead and up in 1/256 yard; written in the figure's model space (x to
// its left, y up, z ahead), which the game turns into world space with the figure's transform.
std::vector<uint16_t> motion(int8_t right, int8_t ahead, int8_t up) {
    return {cmd(ANIMOP_ROOTMOTION, static_cast<uint8_t>(-right)),
            static_cast<uint16_t>(static_cast<uint8_t>(up) << 8 | static_cast<uint8_t>(ahead))};
}

// Stances, idles and locomotion. Its first transition (stand) is what a new figure shows.
std::vector<uint8_t> playermoves() {
    SetBuilder s = playerset(ANIMFILE_PLAYERMOVES);
    // Standing (weighted choice): a0 0 the player the play is about, 1 anybody else; a1 0 while the
    // ball is dead, 1 while it is live, 2 either; a2 the tiredness class (3 the usual stand, 0 a
    // player worn out on his third play in a row: hands on the knees); a3 the row's weight class.
    // The first row is what a new figure shows.
    s.answer(ACT_STAND, {{s.cycle(64, 0, 4), attrs(1, 2, 3, 3)},
                         {s.cycle(56, 0, 4), attrs(0, 1, 3, 3)},
                         {s.cycle(72, 0, 5), attrs(0, 0, 3, 1)},
                         {s.cycle(80, 0, 5, {{5, {cmd(ANIMOP_RANDOMHOLD, 6)}}}), attrs(1, 0, 3, 2)},
                         {s.cycle(96, 0, 4), attrs(1, 0, 0, 2)}});
    // Breathing twice more, then a glance around; values 1..4 shuffle a step to the right (1, 3) or
    // to the left (2, 4).
    const uint16_t shuffleright = s.once(40, 4, {{1, motion(24, 0, 0)}});
    const uint16_t shuffleleft = s.once(40, 4, {{1, motion(-24, 0, 0)}});
    s.answer(ACT_IDLE, {{s.cycle(64, 0, 6, {{0, {cmd(ANIMOP_LOOPSTART, 0)}}, {2, {cmd(ANIMOP_COUNTLOOP, 0x02)}},
                                            {6, {cmd(ANIMOP_RANDOMHOLD, 8)}}}), 0},
                        {shuffleright, 1}, {shuffleleft, 2}, {shuffleright, 3}, {shuffleleft, 4}});
    // The three- and two-point stances by the side of the ball (a0 1: the ball lies on his left).
    s.answer(ACT_STANCE3, {{s.once(48, 3), attrs(0)}, {s.once(52, 3), attrs(1)}});
    s.answer(ACT_STANCE2, {{s.once(48, 3), attrs(0)}, {s.once(52, 3), attrs(1)}});
    s.answer(ACT_STANCE4, {only(s.once(48, 4))});
    s.answer(ACT_READY, {only(s.cycle(64, 0, 4))});
    s.answer(ACT_UNDERCENTRE, {only(s.once(48, 3))});
    // The upright set stance: a0 0 the kicker's own, else 1 or 2 by the side of the ball.
    s.answer(ACT_SHOTGUN, {{s.cycle(64, 0, 4), attrs(0)}, {s.cycle(64, 0, 4), attrs(1)}, {s.cycle(60, 0, 4), attrs(2)}});
    // The carrier's moves by his throwing hand (a0 1 right-handed): the ball under the other arm.
    s.answer(ACT_CARRYSTAND, {{s.cycle(64, 0, 4), attrs(0)}, {s.cycle(64, 0, 4), attrs(1)}});
    // The run cycles share a group: switching between them keeps the stride.
    s.answer(ACT_WALK, {only(s.cycle(56, 1, 8, {{4, {cmd(ANIMOP_RANDOMHOLD, 4)}}}))});
    s.answer(ACT_JOG, {only(s.cycle(48, 1, 8))});
    // The run: a0 0 the player the play is about (the ball carrier's or the ball's nearest), his
    // stride a touch quicker; 1 everybody else.
    s.answer(ACT_RUN, {{s.cycle(38, 1, 8), attrs(0)}, {s.cycle(40, 1, 8), attrs(1)}});
    s.answer(ACT_CARRYRUN, {{s.cycle(40, 1, 8), attrs(0)}, {s.cycle(40, 1, 8), attrs(1)}});
    s.answer(ACT_BURST, {only(s.cycle(32, 1, 8))});
    s.answer(ACT_BACKPEDAL, {only(s.cycle(48, 2, 6))});
    s.answer(ACT_BACKPEDALRUN, {{s.cycle(40, 2, 6), attrs(0)}, {s.cycle(40, 2, 6), attrs(1)}});
    s.answer(ACT_SIDESTEP, {{s.cycle(48, 3, 6), 0}, {s.cycle(40, 3, 6), 1}});
    // Contact on the move: the player moving just after a block or a hit, a blocker dropping into his
    // pocket, a false start's lurch. Value 0 braces and shoves (forward, or a rusher held by his
    // blocker), 1 gives ground upright (an offensive player while the pass is in the air, the flinch
    // back). The match sets his facing; the body keeps it.
    s.answer(ACT_TURN, {{s.once(32, 3), 0}, {s.once(32, 3), 1}});
    s.answer(ACT_LOOKBACK, {only(s.once(48, 4))});
    // Blends: standing into a run fades the stance out; a run stops through a short lead-in; the
    // head turns over the idle pose.
    const uint16_t runstop = s.once(32, 3, {{0, motion(0, 32, 0)}});
    const uint16_t headturn = s.once(48, 4);
    s.blend(ACT_STAND, {ACT_RUN, ANIMBLEND_CROSSFADE, 4, 255, 0});
    s.blend(ACT_STAND, {ACT_JOG, ANIMBLEND_CROSSFADE, 3, 255, 0});
    s.blend(ACT_RUN, {ACT_STAND, ANIMBLEND_LEADIN, 3, 255, runstop});
    s.blend(ACT_IDLE, {ACT_TURN, ANIMBLEND_OVERLAY, 4, 192, headturn});
    s.blend(ACT_JOG, {ACT_RUN, ANIMBLEND_CROSSFADE, 2, 255, 0});
    return s.build();
}

// Passing, catching and ball handling.
std::vector<uint8_t> playerball() {
    SetBuilder s = playerset(ANIMFILE_PLAYERBALL);
    // Throws by the thrower's hand (a0 1 right-handed, 0 left): the standing throw (a1 0) releases at
    // its key frame; the pump fake (a1 1) shows the ball at its key frame and keeps it. The left
    // hand's deliveries wind up a frame longer.
    std::vector<MkAnimCandidate> throws, moving;
    for (uint8_t hand = 0; hand < 2; ++hand) {
        const uint16_t extra = hand ? 0 : 1;
        throws.push_back({s.once(40, static_cast<uint16_t>(7 + extra), {{static_cast<uint16_t>(4 + extra), {flag(0), cmd(ANIMOP_CUE, 1)}}}),
                          attrs(hand, 0)});
        throws.push_back({s.once(40, 6, {{3, {flag(0)}}}), attrs(hand, 1)});
        // On the move, one delivery per kind of pass (a1).
        moving.push_back({s.once(48, static_cast<uint16_t>(9 + extra), {{static_cast<uint16_t>(6 + extra), {flag(0), cmd(ANIMOP_CUE, 2)}}}),
                          attrs(hand, 0)});
        moving.push_back({s.once(40, 8, {{5, {flag(0), cmd(ANIMOP_CUE, 2)}}}), attrs(hand, 1)});
        moving.push_back({s.once(48, static_cast<uint16_t>(8 + extra), {{static_cast<uint16_t>(5 + extra), {flag(0), cmd(ANIMOP_CUE, 2)}}}),
                          attrs(hand, 2)});
    }
    s.answer(ACT_THROW, throws);
    s.answer(ACT_THROWMOVING, moving);
    // Catches by the catcher's stance: diving (value 0) and the sliding catch at the sideline (3) end
    // on the ground (the catch step then lies him down and gets him up); on the run (1) and standing
    // (2) he stays on his feet, so neither may mark the body as down: a body marked down cannot be
    // tackled.
    // Rows by stance, kind and direction (see catchdown); a sideways catch reaches that way.
    constexpr uint8_t AHEAD = 0, RIGHT = 2, BEHIND = 4, LEFT = 6;
    auto reach = [](uint8_t direction, int8_t amount) {
        return direction == RIGHT ? motion(amount, 8, 0) : direction == LEFT ? motion(static_cast<int8_t>(-amount), 8, 0)
                                                          : motion(0, direction == BEHIND ? -8 : 16, 0);
    };
    std::vector<MkAnimCandidate> catches;
    // High (kind 0) and at the chest (kind 3): on his feet, any stance.
    for (uint8_t direction : {AHEAD, RIGHT, BEHIND, LEFT}) {
        catches.push_back({s.once(40, 7, {{1, reach(direction, 24)}, {3, {flag(0)}}}), attrs(1, 0, direction)});
        catches.push_back({s.once(40, 6, {{1, reach(direction, 16)}, {3, {flag(0)}}}), attrs(2, 3, direction)});
    }
    // Leaping or diving (kind 1): the dive ahead or to a side ends on the ground; the leap on the run
    // (ahead or over the shoulder) and standing lands on his feet.
    for (uint8_t direction : {AHEAD, RIGHT, LEFT})
        catches.push_back({s.once(40, 8, {{0, {cmd(ANIMOP_SCALEDMOTION)}}, {1, direction == AHEAD ? motion(0, 96, 0) : reach(direction, 96)},
                                          {3, {flag(0)}}, {5, {cmd(ANIMOP_DOWN)}}}),
                           attrs(0, 1, direction)});
    for (uint8_t direction : {AHEAD, BEHIND})
        catches.push_back({s.once(40, 7, {{1, motion(0, 16, 48)}, {3, {flag(0)}}, {5, motion(0, 8, -48)}}), attrs(1, 1, direction)});
    catches.push_back({s.once(40, 7, {{1, motion(0, 0, 48)}, {3, {flag(0)}}, {5, motion(0, 0, -48)}}), attrs(2, 1, AHEAD)});
    // Low (kind 2): the diving scoop and the sideline slides go down; the scoop on the run and the
    // standing one do not.
    catches.push_back({s.once(40, 8, {{1, motion(0, 64, 0)}, {3, {flag(0)}}, {5, {cmd(ANIMOP_DOWN)}}}), attrs(0, 2, AHEAD)});
    for (uint8_t direction : {AHEAD, RIGHT, LEFT})
        catches.push_back({s.once(40, 6, {{1, direction == AHEAD ? motion(0, 48, 0) : reach(direction, 48)}, {3, {flag(0)}},
                                          {4, {cmd(ANIMOP_DOWN)}}}),
                           attrs(3, 2, direction)});
    catches.push_back({s.once(40, 6, {{1, motion(0, 16, 0)}, {3, {flag(0)}}}), attrs(1, 2, AHEAD)});
    catches.push_back({s.once(40, 6, {{3, {flag(0)}}}), attrs(2, 2, AHEAD)});
    s.answer(ACT_CATCH, catches);
    s.answer(ACT_PITCH, {only(s.once(40, 5, {{3, {flag(0)}}}))});
    s.answer(ACT_HANDOFF, {only(s.once(48, 6, {{3, {flag(0)}}}))});
    return s.build();
}

// Blocks, tackles, falls, dives and get-ups (4, and 5 for arcade mode).
std::vector<uint8_t> playercontact(uint16_t header) {
    SetBuilder s = playerset(header);
    s.answer(ACT_JAM, {only(s.cycle(48, 0, 6))});
    // Falls by direction class: ahead (1, 5), to either side (2, 7 and 3, 4), behind (0, 6).
    const uint16_t forward = s.once(40, 6, {{1, motion(0, 40, 0)}, {4, {cmd(ANIMOP_DOWN)}}});
    const uint16_t backward = s.once(40, 6, {{1, motion(0, -40, 0)}, {4, {cmd(ANIMOP_DOWN)}}});
    const uint16_t leftward = s.once(40, 6, {{1, motion(-40, 0, 0)}, {4, {cmd(ANIMOP_DOWN)}}});
    const uint16_t rightward = s.once(40, 6, {{1, motion(40, 0, 0)}, {4, {cmd(ANIMOP_DOWN)}}});
    s.answer(ACT_FALL, {{backward, 0}, {forward, 1}, {leftward, 2}, {rightward, 3},
                        {rightward, 4}, {forward, 5}, {backward, 6}, {leftward, 7}});
    s.answer(ACT_KNOCKDOWN, {{forward, 0}, {backward, 1}});
    s.answer(ACT_DIVE, {only(s.once(40, 8, {{0, {cmd(ANIMOP_SCALEDMOTION)}}, {1, motion(0, 127, 0)},
                                            {4, {flag(0)}}, {6, {cmd(ANIMOP_DOWN)}}}))});
    s.answer(ACT_DIVEOVER, {only(s.once(40, 8, {{1, motion(0, 96, 48)}, {4, {flag(0)}}, {6, {cmd(ANIMOP_DOWN)}}}))});
    s.answer(ACT_GOALLINEDIVE, {only(s.once(40, 8, {{0, {cmd(ANIMOP_SCALEDMOTION)}}, {1, motion(0, 112, 16)},
                                                    {6, {cmd(ANIMOP_DOWN)}}}))});
    s.answer(ACT_SLIDE, {only(s.once(40, 6, {{1, motion(0, 48, 0)}, {3, {cmd(ANIMOP_DOWN)}}}))});
    s.answer(ACT_STUMBLEDOWN, {only(s.once(40, 6, {{1, motion(0, 48, 0)}, {4, {cmd(ANIMOP_DOWN)}}}))});
    // Getting up: the body is off the ground (flag 11) until the feet are under it.
    s.answer(ACT_GETUPFRONT, {only(s.once(48, 7, {{1, {cmd(ANIMOP_FLAG11, 1)}}, {5, {cmd(ANIMOP_FLAG11, 0)}},
                                                  {7, {cmd(ANIMOP_UNLOCK)}}}))});
    s.answer(ACT_GETUPBACK, {only(s.once(48, 8, {{2, {cmd(ANIMOP_FLAG11, 1)}}, {6, {cmd(ANIMOP_FLAG11, 0)}},
                                                 {8, {cmd(ANIMOP_UNLOCK)}}}))});
    // From the ground the get-up starts with a roll that plays before it.
    const uint16_t roll = s.once(32, 3);
    for (uint16_t from : {ACT_FALL, ACT_KNOCKDOWN, ACT_DIVE, ACT_DIVEOVER, ACT_GOALLINEDIVE, ACT_SLIDE, ACT_STUMBLEDOWN})
        for (uint16_t getup : {ACT_GETUPFRONT, ACT_GETUPBACK}) s.blend(from, {getup, ANIMBLEND_LEADIN, 3, 255, roll});
    return s.build();
}

// Kicks, punts and holds.
std::vector<uint8_t> playerkicks() {
    SetBuilder s = playerset(ANIMFILE_PLAYERKICKS);
    s.answer(ACT_KICK, {only(s.once(40, 8, {{2, motion(0, 48, 0)}, {5, {flag(0), cmd(ANIMOP_CUE, 5)}}}))});
    s.answer(ACT_PUNT, {only(s.once(40, 8, {{1, motion(0, 32, 0)}, {5, {flag(0), cmd(ANIMOP_CUE, 6)}}}))});
    // The holder kneels down (value 2), then keeps the ball on the spot while it is kicked (value 0).
    // a0 1: the holder's kneel waiting for the snap (what a request without a value gets).
    s.answer(ACT_HOLDKICK, {{s.once(48, 4, {{3, {flag(0)}}}), 2}, {s.cycle(64, 0, 4), 0}, {s.cycle(72, 0, 4), 1}});
    return s.build();
}

// The carrier's moves (17, and 23 for arcade mode): spins, jukes, cuts, stiff arms, hurdles, the
// power move, sheds, lunges, leaps and stumbles.
std::vector<uint8_t> carriermoves(uint16_t header) {
    SetBuilder s = playerset(header);
    s.answer(ACT_SPIN, {{s.once(32, 6, {{0, {cmd(ANIMOP_TURN, 64)}}, {1, {cmd(ANIMOP_TURN, 64)}},
                                        {2, {cmd(ANIMOP_TURN, 64)}}, {3, {cmd(ANIMOP_TURN, 64)}},
                                        {4, {cmd(ANIMOP_STOPTURN)}}}), 0},
                        {s.once(32, 6, {{0, {cmd(ANIMOP_TURN, 192)}}, {1, {cmd(ANIMOP_TURN, 192)}},
                                        {2, {cmd(ANIMOP_TURN, 192)}}, {3, {cmd(ANIMOP_TURN, 192)}},
                                        {4, {cmd(ANIMOP_STOPTURN)}}}), 1}});
    s.answer(ACT_JUKE, {{s.once(40, 5, {{1, motion(-48, 16, 0)}}), 0}, {s.once(40, 5, {{1, motion(48, 16, 0)}}), 1}});
    s.answer(ACT_PLANT, {{s.once(40, 5, {{1, motion(-32, 8, 0)}, {3, {flag(0)}}}), 0},
                         {s.once(40, 5, {{1, motion(32, 8, 0)}, {3, {flag(0)}}}), 1}});
    s.answer(ACT_STIFFARM, {only(s.once(40, 5, {{2, {flag(0)}}}))});
    s.answer(ACT_HURDLE, {only(s.once(40, 7, {{1, motion(0, 64, 64)}, {4, motion(0, 32, -64)}}))});
    s.answer(ACT_POWER, {only(s.once(40, 6, {{3, {flag(0)}}}))});
    s.answer(ACT_SHED, {{s.once(40, 6, {{3, {flag(0)}}}), 0}, {s.once(40, 6, {{2, {flag(0)}}}), 1}});
    s.answer(ACT_LUNGE, {only(s.once(40, 5, {{1, motion(0, 48, 0)}, {2, {flag(0)}}}))});
    s.answer(ACT_LEAP, {only(s.once(40, 7, {{2, {flag(0)}}}))});
    s.answer(ACT_STUMBLE, {{s.once(40, 5, {{1, motion(0, 32, 0)}, {5, {cmd(ANIMOP_UNLOCK)}}}), 0},
                           {s.once(40, 6, {{3, {cmd(ANIMOP_DOWN)}}, {6, {cmd(ANIMOP_UNLOCK)}}}), 1}});
    return s.build();
}

// The kicker's raised arm before a kickoff.
std::vector<uint8_t> kickoff() {
    SetBuilder s = playerset(ANIMFILE_KICKOFF);
    s.answer(ACT_KICKOFFREADY, {only(s.cycle(64, 0, 4))});
    return s.build();
}

// The quarterback's gestures: the clap before the snap, calling the signals, pointing at the
// defence, quieting the crowd.
std::vector<uint8_t> quarterback() {
    SetBuilder s = playerset(ANIMFILE_QUARTERBACK);
    s.answer(ACT_CLAP, {only(s.once(48, 4, {{2, {cmd(ANIMOP_CUE, 3)}}}))});
    s.answer(ACT_CALLSIGNALS, {only(s.once(48, 6, {{2, {cmd(ANIMOP_CUE, 4)}}}))});
    s.answer(ACT_POINT, {only(s.once(48, 5, {{3, {cmd(ANIMOP_HOLD)}}}))});
    s.answer(ACT_QUIETCROWD, {only(s.once(64, 6, {{2, {cmd(ANIMOP_HOLD), cmd(ANIMOP_HOLD)}}}))});
    return s.build();
}

// An injured player on the ground and the team-mate kneeling by him.
std::vector<uint8_t> injury() {
    SetBuilder s = playerset(ANIMFILE_INJURY);
    // Lying hurt (pairs choice): a0 how he lies (0 on his back, 1 curled on his side), a1 1 alone.
    s.answer(ACT_INJURED, {{s.once(64, 4, {{0, {cmd(ANIMOP_DOWN)}}}), attrs(0, 1)},
                           {s.once(72, 5, {{0, {cmd(ANIMOP_DOWN)}}}), attrs(1, 1)}});
    s.answer(ACT_TENDINJURED, {only(s.once(64, 4, {{3, {cmd(ANIMOP_HOLD), cmd(ANIMOP_HOLD)}}}))});
    return s.build();
}

// A team-mate cheering, the quarterback leaving the play.
std::vector<uint8_t> sideline() {
    SetBuilder s = playerset(ANIMFILE_SIDELINE);
    s.answer(ACT_LEAVEPLAY, {only(s.once(56, 6, {{1, motion(0, -32, 0)}, {4, motion(0, -32, 0)}}))});
    // Three cheers, any of which a team-mate may give.
    s.answer(ACT_CHEER, {only(s.once(48, 6, {{2, {flag(0)}}, {4, {cmd(ANIMOP_HOLD)}}})),
                         only(s.once(40, 5, {{1, {flag(0)}}, {3, {cmd(ANIMOP_HOLD)}}})),
                         only(s.once(56, 7, {{3, {flag(0)}}, {5, {cmd(ANIMOP_HOLD)}}}))});
    return s.build();
}

// The carrier downs the ball.
std::vector<uint8_t> kneel() {
    SetBuilder s = playerset(ANIMFILE_KNEEL);
    s.answer(ACT_KNEEL, {only(s.once(48, 4, {{3, {cmd(ANIMOP_DOWN)}}}))});
    return s.build();
}

// Waiting under a kick, the fair-catch signal.
std::vector<uint8_t> returns() {
    SetBuilder s = playerset(ANIMFILE_RETURNS);
    s.answer(ACT_CATCHPOSE, {only(s.cycle(64, 0, 4))});
    s.answer(ACT_FAIRCATCH, {only(s.once(48, 4, {{2, {cmd(ANIMOP_HOLD)}}}))});
    return s.build();
}

// The place-kick set reserved for a field goal or a kickoff: a longer approach and a slower hold than
// the always-loaded kicks, chosen among them when the set is in.
std::vector<uint8_t> placekick() {
    SetBuilder s = playerset(ANIMFILE_PLACEKICK);
    s.answer(ACT_KICK, {only(s.once(40, 10, {{2, motion(0, 32, 0)}, {4, motion(0, 24, 0)}, {7, {flag(0), cmd(ANIMOP_CUE, 5)}}}))});
    s.answer(ACT_HOLDKICK, {{s.once(56, 5, {{4, {flag(0)}}}), 2}, {s.cycle(72, 0, 4), 0}, {s.cycle(80, 0, 4), 1}});
    return s.build();
}

// The punt set: a two-step drop and a high leg swing.
std::vector<uint8_t> punt() {
    SetBuilder s = playerset(ANIMFILE_PUNT);
    s.answer(ACT_PUNT, {only(s.once(40, 9, {{1, motion(0, 24, 0)}, {3, motion(0, 24, 0)}, {6, {flag(0), cmd(ANIMOP_CUE, 6)}}}))});
    return s.build();
}

// The huddle (107) and its breaks (100..106): the team's clap as the huddle breaks, each set its own
// length and pace.
std::vector<uint8_t> huddle(uint16_t id) {
    SetBuilder s = playerset(id);
    const uint16_t n = static_cast<uint16_t>(4 + id % 3);
    s.answer(ACT_CLAP, {only(s.once(static_cast<uint8_t>(44 + 4 * (id % 4)), n, {{2, {cmd(ANIMOP_CUE, 3)}}}))});
    return s.build();
}

// A celebration file (its letter is its id, 110 the team's): one gesture answering action 7. Its
// candidate carries the blend byte's high nibble as attribute a1 (4 for a celebration given, 2 for a
// reaction) and its own code as a2 (255 the team's), so of several loaded celebrations the one the
// player was given wins the choice. Marks: flag 0 the crowd moment, flags 1
// and 2 a short and a long step, flag 3 the ball let go (the spike).
std::vector<uint8_t> celebration(uint16_t id) {
    SetBuilder s = playerset(id);
    const bool ground = id >= 'P' && id <= 'T';
    const uint16_t n = static_cast<uint16_t>(5 + id % 5);
    std::map<uint16_t, std::vector<uint16_t>> keys = {{1, {flag(0)}}};
    if (id % 3 == 0) keys[2] = {flag(1)};
    if (id % 4 == 1) keys[3] = {flag(2)};
    if (id == 'C') keys[static_cast<uint16_t>(n - 2)].push_back(flag(3));
    keys[static_cast<uint16_t>(n - 1)].push_back(cmd(ANIMOP_HOLD));
    const uint16_t gesture = s.once(static_cast<uint8_t>(40 + 4 * (id % 6)), n, keys);
    const uint8_t code = id == ANIMFILE_TEAMCELEB ? 255 : static_cast<uint8_t>(id);
    s.answer(ACT_CELEBRATE, {{gesture, attrs(0, ground ? 2 : 4, code)}});
    for (int& kind : s.kinds) kind = ground ? POSE_KNEEL : POSE_CHEER;
    return s.build();
}

// A touchdown dance: a routine of several beats answering action 59, each id its own length, pace
// and holds; two to four seconds, long enough for the scorer's shot to be watched.
std::vector<uint8_t> dance(uint16_t id) {
    SetBuilder s = playerset(id);
    const uint16_t n = static_cast<uint16_t>(20 + 4 * (id % 4));
    std::map<uint16_t, std::vector<uint16_t>> keys = {{2, {flag(0)}}};
    keys[static_cast<uint16_t>(3 + id % 4)] = {cmd(ANIMOP_HOLD)};
    if (id % 2) keys[static_cast<uint16_t>(n - 2)].push_back(cmd(ANIMOP_HOLD));
    s.answer(ACT_DANCE, {only(s.once(static_cast<uint8_t>(96 + 3 * (id % 9)), n, keys))});
    for (int& kind : s.kinds) kind = POSE_DANCE;
    return s.build();
}

// Wrap-up moves: the tackler's (kind 5) and the carrier's matching ones, and joining moves (kinds 0..3).
// The pair table maps every variant to itself: the carrier's move carries the tackler's variant.
std::vector<uint8_t> wrapup(uint16_t header, uint8_t firstvariant, uint8_t count) {
    SetBuilder s = playerset(header);
    MkAnimTransition tackler{ACT_WRAPTACKLER, {}, {}};
    MkAnimTransition carrier{ACT_WRAPCARRIER, {}, {}};
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t variant = static_cast<uint8_t>((firstvariant + i) % 33);
        const uint8_t hold = i % 2;
        const uint8_t finishing = i % 3 == 0;
        // The tackler: joinable, the push, the break-free window; he stays up on odd variants.
        std::map<uint16_t, std::vector<uint16_t>> tacklerkeys = {
            {1, {flag(8)}}, {2, {flag(4), flag(5)}}, {4, {flag(7)}}, {6, {flag(9)}}};
        if (hold) tacklerkeys[7] = {flag(0)};
        tackler.candidates.push_back({s.once(40, 8, tacklerkeys), MKANIM_wrapvalue(variant, hold, finishing, 5)});
        std::map<uint16_t, std::vector<uint16_t>> carrierkeys = {
            {1, {flag(8)}}, {2, {flag(4), flag(5)}}, {6, {flag(9)}}};
        if (finishing) carrierkeys[5] = {flag(6)};
        carrierkeys[7] = {hold ? flag(i % 4 == 1 ? 0 : 1) : cmd(ANIMOP_DOWN)};
        carrier.candidates.push_back(
            {s.once(40, 8, carrierkeys), MKANIM_wrapvalue(variant, hold, finishing, 5)});
    }
    for (uint8_t kind = 0; kind < 4; ++kind) {
        const uint8_t variant = static_cast<uint8_t>((firstvariant + count + kind) % 33);
        tackler.candidates.push_back(
            {s.once(40, 6, {{2, {flag(4)}}, {5, {cmd(ANIMOP_DOWN)}}}), MKANIM_wrapvalue(variant, kind % 2, 0, kind)});
    }
    s.file.transitions = {tackler, carrier};
    for (int& kind : s.kinds) kind = POSE_BLOCK;
    return s.build();
}

// The officials' walking, running, ball and flag handling, and the signals every crew gives.
std::vector<uint8_t> officials() {
    SetBuilder s = officialset(ANIMFILE_OFFICIALS);
    s.answer(REFACT_STAND, {only(s.cycle(64, 0, 4, {{4, {cmd(ANIMOP_RANDOMHOLD, 6)}}}))});
    s.answer(REFACT_WALK, {only(s.cycle(56, 1, 8))});
    s.answer(REFACT_RUN, {only(s.cycle(40, 1, 8))});
    s.answer(REFACT_HIT, {only(s.once(40, 5, {{1, motion(0, -32, 0)}}))});
    s.answer(REFACT_RECOVER, {only(s.once(48, 4, {{4, {cmd(ANIMOP_UNLOCK)}}}))});
    s.answer(REFACT_PICKUP, {only(s.once(40, 6, {{3, {flag(0)}}}))});
    s.answer(REFACT_SETBALL, {only(s.once(40, 6, {{3, {flag(0)}}}))});
    s.answer(REFACT_THROWFLAG, {only(s.once(40, 6, {{3, {flag(0)}}}))});
    s.answer(REFACT_KICKGOOD, {only(s.once(64, 4, {{3, {cmd(ANIMOP_HOLD), cmd(ANIMOP_HOLD)}}}))});
    s.answer(REFACT_KICKMISSED, {only(s.once(48, 6))});
    // The toss: the hand rises with the coin, flips it at frame 3 and stays up while the coin flies.
    s.answer(REFACT_TOSS, {only(s.once(40, 7, {{3, {flag(0)}}, {6, {cmd(ANIMOP_HOLD), cmd(ANIMOP_HOLD)}}, {7, {cmd(ANIMOP_UNLOCK)}}}))});
    s.blend(REFACT_RUN, {REFACT_STAND, ANIMBLEND_CROSSFADE, 3, 255, 0});
    s.blend(REFACT_WALK, {REFACT_STAND, ANIMBLEND_CROSSFADE, 3, 255, 0});
    return s.build();
}

// A signal file: one gesture answering the given officials' events; the gesture's length and hold
// differ per signal so that each reads apart.
std::vector<uint8_t> signal(uint16_t id, std::initializer_list<uint16_t> events) {
    SetBuilder s = officialset(id);
    const uint16_t frames = static_cast<uint16_t>(4 + id % 4);
    const uint16_t gesture = s.once(48, frames, {{static_cast<uint16_t>(frames - 1), {cmd(ANIMOP_HOLD), cmd(ANIMOP_HOLD)}},
                                                 {frames, {cmd(ANIMOP_UNLOCK)}}});
    for (uint16_t event : events) s.answer(event, {only(gesture)});
    return s.build();
}

}  // namespace

void MK_sprites(const MkContext& context) {
    std::vector<MkEntry> entries(ANIM_ENTRIES);
    entries[ANIMFILE_PLAYERMOVES] = {playermoves(), true};
    entries[ANIMFILE_PLAYERBALL] = {playerball(), true};
    entries[ANIMFILE_PLAYERCONTACT] = {playercontact(ANIMFILE_PLAYERCONTACT), true};
    entries[ANIMFILE_PLAYERCONTACTARCADE] = {playercontact(ANIMFILE_PLAYERCONTACTARCADE), true};
    entries[ANIMFILE_PLAYERKICKS] = {playerkicks(), true};
    entries[ANIMFILE_WRAPUP] = {wrapup(ANIMFILE_WRAPUP, 0, 6), true};
    entries[ANIMFILE_WRAPUPARCADE] = {wrapup(ANIMFILE_WRAPUPARCADE, 0, 6), true};
    entries[ANIMFILE_CARRIERMOVES] = {carriermoves(ANIMFILE_CARRIERMOVES), true};
    entries[ANIMFILE_CARRIERMOVESARCADE] = {carriermoves(ANIMFILE_CARRIERMOVESARCADE), true};
    entries[ANIMFILE_KICKOFF] = {kickoff(), true};
    entries[ANIMFILE_QUARTERBACK] = {quarterback(), true};
    entries[ANIMFILE_INJURY] = {injury(), true};
    entries[ANIMFILE_SIDELINE] = {sideline(), true};
    entries[ANIMFILE_KNEEL] = {kneel(), true};
    entries[ANIMFILE_RETURNS] = {returns(), true};
    // The reserved sets hold three pair moves and four joins each (a fixed slot takes 17000 bytes),
    // each set its own variants.
    for (size_t i = 0; i < std::size(ANIMFILE_WRAPUPSETS); ++i)
        entries[ANIMFILE_WRAPUPSETS[i]] = {
            wrapup(ANIMFILE_WRAPUPSETS[i], static_cast<uint8_t>(6 + 7 * i), 3), true};
    entries[ANIMFILE_PLACEKICK] = {placekick(), true};
    entries[ANIMFILE_PUNT] = {punt(), true};
    for (uint16_t id = ANIMFILE_HUDDLEBREAKFIRST; id <= ANIMFILE_HUDDLE; ++id) entries[id] = {huddle(id), true};
    entries[ANIMFILE_OFFICIALS] = {officials(), true};
    entries[ANIMFILE_SIGNALSCORE] = {signal(ANIMFILE_SIGNALSCORE, {REFACT_KICKGOOD}), true};
    entries[ANIMFILE_SIGNALFIRSTDOWN] = {signal(ANIMFILE_SIGNALFIRSTDOWN, {REFACT_FIRSTDOWN}), true};
    entries[ANIMFILE_SIGNALSHORT] = {signal(ANIMFILE_SIGNALSHORT, {REFACT_SHORT}), true};
    entries[ANIMFILE_SIGNALKICK] = {signal(ANIMFILE_SIGNALKICK, {REFACT_KICKGOOD, REFACT_KICKMISSED}), true};
    entries[ANIMFILE_SIGNALTIMEOUT] = {signal(ANIMFILE_SIGNALTIMEOUT, {REFACT_TIMEOUT}), true};
    for (uint16_t id = ANIMFILE_SIGNALPENALTYFIRST; id <= ANIMFILE_SIGNALPENALTYLAST; ++id)
        entries[id] = {signal(id, {REFACT_ANNOUNCE}), true};
    for (uint16_t id = ANIMFILE_CELEBFIRST; id <= ANIMFILE_CELEBLAST; ++id) entries[id] = {celebration(id), true};
    entries[ANIMFILE_TEAMCELEB] = {celebration(ANIMFILE_TEAMCELEB), true};
    for (uint16_t id : TDANIM_dances) entries[id] = {dance(id), true};
    MK_writefile(context.programdir + ANIM_ARCHIVE, MKARC_build(entries, ANIM_ENTRIES));
}

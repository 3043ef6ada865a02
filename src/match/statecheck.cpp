#include "match/statecheck.h"

#include "engine/crc32.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "league/players.h"
#include "match/ball.h"
#include "match/playerrec.h"
#include "match/state.h"

#include <vector>

namespace {
std::FILE* output;
int16_t lastperiod;
// The clock at the last step: a sudden-death overtime period follows another in the same phase,
// the clock going from 0 back to the period's length.
int16_t lastseconds;
// The image of the last game step after the match was over: what happens after it (the closing
// presentation) runs with this machine's display frames and is no part of the lockstep match.
struct Taken {
    bool valid;
    int phase;
    uint32_t frame;
    uint32_t crc;
} ended;

// Little-endian, field by field, so that the image is the same on every build.
struct Image {
    std::vector<uint8_t> bytes;
    void word(uint32_t v) {
        for (int i = 0; i < 4; i++) bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void half(int32_t v) { word(uint32_t(v) & 0xFFFF); }
};

void printline(int period, uint32_t frame, uint32_t crc) {
    std::fprintf(output, "STATE %d %u %08x\n", period, frame, crc);
    std::fflush(output);
}

void print(int period) {
    if (output) printline(period, framecounter, STATECHECK_compute());
}
}  // namespace

uint32_t STATECHECK_compute() {
    Image image;
    image.word(RandStreams ? RandStreams[0] : 0);
    image.word(framecounter);
    const GameState& g = gamestate;
    for (int32_t v : {int32_t(g.gamephase), int32_t(g.down), int32_t(g.secondsleft), int32_t(g.clockticks),
                      int32_t(g.playclock), int32_t(g.playclockticks), int32_t(g.periodlength)})
        image.half(v);
    image.word(uint32_t(g.linetogain));
    image.word(uint32_t(g.playticks));
    for (int side = 0; side < MATCH_SIDES; side++) {
        const TeamRecord* team = TEAM_data(side);
        if (!team) continue;
        image.half(team->score);
        for (int16_t v : team->teamtotals) image.half(v);
        for (const auto& row : team->stats)
            for (int16_t v : row) image.half(v);
    }
    for (int side = 0; side < MATCH_SIDES; side++) {
        for (int slot = 0; slot < MATCH_TABLESLOTS; slot++) {
            const PlayerRec* player = g.players[side][slot];
            if (!player) continue;
            image.word(uint32_t(side * MATCH_TABLESLOTS + slot));
            if (const ObjRecord* body = player->body) {
                for (int32_t v : body->pos) image.word(uint32_t(v));
                for (int32_t v : body->vel) image.word(uint32_t(v));
            }
            image.word(player->queue[0].code);
        }
    }
    image.half(ball.state);
    int32_t at[3] = {};
    if (BALL_body()) BALL_position(at);
    for (int32_t v : at) image.word(uint32_t(v));
    return CRC_compute(image.bytes.data(), uint32_t(image.bytes.size()));
}

void STATECHECK_setoutput(std::FILE* out) { output = out; }

void STATECHECK_reset() {
    lastperiod = 0;
    lastseconds = 0;
    ended = Taken{};
}

void STATECHECK_frame() {
    const int phase = gamestate.gamephase;
    const bool inperiod = phase >= PHASE_PERIOD1 && phase <= PHASE_OVERTIME;
    const bool over = GAME_phaseover(phase);
    const bool againovertime = phase == PHASE_OVERTIME && lastperiod == PHASE_OVERTIME && lastseconds <= 0 &&
                               gamestate.secondsleft > 0;
    if (lastperiod > 0 && ((inperiod && phase != lastperiod) || over || againovertime)) {
        print(lastperiod);
        lastperiod = 0;
    }
    if (inperiod) lastperiod = int16_t(phase);
    lastseconds = gamestate.secondsleft;
    if (over && output) ended = Taken{true, phase, framecounter, STATECHECK_compute()};
}

void STATECHECK_final() {
    if (!output) return;
    if (ended.valid)
        printline(ended.phase, ended.frame, ended.crc);
    else
        print(gamestate.gamephase);
}

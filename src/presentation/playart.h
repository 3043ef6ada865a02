// Play art: before the snap a user side sees its called play drawn on the turf. Every player's
// route, block or coverage becomes flat coloured strips (objects of type 9 in the match's scene
// list) from his formation spot, mirrored when the play is flipped, with the hot route the user
// chose in place of a receiver's own route.
//
// Sides here are the art's own: 1 the offence (the team with the ball), 0 the defence.
#pragma once
#include <cstdint>

#include "match/playerrec.h"

struct ObjRecord;

constexpr int PLAYART_DEFENCE = 0, PLAYART_OFFENCE = 1;
constexpr int PLAYART_NOGREY = -1;
constexpr int PLAYART_PLAYERS = 11;
constexpr int PLAYART_QUADS = 12;        // the most quads one player's art has
constexpr int PLAYART_STEPS = 10;        // the most steps kept of one player's list
constexpr int PLAYART_HOTSTEPS = 7;      // a hot route and its ending zero step

// The drawn quads of one player.
struct ArtSegment {
    ObjRecord* quads[PLAYART_QUADS];
    uint8_t count;
};

// One quad: the four corners (x, y in field units, 1 yard = 1 << 20) in strip order: start + p,
// start - p, end + p, end - p.
struct ArtQuad {
    int32_t corners[4][2];
};

// The pen of one player: point (field units) and 12-bit heading.
struct ArtPen {
    int32_t x, y;
    int32_t heading;
};

// What one step's leg needs beyond the step: route legs turned half a turn (play flag bit 0 outside
// kickoffs), a flipped play (motion runs the other way in x), the view mirrored (corners negated),
// the ball's spot.
struct ArtLegContext {
    bool turned;
    bool flipped;
    bool mirrored;
    int32_t ballx, bally;
};

// Adds the quads of one step for a player who already has `have` quads into out (room for 3);
// moves the pen to the end of the leg. The number of quads added.
int PLAYART_segment(const AssignmentCommand& step, ArtPen& pen, const ArtLegContext& context, int have, ArtQuad* out);

// Colour (0xRRGGBB) of a player's art by his position code (low 6 bits), else by the first deciding
// step of `steps` (count of them).
uint32_t PLAYART_colour(uint8_t position, uint16_t playword, const AssignmentCommand* steps, int count);

// Everything the builder reads of the match, so it can be driven from a fixture.
struct ArtInput {
    const uint8_t* play;                 // the play record (header, then the packed scripts)
    uint32_t size;                       // bytes readable from it
    const uint32_t* spots;               // packed formation spots
    int spotcount;
    int32_t ballx, bally;
    bool offence;
    bool flipped;                        // the offence's play runs flipped
    const uint8_t (*coverpairs)[2];      // the defence's slot pairs to mirror (6), null none
    int receivers[2];                    // the offence's two group-3 slots, -1 none
    uint8_t positions[PLAYART_PLAYERS];
    AssignmentCommand hotroutes[PLAYART_PLAYERS][PLAYART_HOTSTEPS];   // code 0 first: none
    ArtLegContext leg;
    int grey;                            // slot drawn grey, PLAYART_NOGREY none
};

// Called for every quad; false when it could not be made (that player's art ends there).
using ArtQuadFn = bool (*)(int slot, const ArtQuad& quad, uint32_t colour, void* user);
// Decodes the play into `work` (PLAYART_PLAYERS x PLAYART_STEPS steps; null: nothing is drawn), flips
// it and draws it through fn; the number of quads made.
int PLAYART_draw(const ArtInput& input, AssignmentCommand* work, ArtQuadFn fn, void* user);

// The match's side: game start clears everything; show builds the side's art once (grey slot: a
// slot drawn grey or PLAYART_NOGREY); hide frees its quads.
void PLAYART_init();
void PLAYART_show(int side, int greyslot);
void PLAYART_hide(int side);
void PLAYART_hideboth();
bool PLAYART_isshown(int side);
const ArtSegment* PLAYART_segments(int side);

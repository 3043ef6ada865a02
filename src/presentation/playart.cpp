/*
 * Turns a packed play record into flat coloured quads on the field and keeps the scene objects
 * made from them, one set per side. PLAYART_show has build gather the match state into an
 * ArtInput; PLAYART_draw then decodes the scripts, mirrors and swaps the step lists, and walks a
 * pen through a slot's steps. PLAYART_segment answers with the quads of one step, and the callback
 * makequad makes an object of each and stores it in segments. The shown flag pairs show with hide:
 * a second show does nothing until PLAYART_hide has run.
 */
#include "presentation/playart.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/fixmath.h"
#include "engine/fixmatrix.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/trace.h"
#include "league/assigncodes.h"
#include "league/playbook.h"
#include "match/ball.h"
#include "match/gamestart.h"
#include "match/hotroutes.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/playscripts.h"
#include "match/state.h"
#include "render/poly.h"
#include "render/viewmirror.h"

namespace {

constexpr int32_t YD = 1 << 20;
constexpr int32_t HALFWIDTH = 3 * YD / 16;
constexpr int32_t SIDEANGLE = 3069;              // 3 units short of three quarters of a turn
constexpr int32_t LIMIT = 0x40000000;            // the pen never leaves +-1024 yards
// Sideways targets of the deep zones in yards from the middle of the field, indexed by the step's
// second parameter; PLAYART_segment turns away 13 and above before it reads here.
constexpr int8_t LANES[13] = {-14, 14, -12, 0, -12, -18, -6, 6, 18, -12, 12, -12, 12};
constexpr int32_t ZONEANGLES[4] = {3413, 682, 3754, 341};   // codes 45 and 46, parameters 9..12
constexpr int OBJTYPE_STRIP = 9;
constexpr uint32_t GREY = 0x9B9B9B;

enum : uint8_t {
    C_ROUTE = 10, C_HOTROUTE = 15, C_ROUTEBLOCK = 16, C_RUNBLOCK = 17, C_PURSUIT = 18, C_CPUPASS = 19,
    C_ZONEDROP = 22, C_MAN = 25, C_PASSBLOCK = 27, C_CUTLEG = 29, C_DEEPZONE = 43, C_HOOKZONE = 44,
    C_FLATZONE = 45, C_CURLZONE = 46, C_LEADBLOCK = 47, C_MOTION = 56,
};

// Callers add in 64 bits and clamp here, so a pen near its limit plus a long leg cannot overflow
// before the cast.
int32_t clampto(int64_t v, int32_t low, int32_t high) { return int32_t(std::clamp<int64_t>(v, low, high)); }

// Angle 0 points along +y and a quarter turn (1024) along +x, hence sine for x and cosine for y.
void polar(int32_t angle, int32_t length, int32_t out[2])
{
    out[0] = FIX_mul(length, FIX_sin(angle));
    out[1] = FIX_mul(length, FIX_cos(angle));
}

// The strip from s to e, with p the half-width vector to one side. A wedge puts both end corners
// on e itself, which makes the strip a triangle with its tip there.
ArtQuad leg(int32_t sx, int32_t sy, int32_t ex, int32_t ey, const int32_t p[2], bool wedge)
{
    ArtQuad q{};
    q.corners[0][0] = sx + p[0];
    q.corners[0][1] = sy + p[1];
    q.corners[1][0] = sx - p[0];
    q.corners[1][1] = sy - p[1];
    q.corners[2][0] = wedge ? ex : ex + p[0];
    q.corners[2][1] = wedge ? ey : ey + p[1];
    q.corners[3][0] = wedge ? ex : ex - p[0];
    q.corners[3][1] = wedge ? ey : ey - p[1];
    return q;
}

// An upright box from (x0, y0) to (x1, y1).
ArtQuad box(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    return ArtQuad{{{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}}};
}

// A leg from the pen along `heading` for `length` (half-width w), the pen moving to its end.
ArtQuad along(ArtPen& pen, int32_t heading, int32_t length, int32_t w, bool wedge)
{
    int32_t v[2], p[2];
    polar(heading, length, v);
    // Almost three quarters of a turn on from the heading is its left side: for heading 0, p is
    // about (-w, 0).
    polar(heading + SIDEANGLE, w, p);
    int32_t ex = clampto(int64_t(pen.x) + v[0], -LIMIT, LIMIT);
    int32_t ey = clampto(int64_t(pen.y) + v[1], -LIMIT, LIMIT);
    ArtQuad q = leg(pen.x, pen.y, ex, ey, p, wedge);
    pen.x = ex;
    pen.y = ey;
    pen.heading = heading & 0xFFF;
    return q;
}

// Six yards toward a target offset d (field units); straight ahead when d is level in whole
// sixteenths.
ArtQuad toward(ArtPen& pen, int64_t dx, int64_t dy)
{
    int32_t d[2] = {clampto(dx, -LIMIT, LIMIT), clampto(dy, -LIMIT, LIMIT)};
    // The shift rounds down, so 0 to 65535 counts as level while -1 does not. Either part being
    // level is enough to send the strip straight ahead.
    if ((d[0] >> 16) == 0 || (d[1] >> 16) == 0)
        return along(pen, 0, 6 * YD, HALFWIDTH, false);
    return along(pen, PHYS_vectoangle(d), 6 * YD, HALFWIDTH, false);
}

// Decodes the players' packed step lists from the scripts of the play: each step its code byte and
// the code's parameters, bit 7 ending a player's list. At most PLAYART_STEPS are kept a player.
void decode(const uint8_t* play, uint32_t size, AssignmentCommand (*steps)[PLAYART_STEPS], uint8_t* count)
{
    // The lists lie one after another with no index, so each player's start is known only by
    // reading through the lists before his.
    uint32_t at = PLAYHDR_SCRIPTS;
    for (int player = 0; player < PLAYART_PLAYERS; player++) {
        for (;;) {
            // A record that ends early keeps the steps read so far; the players not reached keep
            // the zero count the caller gave them.
            if (at >= size)
                return;
            uint8_t byte = play[at++];
            uint8_t code = byte & 0x7F;
            if (code >= ASSIGN_CODES)
                break;   // no such code: the player's list ends here
            AssignmentCommand step{byte, {0, 0, 0}};
            int params = ASSIGN_codeinfo[code].params;
            if (size - at < uint32_t(params))
                return;
            for (int i = 0; i < params; i++)
                step.param[i] = play[at++];
            // Steps beyond the limit are still read, only not stored; otherwise the next player's
            // list would start in the middle of this one.
            if (count[player] < PLAYART_STEPS)
                steps[player][count[player]++] = step;
            if (byte & ASSIGN_LASTCMD)
                break;
        }
    }
}

void mirrorlist(AssignmentCommand* steps, int count, bool offence)
{
    for (int i = 0; i < count; i++)
        PLAY_mirrorstep(steps[i], offence);
}

void swaplists(AssignmentCommand (*steps)[PLAYART_STEPS], uint8_t* count, int a, int b)
{
    // A receiver slot of -1 means that no pair was found, and the lists then stay where they are.
    if (a < 0 || b < 0 || a >= PLAYART_PLAYERS || b >= PLAYART_PLAYERS)
        return;
    std::swap(steps[a], steps[b]);
    std::swap(count[a], count[b]);
}

bool hascode(const AssignmentCommand* steps, int count, uint8_t code)
{
    // Bit 7 only marks the last step of a list, so it is masked off before comparing.
    for (int i = 0; i < count; i++)
        if ((steps[i].code & 0x7F) == code)
            return true;
    return false;
}

}  // namespace

int PLAYART_segment(const AssignmentCommand& step, ArtPen& pen, const ArtLegContext& context, int have, ArtQuad* out)
{
    if (have >= PLAYART_QUADS)
        return 0;
    const uint8_t* p = step.param;
    int n = 0;
    // A bar goes with its leg only while the player has at most 10 quads after the leg.
    bool bar = have + 1 <= 10;
    switch (step.code & 0x7F) {
    case C_ROUTE:
    case C_ROUTEBLOCK:
    case C_CUTLEG: {
        // The direction comes in 128ths of a turn and the length in quarter yards: parameters 40
        // and 32 give ten yards along +x (32 * 32 = 1024). Lengths 0 to 3 are drawn as one yard.
        int32_t angle = (p[1] * 32 + (context.turned ? 2048 : 0)) & 0xFFF;
        int32_t length = p[0] > 3 ? p[0] * (YD / 4) : YD;
        int32_t v[2], w[2];
        polar(angle, length, v);
        polar(angle + SIDEANGLE, HALFWIDTH, w);
        // Route legs have tighter bounds than the other legs. Only the end point is held back; the
        // strip's side vector and the pen's new heading keep the angle asked for.
        int32_t ex = clampto(int64_t(pen.x) + v[0], -25 * YD, 25 * YD);
        int32_t ey = clampto(int64_t(pen.y) + v[1], -60 * YD, 57 * YD);
        out[n++] = leg(pen.x, pen.y, ex, ey, w, false);
        pen = ArtPen{ex, ey, angle};
        break;
    }
    // Coded like a route leg, but it takes no half turn from the context and is held only by the
    // wide pen limit.
    case C_ZONEDROP: out[n++] = along(pen, (p[1] * 32) & 0xFFF, p[0] > 3 ? p[0] * (YD / 4) : YD, HALFWIDTH, false); break;
    case C_HOTROUTE:
    case C_PURSUIT:
    // An arrowhead in the direction the last leg left behind: two yards wide at the pen and half a
    // yard long.
    case C_CPUPASS: out[n++] = along(pen, pen.heading, YD / 2, YD, true); break;
    case C_RUNBLOCK:
    // A crossbar at the end of the last leg: a strip a quarter yard long and one and a half yards
    // wide, square to the heading.
    case C_PASSBLOCK: out[n++] = along(pen, pen.heading, YD / 4, 3 * YD / 4, false); break;
    case C_MAN: {
        // A pen of its own starts one yard behind the player and runs two yards ahead, so line
        // ends one yard in front of him. The box measured back from there is centred on his point,
        // which makes a cross, and the real pen returns to that point with heading 0.
        ArtPen line{pen.x, pen.y - YD, 0};
        out[n++] = along(line, 0, 2 * YD, HALFWIDTH, false);
        if (bar)
            out[n++] = box(line.x - YD, line.y - 5 * YD / 4, line.x + YD, line.y - 3 * YD / 4);
        pen = ArtPen{line.x, line.y - YD, 0};
        break;
    }
    case C_DEEPZONE: {
        if (p[1] >= 13)
            return 0;
        // The lane gives only the direction; the strip is six yards long however far the lane is.
        // A pen at x = -4 yards with lane -14 aims along (-10, 6).
        out[n++] = toward(pen, int64_t(LANES[p[1]]) * YD - pen.x, 6 * YD);
        break;
    }
    case C_HOOKZONE: out[n++] = toward(pen, int64_t(context.ballx) - pen.x, int64_t(context.bally) - pen.y); break;
    case C_FLATZONE:
    case C_CURLZONE: {
        int32_t angle = p[1] >= 9 && p[1] <= 12 ? ZONEANGLES[p[1] - 9] : 0;
        int32_t v[2];
        polar(angle, 5 * YD, v);
        // The half-width lies purely along x, so both ends of the slanted strip stay level and
        // meet the curl zone's bar flush.
        const int32_t w[2] = {HALFWIDTH, 0};
        int32_t ex = clampto(int64_t(pen.x) + v[0], -LIMIT, LIMIT);
        int32_t ey = clampto(int64_t(pen.y) + v[1], -LIMIT, LIMIT);
        out[n++] = leg(pen.x, pen.y, ex, ey, w, false);
        pen = ArtPen{ex, ey, angle};
        // The bar continues to the side the leg leans to. Parameter 12 uses angle 341, about 30
        // degrees, so the leg ends some 2.5 yards right and 4.3 yards ahead, and the bar runs
        // three yards further right.
        if ((step.code & 0x7F) == C_CURLZONE && bar) {
            if (p[1] == 11)
                out[n++] = box(ex - 3 * YD, ey - HALFWIDTH, ex, ey + HALFWIDTH);
            else if (p[1] == 12)
                out[n++] = box(ex, ey - HALFWIDTH, ex + 3 * YD, ey + HALFWIDTH);
        }
        break;
    }
    case C_LEADBLOCK:
        // The leg has to come first: it moves the pen to its end, and the box is placed on that
        // point.
        out[n++] = along(pen, 0, 2 * YD, HALFWIDTH, false);
        if (bar)
            out[n++] = box(pen.x - YD / 4, pen.y, pen.x + YD / 4, pen.y + YD / 4);
        break;
    case C_MOTION:
        // Motion draws nothing. With bit 1 of the third parameter set it moves the pen, so that
        // the following legs start where the motion ends.
        if (p[2] & 2) {
            int32_t v[2];
            polar(p[1] * 32, p[0] * (YD / 4), v);
            pen.x = clampto(int64_t(pen.x) + (context.flipped ? -v[0] : v[0]), -LIMIT, LIMIT);
            pen.y = clampto(int64_t(pen.y) + v[1], -LIMIT, LIMIT);
        }
        return 0;
    default: return 0;
    }
    // Only the finished corners are turned about the field's centre. The pen stays unmirrored,
    // because the next step continues from it and is mirrored in its own turn.
    if (context.mirrored)
        for (int i = 0; i < n; i++)
            for (auto& corner : out[i].corners) {
                corner[0] = -corner[0];
                corner[1] = -corner[1];
            }
    return n;
}

// Most listed positions settle the colour at once; the others go through the steps, where the
// first code 15, 17 or 27 decides. Position 1 with codes 10 and 15 gives 0xB91919 when the play
// word's top bit is set and 0xFFFF00 when it is not; with no deciding step it is 0x0000FF.
uint32_t PLAYART_colour(uint8_t position, uint16_t playword, const AssignmentCommand* steps, int count)
{
    int code = position & 0x3F;
    if (code == 0 || code == 12)
        return 0xE10000;
    if (code == 3)
        return 0x0FC30F;
    if ((code >= 5 && code <= 9) || (code >= 13 && code <= 16))
        return 0x1E1E7D;
    if (code >= 17 && code <= 20)
        return 0xB91919;
    bool packed = playword & 0x8000;
    for (int i = 0; i < count; i++) {
        uint8_t c = steps[i].code & 0x7F;
        if (c == C_HOTROUTE)
            return packed ? 0xB91919 : 0xFFFF00;
        if (c == C_RUNBLOCK || c == C_PASSBLOCK)
            return packed ? 0x1E1E7D : 0x999999;
    }
    return code == 1 || code == 2 ? 0x0000FF : 0xE10000;
}

int PLAYART_draw(const ArtInput& input, AssignmentCommand* work, ArtQuadFn fn, void* user)
{
    if (!input.play || !work || input.size < PLAYHDR_SCRIPTS)
        return 0;
    uint16_t word = uint16_t(input.play[PLAYHDR_WORD] | input.play[PLAYHDR_WORD + 1] << 8);
    if (!(word & PLAYW_PACKED))
        return 0;
    auto steps = reinterpret_cast<AssignmentCommand(*)[PLAYART_STEPS]>(work);
    std::memset(work, 0, sizeof(AssignmentCommand) * PLAYART_PLAYERS * PLAYART_STEPS);
    uint8_t count[PLAYART_PLAYERS] = {};
    decode(input.play, input.size, steps, count);
    // The lists as the play holds them decide the colours (only packed plays are drawn).
    AssignmentCommand raw[PLAYART_PLAYERS][PLAYART_STEPS];
    uint8_t rawcount[PLAYART_PLAYERS];
    std::memcpy(raw, steps, sizeof raw);
    std::memcpy(rawcount, count, sizeof rawcount);
    // Each list is mirrored in place before any swap, so a slot ends up with its partner's
    // mirrored steps. Spots and positions are not swapped.
    if (input.offence && input.flipped) {
        for (int i = 0; i < PLAYART_PLAYERS; i++)
            mirrorlist(steps[i], count[i], true);
        swaplists(steps, count, input.receivers[0], input.receivers[1]);
        swaplists(steps, count, 6, 10);
        swaplists(steps, count, 7, 9);
    }
    if (!input.offence && input.coverpairs)
        for (int k = 0; k < 6; k++) {
            int a = input.coverpairs[k][0], b = input.coverpairs[k][1];
            if (a >= PLAYART_PLAYERS)
                continue;
            // A first slot whose partner is out of range is still mirrored, but keeps its own
            // list.
            mirrorlist(steps[a], count[a], false);
            if (b >= PLAYART_PLAYERS)
                continue;
            mirrorlist(steps[b], count[b], false);
            swaplists(steps, count, a, b);
        }
    int made = 0;
    int players = std::min(input.spotcount, PLAYART_PLAYERS);
    for (int slot = 0; slot < players; slot++) {
        uint32_t spot = input.spots[slot];
        // Signed 12-bit offsets in sixteenths; a sixteenth is 65536 field units.
        int32_t dx = int32_t(spot << 20) >> 20;
        // Bits 12 to 23 hold y; shifting left by 8 puts bit 23 on the sign. A field of 0xFF0
        // becomes -16 sixteenths, one yard back.
        int32_t dy = int32_t(spot << 8) >> 20;
        ArtPen pen{clampto(int64_t(input.ballx) + dx * 65536, -LIMIT, LIMIT),
                   clampto(int64_t(input.bally) + dy * 65536, -LIMIT, LIMIT), 0};
        uint32_t colour = slot == input.grey ? GREY : PLAYART_colour(input.positions[slot], word, raw[slot], rawcount[slot]);
        const AssignmentCommand* list = steps[slot];
        int length = count[slot];
        const AssignmentCommand* hot = input.hotroutes[slot];
        // A hot route replaces the list only where the play itself gives the slot a code 15 step
        // and the chosen route is not empty.
        if (input.offence && hot[0].code != 0 && hascode(list, length, C_HOTROUTE)) {
            list = hot;
            length = 0;
            while (length < PLAYART_HOTSTEPS && hot[length].code != 0)
                length++;
        }
        int have = 0;
        for (int i = 0; i < length && have < PLAYART_QUADS; i++) {
            ArtQuad quads[3];
            int n = PLAYART_segment(list[i], pen, input.leg, have, quads);
            for (int k = 0; k < n; k++) {
                if (!fn(slot, quads[k], colour, user)) {
                    have = PLAYART_QUADS;   // that player's art ends with the quad that was not made
                    break;
                }
                have++;
                made++;
            }
        }
    }
    return made;
}

// ---------------------------------------------------------------------------------------------
// The match's side

static ArtSegment segments[2][PLAYART_PLAYERS];
// Set by PLAYART_show even when no quad could be made, so an empty build is not tried again until
// the side is hidden.
static uint8_t shown[2];

static bool validside(int side) { return side == PLAYART_DEFENCE || side == PLAYART_OFFENCE; }

static bool makequad(int slot, const ArtQuad& quad, uint32_t colour, void* user)
{
    // The user pointer is the side's row of segments, indexed by slot. Returning false ends this
    // slot's art, and the other slots go on.
    ArtSegment& segment = static_cast<ArtSegment*>(user)[slot];
    ObjList* list = GAME_objectlist();
    if (!list || segment.count >= PLAYART_QUADS)
        return false;
    PolyStripArgs args{};
    for (int i = 0; i < 4; i++) {
        args.corners[i][0] = quad.corners[i][0];
        args.corners[i][1] = quad.corners[i][1];
    }
    args.red = uint8_t(colour >> 16);
    args.green = uint8_t(colour >> 8);
    args.blue = uint8_t(colour);
    args.flags = 1;
    args.bucket = 22;
    ObjRecord* object = OBJ_create(list, OBJTYPE_STRIP, &args);
    if (!object)
        return false;
    segment.quads[segment.count++] = object;
    return true;
}

static void build(int side, int grey)
{
    int team = side == PLAYART_OFFENCE ? offenceside : defenceside;
    ArtInput input{};
    input.play = PLAY_current(team, &input.size);
    uint32_t spots[PLAYART_PLAYERS];
    input.spots = spots;
    // Without a placement the spots stay unset, and a count of 0 keeps PLAYART_draw from reading
    // them.
    input.spotcount = PLAY_placement(team, spots) ? PLAYART_PLAYERS : 0;
    input.ballx = ball.spotx;
    input.bally = ball.spoty;
    input.offence = side == PLAYART_OFFENCE;
    input.flipped = input.offence && PLAY_flipped();
    input.coverpairs = !input.offence && playcallwords.flippeddefence == 1 ? PLAY_coverpairs() : nullptr;
    input.receivers[0] = input.receivers[1] = -1;
    if (input.flipped)
        PLAY_receiverpair(team, &input.receivers[0], &input.receivers[1]);
    // A slot without a player keeps position 0 and an empty hot route from the cleared input.
    for (int slot = 0; slot < PLAYART_PLAYERS; slot++)
        if (const PlayerRec* player = PLAYER_get(team, slot)) {
            input.positions[slot] = player->ratings.position;
            if (input.offence) {
                AssignmentCommand route[HOTRTE_ROUTESTEPS];
                HOTRTE_routefor(player, route);
                std::copy_n(route, PLAYART_HOTSTEPS, input.hotroutes[slot]);
            }
        }
    input.leg.turned = (PlayFlags & PLAYFLAG_POSSCHANGED) && gamestate.down != DOWN_KICKOFF;
    input.leg.flipped = input.flipped;
    input.leg.mirrored = viewmirrored(GAME_mainview());
    input.leg.ballx = ball.spotx;
    input.leg.bally = ball.spoty;
    input.grey = grey;
    if (!input.play || !MEM_active())
        return;
    // Scratch space for the decoded lists, needed only during the draw; makequad copies what it
    // needs into the objects' arguments.
    auto* work = static_cast<AssignmentCommand*>(MEM_alloc(0, sizeof(AssignmentCommand) * PLAYART_PLAYERS * PLAYART_STEPS));
    if (!work)
        return;
    PLAYART_draw(input, work, makequad, segments[side]);
    MEM_free(0, work);
}

// Forgets the object pointers without destroying the objects, so art still on the field has to go
// through PLAYART_hide first.
void PLAYART_init()
{
    for (auto& side : segments)
        for (ArtSegment& segment : side)
            segment = ArtSegment{};
    shown[0] = shown[1] = 0;
}

void PLAYART_show(int side, int greyslot)
{
    if (!validside(side) || shown[side])
        return;
    build(side, greyslot);
    shown[side] = 1;
    int quads = 0;
    for (const ArtSegment& segment : segments[side])
        quads += segment.count;
    TRACE_add("playart", "side=%d quads=%d", side, quads);
}

void PLAYART_hide(int side)
{
    if (!validside(side) || !shown[side])
        return;
    ObjList* list = GAME_objectlist();
    for (ArtSegment& segment : segments[side]) {
        for (int i = 0; i < segment.count; i++)
            if (list && segment.quads[i])
                OBJ_destroy(list, segment.quads[i]);
        // Clearing the segment lets the next show count from zero and keeps a destroyed object
        // from being destroyed again.
        segment = ArtSegment{};
    }
    shown[side] = 0;
    TRACE_add("playart", "side=%d hidden", side);
}

void PLAYART_hideboth()
{
    PLAYART_hide(PLAYART_DEFENCE);
    PLAYART_hide(PLAYART_OFFENCE);
}

bool PLAYART_isshown(int side) { return validside(side) && shown[side]; }

const ArtSegment* PLAYART_segments(int side) { return validside(side) ? segments[side] : nullptr; }

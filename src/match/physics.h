// Motion physics: the one small integrator every body of the match moves by (gravity on the vertical
// speed, ground friction on the horizontal speed, then the move, held inside the field box), wind on
// a body in the air, the landing prediction, and the vector and heading conversions the whole match
// uses. Positions are 16.16 sixteenths of a yard (a yard is 1 << 20), velocities per tick, headings
// 12-bit with 0 along +y. Game thread only.
#pragma once
#include <cstdint>

struct ObjRecord;
struct PlayerRec;

// The field box, in sixteenths of a yard.
struct FieldBox {
    int32_t xmin;
    int32_t ymin;
    int32_t xmax;
    int32_t ymax;
};

// The two boxes in use: the match box (4 yards beyond the end lines) and the wider pre-game box.
constexpr FieldBox PHYS_MATCHBOX = {-528, -1024, 528, 1024};
constexpr FieldBox PHYS_WIDEBOX = {-752, -1184, 752, 1184};

// Gravity, friction, move for t ticks at once (the ball, helmets, flags, free bodies); the move's
// result.
int32_t PHYS_stepobject(ObjRecord* body, int32_t ticks);
// Every player in the player list, then the 8 official and marker records (records without a body
// are skipped).
void PHYS_moveall(int32_t ticks);
// One player or official: previous position, friction scaled by k0, gravity in the air, the move
// clamped to the box on the full 16.16 value; the body's friction flag is set again afterwards.
void PHYS_moveobject(PlayerRec* record, const FieldBox* box, int32_t ticks, int32_t k0);

void PHYS_gravity(ObjRecord* body, int32_t ticks);
void PHYS_friction(ObjRecord* body, int32_t ticks);
// 1 while the horizontal velocity is non-zero.
int32_t PHYS_move(ObjRecord* body, int32_t ticks);
// The ground stop: height and vertical speed 0.
void PHYS_grounded(ObjRecord* body);

// Wind on a body in the air; PHYS_winddrift moves the ball's launch target by the drift of t ticks.
void PHYS_wind(ObjRecord* body, int32_t ticks);
void PHYS_winddrift(int32_t ticks);
// out = landing x, landing y, ticks to landing (16.16).
void PHYS_predictlanding(const ObjRecord* body, int32_t out[3]);

// Each argument is taken as a signed 16-bit value, in sixteenths of a yard.
void PHYS_setbounds(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax);
const FieldBox* PHYS_bounds();

// out = magnitude x (sin, cos) of the angle, 16.16 products.
void PHYS_polartovec(int32_t angle, int32_t out[2], int32_t magnitude);
void PHYS_polartovecb(int32_t angle, int32_t out[2], int32_t magnitude);
// Heading of an x, y vector: 0 or 2048 when |x| <= 254.
int32_t PHYS_vectoangle(const int32_t v[2]);
// (heading + 256) >> 9 & 7.
int32_t PHYS_octant(const int32_t v[2]);
// Length of an x, y vector; 0x7FFFFFFF when the squares overflow.
int32_t PHYS_veclen(const int32_t v[2]);
// Whole yards between two positions in sixteenths, (b - a) / 16 rounded to the nearest yard
// (a remainder of 8 or more away from zero).
int32_t PHYS_diff16(int32_t a, int32_t b);
// Whole yards from v to the nearer goal line, rounded the same way, at least 1.
int32_t PHYS_steps800(int32_t v);

// The game's 16.16 quotient a / b: a / (b >> 8) << 8 when b has bits above the low byte, else
// (a << 16) / b; saturating instead of faulting on a zero divisor or an overflow.
int32_t PHYS_divfix(int32_t a, int32_t b);
// The difference of two 12-bit headings folded to 0..2048.
int32_t PHYS_anglediff(int32_t a, int32_t b);

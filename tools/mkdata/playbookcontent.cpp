// Our formations, plays, defences, play-calling scripts, diagram symbols and custom-play parts.
#include "playbookcontent.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

namespace {

// Assignment codes our scripts use.
enum : uint8_t {
    WAIT = 1, STANCE = 4, RETURNER = 8, CARRY = 9, LEG = 10, HANDOFF = 11, CHASE = 13, LEADLEG = 16, RUNBLOCK = 17,
    PURSUE = 18, QBPASS = 19, ZONEDROP = 22, LEAP = 23, MAN = 25, PASSBLOCK = 27, SHADOW = 28, CUTLEG = 29, PUNT = 32,
    FIELDGOAL = 33, HOLDER = 34, KICKOFF = 35, RETURNBLOCK = 36, CLOCK = 42, DEEPZONE = 43, HOOKZONE = 44,
    FLATZONE = 45, CURLZONE = 46, DOWNBLOCK = 47, SHED = 48, HOLD = 49, NOTHING = 55, MOTION = 56, JAM = 64,
};
// Diagram symbols (glyph numbers of the assignment rows).
enum : uint8_t { SYM_BLOCK, SYM_ROUTE, SYM_CARRY, SYM_PASS, SYM_KICK, SYM_ZONE, SYM_MAN, SYM_RUSH, SYM_NONE = 255 };
// Depth positions.
enum : uint8_t {
    QB, HB, FB, WR, TE, LT, LG, C, RG, RT, LE, RE, DT, LOLB, LILB, RILB, ROLB, LCB, RCB, FS, SS, K, P, KR, PR,
};

MkCmd cmd(uint8_t code, int p1 = 0, int p2 = 0, int p3 = 0) {
    return {code, static_cast<uint8_t>(p1), static_cast<uint8_t>(p2), static_cast<uint8_t>(p3)};
}

// A place of a formation: x, y in half yards, depth position and rank.
struct Place {
    int x, y;
    uint8_t position, rank;
};
struct Shape {
    const char* formation;
    const char* set;
    bool special;       // called at a kickoff
    uint8_t flags;
    Place places[11];
    bool freekick;      // called at the free kick after a safety
};

bool defenceposition(uint8_t p) { return p >= LE && p <= SS; }

MkSlot makeslot(const Shape& shape, bool defence) {
    MkSlot slot{};
    slot.formation = shape.formation;
    slot.set = shape.set;
    slot.special = shape.special;
    slot.freekick = shape.freekick;
    slot.flags = shape.flags;
    slot.key1 = 0;
    slot.key2 = 1;
    slot.diagram = true;
    // A flipped offence keeps its first and second wide receivers and its tackles and guards on their
    // own sides: the match hands each of them his partner's mirrored route or block, so the mirrored
    // block puts him on his partner's mirrored spot (a plain mirror would send him his partner's
    // route mirrored twice, toward the sideline a slant should leave).
    int partner[11];
    for (int k = 0; k < 11; ++k) partner[k] = k;
    if (!defence) {
        int first = -1, second = -1;
        for (int k = 0; k < 11; ++k) {
            if (shape.places[k].position != WR) continue;
            if (shape.places[k].rank == 0 && first < 0) first = k;
            else if (shape.places[k].rank == 1 && second < 0) second = k;
        }
        if (first >= 0 && second >= 0) std::swap(partner[first], partner[second]);
        for (int k : {6, 7})
            if (shape.places[k].position >= LT && shape.places[k].position <= RT) std::swap(partner[k], partner[16 - k]);
    }
    for (int k = 0; k < 11; ++k) {
        const Place& p = shape.places[k];
        const Place& mirror = shape.places[partner[k]];
        slot.personnel[k] = {p.position, p.rank};
        bool lineman = (p.position >= LT && p.position <= RT) || (p.position >= LE && p.position <= DT);
        int stance = lineman ? 2 : (p.position == QB ? 0 : 1);
        // The stance's facing in eighths of a turn: the offence faces up the field (+y), the defence,
        // lined up beyond the ball, turns to face it.
        int facing = defence ? 4 : 0;
        slot.placement[k] = MKPB_placement(p.x * 8, p.y * 8, stance, facing);
        slot.mirrored[k] = MKPB_placement(-mirror.x * 8, mirror.y * 8, stance, facing);
        slot.nibbles[k] = static_cast<uint8_t>(lineman ? 3 : (p.position == QB ? 0 : 1));
        int x = 48 + p.x * 9 / 10;
        slot.x[k] = static_cast<uint8_t>(x < 0 ? 0 : x > 96 ? 96 : x);
        int row = defence ? 24 - p.y / 2 : 26 - p.y;
        slot.row[k] = static_cast<uint8_t>(row < 0 ? 0 : row > 63 ? 63 : row);
        slot.colour[k] = static_cast<uint8_t>(lineman ? 0 : defenceposition(p.position) ? 1 : 2);
        slot.shape[k] = static_cast<uint8_t>(lineman ? 2 : (p.position == QB || (p.position >= LOLB && p.position <= ROLB)) ? 1 : 0);
    }
    return slot;
}

// ---- offence ----

const Shape OFFENCE[] = {
    {"PRO SET", "NORMAL", false, 0x00,
     {{0, -2, QB, 0}, {3, -12, HB, 0}, {-3, -12, FB, 0}, {-28, -1, WR, 0}, {28, -2, WR, 1}, {9, -1, TE, 0},
      {-6, -1, LT, 0}, {-3, -1, LG, 0}, {0, -1, C, 0}, {3, -1, RG, 0}, {6, -1, RT, 0}}},
    {"I FORM", "NORMAL", false, 0x00,
     {{0, -2, QB, 0}, {0, -14, HB, 0}, {0, -9, FB, 0}, {-28, -1, WR, 0}, {28, -2, WR, 1}, {9, -1, TE, 0},
      {-6, -1, LT, 0}, {-3, -1, LG, 0}, {0, -1, C, 0}, {3, -1, RG, 0}, {6, -1, RT, 0}}},
    {"SHOTGUN", "NORMAL", false, 0x80,
     {{0, -10, QB, 0}, {3, -12, HB, 0}, {-18, -2, WR, 2}, {-30, -1, WR, 0}, {30, -2, WR, 1}, {9, -1, TE, 0},
      {-6, -1, LT, 0}, {-3, -1, LG, 0}, {0, -1, C, 0}, {3, -1, RG, 0}, {6, -1, RT, 0}}},
    {"SPREAD", "NORMAL", false, 0x80,
     {{0, -10, QB, 0}, {-3, -12, HB, 0}, {-16, -2, WR, 2}, {-32, -1, WR, 0}, {32, -1, WR, 1}, {16, -2, WR, 3},
      {-6, -1, LT, 0}, {-3, -1, LG, 0}, {0, -1, C, 0}, {3, -1, RG, 0}, {6, -1, RT, 0}}},
    {"GOAL LINE", "NORMAL", false, 0x00,
     {{0, -2, QB, 0}, {0, -12, HB, 0}, {0, -7, FB, 0}, {-9, -1, TE, 1}, {24, -2, WR, 0}, {9, -1, TE, 0},
      {-6, -1, LT, 0}, {-3, -1, LG, 0}, {0, -1, C, 0}, {3, -1, RG, 0}, {6, -1, RT, 0}}},
    {"PUNT", "PUNT", false, 0x45,
     {{0, -30, P, 0}, {0, -14, FB, 0}, {-11, -2, TE, 1}, {-40, -1, WR, 2}, {40, -1, WR, 3}, {11, -2, TE, 0},
      {-6, -1, LT, 0}, {-3, -1, LG, 0}, {0, -1, C, 0}, {3, -1, RG, 0}, {6, -1, RT, 0}}},
    {"FIELD GOAL", "FIELD GOAL", false, 0x45,
     {{-1, -14, P, 0}, {-10, -20, K, 0}, {-9, -1, TE, 1}, {-12, -2, FB, 0}, {12, -2, HB, 0}, {9, -1, TE, 0},
      {-6, -1, LT, 0}, {-3, -1, LG, 0}, {0, -1, C, 0}, {3, -1, RG, 0}, {6, -1, RT, 0}}},
    {"FIELD GOAL", "EXTRA POINT", false, 0x45,
     {{-1, -14, P, 0}, {-10, -20, K, 0}, {-9, -1, TE, 1}, {-12, -2, FB, 0}, {12, -2, HB, 0}, {9, -1, TE, 0},
      {-6, -1, LT, 0}, {-3, -1, LG, 0}, {0, -1, C, 0}, {3, -1, RG, 0}, {6, -1, RT, 0}}},
    // At a kickoff the receiving team has the ball: its returners stand deep, the front line at the
    // restraining line 11 yards off the ball.
    {"KICK RETURN", "RETURN", true, 0x45,
     {{0, -120, KR, 0}, {-10, -110, KR, 1}, {-24, -22, WR, 2}, {24, -22, WR, 3}, {-12, -22, TE, 1}, {12, -22, TE, 0},
      {-16, -50, FB, 0}, {16, -50, HB, 1}, {-6, -80, HB, 2}, {6, -80, FB, 1}, {0, -22, LG, 1}}},
    {"KICK RETURN", "HANDS TEAM", true, 0x45,
     {{0, -90, KR, 0}, {-10, -80, KR, 1}, {-30, -22, WR, 2}, {30, -22, WR, 3}, {-20, -22, TE, 1}, {20, -22, TE, 0},
      {-10, -22, HB, 1}, {10, -22, FB, 0}, {0, -22, WR, 0}, {-5, -30, WR, 1}, {5, -30, HB, 0}}},
};
enum { PRO, IFORM, GUN, SPREAD, GOAL, PUNTSLOT, FGSLOT, XPSLOT, RETURNSLOT, HANDSSLOT };

// Direction in 128ths of a turn from (dx, dy) (0 down the field, 32 toward +x).
int direction(double dx, double dy) {
    int d = static_cast<int>(std::lround(std::atan2(dx, dy) / (2 * M_PI) * 128));
    return d & 127;
}
int quarteryards(double dx, double dy) {
    int q = static_cast<int>(std::lround(std::sqrt(dx * dx + dy * dy) * 4));
    return q < 1 ? 1 : q > 255 ? 255 : q;
}

constexpr double SIDELINEYARDS = 25;   // the sideline's distance from the middle of the field
constexpr double HASHYARDS = 2.375;    // the hash marks' distance from it: the farthest the ball is spotted

enum Route { BLOCK, GO, SLANT, OUT, CURL, POST, CORNER, DIG, DRAG, FLAT, SEAM, WHEEL, SCREEN, CHECK, HITCH, CROSS };

// A route for a player lined up at x, y (half yards from the ball).
MkScript route(Route r, int x, int y) {
    bool right = x > 0;
    bool backfield = y < -4;   // a back, not a receiver at the line
    int outside = right ? 32 : 96, inside = right ? 96 : 32;
    int upinside = right ? 112 : 16, upoutside = right ? 16 : 112;
    switch (r) {
    case GO: return {cmd(CUTLEG, 20), cmd(LEG, 80, 0)};
    case SLANT: return {cmd(CUTLEG, 6), cmd(LEG, 48, upinside)};
    // The out breaks at 6 yd and runs up to 10 yd toward the sideline, but ends 5 yd inside it with
    // the ball on the hash mark nearer to it: run from a wide receiver's spot it reached the sideline,
    // the pass led him to it and he caught the ball stepping out of bounds.
    case OUT: {
        double room = SIDELINEYARDS - 5 - HASHYARDS - std::abs(x) / 2.0;
        return {cmd(CUTLEG, 24), cmd(LEG, static_cast<int>(std::clamp(room, 2.0, 10.0) * 4), outside)};
    }
    case CURL: return {cmd(CUTLEG, 48), cmd(LEG, 8, 64)};
    case POST: return {cmd(CUTLEG, 40), cmd(LEG, 64, upinside)};
    case CORNER: return {cmd(CUTLEG, 40), cmd(LEG, 64, upoutside)};
    case DIG: return {cmd(CUTLEG, 48), cmd(LEG, 48, inside)};
    case DRAG: return {cmd(CUTLEG, 6), cmd(LEG, 80, inside)};
    // The crosser over a drag from the other side: deeper, so the two pass each other instead of
    // running into each other.
    case CROSS: return {cmd(CUTLEG, 20), cmd(LEG, 80, inside)};
    // The flat is worked at the line: a receiver on it goes 5 yd out, a back in the backfield angles
    // out and up to the line 5 yd outside his spot (straight out he stayed 3 to 4 yd behind the line,
    // where a catch gained nothing). Both then turn up and out.
    case FLAT: {
        if (!backfield) return {cmd(LEG, 20, outside), cmd(LEG, 12, upoutside)};
        double dx = right ? 5 : -5, dy = -y / 2.0;
        return {cmd(LEG, quarteryards(dx, dy), direction(dx, dy)), cmd(LEG, 12, upoutside)};
    }
    case SEAM: return {cmd(CUTLEG, 16), cmd(LEG, 80, 0)};
    case WHEEL: return {cmd(LEG, 16, outside), cmd(LEG, 80, 0)};
    // Pass protection never ends by itself, so the delayed releases wait instead of blocking first.
    // The screen back then slides 8 yd out to the flat, ending about 2 yd behind the line and some
    // 9 yd outside the ball: far enough from the quarterback's drop to be thrown to (a receiver
    // within 8 yd of him is never thrown to), short of the line so the throw is quick and short.
    case SCREEN: return {cmd(WAIT, 15), cmd(LEG, 32, right ? 24 : 104)};
    // The check-down waits for a blitz, then slips out: a back in the backfield to 2 yd beyond the
    // line and 3 yd outside his spot (6 yd up and out from 6 yd deep left him behind the line, where
    // a catch gained little), a player at the line 6 yd up and out.
    case CHECK: {
        if (!backfield) return {cmd(WAIT, 10), cmd(LEG, 24, upoutside)};
        double dx = right ? 3 : -3, dy = -y / 2.0 + 2;
        return {cmd(WAIT, 10), cmd(LEG, quarteryards(dx, dy), direction(dx, dy))};
    }
    case HITCH: return {cmd(CUTLEG, 20), cmd(LEG, 4, 64)};
    case BLOCK: break;
    }
    return {cmd(PASSBLOCK)};
}

// Route lines of the diagrams: the offence's assignment row holds, after the eight symbols, a line
// for every route run from either side of the ball, at the line or from the backfield.
constexpr uint8_t SYM_ROUTELINES = 8;
constexpr int ROUTEKINDS = CROSS + 1;
uint8_t routesymbol(Route r, int x, int y) {
    if (r == BLOCK) return SYM_BLOCK;
    return static_cast<uint8_t>(SYM_ROUTELINES + r * 4 + (x > 0 ? 2 : 0) + (y < -4 ? 1 : 0));
}
// The spot a route line is drawn for: right or left of the ball, at the line or 6 yd deep.
void routesymbolspot(int n, Route* r, int* x, int* y) {
    *r = static_cast<Route>(n / 4);
    *x = (n & 2) ? 20 : -20;
    *y = (n & 1) ? -12 : -1;
}

// The line of a route as the player runs it (its upfield legs, its legs in any direction; a wait
// draws nothing, and the first other step ends it), 1.2 pixels a yard and shrunk to fit 20 x 24,
// with an arrow head at its end. It starts at the top middle of the player's shape.
MkGlyph routeline(const MkScript& script) {
    std::vector<std::pair<double, double>> path{{0.0, 0.0}};
    double x = 0, y = 0;
    for (const MkCmd& c : script) {
        if (c.code == WAIT) continue;
        if (c.code == CUTLEG) {
            y += c.p1 / 4.0;
        } else if (c.code == LEG) {
            double a = c.p2 * 2 * M_PI / 128;
            x += std::sin(a) * c.p1 / 4.0;
            y += std::cos(a) * c.p1 / 4.0;
        } else {
            break;
        }
        path.push_back({x, y});
    }
    double minx = 0, maxx = 0, miny = 0, maxy = 0;
    for (auto& p : path) {
        minx = std::min(minx, p.first), maxx = std::max(maxx, p.first);
        miny = std::min(miny, p.second), maxy = std::max(maxy, p.second);
    }
    double scale = 1.2;
    if ((maxx - minx) * scale > 20) scale = 20 / (maxx - minx);
    if ((maxy - miny) * scale > 24) scale = 24 / (maxy - miny);
    // Pixels: x right, y down.
    std::vector<std::pair<int, int>> on;
    auto line = [&](double x0, double y0, double x1, double y1) {
        int steps = static_cast<int>(std::ceil(std::max(std::abs(x1 - x0), std::abs(y1 - y0)))) + 1;
        for (int i = 0; i <= steps; ++i) {
            double t = double(i) / steps;
            on.push_back({static_cast<int>(std::lround(x0 + (x1 - x0) * t)), static_cast<int>(std::lround(y0 + (y1 - y0) * t))});
        }
    };
    for (size_t i = 1; i < path.size(); ++i)
        line(path[i - 1].first * scale, -path[i - 1].second * scale, path[i].first * scale, -path[i].second * scale);
    if (path.size() > 1) {
        double ex = path.back().first * scale, ey = -path.back().second * scale;
        double ux = ex - path[path.size() - 2].first * scale, uy = ey + path[path.size() - 2].second * scale;
        double length = std::sqrt(ux * ux + uy * uy);
        if (length > 0) {
            ux /= length, uy /= length;
            line(ex, ey, ex - 3 * ux - 2.5 * uy, ey - 3 * uy + 2.5 * ux);
            line(ex, ey, ex - 3 * ux + 2.5 * uy, ey - 3 * uy - 2.5 * ux);
        }
    }
    if (on.empty()) on.push_back({0, 0});
    int left = on[0].first, right = left, top = on[0].second, bottom = top;
    for (auto& p : on) {
        left = std::min(left, p.first), right = std::max(right, p.first);
        top = std::min(top, p.second), bottom = std::max(bottom, p.second);
    }
    MkGlyph g{};
    g.width = static_cast<uint8_t>(right - left + 1);
    g.height = static_cast<uint8_t>(bottom - top + 1);
    const int rowbytes = (g.width + 7) / 8;
    g.bits.assign(static_cast<size_t>(rowbytes * g.height), 0);
    for (auto& p : on) {
        int c = p.first - left, r = p.second - top;
        g.bits[static_cast<size_t>(r * rowbytes + c / 8)] |= static_cast<uint8_t>(0x80 >> (c % 8));
    }
    // Its start (0, 0) lands one pixel above the middle of the player's 5 x 5 shape.
    g.dx = static_cast<int8_t>(2 + left);
    g.dy = static_cast<int8_t>(-1 + top);
    return g;
}

// Carrier paths of the diagrams: after the route lines, a line for each distinct path a run's
// carrier takes (to the mesh, through the hole and upfield), in the order the runs are first made.
std::vector<MkScript>& carrierpaths() {
    static std::vector<MkScript> paths;
    return paths;
}
uint8_t carriersymbol(const MkScript& script) {
    std::vector<MkScript>& paths = carrierpaths();
    auto same = [&](const MkScript& other) {
        if (other.size() != script.size()) return false;
        for (size_t i = 0; i < other.size(); ++i)
            if (other[i].code != script[i].code || other[i].p1 != script[i].p1 || other[i].p2 != script[i].p2 ||
                other[i].p3 != script[i].p3)
                return false;
        return true;
    };
    size_t i = 0;
    while (i < paths.size() && !same(paths[i])) ++i;
    if (i == paths.size()) paths.push_back(script);
    size_t symbol = SYM_ROUTELINES + ROUTEKINDS * 4 + i;
    // Past the symbol numbers a carrier keeps the plain carry mark.
    if (symbol >= SYM_NONE) return SYM_CARRY;
    return static_cast<uint8_t>(symbol);
}

// A pass play: routes of places 1..5, reads in order (first = primary), the quarterback's drop in
// quarter yards and, for play action, the back faked to.
MkPlay pass(const char* name, uint16_t slot, const std::array<Route, 5>& routes, const std::array<int, 5>& reads,
            int drop, int fake = -1) {
    const Shape& shape = OFFENCE[slot];
    MkPlay play{};
    play.name = name;
    play.slot = slot;
    play.kind = 1;
    play.highlight = reads[0];
    // Read weights count seven to the nibble and the quarterback's pick caps weight and adjustment at
    // 15, so small nibbles keep the primary read favoured after the coverage adjustments. The last
    // read (the check-down) weighs as much as the others: a read of weight 0 never rises while the
    // quarterback holds the ball, so he never came down to it and held on until he was sacked.
    static constexpr uint8_t WEIGHT[5] = {2, 1, 1, 1, 1};
    for (int r = 0; r < 5; ++r) {
        // A player who stays in to block keeps his place in the list with weight 0: never thrown to.
        bool blocks = routes[reads[r] - 1] == BLOCK;
        play.reads[r] = static_cast<uint8_t>((blocks ? 0 : WEIGHT[r]) << 4 | reads[r]);
        if (!blocks) play.receivers.push_back({static_cast<uint8_t>(r), static_cast<uint8_t>(reads[r])});
    }
    if (fake >= 0) play.scripts[0].push_back(cmd(STANCE, fake));  // the loader makes it a play-action fake
    play.scripts[0].push_back(cmd(LEG, drop, 64));
    play.scripts[0].push_back(cmd(QBPASS));
    play.symbols[0] = SYM_PASS;
    for (int k = 1; k <= 5; ++k) {
        play.scripts[k] = route(routes[k - 1], shape.places[k].x, shape.places[k].y);
        play.symbols[k] = routesymbol(routes[k - 1], shape.places[k].x, shape.places[k].y);
    }
    for (int k = 6; k <= 10; ++k) {
        play.scripts[k] = {cmd(PASSBLOCK)};
        play.symbols[k] = SYM_BLOCK;
    }
    return play;
}

// The x of a run hole: odd holes left of the spot, even ones right, hole 0 far right.
double holex(int hole) {
    if (hole == 0) return 15;
    return (hole % 2) ? -((hole + 1) / 2) * 1.5 : (hole / 2) * 1.5;
}

// A run: the carrier takes the hand-off and runs to the hole; a lead back leads through it.
//
// The quarterback gives the ball when his first steps end, and only to a back who is not yet ahead of
// him: a back who will be within arm's reach a moment later gets a hand-off, one further off a pitch,
// and the ball changes hands a few ticks later wherever the back then is. So an inside run meets at a
// mesh point beside the quarterback: under centre he drops a little away from the hole (out of a lead
// back's path) and far enough that the back, running at once, is just behind the mesh as the drop
// ends (both accelerate alike, so the drop is half the way left to the back); in the shotgun he holds
// where he caught the snap and the back, from a yard deeper, comes up beside him. A draw shows pass in
// the backfield only: under centre the quarterback takes a short, quick drop and the back runs at once
// (a back who paused first arrived yards behind him and took a pitch deep in the backfield); in the
// shotgun both hold a moment longer. The line run-blocks on every run: pass protection only mirrors its
// man and lets him into the backfield the back has to cross. Outside the tackles (holes 5..9 and 0) the
// tackle on the hole's side lead-blocks instead: that step seals his man inside when the man lines up
// outside him, and run blocking never does. A lead back leads the draw through the hole. A run to a
// hole far outside is a pitch: one step back, the back straight for the hole.
MkPlay run(const char* name, uint16_t slot, int carrier, int hole, int lead = -1, bool draw = false) {
    const Shape& shape = OFFENCE[slot];
    MkPlay play{};
    play.name = name;
    play.slot = slot;
    play.kind = 2;
    play.reads = {static_cast<uint8_t>(hole), 0, 0, 0, 0};
    play.highlight = carrier;
    const Place& qb = shape.places[0];
    const Place& back = shape.places[carrier];
    double hx = holex(hole), qx = qb.x / 2.0, qy = qb.y / 2.0, bx = back.x / 2.0, by = back.y / 2.0;
    bool shotgun = qy <= -4;
    bool pitch = !shotgun && std::abs(hx - qx) > 4.5;
    bool outside = (hole > 4 || hole == 0) && hole < 10;
    constexpr double LAG = 1.25;   // the back's distance behind the quarterback when the drop ends
    constexpr double REACH = 0.75; // the mesh beside the quarterback
    // The shotgun back lines up a yard deeper than the quarterback, waits GUNWAIT (the draw two more)
    // and comes up to the quarterback's depth a yard wide of him (at arm's length they collide) just
    // as the hand-off step starts: a back level with him at the snap was ahead after his first step
    // up the field, and the quarterback kept the ball.
    constexpr double GUNREACH = 1.0;
    constexpr int GUNWAIT = 2;
    // The quarterback's drop in yards and the mesh depth (y) the back runs through.
    double drop = pitch ? 1 : shotgun ? 0 : draw ? 2 : std::max(1.0, std::round((qy - by - LAG) / 2 * 4) / 4);
    // A shotgun back meshes on his own side of the quarterback, an under-centre one on the hole's side.
    double side = shotgun ? (bx < qx ? -1 : 1) : (hx < qx ? -1 : 1);
    // Under centre he opens to the hole: his drop angles back toward the hole's side (direction 64 is
    // straight back, smaller turns toward +x). On an inside run led by a back straight behind him (the
    // I-formation fullback) he opens the other way: the lead runs up the lane beside him and the
    // carrier, meshing behind the lead, would run up his back.
    bool lanelead = lead >= 1 && lead <= 10 && std::abs(shape.places[lead].x / 2.0 - qx) < 0.5 && std::abs(hx - qx) <= 1.5;
    int dropdirection = pitch || shotgun ? 64 : 64 - static_cast<int>(side) * (lanelead ? -8 : 8);
    double meshx = qx + drop * std::sin(dropdirection * M_PI / 64), meshy = qy + drop * std::cos(dropdirection * M_PI / 64);
    double mx = meshx + side * (shotgun ? GUNREACH : REACH);
    if (shotgun) {
        // He catches the snap with the first step's wait and hands off at once.
        play.scripts[0] = {cmd(WAIT, draw ? 7 : 5), cmd(HANDOFF, carrier, 0)};
    } else {
        play.scripts[0] = {cmd(LEG, static_cast<int>(drop * 4), dropdirection), cmd(HANDOFF, carrier, 0)};
    }
    // With the ball gone he carries out his fake, back and away from the hole: a quarterback left
    // standing at the mesh is in the path of the backs who cross behind him (a lead back from the
    // other side of the backfield ran into him and stayed there).
    double away = hx < qx ? 1 : -1;
    play.scripts[0].push_back(cmd(LEG, 16, direction(away * 3, -2)));
    play.symbols[0] = SYM_PASS;
    for (int k = 1; k <= 10; ++k) {
        const Place& p = shape.places[k];
        double cx = p.x / 2.0, cy = p.y / 2.0;
        if (k == carrier) {
            MkScript s;
            if (shotgun) s.push_back(cmd(WAIT, draw ? GUNWAIT + 2 : GUNWAIT));
            if (!pitch) {
                s.push_back(cmd(LEG, quarteryards(mx - cx, meshy - cy), direction(mx - cx, meshy - cy)));
                cx = mx, cy = meshy;
            }
            s.push_back(cmd(LEG, quarteryards(hx - cx, -0.5 - cy), direction(hx - cx, -0.5 - cy)));
            s.push_back(cmd(LEG, 12, 0));
            s.push_back(cmd(CARRY));
            play.symbols[k] = carriersymbol(s);
            play.scripts[k] = s;
        } else if (k == lead) {
            play.scripts[k] = {cmd(LEADLEG, quarteryards(hx - cx, 0.5 - cy), direction(hx - cx, 0.5 - cy)), cmd(DOWNBLOCK)};
            play.symbols[k] = SYM_BLOCK;
        } else if (p.position == WR || (outside && p.position == (hole % 2 ? LT : RT))) {
            // The hole-side tackle of an outside run seals the edge.
            play.scripts[k] = {cmd(DOWNBLOCK)};
            play.symbols[k] = SYM_BLOCK;
        } else {
            play.scripts[k] = {cmd(RUNBLOCK)};
            play.symbols[k] = SYM_BLOCK;
        }
    }
    return play;
}

MkPlay clockplay(const char* name, uint16_t slot, int kind) {
    MkPlay play{};
    play.name = name;
    play.slot = slot;
    play.highlight = 0;
    if (kind == 1) {  // kneel: a run with no hole
        play.kind = 2;
        play.reads = {10, 0, 0, 0, 0};
        play.scripts[0] = {cmd(CLOCK, 1)};
    } else {          // spike: a pass play
        play.kind = 1;
        for (int r = 0; r < 5; ++r) play.reads[r] = static_cast<uint8_t>(1 << 4 | (r + 1));
        play.scripts[0] = {cmd(CLOCK, 2)};
    }
    play.symbols[0] = SYM_PASS;
    for (int k = 1; k <= 10; ++k) {
        play.scripts[k] = {cmd(OFFENCE[slot].places[k].position == WR ? HOLD : PASSBLOCK)};
        play.symbols[k] = SYM_BLOCK;
    }
    return play;
}

MkPlay kickplay(const char* name, uint16_t slot) {
    MkPlay play{};
    play.name = name;
    play.slot = slot;
    play.kind = 3;
    play.reads = {10, 0, 0, 0, 0};
    play.highlight = slot == FGSLOT || slot == XPSLOT ? 1 : 0;
    for (int k = 0; k <= 10; ++k) {
        uint8_t position = OFFENCE[slot].places[k].position;
        MkScript s;
        if (slot == PUNTSLOT) s = k == 0 ? MkScript{cmd(PUNT)} : (k == 3 || k == 4) ? MkScript{cmd(LEG, 160, 0), cmd(PURSUE)}
                                                                        : MkScript{cmd(PASSBLOCK), cmd(LEG, 80, 0), cmd(PURSUE)};
        else s = position == K ? MkScript{cmd(FIELDGOAL)} : position == P ? MkScript{cmd(HOLDER)} : MkScript{cmd(PASSBLOCK)};
        play.scripts[k] = s;
        play.symbols[k] = (position == K || position == P) ? SYM_KICK : SYM_BLOCK;
    }
    return play;
}

// The receiving team at a kickoff: the returners hold their places (the match gives them their
// returner step once the ball is kicked), the others drop 10 yards back toward
// them (direction 64, down the field from the kicking team) and block the kicking team's men in order;
// the hands team goes for an onside kick.
MkPlay returnplay(const char* name, uint16_t slot, bool hands) {
    MkPlay play{};
    play.name = name;
    play.slot = slot;
    play.kind = 3;
    play.reads = {10, 0, 0, 0, 0};
    play.highlight = 0;
    for (int k = 0; k <= 10; ++k) {
        if (OFFENCE[slot].places[k].position == KR) play.scripts[k] = {cmd(HOLD)}, play.symbols[k] = SYM_CARRY;
        else if (hands) play.scripts[k] = {cmd(CHASE)}, play.symbols[k] = SYM_ZONE;
        else play.scripts[k] = {cmd(RETURNBLOCK, 40, 64, k - 1)}, play.symbols[k] = SYM_BLOCK;
    }
    return play;
}

// Formation-list groups of the computer's play calling, as the books below lay them out and the
// scripts name them.
enum { O_SHORTYD, O_INSIDE, O_OUTSIDE, O_SHORTPASS, O_MEDIUMPASS, O_DEEPPASS, O_SCREENS, O_PLAYACTION, O_HURRYUP,
       O_KNEEL, O_SPIKE, O_PUNT, O_FG, O_XP, O_KICKRET, O_HANDS, O_GOALLINE, O_BASE, O_GROUPS };
enum { D_RUN, D_BASE, D_PASS, D_LONG, D_PREVENT, D_BLITZ, D_GOAL, D_KICKOFF, D_PUNTRET, D_FGBLOCK, D_ONSIDE,
       D_GROUPS };

// ---- defence ----

// The tackles line up in shades, never head-up on a blocker: one on the centre's left shoulder (the
// 1 technique), the other on the right guard's outside shoulder (the 3 technique). A down lineman
// head-up on a blocker in his stance is the one the early jump reads, and jumps offside.
const Place BASE[11] = {{0, 26, FS, 0},  {-28, 14, LCB, 0}, {8, 18, SS, 0},  {-10, 8, LOLB, 0},
                        {0, 9, LILB, 0}, {28, 14, RCB, 0},  {10, 8, ROLB, 0}, {-8, 2, LE, 0},
                        {-1, 2, DT, 0},  {4, 2, DT, 1},     {8, 2, RE, 0}};

Shape defshape(const char* formation, const char* set, uint8_t flags, std::initializer_list<std::pair<int, Place>> changes) {
    Shape shape{formation, set, false, flags, {}};
    for (int k = 0; k < 11; ++k) shape.places[k] = BASE[k];
    for (const auto& c : changes) shape.places[c.first] = c.second;
    return shape;
}

const Place NICKELBACK = {18, 12, LCB, 1}, DIMEBACK = {-18, 12, RCB, 1};

// The kicking team: the kicker in slot 0, the cover men in slots 1..10 across the field from −x to +x.
Shape kickshape(const char* formation, const char* set, const Place& kicker, const std::array<int, 10>& xs) {
    static constexpr uint8_t COVER[10][2] = {{LCB, 1}, {FS, 1},   {LOLB, 1}, {LILB, 1}, {SS, 1},
                                             {RILB, 1}, {ROLB, 1}, {FS, 2},   {SS, 2},   {RCB, 1}};
    Shape shape{formation, set, true, 0x45, {}};
    shape.places[0] = kicker;
    for (int k = 1; k <= 10; ++k) shape.places[k] = {xs[k - 1], 2, COVER[k - 1][0], COVER[k - 1][1]};
    return shape;
}

// The kicking team of the free kick after a safety: called there only.
Shape freekickshape(Shape shape) {
    shape.special = false;
    shape.freekick = true;
    return shape;
}

// Coverage kinds by defensive place.
enum Cover { RUSH, BLITZ, MANC, DEEPHALF, DEEPTHIRD, DEEPQUARTER, HOOK, FLATC, CURLC, CONTAIN, DROP };

// Receivers are named by their entry in the man-coverage table. With every man step aligning on its
// man (second parameter bit 3) entries 1 and 5 are the backs (slots 1 and 2) and entries 2..4 the other
// three by x, largest first; a zone play sorts all five by x, largest first.
uint8_t manentry(const Place& p) {
    switch (p.position) {
    case LCB:
    case RCB: return p.rank == 0 ? (p.x < 0 ? 4 : 2) : (p.x < 0 ? 5 : 3);  // corners outside, nickel inside
    case LOLB: return 5;
    case ROLB:
    case LILB:
    case RILB: return 1;
    default: return 3;  // safeties take the middle receiver
    }
}

MkScript coverscript(Cover c, const Place& p) {
    bool right = p.x > 0;
    switch (c) {
    case RUSH: return {cmd(PURSUE)};
    case BLITZ: return {cmd(NOTHING), cmd(PURSUE)};
    case MANC: return {cmd(MAN, manentry(p), 0x08, 0)};
    case DEEPHALF: return {cmd(DEEPZONE, 0, right ? 1 : 0, 0)};
    case DEEPTHIRD: return {cmd(DEEPZONE, 0, p.x < -8 ? 2 : p.x > 8 ? 4 : 3, 0)};
    // Quarters from the left: the free safety in the middle takes the inside left one, the strong
    // safety beside him on the right the inside right one.
    case DEEPQUARTER: return {cmd(DEEPZONE, 0, p.x < -20 ? 5 : p.x <= 0 ? 6 : p.x < 20 ? 7 : 8, 0)};
    // Hooks watch the receiver on their side and drop outward (direction 87 toward −x, 40 toward +x).
    case HOOK: return {cmd(HOOKZONE, p.x < -4 ? 4 : p.x > 4 ? 2 : 3, p.x < -4 ? 87 : p.x > 4 ? 40 : 64, 0)};
    case FLATC: return {cmd(FLATZONE, right ? 1 : 5, right ? 10 : 9, 0)};
    case CURLC: return {cmd(CURLZONE, right ? 1 : 5, right ? 12 : 11, 0)};
    case CONTAIN: return {cmd(SHADOW), cmd(PURSUE)};
    case DROP: return {cmd(ZONEDROP, 40, 0)};
    }
    return {cmd(PURSUE)};
}

MkPlay defplay(const char* name, uint16_t slot, const Shape& shape, const std::array<Cover, 11>& covers) {
    MkPlay play{};
    play.name = name;
    play.slot = slot;
    play.kind = 0;
    play.highlight = -1;
    for (int k = 0; k < 11; ++k) {
        play.scripts[k] = coverscript(covers[k], shape.places[k]);
        Cover c = covers[k];
        play.symbols[k] = c == RUSH || c == BLITZ ? SYM_RUSH : c == MANC ? SYM_MAN : c == CONTAIN ? SYM_BLOCK : SYM_ZONE;
    }
    return play;
}

// Scrimmage play categories, for the call weights of the styles.
enum Category { C_RUN, C_SHORT, C_MEDIUM, C_DEEP, C_SCREEN, C_ACTION, C_OTHER, CATEGORIES };

// Per style: the weight of each formation's plays in percent (pro set, I formation, shotgun, spread,
// goal line) and the weight of each category in the style's base mix.
struct StyleWeights {
    int formation[5];
    int category[C_OTHER];
};
const StyleWeights STYLES[STYLE_COUNT] = {
    {{120, 170, 40, 30, 110}, {60, 14, 12, 6, 10, 22}},   // power run
    {{90, 60, 130, 150, 100}, {26, 50, 30, 8, 22, 6}},    // short passing
    {{100, 80, 150, 110, 100}, {26, 12, 26, 45, 8, 22}},  // vertical passing
    {{100, 100, 100, 100, 100}, {38, 25, 22, 14, 10, 12}},  // balanced
};

// A motion leg before the snap: length in quarter yards, direction, flags (1 the motion man,
// 2 automatic start, 8 end in action 47), put in front of the player's script.
MkScript inmotion(MkScript script, int length, int dir, int flags) {
    script.insert(script.begin(), cmd(MOTION, length, dir, flags));
    return script;
}

// The option: the quarterback gives the ball only on about half of the plays (p2 128 of 255) and
// otherwise keeps it and runs the other way, off the back's path: to the line at the back's hole
// mirrored, then upfield, as the back would. (A short angled step alone left a shotgun keeper yards
// behind the line, running into his own tackle's back.) His first step is the run's own.
MkPlay option(MkPlay play, int carrier, int hole) {
    const Place& qb = OFFENCE[play.slot].places[0];
    MkCmd first = play.scripts[0].front();
    double qx = qb.x / 2.0, qy = qb.y / 2.0;
    if (first.code == LEG) {  // under centre the keeper sets off from the end of his drop
        double a = first.p2 * M_PI / 64, d = first.p1 / 4.0;
        qx += d * std::sin(a), qy += d * std::cos(a);
    }
    double kx = -holex(hole) - qx, ky = -0.5 - qy;
    play.scripts[0] = {first, cmd(HANDOFF, carrier, 128), cmd(LEG, quarteryards(kx, ky), direction(kx, ky)), cmd(LEG, 12, 0),
                       cmd(CARRY)};
    return play;
}

}  // namespace

MkBook MKPB_offencebook(uint32_t, int style) {
    MkBook book;
    book.custom = true;
    for (const Shape& shape : OFFENCE) book.slots.push_back(makeslot(shape, false));
    auto& plays = book.plays;
    static const char* const GROUPNAMES[O_GROUPS] = {"SHORT YARDAGE", "INSIDE RUNS", "OUTSIDE RUNS", "SHORT PASSES",
                                                     "MEDIUM PASSES", "DEEP PASSES", "SCREENS AND DRAWS", "PLAY ACTION",
                                                     "HURRY UP", "KNEEL", "SPIKE", "PUNT", "FIELD GOAL", "EXTRA POINT",
                                                     "KICK RETURN", "HANDS TEAM", "GOAL LINE", "BASE"};
    book.formations.resize(O_GROUPS);
    for (int g = 0; g < O_GROUPS; ++g) book.formations[g].name = GROUPNAMES[g];
    const StyleWeights& weights = STYLES[style >= 0 && style < STYLE_COUNT ? style : STYLE_BALANCED];
    auto clampweight = [](int w, int low) { return static_cast<uint8_t>(w < low ? low : w > 90 ? 90 : w); };
    // Every scrimmage play also joins the style's base mix, weighed by its category and formation.
    auto add = [&](MkPlay play, Category category, std::initializer_list<std::pair<int, int>> groups) {
        uint16_t word = static_cast<uint16_t>(plays.size() | play.kind << 13);
        int formation = play.slot <= GOAL ? weights.formation[play.slot] : 100;
        for (const auto& g : groups)
            book.formations[g.first].entries.push_back({word, clampweight(g.second * formation / 100, 5)});
        // The goal-line set is for the last yards only: it is called by its own group, not in the mix.
        if (category != C_OTHER && play.slot != GOAL)
            book.formations[O_BASE].entries.push_back(
                {word, clampweight(weights.category[category] * formation / 100, 1)});
        plays.push_back(std::move(play));
    };
    // Pro set.
    add(run("HB DIVE", PRO, 1, 2, 2), C_RUN, {{O_INSIDE, 40}, {O_SHORTYD, 30}});
    add(run("FB DIVE", PRO, 2, 1), C_RUN, {{O_INSIDE, 30}, {O_SHORTYD, 40}});
    add(run("HB OFF TACKLE", PRO, 1, 6, 2), C_RUN, {{O_OUTSIDE, 40}, {O_INSIDE, 20}});
    add(run("HB SWEEP", PRO, 1, 8, 2), C_RUN, {{O_OUTSIDE, 40}});
    add(pass("SLANTS", PRO, {CHECK, FLAT, SLANT, SLANT, DRAG}, {3, 4, 5, 1, 2}, 12), C_SHORT,
        {{O_SHORTPASS, 40}, {O_HURRYUP, 20}});
    add(pass("CURLS", PRO, {CHECK, FLAT, CURL, CURL, SEAM}, {4, 3, 5, 2, 1}, 20), C_MEDIUM, {{O_MEDIUMPASS, 40}});
    add(pass("DEEP POST", PRO, {CHECK, BLOCK, POST, GO, DIG}, {3, 4, 5, 1, 2}, 28), C_DEEP, {{O_DEEPPASS, 40}});
    add(pass("PA BOOTLEG", PRO, {BLOCK, FLAT, CORNER, DIG, DRAG}, {5, 3, 4, 2, 1}, 20, 1), C_ACTION,
        {{O_PLAYACTION, 50}});
    add(pass("HB SCREEN", PRO, {SCREEN, CHECK, GO, GO, DRAG}, {1, 5, 3, 4, 2}, 28), C_SCREEN, {{O_SCREENS, 40}});
    add(clockplay("QB SPIKE", PRO, 2), C_OTHER, {{O_SPIKE, 50}});
    // I formation. On the stretch the tight end motions out toward the play's side to set the edge.
    // Power goes off tackle to the tight end's side: he blocks down on the end or the outside
    // linebacker there. Run to the other side, the only blocker left for that linebacker was the centre,
    // five yards across, who never reached him, and the linebacker made the tackle behind the line.
    add(run("ISO", IFORM, 1, 1, 2), C_RUN, {{O_INSIDE, 40}, {O_SHORTYD, 40}});
    add(run("POWER O", IFORM, 1, 6, 2), C_RUN, {{O_OUTSIDE, 30}, {O_SHORTYD, 20}});
    MkPlay stretch = run("STRETCH", IFORM, 1, 8, 2);
    stretch.scripts[5] = inmotion(stretch.scripts[5], 12, 32, 0x0B);
    add(std::move(stretch), C_RUN, {{O_OUTSIDE, 30}});
    add(run("HB DRAW", IFORM, 1, 2, 2, true), C_SCREEN, {{O_SCREENS, 40}});
    add(pass("PA DEEP", IFORM, {BLOCK, CHECK, GO, POST, SEAM}, {4, 3, 5, 2, 1}, 28, 1), C_ACTION,
        {{O_PLAYACTION, 40}, {O_DEEPPASS, 20}});
    // Six-yard outs, a hitch and a flat: a short throw, not one past the sticks on third and long.
    add(pass("I OUTS", IFORM, {CHECK, FLAT, OUT, OUT, HITCH}, {3, 4, 5, 2, 1}, 20), C_SHORT, {{O_SHORTPASS, 30}});
    add(pass("PA CROSSERS", IFORM, {BLOCK, FLAT, DIG, DRAG, CORNER}, {3, 4, 5, 2, 1}, 20, 2), C_ACTION,
        {{O_PLAYACTION, 30}, {O_MEDIUMPASS, 10}});
    add(clockplay("QB KNEEL", IFORM, 1), C_OTHER, {{O_KNEEL, 50}});
    // Shotgun. In smash the slot receiver motions in toward the ball before the snap.
    add(pass("QUICK OUTS", GUN, {FLAT, SLANT, OUT, OUT, HITCH}, {3, 4, 2, 5, 1}, 8), C_SHORT,
        {{O_SHORTPASS, 30}, {O_HURRYUP, 50}});
    MkPlay smash = pass("SMASH", GUN, {CHECK, HITCH, CORNER, CORNER, SEAM}, {3, 4, 2, 5, 1}, 12);
    smash.scripts[2] = inmotion(smash.scripts[2], 16, 32, 0x03);
    add(std::move(smash), C_MEDIUM, {{O_MEDIUMPASS, 40}, {O_HURRYUP, 30}});
    add(pass("FOUR VERTICALS", GUN, {CHECK, SEAM, GO, GO, SEAM}, {3, 4, 2, 5, 1}, 12), C_DEEP,
        {{O_DEEPPASS, 40}, {O_HURRYUP, 20}});
    add(pass("GUN SCREEN", GUN, {SCREEN, DRAG, GO, GO, CHECK}, {1, 2, 3, 4, 5}, 8), C_SCREEN, {{O_SCREENS, 30}});
    add(run("GUN DRAW", GUN, 1, 1, -1, true), C_SCREEN, {{O_SCREENS, 30}, {O_INSIDE, 20}});
    add(option(run("ZONE READ", GUN, 1, 3), 1, 3), C_RUN, {{O_INSIDE, 20}, {O_OUTSIDE, 20}});
    // Spread. In deep cross the left slot motions out wide.
    add(pass("MESH", SPREAD, {FLAT, DRAG, SLANT, SLANT, CROSS}, {2, 5, 1, 3, 4}, 8), C_SHORT,
        {{O_SHORTPASS, 40}, {O_HURRYUP, 40}});
    add(pass("DAGGER", SPREAD, {CHECK, SEAM, DIG, DIG, GO}, {3, 4, 5, 2, 1}, 12), C_MEDIUM, {{O_MEDIUMPASS, 30}});
    MkPlay cross = pass("DEEP CROSS", SPREAD, {CHECK, POST, GO, GO, CORNER}, {2, 3, 4, 5, 1}, 12);
    cross.scripts[2] = inmotion(cross.scripts[2], 24, 96, 0x03);
    add(std::move(cross), C_DEEP, {{O_DEEPPASS, 30}});
    add(run("SPREAD ZONE", SPREAD, 1, 4), C_RUN, {{O_INSIDE, 20}});
    add(pass("SPREAD SWING", SPREAD, {WHEEL, DRAG, HITCH, HITCH, SLANT}, {1, 3, 4, 5, 2}, 8), C_SHORT,
        {{O_SHORTPASS, 20}, {O_SCREENS, 10}});
    // Goal line.
    add(run("GOAL LINE DIVE", GOAL, 1, 2, 2), C_RUN, {{O_GOALLINE, 40}, {O_SHORTYD, 30}});
    add(run("GOAL LINE TOSS", GOAL, 1, 7, 2), C_RUN, {{O_GOALLINE, 30}});
    add(pass("PA TE FLAT", GOAL, {BLOCK, CHECK, FLAT, SLANT, FLAT}, {5, 3, 4, 2, 1}, 16, 1), C_ACTION,
        {{O_GOALLINE, 30}});
    // Kicking.
    add(kickplay("PUNT", PUNTSLOT), C_OTHER, {{O_PUNT, 50}});
    add(kickplay("FIELD GOAL", FGSLOT), C_OTHER, {{O_FG, 50}});
    add(kickplay("EXTRA POINT", XPSLOT), C_OTHER, {{O_XP, 50}});
    add(returnplay("KICK RETURN", RETURNSLOT, false), C_OTHER, {{O_KICKRET, 50}});
    add(returnplay("HANDS TEAM", HANDSSLOT, true), C_OTHER, {{O_HANDS, 50}});

    // Default calls: the kick return (the receiving team has the ball at a kickoff), the base set of a
    // no-huddle call, the kick return again for the kickoff set-up.
    book.defaults = {RETURNSLOT, PRO, RETURNSLOT};
    // Options: entries 0..11 the twelve scrimmage audibles, 12..14 the kickoff calls, 15..17 the kicking
    // calls; each {play word, slot}.
    static const char* const AUDIBLES[18] = {
        "HB DIVE",     "HB OFF TACKLE", "SLANTS",      "CURLS",      "QUICK OUTS", "SMASH",
        "ISO",         "POWER O",       "PA DEEP",     "MESH",       "DAGGER",     "FOUR VERTICALS",
        "KICK RETURN", "HANDS TEAM",    "KICK RETURN", "PUNT",       "FIELD GOAL", "EXTRA POINT"};
    for (int i = 0; i < 18; ++i) {
        uint32_t p = 0;
        while (p + 1 < plays.size() && plays[p].name != AUDIBLES[i]) ++p;
        book.options[i] = {static_cast<uint16_t>(p | plays[p].kind << 13), static_cast<uint8_t>(plays[p].slot)};
    }
    return book;
}

MkBook MKPB_defencebook() {
    MkBook book;
    book.custom = true;   // a profile's defensive custom plays are installed as the offence's are
    const Shape shapes[] = {
        defshape("4-3", "BASE", 0x02, {}),
        defshape("4-3", "MAN", 0x01, {}),
        defshape("4-3", "BLITZ", 0x01, {}),
        defshape("4-3", "RUN STOP", 0x02, {{3, {-7, 6, LOLB, 0}}, {6, {7, 6, ROLB, 0}}, {0, {0, 20, FS, 0}}}),
        defshape("NICKEL", "ZONE", 0x02, {{6, NICKELBACK}}),
        defshape("NICKEL", "MAN", 0x01, {{6, NICKELBACK}}),
        defshape("NICKEL", "BLITZ", 0x01, {{6, NICKELBACK}}),
        defshape("DIME", "ZONE", 0x02, {{6, NICKELBACK}, {3, DIMEBACK}}),
        defshape("DIME", "PREVENT", 0x02, {{6, NICKELBACK}, {3, DIMEBACK}, {0, {0, 40, FS, 0}}, {2, {10, 30, SS, 0}}}),
        defshape("GOAL LINE", "GOAL LINE", 0x01,
                 {{0, {3, 6, RILB, 0}}, {2, {-3, 6, SS, 0}}, {1, {-16, 4, LCB, 0}}, {5, {16, 4, RCB, 0}},
                  {3, {-10, 4, LOLB, 0}}, {6, {10, 4, ROLB, 0}}}),
        // At a kickoff and at the free kick after a safety the kicking team is the defence: it lines up a
        // yard behind the ball (+y), the kicker a few yards further back.
        kickshape("KICKOFF", "DEEP KICK", {4, 10, K, 0}, {-48, -38, -28, -18, -8, 8, 18, 28, 38, 48}),
        kickshape("KICKOFF", "ONSIDE", {4, 8, K, 0}, {-30, -24, -18, -12, -6, 6, 12, 18, 24, 30}),
        freekickshape(kickshape("SAFETY KICK", "FREE KICK", {0, 8, P, 0}, {-48, -38, -28, -18, -8, 8, 18, 28, 38, 48})),
        defshape("PUNT RETURN", "RETURN", 0x40,
                 {{0, {0, 84, PR, 0}}, {1, {-40, 2, LCB, 0}}, {5, {40, 2, RCB, 0}}, {2, {0, 30, SS, 0}}}),
        defshape("PUNT RETURN", "BLOCK", 0x40, {{0, {0, 84, PR, 0}}, {2, {-12, 2, SS, 0}}, {6, {12, 2, ROLB, 0}}}),
        defshape("FIELD GOAL", "BLOCK", 0x40, {{2, {-12, 2, SS, 0}}, {6, {12, 2, ROLB, 0}}, {0, {0, 10, FS, 0}}}),
    };
    enum { KICKOFFSLOT = 10, ONSIDESLOT, SAFETYSLOT, PUNTRETURNSLOT, PUNTBLOCKSLOT, FGBLOCKSLOT };
    for (const Shape& shape : shapes) book.slots.push_back(makeslot(shape, true));
    static const char* const GROUPNAMES[D_GROUPS] = {"RUN DEFENCE", "BASE",      "PASS DEFENCE", "LONG PASS",
                                                     "PREVENT",     "BLITZ",     "GOAL LINE",    "KICKOFF",
                                                     "PUNT RETURN", "FG BLOCK",  "ONSIDE KICK"};
    book.formations.resize(D_GROUPS);
    for (int g = 0; g < D_GROUPS; ++g) book.formations[g].name = GROUPNAMES[g];
    auto add = [&](MkPlay play, std::initializer_list<std::pair<int, int>> groups) {
        uint16_t word = static_cast<uint16_t>(book.plays.size() | play.kind << 13);
        for (const auto& g : groups) book.formations[g.first].entries.push_back({word, static_cast<uint8_t>(g.second)});
        book.plays.push_back(std::move(play));
    };
    using A = std::array<Cover, 11>;
    add(defplay("COVER 2", 0, shapes[0], A{DEEPHALF, FLATC, DEEPHALF, HOOK, HOOK, FLATC, HOOK, RUSH, RUSH, RUSH, RUSH}),
        {{D_BASE, 40}, {D_PASS, 20}});
    add(defplay("COVER 3", 0, shapes[0], A{DEEPTHIRD, DEEPTHIRD, CURLC, FLATC, HOOK, DEEPTHIRD, CURLC, RUSH, RUSH, RUSH, RUSH}),
        {{D_BASE, 40}, {D_RUN, 20}});
    add(defplay("MAN FREE", 1, shapes[1], A{DEEPTHIRD, MANC, MANC, MANC, HOOK, MANC, MANC, RUSH, RUSH, RUSH, RUSH}),
        {{D_BASE, 30}, {D_PASS, 20}});
    add(defplay("OLB BLITZ", 2, shapes[2], A{DEEPTHIRD, MANC, MANC, BLITZ, MANC, MANC, BLITZ, RUSH, RUSH, RUSH, RUSH}),
        {{D_BLITZ, 40}});
    add(defplay("MIKE BLITZ", 2, shapes[2], A{DEEPHALF, MANC, DEEPHALF, MANC, BLITZ, MANC, MANC, RUSH, RUSH, RUSH, RUSH}),
        {{D_BLITZ, 30}, {D_RUN, 20}});
    add(defplay("RUN STOP", 3, shapes[3], A{DEEPTHIRD, MANC, CONTAIN, CONTAIN, CONTAIN, MANC, CONTAIN, RUSH, RUSH, RUSH, RUSH}),
        {{D_RUN, 50}});
    add(defplay("NICKEL COVER 2", 4, shapes[4], A{DEEPHALF, FLATC, DEEPHALF, HOOK, HOOK, FLATC, CURLC, RUSH, RUSH, RUSH, RUSH}),
        {{D_PASS, 40}});
    add(defplay("NICKEL QUARTERS", 4, shapes[4],
                A{DEEPQUARTER, DEEPQUARTER, DEEPQUARTER, HOOK, HOOK, DEEPQUARTER, FLATC, RUSH, RUSH, RUSH, RUSH}),
        {{D_PASS, 30}, {D_LONG, 20}});
    add(defplay("NICKEL MAN", 5, shapes[5], A{DEEPHALF, MANC, DEEPHALF, MANC, HOOK, MANC, MANC, RUSH, RUSH, RUSH, RUSH}),
        {{D_PASS, 30}});
    add(defplay("NICKEL BLITZ", 6, shapes[6], A{DEEPTHIRD, MANC, MANC, MANC, BLITZ, MANC, BLITZ, RUSH, RUSH, RUSH, RUSH}),
        {{D_BLITZ, 30}, {D_PASS, 10}});
    add(defplay("DIME COVER 4", 7, shapes[7],
                A{DEEPQUARTER, DEEPQUARTER, DEEPQUARTER, CURLC, HOOK, DEEPQUARTER, CURLC, RUSH, RUSH, RUSH, RUSH}),
        {{D_LONG, 40}});
    add(defplay("PREVENT", 8, shapes[8], A{DEEPHALF, DEEPQUARTER, DEEPHALF, CURLC, DROP, DEEPQUARTER, CURLC, RUSH, RUSH, DROP, RUSH}),
        {{D_PREVENT, 50}, {D_LONG, 20}});
    add(defplay("GOAL LINE MAN", 9, shapes[9], A{CONTAIN, MANC, MANC, MANC, CONTAIN, MANC, MANC, RUSH, RUSH, RUSH, RUSH}),
        {{D_GOAL, 40}});
    add(defplay("GOAL LINE BLITZ", 9, shapes[9], A{BLITZ, MANC, MANC, BLITZ, BLITZ, MANC, BLITZ, RUSH, RUSH, RUSH, RUSH}),
        {{D_GOAL, 30}});
    // The kicking team's plays, the punt return and the kick blocks.
    auto special = [&](const char* name, uint16_t slot, bool punt, bool block) {
        MkPlay play{};
        play.name = name;
        play.slot = slot;
        play.kind = 3;
        play.reads = {10, 0, 0, 0, 0};
        play.highlight = 0;
        for (int k = 0; k < 11; ++k) {
            uint8_t position = shapes[slot].places[k].position;
            if (position == PR) play.scripts[k] = {cmd(HOLD)}, play.symbols[k] = SYM_CARRY;
            else if (block) play.scripts[k] = {cmd(k >= 7 ? LEAP : NOTHING), cmd(PURSUE)}, play.symbols[k] = SYM_RUSH;
            // The corners jam the gunners split out over them (punt places 3 and 4), pushing them outside.
            else if (punt && (k == 1 || k == 5)) play.scripts[k] = {cmd(JAM, k == 1 ? 3 : 4, 0), cmd(RETURNBLOCK, 40, 0, 0xFF)}, play.symbols[k] = SYM_BLOCK;
            else play.scripts[k] = {cmd(RETURNBLOCK, 40, 0, 0xFF)}, play.symbols[k] = SYM_BLOCK;
        }
        return play;
    };
    // Kicks toward −y: the kicker's kind (0 deep, 1 short to the side), the cover men run down the field
    // (direction 64) and pursue, or chase the short kick.
    auto kick = [&](const char* name, uint16_t slot, MkCmd kicker, bool onside) {
        MkPlay play{};
        play.name = name;
        play.slot = slot;
        play.kind = 3;
        play.reads = {10, 0, 0, 0, 0};
        play.highlight = 0;
        play.scripts[0] = {kicker};
        play.symbols[0] = SYM_KICK;
        for (int k = 1; k < 11; ++k) {
            play.scripts[k] = onside ? MkScript{cmd(LEG, 48, 64), cmd(CHASE)} : MkScript{cmd(LEG, 160, 64), cmd(PURSUE)};
            play.symbols[k] = SYM_RUSH;
        }
        return play;
    };
    add(kick("DEEP KICKOFF", KICKOFFSLOT, cmd(KICKOFF, 0), false), {{D_KICKOFF, 50}});
    add(kick("ONSIDE KICK", ONSIDESLOT, cmd(KICKOFF, 1), true), {{D_ONSIDE, 50}});
    add(kick("FREE KICK", SAFETYSLOT, cmd(PUNT), false), {});
    add(special("PUNT RETURN", PUNTRETURNSLOT, true, false), {{D_PUNTRET, 50}});
    add(special("PUNT BLOCK", PUNTBLOCKSLOT, true, true), {{D_PUNTRET, 10}});
    add(special("FIELD GOAL BLOCK", FGBLOCKSLOT, false, true), {{D_FGBLOCK, 50}});

    // Default calls: the free kick after a safety, the base set, the kickoff.
    book.defaults = {SAFETYSLOT, 0, KICKOFFSLOT};
    static const char* const AUDIBLES[18] = {
        "COVER 2",      "COVER 3",     "MAN FREE",     "OLB BLITZ",   "RUN STOP",   "NICKEL COVER 2",
        "COVER 2",      "MAN FREE",    "OLB BLITZ",    "NICKEL COVER 2", "NICKEL MAN", "GOAL LINE MAN",
        "DEEP KICKOFF", "ONSIDE KICK", "DEEP KICKOFF", "PUNT RETURN", "PUNT BLOCK", "FIELD GOAL BLOCK"};
    for (int i = 0; i < 18; ++i) {
        uint32_t p = 0;
        while (p + 1 < book.plays.size() && book.plays[p].name != AUDIBLES[i]) ++p;
        book.options[i] = {static_cast<uint16_t>(p | book.plays[p].kind << 13), static_cast<uint8_t>(book.plays[p].slot)};
    }
    return book;
}

// ---- the computer's play calling ----
namespace {
// Situation variables.
enum { V_OTO, V_DTO, V_SCORE, V_DOWN, V_TOGO, V_TOGOAL, V_PERIOD, V_PERIODLEFT, V_HALFLEFT, V_GAMELEFT, V_RAND1,
       V_RAND2, V_PLAYCLOCK, V_BALLX, V_ZERO, V_CLOCKRUNS, V_KICKOFF, V_TRY, V_FLAGS, V_PENALTY, V_DEFLOOK };

MkTest t(int var, uint8_t compare, int value) { return {MKPC_var(var), compare, MKPC_lit(value)}; }

// if (tests) pick formation
void rule(MkPcall& s, const std::vector<MkTest>& tests, uint8_t formation) {
    size_t at = MKPC_if(s, tests);
    MKPC_pick(s, formation);
    MKPC_endif(s, at);
}
void rulevalue(MkPcall& s, const std::vector<MkTest>& tests, uint16_t value) {
    size_t at = MKPC_if(s, tests);
    MKPC_value(s, value);
    MKPC_endif(s, at);
}

// The longest field goal a coach tries on fourth down, as yards to the goal line (a 50-yard kick). A
// computer kick lands kick power / 8 + 20 to 31 yards out, so a kicker of our specialist K build
// (kick power about 195 to 250) lands it 44 to 62 yards out; the ball is held 6 yards behind the line
// and must still be 3 yards up at the posts, 10 yards beyond the goal line. From 33 yards out about
// nine kicks in ten are good, as a specialist's 50-yarder should be; punting there instead nets some
// twenty yards and wastes a drive that has earned its points. With the half's last seconds running
// the coach tries a longer one anyway.
constexpr int16_t FGRANGE = 33;

// Beyond field-goal range up to here (the opponent's 40) a punt nets only some twenty-five yards, so a
// short fourth down is gone for.
constexpr int16_t NOMANSLAND = 40;

// Game-clock seconds a running clock takes from one snap to the next when the coach holds the snap to
// the end of the 40-second play clock (a kneel, or a lead run out).
constexpr int16_t KNEELRUN = 38;

// A tied game's last seconds: the offence plays to win in regulation, as the time-out rule has it.
constexpr int16_t TIEDHURRY = 120;

// The two-minute drill before half-time: hurry-up passing and quick snaps from two minutes left, as at
// the end of a tied game; waiting for the last minute left time for only three or four snaps. The
// defence's time-outs save that time for its own drive.
constexpr int16_t HALFHURRY = 120;

// The longest field goal tried when the half's last seconds run out (a 52-yard kick).
constexpr int16_t LONGKICK = 35;

// With the clock running and no time-out left, the field-goal unit takes some 11 to 16 seconds from
// the call to the snap, as long as a spike; from this many seconds left in range it goes on at once
// on any down rather than spike or run one more play, which would leave no time for the kick.
constexpr int16_t RUNNINGKICK = 20;

// The half's last seconds, when the ball a punt gives away is worth nothing to the other side: the
// time-outs' window before half-time. On fourth down in it the coach tries the long kick rather than
// punt.
constexpr int16_t HALFENDKICK = 40;

// Fourth down late in the game, trailing, when a punt would not get the ball back in time: after a
// punt the leader runs three plays of the clock (some two minutes) before he has to kick. Two scores
// behind even one more possession is too few; one score behind the ball must come back with time for
// a drive; a field goal behind, only out of field-goal range and in the last minute. Scores from the
// offence's side; both coaches read the same tests, the defence to expect the try.
std::vector<std::vector<MkTest>> desperation() {
    return {{t(V_SCORE, PC_LT, -8), t(V_GAMELEFT, PC_LE, 150), t(V_PERIOD, PC_GE, 4)},
            {t(V_SCORE, PC_LT, -3), t(V_GAMELEFT, PC_LE, 90), t(V_PERIOD, PC_GE, 4)},
            {t(V_SCORE, PC_LT, 0), t(V_GAMELEFT, PC_LE, 60), t(V_PERIOD, PC_GE, 4), t(V_TOGOAL, PC_GT, FGRANGE)}};
}

// The half's last seconds in range, on any down: kick the field goal (late in the game only when it
// ties or wins). With the clock stopped the kick gets off at once; with it running and no time-out
// left the unit needs the time a spike takes. Both coaches read these, the defence to expect the kick.
std::vector<std::vector<MkTest>> halfendkicks() {
    const std::vector<MkTest> stopped = {t(V_HALFLEFT, PC_LE, 8), t(V_TOGOAL, PC_LE, LONGKICK)};
    const std::vector<MkTest> running = {t(V_HALFLEFT, PC_LE, RUNNINGKICK), t(V_TOGOAL, PC_LE, LONGKICK),
                                         t(V_CLOCKRUNS, PC_EQ, 1), t(V_OTO, PC_EQ, 0)};
    std::vector<std::vector<MkTest>> kicks;
    for (const std::vector<MkTest>& when : {stopped, running}) {
        std::vector<MkTest> half = when, game = when;
        half.push_back(t(V_PERIOD, PC_EQ, 2));
        game.insert(game.end(), {t(V_PERIOD, PC_GE, 4), t(V_SCORE, PC_LE, 0), t(V_SCORE, PC_GE, -3)});
        kicks.push_back(half);
        kicks.push_back(game);
    }
    return kicks;
}

MkPcall offencecall() {
    MkPcall s;
    // At a kickoff the offence is the receiving team: the hands team when the kicking team trails late
    // by two scores or less and may try an onside kick.
    size_t kick = MKPC_if(s, {t(V_KICKOFF, PC_EQ, 1)});
    rule(s, {t(V_SCORE, PC_GT, 0), t(V_SCORE, PC_LE, 16), t(V_GAMELEFT, PC_LE, 180), t(V_PERIOD, PC_GE, 4)}, O_HANDS);
    MKPC_pick(s, O_KICKRET);
    MKPC_endif(s, kick);
    rule(s, {t(V_TRY, PC_EQ, 1)}, O_XP);
    // Leading at the end: kneel it out when the kneels left run out the clock. A kneel keeps the clock
    // running to the next snap, which the coach holds to the end of the 40-second play clock (some 39
    // seconds); each time-out the defence has left stops one of those runs. Kneels on downs 1 to 3 only
    // (a kneel on fourth down hands the ball back); with more time left the lead is protected by runs.
    // In the last 40 seconds the kneel is safest whatever the time-outs: a run gains no more time.
    for (int down = 1; down <= 3; ++down)
        for (int timeouts = 0; timeouts < 4 - down; ++timeouts)
            rule(s, {t(V_SCORE, PC_GT, 0), t(V_PERIOD, PC_GE, 4), t(V_DOWN, PC_EQ, down), t(V_DTO, PC_EQ, timeouts),
                     t(V_GAMELEFT, PC_LE, KNEELRUN * (4 - down - timeouts))}, O_KNEEL);
    rule(s, {t(V_SCORE, PC_GT, 0), t(V_PERIOD, PC_GE, 4), t(V_GAMELEFT, PC_LE, 40), t(V_DOWN, PC_LT, 4)}, O_KNEEL);
    for (const std::vector<MkTest>& last : halfendkicks()) rule(s, last, O_FG);
    // Clock running out in the half, not on fourth down: spike it; before half-time whatever the score,
    // at the end of the game only when not leading (a leader wants the clock to run).
    rule(s, {t(V_CLOCKRUNS, PC_EQ, 1), t(V_PERIOD, PC_EQ, 2), t(V_HALFLEFT, PC_LE, 20), t(V_HALFLEFT, PC_GT, 3),
             t(V_DOWN, PC_LT, 4), t(V_OTO, PC_EQ, 0)}, O_SPIKE);
    rule(s, {t(V_CLOCKRUNS, PC_EQ, 1), t(V_PERIOD, PC_GE, 4), t(V_HALFLEFT, PC_LE, 20), t(V_HALFLEFT, PC_GT, 3),
             t(V_DOWN, PC_LT, 4), t(V_OTO, PC_EQ, 0), t(V_SCORE, PC_LE, 0)}, O_SPIKE);
    // Fourth down.
    size_t fourth = MKPC_if(s, {t(V_DOWN, PC_EQ, 4)});
    //   trailing late with no time for the ball to come back after a punt: go for it
    for (const std::vector<MkTest>& late : desperation()) {
        size_t desperate = MKPC_if(s, late);
        rule(s, {t(V_TOGO, PC_LE, 3)}, O_SHORTPASS);
        rule(s, {t(V_TOGO, PC_LE, 10)}, O_MEDIUMPASS);
        MKPC_pick(s, O_DEEPPASS);
        MKPC_endif(s, desperate);
    }
    //   in range: field goal (a kick of at most 50 yards), unless a yard or less from a first down deep in
    rule(s, {t(V_TOGO, PC_LE, 1), t(V_TOGOAL, PC_LE, FGRANGE), t(V_TOGOAL, PC_GT, 3), t(V_RAND1, PC_LT, 30)},
         O_SHORTYD);
    rule(s, {t(V_TOGOAL, PC_LE, FGRANGE)}, O_FG);
    rule(s, {t(V_PERIOD, PC_EQ, 2), t(V_HALFLEFT, PC_LE, HALFENDKICK), t(V_TOGOAL, PC_LE, LONGKICK)}, O_FG);
    //   just beyond field-goal range a punt gains little: go for a first down up to four yards away (our
    //   offences convert some six in ten from there, seven in ten from a yard)
    rule(s, {t(V_TOGO, PC_LE, 1), t(V_TOGOAL, PC_LE, NOMANSLAND)}, O_SHORTYD);
    rule(s, {t(V_TOGO, PC_LE, 4), t(V_TOGOAL, PC_LE, NOMANSLAND)}, O_SHORTPASS);
    //   a yard from a first down near midfield: go for it; with some four drives a side a match a
    //   possession is worth more than the thirty-odd yards a punt nets there
    rule(s, {t(V_TOGO, PC_LE, 1), t(V_TOGOAL, PC_LE, 55)}, O_SHORTYD);
    MKPC_pick(s, O_PUNT);
    MKPC_endif(s, fourth);
    // Trailing late, or tied in the last two minutes (when the time-outs stop the clock for it too), or
    // the half running out: hurry-up passing.
    const std::vector<std::vector<MkTest>> hurries = {
        {t(V_SCORE, PC_LT, 0), t(V_GAMELEFT, PC_LE, 150), t(V_PERIOD, PC_GE, 4)},
        {t(V_SCORE, PC_EQ, 0), t(V_GAMELEFT, PC_LE, TIEDHURRY), t(V_PERIOD, PC_GE, 4)}};
    for (const std::vector<MkTest>& late : hurries) {
        size_t hurry = MKPC_if(s, late);
        rule(s, {t(V_TOGO, PC_GE, 15)}, O_DEEPPASS);
        rule(s, {t(V_RAND1, PC_LT, 30)}, O_MEDIUMPASS);
        MKPC_pick(s, O_HURRYUP);
        MKPC_endif(s, hurry);
    }
    rule(s, {t(V_HALFLEFT, PC_LE, HALFHURRY), t(V_PERIOD, PC_EQ, 2), t(V_TOGOAL, PC_GT, 10)}, O_HURRYUP);
    // Goal to go.
    rule(s, {t(V_TOGOAL, PC_LE, 3)}, O_GOALLINE);
    // Leading late: keep the ball on the ground.
    size_t protect = MKPC_if(s, {t(V_SCORE, PC_GT, 0), t(V_GAMELEFT, PC_LE, 300), t(V_PERIOD, PC_GE, 4)});
    rule(s, {t(V_TOGO, PC_GE, 8), t(V_DOWN, PC_EQ, 3)}, O_SHORTPASS);
    rule(s, {t(V_RAND1, PC_LT, 50)}, O_INSIDE);
    MKPC_pick(s, O_OUTSIDE);
    MKPC_endif(s, protect);
    // Third down by distance: the call must reach the line to gain. A yard or two: mostly the short-
    // yardage runs, else a quick throw (a play-action drop takes too long to convert a yard). Three to
    // six: throws at or past the sticks; a screen or draw gains its yards only against a blitz, which
    // the pre-snap check answers.
    size_t third = MKPC_if(s, {t(V_DOWN, PC_EQ, 3)});
    rule(s, {t(V_TOGO, PC_LE, 2), t(V_RAND1, PC_LT, 70)}, O_SHORTYD);
    rule(s, {t(V_TOGO, PC_LE, 2)}, O_SHORTPASS);
    rule(s, {t(V_TOGO, PC_LE, 6), t(V_RAND1, PC_LT, 70)}, O_SHORTPASS);
    rule(s, {t(V_TOGO, PC_LE, 6)}, O_MEDIUMPASS);
    rule(s, {t(V_TOGO, PC_GE, 12), t(V_RAND1, PC_LT, 50)}, O_DEEPPASS);
    MKPC_pick(s, O_MEDIUMPASS);
    MKPC_endif(s, third);
    // First and second down. Second and seven or more: the throws, the screens and the draws, which
    // gain the yards that leave a third down the offence can convert (a run of two or three yards
    // leaves third and long, converted one time in four).
    rule(s, {t(V_TOGO, PC_LE, 2)}, O_SHORTYD);
    size_t longyd = MKPC_if(s, {t(V_TOGO, PC_GE, 7), t(V_DOWN, PC_EQ, 2)});
    rule(s, {t(V_RAND1, PC_LT, 25)}, O_SCREENS);
    rule(s, {t(V_RAND1, PC_LT, 55)}, O_MEDIUMPASS);
    rule(s, {t(V_RAND1, PC_LT, 75)}, O_SHORTPASS);
    MKPC_pick(s, O_DEEPPASS);
    MKPC_endif(s, longyd);
    // Mostly the book's own style, else the situational mix.
    rule(s, {t(V_RAND2, PC_LT, 65)}, O_BASE);
    rule(s, {t(V_RAND1, PC_LT, 25)}, O_INSIDE);
    rule(s, {t(V_RAND1, PC_LT, 42)}, O_OUTSIDE);
    rule(s, {t(V_RAND1, PC_LT, 58)}, O_SHORTPASS);
    rule(s, {t(V_RAND1, PC_LT, 72)}, O_MEDIUMPASS);
    rule(s, {t(V_RAND1, PC_LT, 80)}, O_DEEPPASS);
    rule(s, {t(V_RAND1, PC_LT, 90)}, O_PLAYACTION);
    MKPC_pick(s, O_SCREENS);
    return s;
}

MkPcall defencecall() {
    MkPcall s;
    // The kicking team: onside when it trails late by two scores or less.
    size_t kick = MKPC_if(s, {t(V_KICKOFF, PC_EQ, 1)});
    rule(s, {t(V_SCORE, PC_GT, 0), t(V_SCORE, PC_LE, 16), t(V_GAMELEFT, PC_LE, 180), t(V_PERIOD, PC_GE, 4)}, D_ONSIDE);
    MKPC_pick(s, D_KICKOFF);
    MKPC_endif(s, kick);
    rule(s, {t(V_TRY, PC_EQ, 1)}, D_FGBLOCK);
    // Fourth down as the offence's coach decides it: it goes for it when trailing late, on a short
    // fourth down just beyond field-goal range, or a yard from a first down short of its own 45;
    // otherwise it kicks, and the returner must be back.
    size_t fourth = MKPC_if(s, {t(V_DOWN, PC_EQ, 4)});
    for (const std::vector<MkTest>& late : desperation()) {
        size_t desperate = MKPC_if(s, late);
        rule(s, {t(V_TOGO, PC_LE, 2)}, D_RUN);
        MKPC_pick(s, D_PASS);
        MKPC_endif(s, desperate);
    }
    rule(s, {t(V_TOGOAL, PC_LE, FGRANGE)}, D_FGBLOCK);
    rule(s, {t(V_PERIOD, PC_EQ, 2), t(V_HALFLEFT, PC_LE, HALFENDKICK), t(V_TOGOAL, PC_LE, LONGKICK)}, D_FGBLOCK);
    rule(s, {t(V_TOGO, PC_LE, 1), t(V_TOGOAL, PC_LE, NOMANSLAND)}, D_RUN);
    rule(s, {t(V_TOGO, PC_LE, 4), t(V_TOGOAL, PC_LE, NOMANSLAND)}, D_PASS);
    rule(s, {t(V_TOGO, PC_LE, 1), t(V_TOGOAL, PC_LE, 55)}, D_RUN);
    MKPC_pick(s, D_PUNTRET);
    MKPC_endif(s, fourth);
    for (const std::vector<MkTest>& last : halfendkicks()) rule(s, last, D_FGBLOCK);
    rule(s, {t(V_TOGOAL, PC_LE, 5)}, D_GOAL);
    rule(s, {t(V_SCORE, PC_LT, 0), t(V_GAMELEFT, PC_LE, 120), t(V_PERIOD, PC_GE, 4), t(V_TOGOAL, PC_GT, 25)}, D_PREVENT);
    rule(s, {t(V_TOGO, PC_LE, 2)}, D_RUN);
    rule(s, {t(V_TOGO, PC_GE, 12)}, D_LONG);
    size_t third = MKPC_if(s, {t(V_DOWN, PC_EQ, 3), t(V_TOGO, PC_GE, 5)});
    rule(s, {t(V_RAND2, PC_LT, 35)}, D_BLITZ);
    MKPC_pick(s, D_PASS);
    MKPC_endif(s, third);
    rule(s, {t(V_RAND2, PC_LT, 15)}, D_BLITZ);
    rule(s, {t(V_DOWN, PC_EQ, 1), t(V_RAND2, PC_LT, 45)}, D_RUN);
    MKPC_pick(s, D_BASE);
    return s;
}

// Audibles at the line. The coach asks for one again and again while his side waits for the snap
// (every half second or so, some six times a play), so each asking changes the call only rarely: a
// side that audibles once in every few plays, not one that calls its play at the line every time.
// The offence reads the defence's set (var 20: 1 a man or blitz look, 2 a zone look); no audible at
// a kickoff, a try, on fourth down, in the last yards, in the half's last seconds (a spike or a
// kneel may be called) or while a lead is run out.
MkPcall offenceaudible() {
    MkPcall s;
    size_t line = MKPC_if(s, {t(V_KICKOFF, PC_EQ, 0), t(V_TRY, PC_EQ, 0), t(V_DOWN, PC_LT, 4), t(V_TOGOAL, PC_GT, 5),
                              t(V_HALFLEFT, PC_GT, 20)});
    // Nor while a lead is run out: the kneel or the run called for it stands.
    size_t protect = MKPC_if(s, {t(V_SCORE, PC_GT, 0), t(V_PERIOD, PC_GE, 4), t(V_GAMELEFT, PC_LE, 300)});
    MKPC_end(s);
    MKPC_endif(s, protect);
    // Against pressure: get the ball out quickly, or screen it. On third and long a quick throw stops
    // short of the line to gain: there the screen, or the called play stands.
    size_t pressure = MKPC_if(s, {t(V_DEFLOOK, PC_EQ, 1), t(V_RAND1, PC_LT, 4)});
    rule(s, {t(V_DOWN, PC_EQ, 3), t(V_TOGO, PC_GE, 7), t(V_RAND2, PC_LT, 50)}, O_SCREENS);
    size_t thirdlong = MKPC_if(s, {t(V_DOWN, PC_EQ, 3), t(V_TOGO, PC_GE, 7)});
    MKPC_end(s);
    MKPC_endif(s, thirdlong);
    rule(s, {t(V_TOGO, PC_GE, 7), t(V_RAND2, PC_LT, 30)}, O_SCREENS);
    MKPC_pick(s, O_SHORTPASS);
    MKPC_endif(s, pressure);
    // Against a soft zone with a short distance: run it inside.
    rule(s, {t(V_DEFLOOK, PC_EQ, 2), t(V_TOGO, PC_LE, 4), t(V_RAND1, PC_LT, 4)}, O_INSIDE);
    // A long distance against a zone: take a shot now and then.
    rule(s, {t(V_DEFLOOK, PC_EQ, 2), t(V_TOGO, PC_GE, 12), t(V_RAND1, PC_LT, 3)}, O_DEEPPASS);
    MKPC_endif(s, line);
    MKPC_end(s);
    return s;
}

// The defence changes its call at the line now and then, by the distance (it answers a user's
// audible through its play call, not here).
MkPcall defenceaudible() {
    MkPcall s;
    size_t line = MKPC_if(s, {t(V_KICKOFF, PC_EQ, 0), t(V_TRY, PC_EQ, 0), t(V_RAND1, PC_LT, 4)});
    rule(s, {t(V_TOGOAL, PC_LE, 5)}, D_GOAL);
    rule(s, {t(V_TOGO, PC_LE, 2)}, D_RUN);
    rule(s, {t(V_TOGO, PC_GE, 12)}, D_LONG);
    rule(s, {t(V_RAND2, PC_LT, 30)}, D_BLITZ);
    rule(s, {t(V_RAND2, PC_LT, 65)}, D_PASS);
    MKPC_pick(s, D_BASE);
    MKPC_endif(s, line);
    MKPC_end(s);
    return s;
}

// Accept or decline a penalty (both sides run it). A turnover on downs decides first (var 27: 1 take
// the penalty, -1 keep the play), then a score (var 24, from the decider's side), then the yards of
// the accepted spot against the play's (var 25). Only the offence's variables carry the accepted
// spot (var 28), which tells the two deciders apart: the offence takes a spot at least as far
// forward, the defence one at least as far back, and keeps a third down that became a fourth.
MkPcall penaltychoice() {
    MkPcall s;
    rulevalue(s, {t(27, PC_EQ, 1)}, 255);
    rulevalue(s, {t(27, PC_EQ, -1)}, 254);
    rulevalue(s, {t(24, PC_GT, 0)}, 255);
    rulevalue(s, {t(24, PC_LT, 0)}, 254);
    rulevalue(s, {t(28, PC_NE, 0), t(25, PC_GE, 0)}, 255);
    rulevalue(s, {t(28, PC_NE, 0)}, 254);
    rulevalue(s, {t(V_DOWN, PC_EQ, 4), t(26, PC_EQ, 3)}, 254);
    rulevalue(s, {t(25, PC_LE, 0)}, 255);
    MKPC_value(s, 254);
    return s;
}

}  // namespace

std::array<MkPcall, 14> MKPB_callscripts() {
    std::array<MkPcall, 14> scripts;
    scripts[0] = offencecall();
    MKPC_end(scripts[1]);  // the offence's pre-snap check keeps its call
    scripts[2] = offenceaudible();
    // Time-outs: the offence stops a running clock late when it trails or the half ends in range.
    rulevalue(scripts[3], {t(V_OTO, PC_GT, 0), t(V_CLOCKRUNS, PC_EQ, 1), t(V_SCORE, PC_LE, 0), t(V_PERIOD, PC_GE, 4),
                           t(V_GAMELEFT, PC_LE, 120)}, 255);
    rulevalue(scripts[3], {t(V_OTO, PC_GT, 0), t(V_CLOCKRUNS, PC_EQ, 1), t(V_PERIOD, PC_EQ, 2), t(V_HALFLEFT, PC_LE, 40),
                           t(V_TOGOAL, PC_LE, 40)}, 255);
    // Otherwise the snap follows the clock: quick when time is short (254), at the last seconds of the play
    // clock when a lead is to be run out (253).
    rulevalue(scripts[3], {t(V_CLOCKRUNS, PC_EQ, 1), t(V_SCORE, PC_LT, 0), t(V_PERIOD, PC_GE, 4), t(V_GAMELEFT, PC_LE, 150)},
              254);
    rulevalue(scripts[3],
              {t(V_CLOCKRUNS, PC_EQ, 1), t(V_SCORE, PC_EQ, 0), t(V_PERIOD, PC_GE, 4), t(V_GAMELEFT, PC_LE, TIEDHURRY)}, 254);
    rulevalue(scripts[3], {t(V_CLOCKRUNS, PC_EQ, 1), t(V_PERIOD, PC_EQ, 2), t(V_HALFLEFT, PC_LE, HALFHURRY)}, 254);
    rulevalue(scripts[3], {t(V_CLOCKRUNS, PC_EQ, 1), t(V_SCORE, PC_GT, 0), t(V_PERIOD, PC_GE, 4), t(V_GAMELEFT, PC_LE, 300)},
              253);
    MKPC_end(scripts[3]);
    scripts[4] = penaltychoice();
    scripts[5] = defencecall();
    MKPC_end(scripts[6]);
    scripts[7] = defenceaudible();
    // The defence stops the clock late when the offence leads.
    rulevalue(scripts[8], {t(V_DTO, PC_GT, 0), t(V_CLOCKRUNS, PC_EQ, 1), t(V_SCORE, PC_GT, 0), t(V_PERIOD, PC_GE, 4),
                           t(V_GAMELEFT, PC_LE, 150)}, 255);
    // Before half-time it stops the clock while the offence, deep in its own half, is bound to punt, so
    // that it gets the ball back with time for a drive.
    rulevalue(scripts[8], {t(V_DTO, PC_GT, 0), t(V_CLOCKRUNS, PC_EQ, 1), t(V_PERIOD, PC_EQ, 2), t(V_HALFLEFT, PC_LE, HALFHURRY),
                           t(V_TOGOAL, PC_GE, 55), t(V_DOWN, PC_GE, 2)}, 255);
    MKPC_end(scripts[8]);
    for (int i = 9; i < 14; ++i) MKPC_end(scripts[i]);
    return scripts;
}

// ---- symbol sheets ----

namespace {

MkGlyph glyph(std::initializer_list<const char*> rows) {
    MkGlyph g{};
    g.height = static_cast<uint8_t>(rows.size());
    for (const char* row : rows) {
        uint8_t width = static_cast<uint8_t>(std::strlen(row));
        g.width = width;
        for (int b = 0; b < (width + 7) / 8; ++b) {
            uint8_t byte = 0;
            for (int i = 0; i < 8 && b * 8 + i < width; ++i)
                if (row[b * 8 + i] == '#') byte |= static_cast<uint8_t>(0x80 >> i);
            g.bits.push_back(byte);
        }
    }
    return g;
}

// 3x5 digits for the receiver buttons.
const char* const DIGITS[11][5] = {
    {"###", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", "###"}, {"###", "..#", "###", "#..", "###"},
    {"###", "..#", ".##", "..#", "###"}, {"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
    {"###", "#..", "###", "#.#", "###"}, {"###", "..#", ".#.", ".#.", ".#."}, {"###", "#.#", "###", "#.#", "###"},
    {"###", "#.#", "###", "..#", "###"}, {"#.#", ".#.", "#.#", ".#.", "#.#"},
};

}  // namespace

std::array<std::vector<MkGlyph>, 7> MKPB_sheet(int sheet) {
    std::array<std::vector<MkGlyph>, 7> rows;
    for (int i = 0; i < 11; ++i) {
        // Sheet 0: plain digits; sheet 1: digits in a box; sheet 2: digits on a bar.
        std::vector<std::string> lines;
        for (const char* line : DIGITS[i]) lines.push_back(line);
        if (sheet == 1) {
            for (std::string& line : lines) line = "#" + line + "#";
            lines.insert(lines.begin(), "#####");
            lines.push_back("#####");
        } else if (sheet == 2) {
            lines.push_back("###");
        }
        MkGlyph g{};
        g.width = static_cast<uint8_t>(lines[0].size());
        g.height = static_cast<uint8_t>(lines.size());
        for (const std::string& line : lines) {
            uint8_t byte = 0;
            for (size_t c = 0; c < line.size(); ++c)
                if (line[c] == '#') byte |= static_cast<uint8_t>(0x80 >> c);
            g.bits.push_back(byte);
        }
        rows[0].push_back(g);
    }
    const MkGlyph circle = glyph({".###.", "#...#", "#...#", "#...#", ".###."});
    const MkGlyph cross = glyph({"#...#", ".#.#.", "..#..", ".#.#.", "#...#"});
    const MkGlyph square = glyph({"#####", "#...#", "#...#", "#...#", "#####"});
    const MkGlyph star = glyph({"..#..", "#####", ".###.", ".#.#.", "#...#"});
    const MkGlyph disc = glyph({".###.", "#####", "#####", "#####", ".###."});
    const MkGlyph bigcross = glyph({"##.##", "#####", ".###.", "#####", "##.##"});
    const MkGlyph block = glyph({"#####", "#####", "#####", "#####", "#####"});
    // Highlighted shapes (rows 1 and 2) are filled; ordinary shapes (rows 3 and 5) outlined.
    rows[1] = {bigcross, bigcross, block, bigcross};
    rows[2] = {disc, disc, block, disc};
    rows[3] = {cross, cross, square, cross};
    rows[5] = {circle, star, square, circle};
    // Assignment symbols: block, route, carry, pass, kick, zone, man, rush; each beside the player's
    // shape where it reads: the offence faces up the picture, the defence down.
    auto at = [](MkGlyph g, int dx, int dy) {
        g.dx = static_cast<int8_t>(dx);
        g.dy = static_cast<int8_t>(dy);
        return g;
    };
    const MkGlyph arrow = glyph({"..#..", ".###.", "#.#.#", "..#.."});
    const MkGlyph carry = glyph({"..#..", ".###.", "#####"});
    const MkGlyph pass = glyph({"#...#", ".#.#.", "..#.."});
    const MkGlyph kick = glyph({".#.", "###", ".#."});
    const MkGlyph zone = glyph({"#####", "#...#", "#####"});
    const MkGlyph man = glyph({"#...#", "##.##", "#.#.#"});
    const MkGlyph rush = glyph({"#.#.#", ".#.#.", "..#.."});
    // Offence: a block is a short bar over the player, the quarterback's drop a mark behind him.
    // Linemen stand about 3 pixels apart in a diagram: a bar 2 pixels wide keeps a gap to the next.
    rows[6] = {at(glyph({"##", "##"}), 2, -3), at(arrow, 0, -5), at(carry, 0, -4), at(pass, 0, 6),
               at(kick, 1, -4),                     at(zone, 0, -4),  at(man, 0, -4),   at(rush, 0, -4)};
    for (int n = 0; n < ROUTEKINDS * 4; ++n) {
        Route r;
        int x, y;
        routesymbolspot(n, &r, &x, &y);
        rows[6].push_back(r == BLOCK ? rows[6][SYM_BLOCK] : routeline(route(r, x, y)));
    }
    // The runs' carrier paths (every run of the books is made once to know them all).
    if (carrierpaths().empty()) MKPB_offencebook(0, STYLE_BALANCED);
    for (const MkScript& path : carrierpaths()) rows[6].push_back(routeline(path));
    // Defence: rushes and blocks toward the offence below, zones and man marks behind the player.
    rows[4] = {at(glyph({"..#..", "#####"}), 0, 6), at(arrow, 0, -5), at(carry, 0, -4), at(pass, 0, 6),
               at(kick, 1, 6),                     at(zone, 0, -4),  at(man, 0, -4),   at(rush, 0, 6)};
    return rows;
}

// ---- the assignment library of custom plays ----

MkLibrary MKPB_library() {
    MkLibrary library;
    std::map<std::string, uint8_t> names;
    auto name = [&](const std::string& text) {
        auto found = names.find(text);
        if (found != names.end()) return found->second;
        uint8_t n = static_cast<uint8_t>(library.names.size());
        names[text] = n;
        library.names.push_back(text);
        return n;
    };
    auto script = [&](uint8_t art, const std::string& text, MkScript commands) {
        library.scripts.push_back({art, name(text), std::move(commands)});
        return static_cast<uint16_t>(library.scripts.size() - 1);
    };
    auto list = [&](const std::string& text, std::vector<uint16_t> scripts) {
        library.lists.push_back({name(text), std::move(scripts)});
        return static_cast<int16_t>(library.lists.size() - 1);
    };
    // Quarterback drops, and the hand-offs that replace them when a back carries.
    int16_t drops = list("DROP BACK", {script(SYM_PASS, "3 STEP", {cmd(LEG, 12, 64), cmd(QBPASS)}),
                                       script(SYM_PASS, "5 STEP", {cmd(LEG, 20, 64), cmd(QBPASS)}),
                                       script(SYM_PASS, "7 STEP", {cmd(LEG, 28, 64), cmd(QBPASS)})});
    auto handoff = [&](int back) {
        return list("HAND OFF", {script(SYM_PASS, "HAND OFF", {cmd(LEG, 4, 64), cmd(HANDOFF, back, 0)})});
    };
    int16_t handoff1 = handoff(1), handoff2 = handoff(2);
    int16_t passblock = list("PASS BLOCK", {script(SYM_BLOCK, "PASS BLOCK", {cmd(PASSBLOCK)})});
    int16_t runblock = list("RUN BLOCK", {script(SYM_BLOCK, "RUN BLOCK", {cmd(RUNBLOCK)})});
    auto routes = [&](int x) {
        std::vector<std::pair<int16_t, int16_t>> alternatives;
        const std::pair<const char*, std::vector<Route>> kinds[] = {
            {"SHORT", {SLANT, DRAG, HITCH}}, {"MEDIUM", {OUT, CURL, DIG}}, {"DEEP", {GO, POST, CORNER}}};
        static const char* const ROUTENAMES[] = {"BLOCK", "GO", "SLANT", "OUT", "CURL", "POST", "CORNER", "DIG",
                                                 "DRAG", "FLAT", "SEAM", "WHEEL", "SCREEN", "CHECK", "HITCH", "CROSS"};
        for (const auto& kind : kinds) {
            std::vector<uint16_t> variants;
            for (Route r : kind.second) variants.push_back(script(SYM_ROUTE, ROUTENAMES[r], route(r, x, -1)));
            alternatives.push_back({list(kind.first, variants), -2});
        }
        alternatives.push_back({passblock, -1});
        return alternatives;
    };
    // The editor's back routes are drawn for a back at the usual depth, 6 yd behind the ball.
    constexpr int BACKDEPTH = -12;
    auto backs = [&](int16_t carrier, int x) {
        std::vector<std::pair<int16_t, int16_t>> alternatives;
        alternatives.push_back({passblock, -1});
        alternatives.push_back({list("RELEASE", {script(SYM_ROUTE, "FLAT", route(FLAT, x, BACKDEPTH)),
                                                 script(SYM_ROUTE, "WHEEL", route(WHEEL, x, BACKDEPTH)),
                                                 script(SYM_ROUTE, "CHECK", route(CHECK, x, BACKDEPTH))}), -2});
        alternatives.push_back({list("RUN", {script(SYM_CARRY, "DIVE", {cmd(LEG, 24, 0), cmd(CARRY)}),
                                             script(SYM_CARRY, "OFF TACKLE", {cmd(LEG, 24, x > 0 ? 16 : 112), cmd(CARRY)}),
                                             script(SYM_CARRY, "SWEEP", {cmd(LEG, 32, x > 0 ? 40 : 88), cmd(LEG, 16, 0), cmd(CARRY)})}),
                                carrier});
        return alternatives;
    };
    enum { G_QB, G_HB, G_FB, G_WRLEFT, G_WRRIGHT, G_TE, G_LINE };
    library.groups.resize(7);
    library.groups[G_QB] = {{drops, -1}};
    library.groups[G_HB] = backs(handoff1, 1);
    library.groups[G_FB] = backs(handoff2, -1);
    library.groups[G_WRLEFT] = routes(-1);
    library.groups[G_WRRIGHT] = routes(1);
    library.groups[G_TE] = routes(1);
    library.groups[G_TE].insert(library.groups[G_TE].begin(), {runblock, -1});
    library.groups[G_LINE] = {{passblock, -1}, {runblock, -1}};
    // Pro set, I formation, shotgun (the slot receiver of the shotgun plays as a left receiver).
    library.formations = {
        {G_QB, G_HB, G_FB, G_WRLEFT, G_WRRIGHT, G_TE, G_LINE, G_LINE, G_LINE, G_LINE, G_LINE},
        {G_QB, G_HB, G_FB, G_WRLEFT, G_WRRIGHT, G_TE, G_LINE, G_LINE, G_LINE, G_LINE, G_LINE},
        {G_QB, G_HB, G_WRLEFT, G_WRLEFT, G_WRRIGHT, G_TE, G_LINE, G_LINE, G_LINE, G_LINE, G_LINE},
    };
    return library;
}

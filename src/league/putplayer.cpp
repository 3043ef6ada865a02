/*
 * Fills an on-field slot with a roster player. Control runs through SUB_putplayer, which takes
 * each adjustable rating from SUB_adjustedrating, lays the slider changes over the results, clamps
 * and stores them, records the roster slot in the team's slot map and then dresses the model.
 * Noise is added to the stored block afterwards, and the arcade boost is called last. The
 * putplayerservices table supplies the on-field block, settings and model hooks, and its empty
 * entries are tested before use.
 */
#include "league/putplayer.h"

#include <algorithm>
#include <cstring>

#include "engine/random.h"
#include "league/depthchart.h"
#include "league/players.h"

PutPlayerServices putplayerservices;

// Depth positions each position code also plays in position, as bit masks of position codes.
static constexpr uint32_t bit(int p) { return 1u << p; }
static constexpr uint32_t LINE = bit(POS_LE) | bit(POS_RE) | bit(POS_DT);
static constexpr uint32_t OLINE = bit(POS_LT) | bit(POS_LG) | bit(POS_C) | bit(POS_RG) | bit(POS_RT);
static constexpr uint32_t LINEBACKERS = bit(POS_LOLB) | bit(POS_LILB) | bit(POS_RILB) | bit(POS_ROLB);
static constexpr uint32_t CORNERS = bit(POS_LCB) | bit(POS_RCB);
// Rows are indexed by the player's own position code and the bits are the depth positions he may
// fill, so the relation need not run both ways. A quarterback is in position at kicker or punter,
// but the kicker and punter rows hold no quarterback bit. Row order must follow the position
// codes.
static constexpr uint32_t AlsoInPosition[POSITION_CODES] = {
    bit(POS_P) | bit(POS_K),                                                    // QB
    bit(POS_FB),                                                                // HB
    bit(POS_TE) | bit(POS_HB),                                                  // FB
    bit(POS_TE) | bit(POS_HB) | bit(POS_FB) | CORNERS,                          // WR
    bit(POS_FB),                                                                // TE
    OLINE, OLINE, OLINE, OLINE, OLINE,                                          // LT, LG, C, RG, RT
    LINE | LINEBACKERS, LINE | LINEBACKERS, LINE | LINEBACKERS,                 // LE, RE, DT
    LINEBACKERS, LINEBACKERS, LINEBACKERS, LINEBACKERS,                         // LOLB .. ROLB
    CORNERS | bit(POS_FS) | bit(POS_SS) | bit(POS_WR),                          // LCB
    CORNERS | bit(POS_FS) | bit(POS_SS) | bit(POS_WR),                          // RCB
    bit(POS_SS) | CORNERS,                                                      // FS
    bit(POS_FS) | CORNERS,                                                      // SS
    bit(POS_P),                                                                 // K
    bit(POS_K),                                                                 // P
};

bool SUB_inposition(int position, int depth)
{
    // Tested before the range check because the two return positions lie outside the mask table,
    // and anyone may return kicks.
    if (depth == position || depth == POS_KR || depth == POS_PR)
        return true;
    // Guards both the table index and the shift: a depth of 255, the answer when no field position
    // is known, would shift far past 32 bits.
    if (position < 0 || position >= POSITION_CODES || depth < 0 || depth >= POSITION_CODES)
        return false;
    return (AlsoInPosition[position] & bit(depth)) != 0;
}

static bool arcadestyle() { return putplayerservices.arcadestyle && putplayerservices.arcadestyle(); }

static int fieldposition(int side, int place)
{
    return putplayerservices.fieldposition ? putplayerservices.fieldposition(side, place) : 255;
}

// A computer-AI slider, 5 (neutral) without settings.
static int slider(int offset) { return putplayerservices.setting ? putplayerservices.setting(offset) : 5; }

static int clampbyte(int v) { return std::clamp(v, 0, 255); }

// The steps run in a fixed order, position, difficulty, score, then fatigue, each with integer
// division, so reordering them changes results. The result is not clamped: it can pass 255 or fall
// below zero, and the caller must narrow it. A missing team or a bad roster slot gives 0.
int SUB_adjustedrating(int side, int place, int rosterslot, int n)
{
    const TeamRecord* team = TEAM_data(side);
    if (!team || rosterslot < 0 || rosterslot >= ROSTER_SLOTS)
        return 0;
    int r = PLAYER_gamerating(side, rosterslot, n);
    int position = PLAYER_poscode(team->players[rosterslot]);
    // Out of position, top speed keeps about three quarters and awareness one quarter: 200 becomes
    // 150 and 50. Other ratings are untouched.
    if (!SUB_inposition(position, fieldposition(side, place))) {
        if (n == RATING_TOPSPEED)
            r -= r / 4;
        else if (n == RATING_AWARENESS)
            r /= 4;
    }
    // The level looked up is the other side's. Level 3 squeezes the range upward, so 0 becomes 85,
    // 150 becomes 185 and 255 stays 255; level 0 cuts the defence by a sixth, so 180 becomes 150.
    int skill = TEAM_skilllevel(side ^ 1);
    if (skill == 3)
        r = 2 * r / 3 + 85;
    else if (skill == 0 && side == defenceside)
        r = 5 * r / 6;
    if (arcadestyle()) {
        // Only the trailing side gains, in proportion to the deficit: 20 points behind, a rating
        // of 200 becomes 220.
        int d = TEAM_data(0)->score - TEAM_data(1)->score;
        if (side == 0 && d < 0)
            r += r * -d / 200;
        else if (side == 1 && d > 0)
            r += r * d / 200;
    }
    uint8_t fatigueon = depthservices.fatiguesetting ? depthservices.fatiguesetting() : 0;
    if (fatigueon) {
        int f = team->playerstate[rosterslot][0];
        switch (n) {
        // With f at 40, agility keeps 40 percent. From 67 up the factor is held at zero; without
        // the max it would turn negative.
        case RATING_AGILITY: r = r * std::max(0, 100 - 3 * f / 2) / 100; break;
        // Speed loses points, not a share, so f at 40 costs 60 points and can take a slow player
        // below zero.
        case RATING_TOPSPEED: r -= 3 * f / 2; break;
        case RATING_AWARENESS: r = r * (100 - f / 2) / 100; break;
        case RATING_IMPORTANCE: break;
        case RATING_INJURY:
            if (f > 50)
                r /= 2;
            break;
        default: r = r * (100 - f) / 100; break;
        }
    }
    return r;
}

// "J.SMITH" shows as "SMITH"; any other name as it is.
static const char* modelname(const PlayerEntry& player)
{
    const char* name = player.name;
    size_t length = strnlen(name, sizeof(player.name));
    // Exactly one dot, in second place, is required: "J.R.SMITH" and "J." stay whole. The result
    // points into the roster entry and lasts no longer than it does.
    if (length > 2 && name[1] == '.' && std::count(name, name + length, '.') == 1)
        return name + 2;
    return name;
}

static void dressmodel(int side, int place, const TeamRecord& team, int rosterslot)
{
    if (!putplayerservices.setmodel)
        return;
    const PlayerEntry& player = team.players[rosterslot];
    int height = player.ratings[RATING_HEIGHT];
    int weight = player.ratings[RATING_WEIGHT];
    // This code replaces both the size setting and the arcade enlargement. Weight is stored
    // without its 145-pound base, so the scaling here and below acts on the stored part alone.
    if (putplayerservices.codeactive && putplayerservices.codeactive(77)) {
        height += side == 1 ? -10 : 15;
        weight += weight * 3 / 4;
    } else {
        int size = putplayerservices.setting ? putplayerservices.setting(SETTING_PLAYERSIZE) : 1;
        if (size == 0) {
            height = height * 3 / 4;
            weight = weight * 3 / 4;
        } else if (size == 2) {
            height += height / 4;
            weight += weight / 4;
        }
        if (arcadestyle()) {
            height += height / 12;
            weight += weight / 12;
        }
    }
    ModelDescription description{};
    description.name = modelname(player);
    description.jersey = player.jersey;
    description.side = uint8_t(side);
    description.position = uint8_t(PLAYER_poscode(player));
    description.appearance = player.ratings[RATING_UNNAMED20];
    description.state = team.playerstate[rosterslot][1];
    // Clamping must precede the narrowing: a stored weight of 200 raised to 350 becomes 255, where
    // a bare cast would wrap to 94.
    description.height = uint8_t(clampbyte(height));
    description.weight = uint8_t(clampbyte(weight));
    putplayerservices.setmodel(side, place, description);
}

void SUB_putplayer(int side, int place, int rosterslot)
{
    TeamRecord* team = TEAM_data(side);
    if (!team || place < 0 || place >= 11 || rosterslot < 0 || rosterslot >= ROSTER_SLOTS)
        return;
    FieldRatings* p = putplayerservices.ratings ? putplayerservices.ratings(side, place) : nullptr;
    if (p) {
        const PlayerEntry& player = team->players[rosterslot];
        auto rating = [&](int n) { return SUB_adjustedrating(side, place, rosterslot, n); };
        p->position = player.position;
        p->weight = player.ratings[RATING_WEIGHT];
        p->height = player.ratings[RATING_HEIGHT];
        p->handedness = player.ratings[RATING_HANDEDNESS];
        // Kept as plain ints so that the slider changes below act on unclamped values.
        int strength = rating(RATING_STRENGTH), agility = rating(RATING_AGILITY);
        int speed = rating(RATING_TOPSPEED), acceleration = rating(RATING_ACCELERATION);
        int awareness = rating(RATING_AWARENESS), breaktackle = rating(RATING_BREAKTACKLE);
        int tackle = rating(RATING_TACKLE);
        int skill = LeagueHooks.skilllevel ? LeagueHooks.skilllevel() : 2;
        // Stretches 85..255 back over 0..255: 155 becomes 105, and 85 or less becomes 0. Without
        // the hook the level counts as 2, so the stretch applies.
        if (skill != 3)
            awareness = awareness <= 85 ? 0 : (awareness - 85) * 3 / 2;
        int position = PLAYER_poscode(player);
        if (side == defenceside) {
            // Sliders are neutral at 5. A tackling slider of 8 adds 36 for any defender, while the
            // awareness slider touches the secondary alone.
            tackle = clampbyte(tackle + (slider(SLIDER_TACKLING) - 5) * 12);
            if (position >= POS_LCB && position <= POS_SS)
                awareness = clampbyte(awareness + (slider(SLIDER_AWARENESS) - 5) * 10);
        } else if (position == POS_HB || position == POS_FB) {
            int bonus = (slider(SLIDER_RBABILITY) - 5) * 12;
            awareness = clampbyte(awareness + bonus);
            agility = clampbyte(agility + bonus);
            speed = clampbyte(speed + bonus);
            acceleration = clampbyte(acceleration + bonus);
            breaktackle = clampbyte(breaktackle + bonus);
        }
        // The 8-bit fields hold at most 255 (arcade catch-up can pass it).
        p->strength = uint8_t(clampbyte(strength));
        p->agility = uint8_t(clampbyte(agility));
        // Speed and acceleration go into signed 16-bit fields without a clamp here, so values
        // outside 0..255 survive unless the back slider clamped them above.
        p->speed = int16_t(speed);
        p->acceleration = int16_t(acceleration);
        p->awareness = uint8_t(clampbyte(awareness));
        p->catching = uint8_t(clampbyte(rating(RATING_CATCHING)));
        p->carrying = uint8_t(clampbyte(rating(RATING_CARRYING)));
        p->throwpower = uint8_t(clampbyte(rating(RATING_THROWPOWER)));
        p->throwaccuracy = uint8_t(clampbyte(rating(RATING_THROWACCURACY)));
        p->kickpower = uint8_t(clampbyte(rating(RATING_KICKPOWER)));
        p->kickaccuracy = uint8_t(clampbyte(rating(RATING_KICKACCURACY)));
        p->breaktackle = uint8_t(clampbyte(breaktackle));
        p->tackle = uint8_t(clampbyte(tackle));
        p->importance = uint8_t(clampbyte(rating(RATING_IMPORTANCE)));
        p->passblock = uint8_t(clampbyte(rating(RATING_PASSBLOCK)));
        p->runblock = uint8_t(clampbyte(rating(RATING_RUNBLOCK)));
        p->toughness = uint8_t(clampbyte(rating(RATING_INJURY)));
    }
    team->onfield[place] = int16_t(rosterslot);
    dressmodel(side, place, *team, rosterslot);
    int position = PLAYER_poscode(team->players[rosterslot]);
    bool parked = putplayerservices.stepqueued && putplayerservices.stepqueued(side, place, 62);
    // Needs the exact position, unlike SUB_inposition: a left guard lined up at right guard counts
    // as in position but gets no volume placement.
    if (position >= POS_LT && position <= POS_RT && position == fieldposition(side, place) && !arcadestyle() &&
        !parked && putplayerservices.linemanvolume)
        putplayerservices.linemanvolume(side, place);
    // Both draws come from stream 0 whether or not a record is there, so that machines stay in step.
    int runnoise = int(RAND_range(0, 30, "putplayer run block")) - 15;
    // Subtracting 15 centres the draw, so 20 gives +5. Run block is drawn before tackle, and
    // swapping them would hand each the other's number.
    int tacklenoise = int(RAND_range(0, 30, "putplayer tackle")) - 15;
    if (p) {
        // The block was refilled from the roster above, so noise from an earlier call does not
        // build up.
        p->runblock = uint8_t(clampbyte(p->runblock + runnoise));
        p->tackle = uint8_t(clampbyte(p->tackle + tacklenoise));
    }
    if (arcadestyle() && putplayerservices.boostratings)
        putplayerservices.boostratings(side, place);
}

/*
 * Furnishes the field with posts, pole, pylons, props and sprite figures, and lends the main view
 * to a still camera aimed from the stadium's joints. SIDE_create fills the shared scenery record
 * first; SIDE_createfigures adds sprites to it later, and the hide, show and flip calls work on
 * what the record holds. The camera is a second CameraRec that takes over the view callback
 * between SIDE_startcamera and SIDE_endcamera, while the main camera's record waits to be resumed.
 * Cosmetic draws come from one random stream. The sideline codes are separate: they act on the
 * ball's and players' bodies each frame.
 */
#include "presentation/sideline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "assign/assign.h"
#include "engine/archive.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "league/customteams.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "league/stadiums.h"
#include "match/arcade.h"
#include "match/ball.h"
#include "match/collide.h"
#include "match/gamestart.h"
#include "match/hits.h"
#include "match/matchtypes.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/state.h"
#include "menus/ingamemenus.h"
#include "modes/codes.h"
#include "net/netstart.h"
#include "presentation/cameras.h"
#include "presentation/pylons.h"
#include "render/background.h"
#include "render/model.h"
#include "render/sprite.h"
#include "render/viewmirror.h"
#include "render/views.h"
#include "scene/fieldscene.h"
#include "scene/modelentries.h"
#include "scene/teamtextures.h"

static constexpr int32_t Y(double yards) { return int32_t(yards * YARD); }
// Props and figures are cosmetic: stream 2.
static constexpr uint32_t PROP_STREAM = 2;
static constexpr int32_t HALFSCALE = 0x8000;
static constexpr int32_t BENCHSCALE = 64 << 16, TABLESCALE = 16 << 16;
static constexpr uint16_t CAMERA_DEPTH = 32;
static constexpr int16_t SIDELINEMODE = 18;
// The fixed camera point of kind 6 (a network session's play calling): eye and look-at.
static constexpr int SIDE_FIXEDKIND = 6;
static constexpr int SIDE_KINDS = 9;
// The camera y, in world units, beyond which the goalpost it stands behind fades (about 59 yards).
static constexpr int32_t FADEFROM = 4531;
static constexpr int CODE_BOUNCE = 78, CODE_WRAP = 79;

// The goalpost's volumes: the base post and the two uprights, in sixteenths of a yard.
static constexpr VolumeShape POSTSHAPES[3] = {{0, 0, 0, 32, 8}, {-51, 0, 0, 48, 4}, {51, 0, 0, 48, 4}};

// Holds pointers to objects made in the game's lists. A goalpost, pole or pylon slot is null when
// its object could not be made; props and figures are packed from index 0, so their counts bound
// every loop over them.
static SideScenery scenery;
// Meaningful only while running is true; SIDE_camera hides it otherwise. camerakind keeps the last
// kind started even after the camera ends.
static CameraRec sidecamera;
static bool running;
static int camerakind;
static int panamount;
static ObjRecord* cameraobject;

const SideScenery& SIDE_scenery() { return scenery; }
CameraRec* SIDE_camera() { return running ? &sidecamera : nullptr; }
int SIDE_camerakind() { return camerakind; }
int SIDE_panamount() { return panamount; }

// Keeps the low 32 bits of a 64-bit result, so negating or doubling a coordinate wraps instead of
// overflowing a signed int. Negating -2147483648 gives 2147483648 in 64 bits, which comes back as
// -2147483648.
static int32_t wrap32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }
static bool practice() { return EntryModeWord == ENTRYMODE_PRACTICE; }
static int32_t propdraw(uint32_t n) { return int32_t(RAND_range(PROP_STREAM, n, RAND_HERE)); }

// Makes a model at one scale on all three axes and marks it active. Returns null when the object
// cannot be created, so callers must check before placing it.
static ObjRecord* makemodel(ObjList* list, uint32_t entry, uint32_t options, int32_t scale)
{
    const ModelCreateArgs args{options, nullptr, entry, GAME_modelarchive()};
    ObjRecord* object = OBJ_create(list, MODEL_OBJTYPE, &args);
    if (!object)
        return nullptr;
    setmodelflags(object);
    const int32_t scales[3] = {scale, scale, scale};
    setmodelscale(object, scales);
    object->flags |= OBJF_ACTIVE;
    return object;
}

// Angles count 4096 to a full turn: 1024 is a quarter and 2048 a half. The mask folds other values
// into one turn, so -1 becomes 4095.
static void setyaw(ObjRecord* object, int32_t yaw)
{
    const int16_t angles[3] = {0, 0, int16_t(yaw & 0xFFF)};
    setmodelrotation(object, angles);
}

// The side is read from the sign of x, so the position must be set before this call. The two
// facings are half a turn apart, and x = 0 counts as the positive side.
void SIDE_facefield(ObjRecord* figure)
{
    if (!figure)
        return;
    const int32_t facing = figure->pos[0] < 0 ? 1024 : 3072;
    // A sprite keeps its facing in its own instance data, whereas a model is turned through its
    // rotation angles.
    if (figure->type == OBJTYPE_SPRITE) {
        if (auto* sprite = static_cast<SpriteInstance*>(figure->data))
            sprite->facing = int16_t(facing);
        return;
    }
    setyaw(figure, facing);
}

static void makegoalposts(ObjList* list)
{
    for (int i = 0; i < SIDE_GOALPOSTS; i++) {
        ObjRecord* post = makemodel(list, MODEL_GOALPOST, MODEL_LIGHTONCE, HALFSCALE);
        scenery.goalposts[i] = post;
        if (!post)
            continue;
        // Post 0 stands at the positive end and post 1 at the negative end, turned half round so
        // that the two are opposed.
        post->pos[1] = i == 0 ? Y(62.25) : -Y(62.25);
        setyaw(post, i == 0 ? 0 : 2048);
        post->flags |= 0x5;
        post->friction = 300;
        post->physics2 = 100;
        post->flags |= BODY_COLLIDES;
        // The offsets put the uprights 51/16, about 3.2 yards, to either side of the base. If a
        // volume cannot be attached the rest are skipped, but the post still stands and fades.
        for (const VolumeShape& shape : POSTSHAPES) {
            CollisionVolume* volume = COLLIDE_attach(post, VOLUME_GOALPOST);
            if (!volume)
                break;
            volume->dx = shape.dx;
            volume->dy = shape.dy;
            volume->zlow = shape.zlow;
            volume->zhigh = shape.zhigh;
            volume->radius = shape.radius;
        }
        post->update = SIDE_goalpostfade;
    }
}

static void makepylons(ObjList* list)
{
    static constexpr double ROWS[4] = {-60, -50, 50, 60};
    // The low bit of i picks the sideline and i / 2 the row: pylon 5 goes to x = +25.11 yards and
    // y = ROWS[2] = 50 yards. That x lies just outside the 25 yards at which the sideline codes
    // act.
    for (int i = 0; i < SIDE_PYLONS; i++) {
        ObjRecord* pylon = makemodel(list, MODEL_PYLON, MODEL_LIGHTALWAYS, HALFSCALE);
        scenery.pylons[i] = pylon;
        if (!pylon)
            continue;
        pylon->pos[0] = (i & 1) ? Y(25.11) : -Y(25.11);
        pylon->pos[1] = Y(ROWS[i / 2]);
        PYLON_setup(pylon);
    }
}

// The sideline x of the stadium (its joint 8), clamped into the given yards.
static int32_t sidelinex(int32_t limit)
{
    int32_t first[3] = {}, second[3] = {};
    const ObjRecord* stadium = FIELD_objects().stadium;
    // Without a stadium model, or when the model lacks the joint, the built-in joint table serves.
    // Its values are in yards and are scaled to field units here.
    if (!stadium || !getmodeljoint(stadium, STADJOINT_SIDELINE, first, second))
        first[0] = int32_t(STADIUM_JOINTS[STADJOINT_SIDELINE].first[0] * float(YARD));
    return std::clamp(first[0], -limit * YARD, limit * YARD);
}

static void makeprops(ObjList* list)
{
    const int32_t x = sidelinex(35);
    struct Kind {
        uint32_t entry;
        int count;
        int32_t x, scale;
    };
    // Benches stand half a yard lower in x than the tables, measured before the sign is flipped
    // for the other sideline. The drawn y positions are independent, so props may share a stretch
    // of sideline.
    const Kind kinds[2] = {{MODEL_BENCH, SIDE_BENCHES, x - YARD / 2, BENCHSCALE}, {MODEL_DRINKSTABLE, SIDE_TABLES, x, TABLESCALE}};
    for (const Kind& kind : kinds)
        for (int i = 0; i < kind.count; i++) {
            // Drawn before the model is made, so a failed creation uses up the same number of
            // draws as a successful one. A draw of 0 gives y = -12 yards and a draw of 20 gives 8
            // yards.
            const int32_t y = (propdraw(34) - 12) * YARD;
            ObjRecord* prop = makemodel(list, kind.entry, MODEL_LIGHTONCE, kind.scale);
            if (!prop)
                continue;
            // The array has room for SIDE_BENCHES + SIDE_TABLES entries, exactly what the loops
            // can add, provided propcount started at zero as SIDE_create leaves it.
            scenery.props[scenery.propcount++] = prop;
            prop->pos[0] = (i & 1) ? kind.x : -kind.x;
            prop->pos[1] = y;
            SIDE_facefield(prop);
        }
}

void SIDE_create()
{
    // Forgets the previous objects without destroying them; only the pointers and counts are
    // cleared.
    scenery = SideScenery{};
    // Set before the list is checked, so the ball has its goal plane even when no scenery can be
    // made.
    ball.goalplaney = 60 * YARD;
    ObjList* list = GAME_objectlist();
    if (!list)
        return;
    makegoalposts(list);
    scenery.pole = makemodel(list, MODEL_SIDELINEPOLE, MODEL_LIGHTONCE, HALFSCALE);
    if (scenery.pole) {
        scenery.pole->pos[0] = -Y(25.3);
        setyaw(scenery.pole, 1024);
    }
    makepylons(list);
    if (!practice() && !STAD_isfantasy())
        makeprops(list);
}

// ---------------------------------------------------------------------------------------------
// The sideline figures

// Teams without a bench group of their own on the sideline.
static constexpr uint8_t NOBENCH[] = {0,   15,  17,  18,  28,  29,  31,  32,  38,  43,  56,  62,  66,
                                      71,  74,  77,  78,  86,  94,  98,  102, 103, 105, 108, 111, 118,
                                      123, 128, 139, 146, 190, 194, 205, 207, 208, 218, 219};
// Stadiums where the first-built team's bench group stands too.
static constexpr uint16_t BENCHSTADIUMS[] = {31, 34, 37, 38, 52, 53, 54};
// The figures' size: 64-pixel pictures of 83 inches.
static constexpr int32_t FIGURESCALE = -47513;

// One buffer per side, so building one team's colours does not overwrite the other's.
static uint16_t figurepalette[2][FIGPALETTE_COUNT];

static bool fantasyteam(uint16_t id) { return id >= 179 && id <= 189; }

// The exclusion list wins over everything else. A team built second then qualifies in any stadium,
// while the team built first also needs the stadium to be listed. Id 0, which sidefigures uses for
// a missing team, is excluded.
static bool benchqualifies(uint16_t teamid, bool builtfirst)
{
    for (uint8_t id : NOBENCH)
        if (teamid == id)
            return false;
    if (!builtfirst)
        return true;
    for (uint16_t id : BENCHSTADIUMS)
        if (STAD_id == id)
            return true;
    return false;
}

// A custom team's option bit: no uniform colours stored yet (its base team's palettes serve).
static constexpr uint16_t CUSTOM_NOCOLOURS = 0x4;

// Colours are laid down in layers: zeros, the figure bank's template, the team's range from entry
// 1, then the skin range up to the end. A source that is missing or too short leaves the layer
// below it showing.
void SIDE_figurecolours(const TeamRecord* team, uint16_t out[FIGPALETTE_COUNT])
{
    std::fill(out, out + FIGPALETTE_COUNT, uint16_t(0));
    // The bank must hold enough 16-colour palettes and their bytes must end inside it. The sum is
    // done in 64 bits so that a large offset cannot wrap round and pass the test.
    if (const SeqBank* bank = getspriteseq(SPRITEBANK_SIDELINE);
        bank && bank->palettecount >= FIGPALETTE_COUNT / 16 &&
        uint64_t(bank->palettes) + 2u * FIGPALETTE_COUNT <= bank->size)
        for (uint32_t i = 0; i < FIGPALETTE_COUNT; i++) {
            // Bank entries keep red in the low bits, the registered palette in the high.
            const uint8_t* at = bank->data + bank->palettes + 2 * i;
            const uint16_t c = uint16_t(at[0] | at[1] << 8);
            // Swaps the top and bottom five bits and keeps the middle five: 0x001F becomes 0x7C00,
            // and 0x03E0 stays as it is. Bit 15 is dropped.
            out[i] = uint16_t((c & 31) << 10 | (c & 0x3E0) | (c >> 10 & 31));
        }
    // Copies entries from up to but not including to out of a stored 256-colour palette, at the
    // same indices. The size check comes before the read, and an entry that was obtained is
    // released again.
    auto take = [&](uint16_t archive, uint32_t entry, uint32_t from, uint32_t to) {
        if (archive == ARC_NONE || entry >= ARC_entrycount(archive) || ARC_entrysize(archive, entry) < 2 * FIGPALETTE_COUNT)
            return;
        if (const auto* data = static_cast<const uint8_t*>(ARC_getentry(archive, entry))) {
            for (uint32_t i = from; i < to; i++)
                out[i] = uint16_t(data[2 * i] | data[2 * i + 1] << 8);
            ARC_releaseentry(archive, entry);
        }
    };
    if (team) {
        const uint16_t id = team->header.teamid;
        const CustomTeam* custom = iscustomteam(id) ? getcustomteam(id) : nullptr;
        // Stays null for a stock team and for a custom team with no stored colours, which sends
        // both to the archive palettes below. The low bit of uniform picks one of two sets.
        const uint8_t* colours =
            custom && !(custom->options & CUSTOM_NOCOLOURS) ? getcustomteamuniform(id, team->uniform & 1) : nullptr;
        if (colours) {
            // 32-bit colours, blue first.
            for (uint32_t i = 1; i < FIGPALETTE_TEAMEND; i++) {
                // Each stored colour takes four bytes, of which three are used, cut from eight
                // bits to five. Bytes FF 80 00 give blue 31, green 16 and red 0, packed as 0x021F.
                const uint8_t* c = colours + 4 * i;
                out[i] = uint16_t((c[2] >> 3) << 10 | (c[1] >> 3) << 5 | (c[0] >> 3));
            }
        } else {
            int opened = 0;
            const uint16_t igt = ARC_openshared("igt.dat", 76368, &opened);
            const uint32_t art = uint32_t(getuniformslotkind(getuniformteam(id)));
            // Palettes come in pairs per uniform art: art 3 with an odd uniform reads entry
            // IGTART_PALETTE1 + 7.
            take(igt, IGTART_PALETTE1 + 2 * art + (team->uniform & 1), 1, FIGPALETTE_TEAMEND);
            // The archive may already be open for another user, so it is closed only if this call
            // opened it.
            if (opened)
                ARC_close(igt);
        }
        // Applied after the team colours, for stock and custom teams alike.
        take(GAME_modelarchive(), MODELART_SKINTONE0, PAL_SKIN, FIGPALETTE_COUNT);
    }
    // The team and skin copies do not reach entry 0 when they start above it, but the template may
    // have filled it, so it is cleared last.
    out[0] = 0;
}

// The side's figure palette, registered.
static int32_t teampalette(int side, const TeamRecord* team)
{
    SIDE_figurecolours(team, figurepalette[side]);
    return allocspritepalette(FIGPALETTE_COUNT, figurepalette[side]);
}

// A figure, unless the sprite pool is down to the reserve's blocks (a team's figures leave the chain
// crew's free).
static ObjRecord* makefigure(ObjList* list, uint32_t sequence, int32_t palette, uint32_t variant, bool mirror,
                             uint32_t reserve = SIDE_CREWFIGURES)
{
    // Team figures stop while SIDE_CREWFIGURES blocks are still free: with 6 left a team figure is
    // refused, but a crew figure, which passes a reserve of 0, can still be made.
    if (scenery.figurecount >= SIDE_MAXFIGURES || OBJ_freeblocks(OBJTYPE_SPRITE) <= reserve)
        return nullptr;
    const bool officials = sequence > SPRITESEQ_SIDELINELAST;
    SpriteCreateArgs args{};
    args.bank = getspriteseq(officials ? SPRITEBANK_SIDEOFFICIALS : SPRITEBANK_SIDELINE);
    if (!args.bank)
        return nullptr;
    // Sequence numbers run on across two banks, while each bank counts from zero. The first number
    // after SPRITESEQ_SIDELINELAST therefore becomes sequence 0 of the officials' bank.
    args.sequence = sequence - (officials ? SPRITESEQ_SIDELINELAST + 1 : SPRITESEQ_SIDELINEFIRST);
    args.step = uint16_t(variant);
    // A negative palette, passed for the chain crew or returned by a failed registration, is
    // handed on as 255.
    args.palette = uint8_t(palette < 0 ? 255 : palette);
    args.options = SPRITE_ANCHORBOTTOM;
    ObjRecord* figure = OBJ_create(list, OBJTYPE_SPRITE, &args);
    if (!figure)
        return nullptr;
    setspritescaleh(figure, FIGURESCALE);
    setspritescalev(figure, FIGURESCALE);
    if (mirror)
        if (auto* sprite = static_cast<SpriteInstance*>(figure->data))
            sprite->flags |= SPRITE_MIRRORED;
    // Only figures that were made are counted, so the array has no gaps and sidefigures can place
    // its own by index.
    scenery.figures[scenery.figurecount++] = figure;
    return figure;
}

// Accepts null so that callers can pass makefigure's result straight in. The position is written
// to both the object and its sprite instance, which holds its own, and the facing is set last
// because it depends on x.
static void stand(ObjRecord* figure, int32_t x, int32_t y)
{
    if (!figure)
        return;
    figure->pos[0] = x;
    figure->pos[1] = y;
    figure->pos[2] = 0;
    if (auto* sprite = static_cast<SpriteInstance*>(figure->data))
        std::copy_n(figure->pos, 3, sprite->pos);
    SIDE_facefield(figure);
}

static void stadiumjoint(uint32_t joint, int32_t first[3], int32_t second[3])
{
    const ObjRecord* stadium = FIELD_objects().stadium;
    if (stadium && getmodeljoint(stadium, joint, first, second))
        return;
    for (int i = 0; i < 3; i++) {
        first[i] = int32_t(STADIUM_JOINTS[joint].first[i] * float(YARD));
        second[i] = int32_t(STADIUM_JOINTS[joint].second[i] * float(YARD));
    }
}

// A spot along a side's sideline: drawn out from the sideline x and along 50 yards about its point.
static void sidelinespot(int32_t sidex, int32_t pointy, int32_t* x, int32_t* y)
{
    // The draws are in sixteenths of a yard. A first draw of 32 stands the figure 2 yards further
    // out, away from the centre on either side; a second draw of 400 is 25 yards, which the
    // subtraction cancels, leaving y at the point itself.
    const int32_t out = propdraw(64) << 16;
    *x = sidex < 0 ? sidex - out : sidex + out;
    *y = (propdraw(800) << 16) + pointy - 25 * YARD;
}

// Makes up to SIDE_SIDEFIGURES figures for one team, then places them by the order they were made.
// The bench group is made first so that it takes the line at the bench; without it the first six
// others (773, three of 774, two of 769) stand there instead.
static void sidefigures(ObjList* list, int side, bool builtfirst)
{
    const TeamRecord* team = TEAM_data(side);
    const uint16_t teamid = team ? team->header.teamid : 0;
    const int32_t palette = teampalette(side, team);
    const int first = scenery.figurecount;
    const bool covered = (ENV_weather == 1 || ENV_weather == 3) && (STAD_record(STAD_id).flags & 1);
    if (!covered && benchqualifies(teamid, builtfirst)) {
        makefigure(list, SPRITESEQ_SIDELINEFIRST, palette, 0, false);
        // The first bench figure has variant 0 and the other five a random one. The remainder
        // keeps the variant in 0 to 9: a draw of 9 gives 10 % 10 = 0.
        for (int i = 1; i < 6; i++)
            makefigure(list, SPRITESEQ_SIDELINEFIRST, palette, uint32_t(1 + propdraw(10)) % 10, false);
    }
    makefigure(list, 773, palette, 0, false);
    // The first of the three is never mirrored and, because the test stops at i > 0, uses no draw.
    for (int i = 0; i < 3; i++)
        makefigure(list, 774, palette, 0, i > 0 && propdraw(2) != 0);
    for (uint32_t sequence : {769u, 770u, 771u}) {
        makefigure(list, sequence, palette, 0, false);
        for (int i = 0; i < 6; i++)
            makefigure(list, sequence, palette, 0, propdraw(2) != 0);
    }
    // Fills up with 772: a full bench group, the 4 above and 3 x 7 make 31, so 3 more are added,
    // or 9 without the bench group. A refused figure ends the loop too; otherwise a dry sprite
    // pool would keep it running for ever.
    while (scenery.figurecount - first < SIDE_SIDEFIGURES && makefigure(list, 772, palette, 0, propdraw(2) != 0)) {
    }
    // The first six stand in a line from the bench point; the others about the sideline.
    int32_t benchfrom[3], benchto[3], point[3], unused[3];
    stadiumjoint(side == 0 ? STADJOINT_BENCH0 : STADJOINT_BENCH1, benchfrom, benchto);
    stadiumjoint(STADJOINT_SIDELINE, point, unused);
    // Only the direction from one bench point to the other matters. Subtracting in 64 bits and
    // halving keeps the result within 32 bits.
    const int32_t bench[2] = {int32_t((int64_t(benchto[0]) - benchfrom[0]) >> 1),
                              int32_t((int64_t(benchto[1]) - benchfrom[1]) >> 1)};
    int32_t step[2];
    // The step is 2 yards long, so figure 3 of the line stands 6 yards from the bench point.
    PHYS_polartovec((PHYS_vectoangle(bench) + 1023) & 0xFFF, step, 2 * YARD);
    // Side 1 keeps the sign of the joint's x and side 0 takes the opposite one, which puts the
    // teams on opposite sidelines.
    const int32_t sidex = std::clamp(point[0], -34 * YARD, 34 * YARD) * (side == 0 ? -1 : 1);
    for (int i = first; i < scenery.figurecount; i++) {
        const int n = i - first;
        if (n < 6) {
            stand(scenery.figures[i], benchfrom[0] + n * step[0], benchfrom[1] + n * step[1]);
            continue;
        }
        int32_t x, y;
        sidelinespot(sidex, point[1], &x, &y);
        stand(scenery.figures[i], x, y);
    }
}

void SIDE_createfigures(ObjList* list)
{
    // Cleared before the tests below, so a match without figures does not keep the last match's
    // pointers.
    scenery.figurecount = 0;
    const TeamRecord* teams[2] = {TEAM_data(0), TEAM_data(1)};
    if (!list || practice() || STAD_isfantasy() || !teams[0] || !teams[1] || fantasyteam(teams[0]->header.teamid) ||
        fantasyteam(teams[1]->header.teamid))
        return;
    // The second team first.
    sidefigures(list, 1, true);
    sidefigures(list, 0, false);
    int32_t point[3], unused[3];
    stadiumjoint(STADJOINT_SIDELINE, point, unused);
    const int32_t sidex = std::clamp(point[0], -34 * YARD, 34 * YARD);
    int n = 0;
    for (uint32_t sequence : {775u, 776u, 777u})
        for (int i = 0; i < 2; i++, n++) {
            ObjRecord* figure = makefigure(list, sequence, -1, 0, false, 0);
            int32_t x, y;
            sidelinespot((n & 1) ? sidex : -sidex, point[1], &x, &y);
            stand(figure, x, y);
        }
    // The figures are made even with the setting off, so SIDE_showall can bring them out later
    // without creating anything.
    if (!USET_byte(USET_SIDELINES))
        SIDE_hideall();
}

// Touches only the active bit of props and figures, leaving their other flags alone. Goalposts,
// pole and pylons are not affected.
static void setprops(bool on)
{
    for (int i = 0; i < scenery.propcount; i++)
        if (ObjRecord* prop = scenery.props[i])
            prop->flags = on ? (prop->flags | OBJF_ACTIVE) : (prop->flags & ~OBJF_ACTIVE);
    for (int i = 0; i < scenery.figurecount; i++)
        if (ObjRecord* figure = scenery.figures[i])
            figure->flags = on ? (figure->flags | OBJF_ACTIVE) : (figure->flags & ~OBJF_ACTIVE);
}

void SIDE_hideall()
{
    if (!practice())
        setprops(false);
}

void SIDE_showall()
{
    if (!practice() && USET_byte(USET_SIDELINES))
        setprops(true);
}

// ---------------------------------------------------------------------------------------------
// The goalpost fade

void SIDE_goalpostfade(ObjRecord* post)
{
    const ViewRec* view = GAME_mainview();
    if (!post || !view)
        return;
    const bool mirrored = viewmirrored(view);
    // A mirrored view holds its position negated, so the sign is turned back before comparing with
    // the post's end of the field.
    const int32_t cameray = mirrored ? -int32_t(view->worldpos[1]) : view->worldpos[1];
    const bool negative = post->pos[1] < 0;
    int32_t n = -1;
    if (negative && cameray < -FADEFROM)
        n = uint16_t(-FADEFROM - cameray);
    else if (!negative && cameray > FADEFROM)
        n = uint16_t(cameray - FADEFROM);
    // Alpha drops by one for every two units past FADEFROM and stops at 128. A camera y of 4631
    // gives n = 100 and alpha 205; from 4785 on it is 128. A post the camera is not behind gets
    // 255 again on each call.
    setmodelalpha(post, uint8_t(n < 0 ? 255 : 255 - std::min(n / 2, 127)));
}

// ---------------------------------------------------------------------------------------------
// The sideline camera

static void setscales(int32_t h, int32_t v, int32_t depth)
{
    ViewRec* view = GAME_mainview();
    if (!view)
        return;
    setviewscales(view, h, v);
    if (depth >= 0)
        view->depth = uint16_t(depth);
}

// The eye and the point it looks at for a kind; false when the stadium has no such camera point.
static bool camerapoints(int kind, int32_t eye[3], int32_t look[3])
{
    // Handled first because it needs no stadium. The look-at is straight above the eye, so
    // placecamera finds no horizontal distance and uses the level pitch of 1024.
    if (kind == SIDE_FIXEDKIND) {
        const int32_t e[3] = {0, 0, 5 * YARD}, l[3] = {0, 0, 6 * YARD};
        std::memcpy(eye, e, sizeof e);
        std::memcpy(look, l, sizeof l);
        return true;
    }
    if (kind < 0 || kind >= SIDE_KINDS)
        return false;
    // In this network state the synced placements replace the local stadium's joints for the kinds
    // they cover. Each has four values, of which the first three (12 bytes) are copied.
    if (NET_isstate(1) && kind < STADIUM_PLACEMENTS) {
        int32_t a[4], b[4];
        getsyncedplacement(a, b, kind);
        std::memcpy(eye, a, 12);
        std::memcpy(look, b, 12);
        return true;
    }
    const ObjRecord* stadium = FIELD_objects().stadium;
    // The kind doubles as the joint number, and the joint's two points are the eye and the
    // look-at.
    return stadium && getmodeljoint(stadium, uint32_t(kind), eye, look);
}

static void placecamera(CameraRec* camera, const int32_t eyein[3], const int32_t lookin[3])
{
    for (int i = 0; i < 3; i++) {
        camera->cposvel[i] = camera->cposacc[i] = 0;
        camera->cangvel[i] = camera->cangacc[i] = 0;
    }
    camera->cangvel[1] = 2;
    camera->cangacc[1] = 60;
    camera->param = 0;
    camera->bounds[0] = camera->bounds[2] = -150 * YARD;
    camera->bounds[1] = camera->bounds[3] = 150 * YARD;
    // The stadium's points stand still when the field is mirrored, but a mirrored view negates x and
    // y of the position it is given: the position is handed over negated so that the eye stays on its
    // point. The angles are the view's own and come from the points as they are (from negated points
    // the shot would look the other way, into the stands).
    int32_t eye[3], look[3];
    const bool mirrored = viewmirrored(camera->view);
    for (int i = 0; i < 3; i++) {
        // Current and destination positions are set alike with no velocity, so the shot begins at
        // rest on its point instead of gliding there.
        camera->viewpos[i] = camera->destpos[i] = (i < 2 && mirrored) ? wrap32(-int64_t(eyein[i])) : eyein[i];
        camera->viewvel[i] = 0;
        // Clearing the low 12 bits rounds downwards for either sign: 4100 becomes 4096 and -1
        // becomes -4096. Only the angles use these values; the position keeps its full precision.
        eye[i] = eyein[i] & ~4095;
        look[i] = lookin[i] & ~4095;
    }
    // The angles from the rounded points, the horizontal distance an integer square root in
    // sixteenths of a yard.
    const int64_t dx = (int64_t(look[0]) - eye[0]) >> 16, dy = (int64_t(look[1]) - eye[1]) >> 16;
    // The floating-point root is only a first guess. The loops settle it on the largest d whose
    // square does not exceed the sum: offsets 3 and 4 give 5, and offsets 2 and 2 (sum 8) give 2.
    int64_t d = int64_t(std::sqrt(double(dx * dx + dy * dy)));
    while (d * d > dx * dx + dy * dy)
        d--;
    while ((d + 1) * (d + 1) <= dx * dx + dy * dy)
        d++;
    const int32_t dz = int32_t((int64_t(look[2]) - eye[2]) >> 16);
    const int32_t flat[2] = {int32_t(dx), int32_t(dy)};
    const int32_t yaw = PHYS_vectoangle(flat) & 0xFFF;
    // The pitch is the heading of (horizontal distance, rise from the eye to the look-at): level at
    // 1024, more looking down. Taken the other way round (height first) the heading reads the few
    // yards of height as no offset at all and every stadium shot stood level, over the field into the
    // stands and roof. A look-at straight above or below the eye has no heading: the shot stays level.
    const int32_t tilt[2] = {int32_t(std::min<int64_t>(d, INT32_MAX)), dz};
    const int32_t pitch = d > 0 ? PHYS_vectoangle(tilt) & 0xFFF : 1024;
    const int16_t angles[3] = {int16_t(pitch), 0, int16_t(yaw)};
    for (int i = 0; i < 3; i++) {
        camera->viewangle[i] = camera->destangle[i] = angles[i];
        camera->anglevel[i] = 0;
    }
}

void SIDE_startcamera(ObjRecord* object, int kind)
{
    // Ending any earlier shot first hands the view back to the main camera and zeroes panamount,
    // which kind 1 relies on because it does not set it.
    SIDE_endcamera();
    // Done before the checks, so a start that is refused still leaves the view at its normal
    // scales and depth.
    setscales(VIEWSCALE_UNIT, VIEWSCALE_UNIT, CAMERA_DEPTH);
    int32_t eye[3], look[3];
    if (!object || !camerapoints(kind, eye, look))
        return;
    // Fields not set below take the main camera's values. The main camera's own record is not
    // changed, so SIDE_endcamera can resume it.
    std::memcpy(&sidecamera, &maincamera, sizeof sidecamera);
    sidecamera.view = GAME_mainview();
    sidecamera.mode = sidecamera.basemode = SIDELINEMODE;
    sidecamera.value = 0;
    sidecamera.target = sidecamera.basetarget = nullptr;
    sidecamera.flags = 0;
    setviewcallback(GAME_mainview(), CAM_viewcallback, &sidecamera);
    camerakind = kind;
    sidecamera.misc0 = kind;
    cameraobject = object;
    placecamera(&sidecamera, eye, look);
    // Main camera mode 5 keeps this body hidden; it is shown for the sideline shot, and
    // SIDE_endcamera hides it again if the mode is still 5.
    if (maincamera.mode == 5)
        if (ObjRecord* hidden = CAM_helmetbody())
            hidden->flags |= OBJF_ACTIVE;
    setbgsideline(1);
    running = true;
    if (kind == 0) {
        setscales(4608, 4608, -1);
        panamount = 1;
    } else if (kind == 1) {
        setscales(5888, 5888, -1);
    } else {
        ViewRec* view = GAME_mainview();
        // Passes the view's current first scale back in, so only the second one changes, and sets
        // depth 8 in place of 32.
        setscales(view ? view->scales[0] : VIEWSCALE_UNIT, 6144, 8);
        panamount = 0;
    }
}

// Can be called with no shot running: then only the pan amount is cleared.
void SIDE_endcamera()
{
    if (running) {
        // The view is handed back before the sideline camera is reset, so its callback no longer
        // refers to that record.
        setviewcallback(GAME_mainview(), CAM_viewcallback, &maincamera);
        CAM_reset(&sidecamera);
        // Turning and gliding are cancelled before the step, so the main camera does not carry on
        // a movement begun before the shot.
        maincamera.flags &= uint16_t(~(CAMF_TURNING | CAMF_GLIDING));
        CAM_step(&maincamera);
        if (maincamera.mode == 5)
            if (ObjRecord* hidden = CAM_helmetbody())
                hidden->flags &= ~OBJF_ACTIVE;
        setscales(VIEWSCALE_UNIT, VIEWSCALE_UNIT, CAMERA_DEPTH);
        setbgsideline(0);
        if (EntryModeWord == ENTRYMODE_DEMO)
            CAM_holdstyle();
        running = false;
        cameraobject = nullptr;
    }
    panamount = 0;
}

bool SIDE_iscamera() { return running; }

void SIDE_clearcamera()
{
    running = false;
    cameraobject = nullptr;
}

void SIDE_camerastep(CameraRec* camera)
{
    // Moves the wanted yaw by panamount per step, a full turn in 4096 steps for kind 0 and no
    // movement for the others. The mask carries 0 on to 4095.
    if (MenuOpenFlag && camera)
        camera->destangle[2] = int16_t((camera->destangle[2] - panamount) & 0xFFF);
}

// ---------------------------------------------------------------------------------------------
// The sideline codes and the flip

void SIDE_sidelinebody(ObjRecord* body, PlayerRec* player, bool wrap)
{
    if (!body || (body->pos[0] >= -25 * YARD && body->pos[0] <= 25 * YARD))
        return;
    if (wrap) {
        // Lands half a yard inside the 25-yard limit, so the body is not caught again at once. One
        // at -25.2 yards goes to +24.5 and, still moving left, runs towards the centre.
        body->pos[0] = body->pos[0] < 0 ? Y(24.5) : -Y(24.5);
        return;
    }
    // Bounce only while it still moves outwards.
    if ((body->pos[0] < 0) != (body->vel[0] < 0) || body->vel[0] == 0)
        return;
    body->vel[0] = wrap32(-int64_t(body->vel[0]));
    if (!player)
        return;
    ASSIGN_clear(player);
    // The player is thrown up as fast as he was moving outwards. This is taken before the doubling
    // below: a sideways speed of -3 on the ground becomes 3 with 3 upwards, then 6 sideways with
    // still 3 upwards.
    body->vel[2] = wrap32(std::abs(int64_t(body->vel[0])));
    if (body->pos[2] == 0 && !arcademode) {
        body->vel[0] = wrap32(int64_t(body->vel[0]) * 2);
        body->vel[1] = wrap32(int64_t(body->vel[1]) * 2);
    }
    PLAYER_downandinjury(player);
    if (arcademode)
        ARCADE_attach(player, 64, 0, 0x78c00000);
}

void SIDE_sidelinebounce()
{
    // Wrapping wins when both codes are on.
    const bool wrap = CODE_isactive(CODE_WRAP);
    if ((!wrap && !CODE_isactive(CODE_BOUNCE)) || !PLAYER_balllive())
        return;
    // The ball passes no player, so a bounce only reverses its sideways speed; the knock-down part
    // is skipped.
    SIDE_sidelinebody(BALL_body(), nullptr, wrap);
    for (int side = 0; side < 2; side++)
        for (int slot = 0; slot < 11; slot++)
            if (PlayerRec* player = PLAYER_get(side, slot))
                SIDE_sidelinebody(player->body, player, wrap);
}

// Negating x and y makes the two posts swap ends and puts the pole on the other sideline; a second
// call undoes it. The pylons are left out because their eight spots are already symmetric about
// both axes.
void SIDE_flip()
{
    ObjRecord* mirrored[SIDE_GOALPOSTS + 1] = {scenery.goalposts[0], scenery.goalposts[1], scenery.pole};
    for (ObjRecord* object : mirrored) {
        if (!object)
            continue;
        object->pos[0] = wrap32(-int64_t(object->pos[0]));
        object->pos[1] = wrap32(-int64_t(object->pos[1]));
    }
}

/*
 * Ties controllers to the players they hold by keeping display objects (rings, indicators, labels,
 * receiver icons) in step with the match. The per-tick marker routine turns the controlled players
 * and the ball carrier into target bytes in gamestate.markertargets. JOY_updatelabels then moves
 * the rings under those targets and hangs the labels on them, and the indicator routine shows an
 * indicator only where the ring of the same number is shown. The receiver picked by the stick,
 * button names and the aim arrow's angle are worked out here too. Pictures and label texts are
 * cached and set again only when they change.
 */
#include "match/fieldmarks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/frameclock.h"
#include "engine/controllers.h"
#include "engine/environment.h"
#include "engine/objects.h"
#include "frontend/frontend.h"
#include "league/players.h"
#include "match/ball.h"
#include "assign/assign.h"
#include "match/coachmode.h"
#include "match/humancontrol.h"
#include "presentation/cameras.h"
#include "match/gamestart.h"
#include "match/hotroutes.h"
#include "match/coachmode.h"
#include "match/humancontrol.h"
#include "match/matchinput.h"
#include "match/playcalls.h"
#include "match/matchtypes.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/state.h"
#include "assign/offence.h"
#include "menus/ingamemenus.h"
#include "presentation/cameras.h"
#include "render/viewmirror.h"
#include "scene/fieldscene.h"
#include "scene/indicator.h"
#include "scene/labels.h"
#include "render/textslots.h"
#include "ui/sequences.h"

// The other fields start at zero, so every object pointer is null until the create functions run;
// show and destroy both accept null.
FieldMarks fieldmarks = {.receivericonoption = 1};

static constexpr uint8_t COLOURS[MARK_RINGS][3] = {
    {179, 93, 0}, {161, 156, 0}, {234, 20, 20}, {0, 120, 156},
    {0, 24, 148}, {98, 98, 98}, {161, 6, 161}, {81, 0, 171},
};
static constexpr int OBJTYPE_INDICATOR = 4;
static constexpr int OBJTYPE_LABEL = 5;
static constexpr int OBJTYPE_METER = 17;
static constexpr int32_t ACTION_PITCHED = 43;      // the carrier pitching the ball: no ring
static constexpr uint32_t MOUSEPOINTER = 0x2;      // a mouse steering with its pointer
static constexpr int16_t KEYBOARDPICTURES[MARK_ICONS] = {0x100, 0x101, 0x102, 0x104, 0x105};
static constexpr uint8_t STEP_HANDOFF = 37;
static constexpr int32_t ISOCAM_HIDESMARKERS = 5;

static bool coachmode() { return CTRL_issaved(); }
static bool onfield(const PlayerRec* p) { return p && p->side <= 1 && p->slot < MATCH_SIDEPLAYERS; }
// Packs side and slot into one byte: side 0 keeps its slot number, side 1 adds MATCH_SIDEPLAYERS.
// It expects a player that passes onfield; targetplayer reverses it.
static uint8_t targetbyte(const PlayerRec* p) { return uint8_t(p->slot + (p->side == 1 ? MATCH_SIDEPLAYERS : 0)); }

static PlayerRec* targetplayer(uint8_t target)
{
    // Bytes from MATCH_PLAYERS up mean no player, which is how MARK_NOTARGET comes out as null.
    if (target >= MATCH_PLAYERS)
        return nullptr;
    return gamestate.players[target / MATCH_SIDEPLAYERS][target % MATCH_SIDEPLAYERS];
}

static void show(ObjRecord* object, bool on)
{
    if (!object)
        return;
    if (on)
        OBJ_activate(object);
    else
        OBJ_deactivate(object);
}

static bool shown(const ObjRecord* object) { return object && (object->flags & OBJF_ACTIVE); }

// ---------------------------------------------------------------------------------------------
// Controller list

int JOY_listindex(int position)
{
    // The last byte of the list is kept for the end mark and is refused as a position.
    if (position < 0 || position >= int(sizeof ctrlactive) - 1)
        return -1;
    // Every byte up to the position is checked for the end mark, since what lies behind the mark
    // does not belong to the list.
    for (int i = 0; i <= position; i++)
        if (ctrlactive[i] == CTRLLIST_END)
            return -1;
    return ctrlactive[position] < MATCH_CONTROLLERS ? ctrlactive[position] : -1;
}

int JOY_listposition(int controller)
{
    for (int i = 0; i < int(sizeof ctrlactive) && ctrlactive[i] != CTRLLIST_END; i++)
        if (ctrlactive[i] == controller)
            return i;
    return -1;
}

int32_t JOY_stickdir(int controller)
{
    if (controller < 0 || controller >= MATCH_CONTROLLERS)
        return -1;
    const CtrlInput& input = gamestate.inputs[controller];
    if (input.x == 16 && input.y == 16)
        return -1;
    // Both axes rest at 16 and y is turned round, so x 16, y 0 becomes the vector (0, 16 << 16).
    // The camera's facing is added afterwards and the mask wraps the sum to 0..4095.
    const int32_t v[2] = {(int32_t(input.x) - 16) << 16, (16 - int32_t(input.y)) << 16};
    return (PHYS_vectoangle(v) + CAM_teamfacing(0, controller)) & 0xFFF;
}

// ---------------------------------------------------------------------------------------------
// Objects

void JOY_createlabels()
{
    // The labels' glyph sheets, taken again at every match start (the match end frees every slot).
    const int32_t small = alloctextslot(LABEL_SMALLFONT), large = alloctextslot(LABEL_LARGEFONT);
    initlabelpalette(textslot(small), textslot(large), large);
    ObjList* list = GAME_objectlist();
    for (int i = 0; i < MATCH_LABELS; i++) {
        fieldmarks.labels[i] = list ? OBJ_create(list, OBJTYPE_LABEL, nullptr) : nullptr;
        show(fieldmarks.labels[i], false);
        // With no target stored, the first setlabel for a player sees a change and builds the
        // text.
        fieldmarks.labeltargets[i] = MARK_NOTARGET;
        gamestate.labeltext[i][0] = 0;
    }
}

static ObjRecord* makeobject(ObjList* list, int type, ObjUpdateFn update, int32_t value)
{
    // The object starts hidden. Its value is the index by which the tick routines find their own
    // entry in the arrays. Without a list, or when creation fails, the caller stores null.
    ObjRecord* object = list ? OBJ_create(list, type, nullptr) : nullptr;
    if (!object)
        return nullptr;
    object->update = update;
    object->value = value;
    OBJ_deactivate(object);
    return object;
}

void JOY_createobjects(ObjList* list)
{
    for (int i = 0; i < MARK_ICONS; i++) {
        fieldmarks.icons[i] = makeobject(list, OBJTYPE_SPRITE, nullptr, i);
        fieldmarks.iconslots[i] = MARK_NOTARGET;
        fieldmarks.iconpictures[i] = MARKPIC_NONE;
    }
    fieldmarks.kickmeter = makeobject(list, OBJTYPE_METER, nullptr, 0);
    // The loop includes MARK_RINGS itself: the ninth object is the carrier's ring.
    for (int n = 0; n <= MARK_RINGS; n++) {
        fieldmarks.markers[n] = makeobject(list, OBJTYPE_SPRITE, JOY_markertick, n);
        fieldmarks.markerpictures[n] = MARKPIC_NONE;
        fieldmarks.markerturns[n] = 0;
        gamestate.markertargets[n] = MARK_NOTARGET;
    }
    // This has to follow the marker loop, because each indicator is given the marker of the same
    // index.
    for (int n = 0; n < MARK_INDICATORS; n++) {
        fieldmarks.indicators[n] = makeobject(list, OBJTYPE_INDICATOR, JOY_indicatortick, n);
        setindicatorimage(fieldmarks.indicators[n], fieldmarks.markers[n]);
        setindicatorsize(fieldmarks.indicators[n], INDICATOR_BOXWIDTH, INDICATOR_BOXHEIGHT);
    }
    for (int i = 0; i < 2; i++)
        fieldmarks.cursors[i] = nullptr;
    // One pair of cursors is made at the first local mouse in the active list; without such a
    // mouse both stay null.
    for (int i = 0; i < int(sizeof ctrlactive) && ctrlactive[i] != CTRLLIST_END; i++) {
        if (controllertype(ctrlactive[i]) == CTRL_MOUSE && !controllerisremote(ctrlactive[i])) {
            fieldmarks.cursors[0] = makeobject(list, OBJTYPE_SPRITE, nullptr, MARKPIC_POINTER);
            fieldmarks.cursors[1] = makeobject(list, OBJTYPE_SPRITE, nullptr, MARKPIC_RING);
            ANIM_select(fieldmarks.cursors[0], MARKPIC_POINTER);
            ANIM_select(fieldmarks.cursors[1], MARKPIC_RING);
            break;
        }
    }
    // A landing marker that already exists is kept and only has its routine replaced.
    if (!gamestate.markerobject)
        gamestate.markerobject = makeobject(list, OBJTYPE_SPRITE, JOY_landingtick, 0);
    else
        gamestate.markerobject->update = JOY_landingtick;
    gamestate.ringowner = MARK_CARRIERRING;
    // Forgetting the last picture makes the next flight select one, even on a newly made object.
    gamestate.landinganim = MARKPIC_NONE;
    gamestate.stickreceiver = MARK_NOTARGET;
    // Colours come last, since JOY_colourmarkers passes over positions whose objects do not exist.
    JOY_colourmarkers();
    JOY_setringcolour(MARK_CARRIERRING);
}

static void destroy(ObjRecord*& object)
{
    // The pointer comes in by reference, so the field itself ends up null and a second
    // JOY_freeobjects finds nothing to destroy.
    if (object && object->list)
        OBJ_destroy(object->list, object);
    object = nullptr;
}

void JOY_freeobjects()
{
    for (ObjRecord*& icon : fieldmarks.icons)
        destroy(icon);
    destroy(fieldmarks.kickmeter);
    for (ObjRecord*& marker : fieldmarks.markers)
        destroy(marker);
    for (ObjRecord*& indicator : fieldmarks.indicators)
        destroy(indicator);
    for (ObjRecord*& label : fieldmarks.labels)
        destroy(label);
    for (ObjRecord*& cursor : fieldmarks.cursors)
        destroy(cursor);
    destroy(fieldmarks.aimarrow);
    destroy(gamestate.markerobject);
}

// ---------------------------------------------------------------------------------------------
// Colours and pictures

void JOY_colourmarkers()
{
    int next = 0;
    for (int position = 0; position < MARK_INDICATORS; position++) {
        if (JOY_listindex(position) < 0)
            break;
        // A position without its objects uses up no colour: if position 1 is skipped, position 2
        // gets the second colour.
        if (!fieldmarks.markers[position] || !fieldmarks.indicators[position])
            continue;
        std::memcpy(fieldmarks.markercolours[position], COLOURS[next], 3);
        std::memcpy(fieldmarks.indicatorcolours[position], COLOURS[next], 3);
        setindicatorcolour(fieldmarks.indicators[position], COLOURS[next][0], COLOURS[next][1], COLOURS[next][2]);
        next++;
    }
}

void JOY_setringcolour(int marker)
{
    // The colour is copied, so the ring does not follow later changes of the marker's colour. A
    // number outside 0..7, the carrier's ring included, gives 143 in all three components.
    if (marker >= 0 && marker < MARK_RINGS)
        std::memcpy(fieldmarks.markercolours[MARK_CARRIERRING], fieldmarks.markercolours[marker], 3);
    else
        std::memset(fieldmarks.markercolours[MARK_CARRIERRING], MARK_GREY, 3);
}

void JOY_setindicator(int marker, int position)
{
    if (marker < 0 || marker > MARK_RINGS)
        return;
    int16_t picture = marker == MARK_CARRIERRING ? MARKPIC_CARRIER : MARKPIC_RING;
    int c = JOY_listindex(position);
    // Only a controller's own marker can become the pointer, and only while its mouse steers by
    // pointer and no aiming is under way. The carrier's ring keeps its own picture whatever the
    // position.
    if (marker != MARK_CARRIERRING && c >= 0 && controllertype(c) == CTRL_MOUSE &&
        (gamestate.stepbuttons[c] & MOUSEPOINTER) && !(PlayFlags & PLAYFLAG_AIMING))
        picture = MARKPIC_POINTER;
    fieldmarks.markerturns[marker] = picture == MARKPIC_POINTER;
    // The tick routines come here every tick, so ANIM_select is called only when the picture
    // really changes.
    if (fieldmarks.markerpictures[marker] == picture)
        return;
    fieldmarks.markerpictures[marker] = picture;
    ANIM_select(fieldmarks.markers[marker], picture);
}

void JOY_indicatorson() { gamestate.indicatorson = 1; }
// The rings go at the next marker ticks, which then leave their targets empty.
void JOY_indicatorsoff() { gamestate.indicatorson = 0; }
bool JOY_indicatorsactive() { return gamestate.indicatorson != 0; }

// ---------------------------------------------------------------------------------------------
// Per-tick routines

static void carrierring(int marker)
{
    PlayerRec* carrier = gamestate.ballcarrier;
    // Without a carrier on the field, or while he pitches, no target is written; the ring's own
    // tick has cleared it before coming here.
    if (!onfield(carrier) || carrier->action == ACTION_PITCHED)
        return;
    gamestate.markertargets[MARK_CARRIERRING] = targetbyte(carrier);
    int position = -1;
    // The controller byte holds a kind and a number, and the number is looked up only when the
    // kind is a user.
    if ((carrier->controller & PLAYERCTRL_KINDMASK) == PLAYERCTRL_USER)
        position = JOY_listposition(carrier->controller & PLAYERCTRL_NUMBERMASK);
    JOY_setindicator(marker, position);
    // A carrier whom no listed user holds gets the grey ring. Otherwise the colour stays as the
    // user's own marker tick set it.
    if (position < 0) {
        gamestate.ringowner = MARK_CARRIERRING;
        JOY_setringcolour(MARK_CARRIERRING);
    }
}

void JOY_markertick(ObjRecord* object)
{
    int n = object ? object->value : -1;
    if (n < 0 || n > MARK_RINGS)
        return;
    // The target is built anew every tick, so each early return below leaves the marker without a
    // player and movemarkers hides it.
    gamestate.markertargets[n] = MARK_NOTARGET;
    if (!gamestate.indicatorson)
        return;
    // In coach mode the controllers' markers stay without targets, and their ticks serve the
    // carrier's ring instead.
    if (coachmode() || n == MARK_CARRIERRING) {
        carrierring(MARK_CARRIERRING);
        return;
    }
    int c = JOY_listindex(n);
    PlayerRec* p = c >= 0 ? gamestate.controlled[c] : nullptr;
    if (!onfield(p))
        return;
    gamestate.markertargets[n] = targetbyte(p);
    // The carrier would otherwise stand on two rings. The controller's marker gives up its target,
    // and the carrier's ring takes over its colour and records it as owner.
    if (p == gamestate.ballcarrier && p->action != ACTION_PITCHED) {
        gamestate.markertargets[n] = MARK_NOTARGET;
        JOY_setringcolour(n);
        gamestate.ringowner = uint8_t(n);
    }
    JOY_setindicator(n, n);
}

void JOY_indicatortick(ObjRecord* object)
{
    int n = object ? object->value : -1;
    if (n < 0 || n >= MARK_INDICATORS)
        return;
    PlayerRec* target = targetplayer(gamestate.markertargets[n]);
    // The marker's visibility is what movemarkers last left, so an indicator never appears without
    // its ring. A controller holding the carrier has no target here and so gets no indicator
    // either.
    bool on = gamestate.indicatorson && shown(fieldmarks.markers[n]) && target && target->body;
    // On a kickoff the indicators over the kicking side wait until the ball crosses the line.
    if (on && gamestate.down == DOWN_KICKOFF && !(PlayFlags & PLAYFLAG_CROSSEDLINE) && target->side == offenceside)
        on = false;
    if (pcallscreen != 0)
        on = false;
    if (on)
        setindicatorlink(object, target->body);
    show(object, on);
}

void JOY_landingtick(ObjRecord* object)
{
    if (!object)
        return;
    // In this practice case the marker stays visible at its present place, whether or not a ball
    // is in flight.
    if (EntryModeWord == ENTRYMODE_PRACTICE && MENU_practiceplayon()) {
        show(object, true);
        return;
    }
    bool flying = ball.state == BALL_FORWARDPASS || ball.state == BALL_KICKOFF || ball.state == BALL_PUNT;
    if (!flying || ball.targetx == BALL_NOTARGET) {
        show(object, false);
        return;
    }
    object->pos[0] = ball.targetx;
    object->pos[1] = ball.targety;
    object->pos[2] = 0;
    // The picture steps with ball.flighttime: 30 and above gives 286, 25 gives 287, 12 gives 288
    // and 9 gives 289.
    int16_t picture = ball.flighttime >= 30 ? 286 : ball.flighttime >= 20 ? 287 : ball.flighttime >= 10 ? 288 : 289;
    if (gamestate.landinganim != picture)
        ANIM_select(object, picture);
    gamestate.landinganim = picture;
    show(object, true);
}

// ---------------------------------------------------------------------------------------------
// Receivers

PlayerRec* JOY_receiver(int index)
{
    // The index is checked against both the icon count and the play's read count, and the slot it
    // yields is checked again before it indexes the players.
    if (!(PlayFlags & PLAYFLAG_NAMEDRECEIVERS) || index < 0 || index >= MARK_ICONS || index >= offencedata.readcount)
        return nullptr;
    uint8_t slot = offencedata.readslots[index];
    if (slot >= MATCH_SIDEPLAYERS)
        return nullptr;
    PlayerRec* p = gamestate.players[offenceside][slot];
    return p && p->body ? p : nullptr;
}

uint8_t JOY_stickreceiver(PlayerRec* quarterback)
{
    PlayerRec* sorted[MARK_ICONS];
    int count = 0;
    // Missing receivers are left out, so a place in sorted is not a receiver index; this is why
    // the result is given as a player's slot.
    for (int i = 0; i < MARK_ICONS; i++)
        if (PlayerRec* r = JOY_receiver(i))
            sorted[count++] = r;
    gamestate.stickreceiver = MARK_NOTARGET;
    if (count == 0 || !quarterback || !quarterback->body)
        return MARK_NOTARGET;
    int32_t qbx = quarterback->body->pos[0];
    // Orders the receivers from the lowest x to the highest. The differences are taken in 64 bits,
    // since two 32-bit positions can lie further apart than 32 bits can hold.
    std::stable_sort(sorted, sorted + count, [&](const PlayerRec* a, const PlayerRec* b) {
        return int64_t(a->body->pos[0]) - qbx < int64_t(b->body->pos[0]) - qbx;
    });
    // The middle ones: all of up to 3, the middle 2 of 4, the middle one of 5.
    int first = count <= 3 ? 0 : count == 4 ? 1 : 2;
    int last = count <= 3 ? count - 1 : count == 4 ? 2 : 2;
    // Of the middle ones, the nearest to the quarterback in x becomes the centre; at equal
    // distance the earlier one in the order stays.
    int centre = first;
    for (int i = first + 1; i <= last; i++)
        if (std::llabs(int64_t(sorted[i]->body->pos[0]) - qbx) < std::llabs(int64_t(sorted[centre]->body->pos[0]) - qbx))
            centre = i;
    uint16_t heading = JOY_stickheading(quarterback);
    int32_t h = heading == 0xFFFF ? 0 : heading;
    // Rounds the heading to eighths of a circle and folds the back half onto the front, giving
    // 0..4 with 2 as the middle. Heading 0 gives 2, 1024 gives 4, 2048 gives 6 and folds to 2, and
    // 3072 gives 0. A missing heading counts as 0 and so picks the centre.
    int o = (((h + 256) >> 9) + 2) & 7;
    if (o > 4)
        o = 8 - o;
    // The pick lies up to two places from the centre and stops at the outermost receiver: with
    // three receivers, centre 0 and o 0, the sum of -2 is held at 0.
    int pick = std::clamp(centre + o - 2, 0, count - 1);
    gamestate.stickreceiver = sorted[pick]->slot;
    return gamestate.stickreceiver;
}

void JOY_showreceivericons()
{
    // The flag makes repeated calls do nothing, so the icons keep these slots until
    // JOY_hidereceivericons clears it.
    if (PlayFlags & PLAYFLAG_RECEIVERICONS)
        return;
    PlayFlags |= PLAYFLAG_RECEIVERICONS;
    int passer = AI_usercontroller(offenceside);
    PlayerRec* qb = passer >= 0 ? gamestate.controlled[passer] : nullptr;
    // In simple mode the icons stay hidden, but their slots and the flag are set all the same, so
    // JOY_updatelabels still labels the receivers.
    bool simple = qb && JOY_issimple(qb);
    for (int i = 0; i < MARK_ICONS; i++) {
        PlayerRec* r = JOY_receiver(i);
        fieldmarks.iconslots[i] = r ? r->slot : MARK_NOTARGET;
        show(fieldmarks.icons[i], r && !simple);
    }
    JOY_setreceiverbuttons();
}

void JOY_hidereceivericons()
{
    for (int i = 0; i < MARK_ICONS; i++) {
        fieldmarks.iconslots[i] = MARK_NOTARGET;
        show(fieldmarks.icons[i], false);
    }
    PlayFlags &= ~PLAYFLAG_RECEIVERICONS;
}

// The pad picture of a button bit on the controller: its bound button number, or -1.
static const MapEntry* boundentry(int controller, uint32_t button)
{
    if (controller < 0 || controller >= MAXCONTROLLERS || button == 0)
        return nullptr;
    const ButtonMap* map = getcontrollermap(controller, 0);
    if (!map)
        return nullptr;
    // The search begins at entry 8, so a button bound only in entries 0..7 counts as unbound. The
    // first match wins when several entries carry the bit.
    for (int i = 8; i < MAPENTRIES; i++) {
        const MapEntry& entry = map->entries[i];
        if (entry.section != MAPSECT_UNUSED && (entry.buttons & button))
            return &entry;
    }
    return nullptr;
}

void JOY_setreceiverbuttons()
{
    int c = AI_usercontroller(offenceside);
    // With no user on offence the keyboard pictures are shown, and a mouse uses them too.
    uint8_t type = c >= 0 ? controllertype(c) : uint8_t(CTRL_KEYBOARD);
    for (int i = 0; i < MARK_ICONS; i++) {
        int16_t picture = KEYBOARDPICTURES[i];
        if (type != CTRL_KEYBOARD && type != CTRL_MOUSE) {
            const MapEntry* entry = boundentry(c, RECEIVERBUTTONS[i]);
            // Pad pictures lie in blocks of 16 for each subtype: subtype 1 with button 3 gives (1
            // << 4) + 3 = 19. An unbound button gives MARKPIC_NONE.
            picture = entry ? int16_t((controllersubtype(c) << 4) + (entry->bit & 15)) : int16_t(MARKPIC_NONE);
        }
        if (fieldmarks.iconpictures[i] != picture)
            ANIM_select(fieldmarks.icons[i], picture);
        fieldmarks.iconpictures[i] = picture;
    }
}

bool JOY_receivericonoption() { return fieldmarks.receivericonoption != 0; }

// ---------------------------------------------------------------------------------------------
// Labels

// The text a label shows for its target by the label mode; false when the mode shows none.
static bool labeltext(const PlayerRec* p, char out[LABEL_TEXTSIZE])
{
    out[0] = 0;
    const TeamRecord* team = TEAM_data(p->side);
    int16_t row = team ? team->onfield[p->slot] : -1;
    // Without a valid roster row the entry is null: the name is then empty and the number 0, yet
    // the mode still counts as showing a text.
    const PlayerEntry* entry = team && row >= 0 && row < ROSTER_SLOTS ? &team->players[row] : nullptr;
    switch (gamestate.labelmode) {
    case LABELMODE_NAME:
        // Names run to 12 characters: the label keeps what fits.
        if (entry) {
            size_t length = std::min(strnlen(entry->name, sizeof entry->name), size_t(LABEL_TEXTSIZE - 1));
            std::memcpy(out, entry->name, length);
            out[length] = 0;
        }
        return true;
    case LABELMODE_NUMBER:
        std::snprintf(out, LABEL_TEXTSIZE, "%d", entry ? entry->jersey : 0);
        return true;
    case LABELMODE_POSITION:
        std::snprintf(out, LABEL_TEXTSIZE, "%s", POS_shortname(p->ratings.position & 0x3F));
        return true;
    default:
        return false;
    }
}

bool JOY_labeltext(const PlayerRec* p, char* out) { return labeltext(p, out); }

static void setlabel(int i, uint8_t target)
{
    PlayerRec* p = targetplayer(target);
    if (!p || !p->body) {
        fieldmarks.labeltargets[i] = MARK_NOTARGET;
        gamestate.labeltext[i][0] = 0;
        show(fieldmarks.labels[i], false);
        return;
    }
    // The text is built only when the target byte changes, so whatever else alters the text has to
    // clear the stored target first, as JOY_setlabelmode does.
    if (fieldmarks.labeltargets[i] != target) {
        fieldmarks.labeltargets[i] = target;
        labeltext(p, gamestate.labeltext[i]);
        setlabeltext(fieldmarks.labels[i], gamestate.labeltext[i], 0);
        attachlabel(fieldmarks.labels[i], p->body);
    }
    // Any other mode, LABELMODE_FATIGUE included, hides the label but keeps its target.
    bool on = gamestate.labelmode == LABELMODE_NAME || gamestate.labelmode == LABELMODE_NUMBER ||
              gamestate.labelmode == LABELMODE_POSITION;
    if (on && fieldmarks.labels[i]) {
        // The position is copied on every call, because the player moves on while his label's text
        // stays the same.
        fieldmarks.labels[i]->pos[0] = p->body->pos[0];
        fieldmarks.labels[i]->pos[1] = p->body->pos[1];
    }
    show(fieldmarks.labels[i], on);
}

static void movemarkers()
{
    for (int n = 0; n <= MARK_RINGS; n++) {
        ObjRecord* marker = fieldmarks.markers[n];
        PlayerRec* p = targetplayer(gamestate.markertargets[n]);
        if (!marker)
            continue;
        if (!p || !p->body) {
            show(marker, false);
            continue;
        }
        marker->pos[0] = p->body->pos[0];
        marker->pos[1] = p->body->pos[1];
        marker->pos[2] = 0;
        // Below MARK_RINGS a marker's number is also its list position, which leads to the stick.
        // A centred stick counts as 0. Heading 1024 gives -1024, or 2047 - 1024 = 1023 in a
        // mirrored view.
        if (fieldmarks.markerpictures[n] == MARKPIC_POINTER && n < MARK_RINGS) {
            int32_t d = JOY_stickdir(JOY_listindex(n));
            if (d < 0)
                d = 0;
            bool mirrored = GAME_mainview() && viewmirrored(GAME_mainview());
            fieldmarks.markerangles[n] = int16_t(mirrored ? 2047 - d : -d);
        }
        uint8_t step = p->queue[0].code;
        // The ring follows its player's own visibility and also disappears while his first queued
        // step is a handoff or a celebration.
        bool on = (p->body->flags & OBJF_ACTIVE) && step != STEP_HANDOFF && step != STEP_CELEBRATE &&
                  ISOCAM_getkind() != ISOCAM_HIDESMARKERS;
        show(marker, on);
    }
}

void JOY_updatelabels()
{
    // The rings are moved only outside coach mode and while labels are allowed; the labels below
    // are brought up to date in either case.
    if (!coachmode() && HOTRTE_labelsallowed())
        movemarkers();
    bool icons = PlayFlags & PLAYFLAG_RECEIVERICONS;
    for (int i = 0; i < MARK_FOLLOWLABELS; i++)
        setlabel(i, gamestate.markertargets[i]);
    for (int i = 0; i < MARK_ICONS; i++) {
        uint8_t target = MARK_NOTARGET;
        PlayerRec* r = icons ? JOY_receiver(i) : nullptr;
        if (r) {
            target = targetbyte(r);
            // A receiver who already has a marker is named by one of the first nine labels, so his
            // target is dropped here to avoid a second label over him.
            for (int n = 0; n <= MARK_RINGS; n++)
                if (gamestate.markertargets[n] == target)
                    target = MARK_NOTARGET;
        }
        setlabel(MARK_FOLLOWLABELS + i, target);
    }
}

void JOY_setlabelmode(int16_t mode)
{
    // The order matters: with the new mode stored, clearing the targets makes the update rebuild
    // each text. Without the clearing, setlabel would find the same targets and keep the old
    // mode's texts.
    gamestate.labelmode = mode;
    JOY_clearnamelabels();
    JOY_updatelabels();
}

void JOY_clearnamelabels()
{
    for (int i = 0; i < MATCH_LABELS; i++) {
        fieldmarks.labeltargets[i] = MARK_NOTARGET;
        gamestate.labeltext[i][0] = 0;
        show(fieldmarks.labels[i], false);
    }
}

// ---------------------------------------------------------------------------------------------
// Button names

static const char* const MOUSENAMES[] = {"LEFT MOUSE", "RIGHT MOUSE", "MIDDLE MOUSE"};
// Places after the last name in a row are null, and JOY_buttonname then falls back to the number,
// as in BTN 12.
static const char* const PADNAMES[2][16] = {
    {"1", "2", "3", "4", "L1", "R1", "L2", "R2", "SELECT", "START"},
    {"A", "B", "C", "X", "Y", "Z", "L", "R", "M"},
};

void JOY_buttonname(int controller, uint32_t button, char* out, size_t size)
{
    if (!out || size == 0)
        return;
    // Emptied first, so that an unbound button or a mouse button past the third leaves an empty
    // text.
    out[0] = 0;
    const MapEntry* entry = boundentry(controller, button);
    if (!entry)
        return;
    uint8_t type = controllertype(controller);
    uint32_t number = entry->bit;
    if (type == CTRL_KEYBOARD) {
        keyname(number, out, uint32_t(std::min<size_t>(size, UINT32_MAX)));
        // Ends the text within the buffer whatever keyname has written.
        out[size - 1] = 0;
    } else if (type == CTRL_MOUSE) {
        if (number < std::size(MOUSENAMES))
            std::snprintf(out, size, "%s", MOUSENAMES[number]);
    } else if (number < 16) {
        uint8_t model = controllersubtype(controller);
        const char* name = model < 2 ? PADNAMES[model][number] : nullptr;
        if (name)
            std::snprintf(out, size, "BTN %s", name);
        else
            std::snprintf(out, size, "BTN %d", int(number));
    }
}

// ---------------------------------------------------------------------------------------------
// Aim

static constexpr int32_t ARROWLIMIT = 265;

int16_t JOY_aimarrowangle(int32_t x, int32_t y)
{
    int64_t length = int64_t(std::llround(std::sqrt(double(int64_t(x) * x + int64_t(y) * y))));
    int64_t d = length;
    if (length > 16) {
        // The vector rescaled to (x, y) x 0x3500 x 32 / (1.25 L) has a length of 0x3500 x 32 / 1.25.
        constexpr int64_t rescaled = int64_t(0x3500) * 32 * 4 / 5;
        // Lengths above 16 are scaled by 65536 / 347340: a length of 700 gives d = 132. Shorter
        // vectors keep their length as d.
        if (rescaled >= 256)
            d = length * 65536 / rescaled;
    }
    int32_t drift[2] = {0, 0};
    // The drift grows with the square of d: windspeed 10 and d 132 give 10 x 17424 x 3 / 4 =
    // 130680. The clamp below keeps the result within the 32-bit argument.
    int64_t magnitude = int64_t(envconditions.windspeed) * d * d * 3 / 4;
    // The wind's direction is taken relative to the view and turned by half a circle, 2048 of
    // 4096. The difference can be negative, and the mask brings it back into 0..4095.
    int32_t heading = int32_t(CAM_viewheading()) - int32_t(envconditions.winddirection) - 2048;
    PHYS_polartovec(heading & 0xFFF, drift, int32_t(std::clamp<int64_t>(magnitude, 0, INT32_MAX)));
    // In 64 bits: a strong wind's drift alone may reach the whole 32-bit range.
    int32_t angle = int32_t(std::clamp<int64_t>(-(int64_t(x) + drift[0]), -ARROWLIMIT, ARROWLIMIT));
    // The three sign changes from here on are independent, so two of them cancel out: -100 becomes
    // 100 with the camera at 2048, and -100 again if it is also a kickoff.
    uint16_t camera = CAM_viewheading() & 0xFFF;
    if (camera > 1365 && camera < 2730)
        angle = -angle;
    if (gamestate.down == DOWN_KICKOFF)
        angle = -angle;
    if (GAME_mainview() && viewmirrored(GAME_mainview()))
        angle = -angle;
    return int16_t(angle);
}

void JOY_aimdisplay()
{
    // The meter is stepped and paced even when nobody is aiming; only the arrow below depends on
    // the flag.
    JOY_kickmeterstep(frameticks);
    JOY_kickmeterpace();
    if (!(PlayFlags & PLAYFLAG_AIMING))
        return;
    // This fixed vector serves when the play has no kicker.
    int32_t x = 0, y = -700;
    if (PlayerRec* p = ASSIGND_playkicker()) {
        x = p->work[2] * 3 / 2;
        // A higher meter value lengthens the vector once it passes the floor: 5 gives 48 - 335 =
        // -287 and is held at -336, while 6 gives -354. The kicker's power is then taken off,
        // lengthening it further.
        y = std::min(48 - 67 * JOY_kickmetervalue(), -336) - p->ratings.kickpower;
    }
    fieldmarks.aimangle = JOY_aimarrowangle(x, y);
}

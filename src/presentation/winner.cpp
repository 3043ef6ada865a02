/*
 * Decides whether a game ends with a milestone or a champions scene and plays that scene to its
 * end. WINNER_setresult records the milestone value, WINNER_run asks WINNER_scene which scene is
 * due, and WINNER_show builds the views, tiles, cards and captions. It then loops: WINNER_step
 * moves the WinnerScene numbers and place() copies them to the objects. The motion and
 * line-splitting functions touch no display objects, and the scene, objects and services are file
 * statics, so one scene runs at a time.
 */
#include "presentation/winner.h"

#include "engine/app.h"
#include "engine/archive.h"
#include "engine/controllers.h"
#include "engine/frameclock.h"
#include "engine/inputdevices.h"
#include "engine/mainloop.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "engine/texttables.h"
#include "frontend/frontend.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "league/stadiums.h"
#include "league/teamart.h"
#include "match/gamestart.h"
#include "match/state.h"
#include "presentation/display.h"
#include "render/imageobjects.h"
#include "render/matchdisplay.h"
#include "render/textslots.h"
#include "render/views.h"
#include "ui/graphicobjects.h"
#include "ui/textformats.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t CAPTIONFONT = 2;      // the match's large lettering
constexpr uint16_t CAPTIONCOLOUR = 1;   // gold

int32_t state = WINNERSTATE_NONE;
uint8_t milestoneteam;
int16_t milestonevalue;
char valuetext[12];
WinnerScene scene;
WinnerServices services;


}  // namespace

// Puts the state back to none; the recorded team and value stay.
void WINNER_setstate() { state = WINNERSTATE_NONE; }
int32_t WINNER_getstate() { return state; }

void WINNER_setresult(int32_t team, int32_t value)
{
    milestoneteam = uint8_t(team);
    // The comparison and the text both use the value as stored in 16 bits, so they agree with each
    // other.
    milestonevalue = int16_t(value);
    std::snprintf(valuetext, sizeof valuetext, "%d", int(milestonevalue));
    // The value has to exceed the milestone; one equal to it counts as lost.
    state = milestonevalue > WINNER_MILESTONE ? WINNERSTATE_MILESTONE : WINNERSTATE_LOST;
}

int32_t WINNER_team() { return milestoneteam; }
const char* WINNER_valuetext() { return valuetext; }

bool WINNER_champions(bool usercontroller, int32_t score0, int32_t score1, int32_t entrymode, int32_t week)
{
    // A tie has no champion, so equal scores rule the scene out even in the final week.
    return usercontroller && score0 != score1 && entrymode == ENTRYMODE_SEASON && week == WINNER_FINALWEEK;
}

int32_t WINNER_scene()
{
    if (gamestate.gamephase != PHASE_ENDSEQUENCE)
        return 0;
    // The milestone is tested first and wins when both scenes would apply.
    if (state == WINNERSTATE_MILESTONE)
        return WINNERSTATE_MILESTONE;
    const TeamRecord* home = TEAM_data(0);
    const TeamRecord* away = TEAM_data(1);
    if (home && away &&
        WINNER_champions(GAME_haslocalcontroller(), home->score, away->score, EntryModeWord, SEAS_week()))
        return WINNERSTATE_CHAMPIONS;
    return 0;
}

void WINNER_run()
{
    const int32_t kind = WINNER_scene();
    if (kind == 0)
        return;
    // A milestone state was already set by WINNER_setresult; the champions state is found out here
    // and has to be recorded.
    if (kind == WINNERSTATE_CHAMPIONS)
        state = WINNERSTATE_CHAMPIONS;
    WINNER_show(kind);
}

// ---------------------------------------------------------------------------------------------
// The scene's motion

int32_t WINNER_slide(int32_t x, int32_t target)
{
    const int32_t d = target - x;
    if (d == 0)
        return x;
    // Each tick covers an eighth of the way left, so the motion slows down near its target: from 0
    // to 100 the first steps are 12 and 11. Below 8 the division gives 0, so a step of 1 takes
    // over, and the target is reached exactly and not passed.
    int32_t step = d / 8;
    if (step == 0)
        step = d > 0 ? 1 : -1;
    return x + step;
}

// Counts whole tiles that fit, so a remainder narrower than a tile gets none. The upper limit
// keeps the grid inside the tiles array of WINNER_show.
void WINNER_tilegrid(int32_t width, int32_t height, int32_t* columns, int32_t* rows)
{
    *columns = std::clamp(width / WINNER_TILEWIDTH, 0, WINNER_MAXTILES);
    *rows = std::clamp(height / WINNER_TILEHEIGHT, 0, WINNER_MAXTILES);
}

// A bar in the text starts a new line, and empty lines are not counted: "A||B" gives the two lines
// "A" and "B". Null gives 0, and text past WINNER_MAXLINES lines is dropped.
int32_t WINNER_captionlines(const char* text, char (*lines)[64])
{
    if (!text)
        return 0;
    int32_t count = 0;
    const char* p = text;
    while (*p && count < WINNER_MAXLINES) {
        const char* bar = std::strchr(p, '|');
        const size_t length = bar ? size_t(bar - p) : std::strlen(p);
        // A line longer than the room wraps at its last blank (or is cut).
        size_t take = std::min<size_t>(length, 40);
        if (take < length) {
            // The search starts at the character after the 40th, so a word ending right at the
            // limit is kept whole. If no blank is found take stays 40 and the word is cut.
            size_t blank = take;
            while (blank > 0 && p[blank] != ' ')
                blank--;
            if (blank > 0)
                take = blank;
        }
        std::memcpy(lines[count], p, take);
        lines[count][take] = 0;
        if (take > 0)
            count++;
        p += take;
        // The blanks at the break are skipped before the bar is tested, so a blank in front of a
        // bar does not make a line of its own.
        while (*p == ' ')
            p++;
        if (*p == '|')
            p++;
    }
    return count;
}

// Places the three objects at their starting points with home as the target. Caption lines and
// their count are left alone, because WINNER_show has filled them by then.
void WINNER_startslide(WinnerScene& scene, const int32_t home[3], const int32_t distance[3])
{
    for (int i = 0; i < 3; i++) {
        scene.home[i] = home[i];
        // Object 1 starts to the right of its home and the other two at minus their distance: with
        // a home of 20 and a distance of 300, object 1 starts at 320 and object 2 at -300. The
        // same points serve as targets on the way out.
        scene.away[i] = i == 1 ? home[i] + distance[i] : -distance[i];
        scene.x[i] = scene.away[i];
        scene.target[i] = home[i];
    }
    scene.waiting = scene.slideout = scene.textsshown = scene.ended = false;
    scene.alpha = 0;
}

// Advances the scene through slide in, wait and slide out, and returns true once it has ended. The
// button is looked at during the wait alone, so a press while the objects are still moving has no
// effect.
bool WINNER_step(WinnerScene& scene, int32_t ticks, uint32_t pressed)
{
    if (scene.ended)
        return true;
    if (scene.waiting) {
        // The captions fade in by 10 a tick, from 0 to the full 255 in 26 ticks.
        scene.alpha = std::min(255, scene.alpha + 10 * std::max(ticks, 0));
        if (pressed & WINNER_OUTBUTTON) {
            for (int i = 0; i < 3; i++)
                scene.target[i] = scene.away[i];
            // Without lines and alpha, place() hides the captions before the cards leave.
            scene.lines = 0;
            scene.alpha = 0;
            scene.slideout = true;
            scene.waiting = false;
        }
        return false;
    }
    // One slide step is made per tick and not per call, so a slow frame covers the same distance
    // as several quick ones.
    for (int32_t t = 0; t < ticks; t++)
        for (int i = 0; i < 3; i++)
            scene.x[i] = WINNER_slide(scene.x[i], scene.target[i]);
    // The phase changes when all three objects are exactly on target; the nearer ones wait for the
    // last.
    for (int i = 0; i < 3; i++)
        if (scene.x[i] != scene.target[i])
            return false;
    if (scene.slideout) {
        scene.ended = true;
        return true;
    }
    // All objects are home: this tells WINNER_show to fill in the card texts, and the fade starts
    // with the next call.
    scene.textsshown = true;
    scene.waiting = true;
    return false;
}

const WinnerScene& WINNER_record() { return scene; }

// Null restores the defaults. A member left null also falls back to its default, chosen in
// WINNER_show.
void WINNER_setservices(const WinnerServices* given) { services = given ? *given : WinnerServices{}; }

// ---------------------------------------------------------------------------------------------
// Showing a scene

namespace {

// Buttons newly pressed since the last frame, all controllers merged.
uint32_t lastbuttons;
uint32_t gamepressed()
{
    const uint32_t now = getmergedbuttons(nullptr);
    // Bits set now and not in the last call: with 0x3 now and 0x1 before, 0x2 is new. A button
    // that stays down is reported once.
    const uint32_t pressed = now & ~lastbuttons;
    lastbuttons = now;
    return pressed;
}

// The list points to the pointers and these to the strings, all inside the static objects, so
// attachtexts can rewrite the strings in place.
struct Texts {
    char strings[3][32];
    const char* pointers[3];
    TextList list;
};

struct Objects {
    ObjList* lists[2];
    ViewRec* views[2];
    ObjRecord* tiles[WINNER_MAXTILES * WINNER_MAXTILES];
    ObjRecord* main[3];
    ObjRecord* captions[WINNER_MAXLINES];
    Texts texts[3];
    char shown[3][3][32];          // each object's texts once it is home
    ObjRecord* logos[3][3];        // picture-table entries 221..223 (the logo at 223)
    PictureTable pictures[3];
};
Objects objects;

// entry is looked up in the picture archive set at the time, so WINNER_show selects its archive
// before the calls. Null when the object can't be made.
ObjRecord* tile(ObjList* list, uint32_t entry)
{
    ImageDecl decl{};
    decl.source = entry;
    decl.layer = 1;
    ObjRecord* object = OBJ_create(list, OBJTYPE_IMAGE, &decl);
    if (object)
        showobject(object);
    return object;
}

ObjRecord* gobj(ObjList* list, uint16_t picture, int i, ObjRecord* logo)
{
    Texts& t = objects.texts[i];
    // The strings start empty, so an object slides in without texts until attachtexts fills them.
    for (int k = 0; k < 3; k++) {
        t.strings[k][0] = 0;
        t.pointers[k] = t.strings[k];
    }
    t.list = TextList{3, t.pointers};
    std::fill_n(objects.logos[i], 3, nullptr);
    objects.logos[i][2] = logo;
    objects.pictures[i] = PictureTable{3, objects.logos[i]};
    GObjDecl decl{picture, &t.list, &objects.pictures[i], 0, uint16_t(2 + i)};
    return OBJ_create(list, OBJTYPE_GOBJ, &decl);
}

// The distance between an object's two marker parts; the card's width when it has none.
int32_t markerdistance(ObjRecord* object, uint8_t first, int32_t fallback)
{
    GObj* root = GOBJ_data(object);
    // The markers are numbered in pairs. WINNER_show passes WINNER_MARKERFIRST + 2 * i, so object
    // 1 uses the third and fourth.
    GObjItem* a = root ? GOBJ_findchild(&root->item, first) : nullptr;
    GObjItem* b = root ? GOBJ_findchild(&root->item, uint32_t(first) + 1) : nullptr;
    return a && b ? std::abs(b->x - a->x) : fallback;
}

void colourteam(ObjRecord* object, const TeamRecord* team)
{
    GObj* root = GOBJ_data(object);
    if (!root || !team)
        return;
    for (uint32_t id = 101; id <= 102; id++)
        if (GObjItem* child = GOBJ_findchild(&root->item, id)) {
            // The part is given a draw list of its own before it is coloured; one that did not get
            // it keeps its colour.
            GOBJ_owndrawlist(child);
            if (GOBJ_hasowndrawlist(child))
                GOBJ_setcolour(child, TEAM_colour(team->header.teamid));
        }
}

// The logo object comes from the team's art and is shown if it has image data. It is returned
// either way, and null without a team.
ObjRecord* logoof(const TeamRecord* team)
{
    ObjRecord* logo = team ? TEAM_artobject(team->art[TEAMART_LOGO]) : nullptr;
    if (logo && imagedata(logo))
        showobject(logo);
    return logo;
}

// The texts an object shows once it is home.
void settexts(int i, const char* a, const char* b, const char* c)
{
    const char* given[3] = {a, b, c};
    // The text is copied and cut to 31 characters, so the caller's buffers need not outlive the
    // call.
    for (int k = 0; k < 3; k++)
        std::snprintf(objects.shown[i][k], sizeof objects.shown[i][k], "%s", given[k] ? given[k] : "");
}

void attachtexts()
{
    for (int i = 0; i < 3; i++) {
        Texts& t = objects.texts[i];
        for (int k = 0; k < 3; k++) {
            std::memcpy(t.strings[k], objects.shown[i][k], sizeof t.strings[k]);
            // Text slots count from 1, so string k belongs to slot k + 1.
            if (GObj* root = GOBJ_data(objects.main[i]))
                GOBJ_freeslot(root, uint32_t(k + 1));
        }
    }
}

// The milestone's caption: a draw of the match's stream picks one of strings 1..99.
void milestonecaption()
{
    scene.lines = 0;
    int opened = 0;
    const uint16_t archive = ARC_openshared("holding.dat", HOLDINGTABLESIZE, &opened);
    if (archive == ARC_NONE)
        return;
    if (TEXT_register(archive, WINNER_CAPTIONENTRY, WINNER_CAPTIONKEY)) {
        const uint32_t n = RAND_range(0, 99, RAND_HERE) + 1;
        char text[256] = "";
        // The text is copied out, so the caption remains when the table is unregistered and the
        // archive closed.
        TEXT_getcopy(text, TEXT_ref(uint32_t(WINNER_CAPTIONKEY), n), sizeof text);
        scene.lines = WINNER_captionlines(text, scene.caption);
        TEXT_unregister(WINNER_CAPTIONKEY, 1);
    }
    // The archive is shared, so it is closed here just when this call was the one that opened it.
    if (opened)
        ARC_close(archive);
}

void makecaptions()
{
    const FontSlot* font = textslot(CAPTIONFONT);
    // One object per caption line; without the font there are none. The lines must be in
    // scene.caption before this runs.
    for (int32_t i = 0; i < scene.lines && font; i++) {
        ImageDecl decl{};
        decl.flags = IMAGEF_TEXT;
        decl.text = scene.caption[i];
        decl.fontslot = CAPTIONFONT;
        decl.layer = 5;
        ObjRecord* object = OBJ_create(objects.lists[1], OBJTYPE_IMAGE, &decl);
        if (!object)
            continue;
        settextcolour(object, CAPTIONCOLOUR);
        // The captions start hidden and fully transparent, and place() shows them once the fade
        // has begun.
        setspritealpha(object, 0);
        // Centres the line by its own width: 200 wide on a screen of 640 starts at 220.
        setobjectxy(object, (screenwidth() - textwidth(CAPTIONFONT, scene.caption[i])) / 2,
                    WINNER_CAPTIONTOP + i * WINNER_CAPTIONSTEP);
        setobjectdirty(object);
        hideobject(object);
        objects.captions[i] = object;
    }
}

void place()
{
    // The layout is 480 high and centred: a screen of 720 moves it down by 120. The slide itself
    // changes x alone.
    const int32_t dy = (screenheight() - 480) / 2;
    for (int i = 0; i < 3; i++)
        if (objects.main[i]) {
            objects.main[i]->pos[0] = scene.x[i];
            objects.main[i]->pos[1] = dy;
        }
    for (int32_t i = 0; i < WINNER_MAXLINES; i++)
        if (ObjRecord* caption = objects.captions[i]) {
            // The slide out sets lines to 0 and ends the wait, so either condition hides the
            // captions then.
            if (i < scene.lines && scene.waiting && scene.alpha > 0) {
                setspritealpha(caption, uint32_t(scene.alpha));
                showobject(caption);
            } else {
                hideobject(caption);
            }
        }
}

void destroyall()
{
    for (int l = 0; l < 2; l++) {
        // The views go before the lists they draw from. The null checks let this clean up after a
        // scene that was only partly built.
        if (objects.views[l])
            killview(objects.views[l]);
        if (objects.lists[l])
            OBJ_freelist(objects.lists[l]);
    }
    objects = Objects{};
}

}  // namespace

void WINNER_show(int32_t kind)
{
    const bool frontend = currentmode == runfrontend;
    objects = Objects{};
    ViewRec* kept[16] = {};
    ObjList* keptscenes[16] = {};
    int32_t keptcount = 0;
    for (int l = 0; l < 2; l++)
        objects.lists[l] = OBJ_newlist(0, 0, nullptr);
    // Tested before any match view is changed, so this early return has nothing to put back.
    if (!objects.lists[0] || !objects.lists[1]) {
        destroyall();
        return;
    }
    if (!frontend) {
        setviewcolor(mainview(), 0, 0, 0);
        // The match's views draw nothing while the scene shows: their lists are gone already.
        for (ViewRec* v = firstview(); v && keptcount < 16; v = v->next) {
            kept[keptcount] = v;
            keptscenes[keptcount++] = getviewscene(v);
            setviewscene(v, nullptr);
        }
    }
    // The first view draws the tiled background, the second the cards and captions.
    for (int l = 0; l < 2; l++) {
        objects.views[l] = createview(28 + l, 4);
        setviewport(objects.views[l], screenwidth(), screenheight());
        activateview(objects.views[l]);
        setviewscene(objects.views[l], objects.lists[l]);
    }

    const WinnerScene fresh{};
    scene = fresh;
    scene.kind = kind;
    WINNER_tilegrid(screenwidth(), screenheight(), &scene.columns, &scene.rows);
    const uint32_t firsttile = kind == WINNERSTATE_CHAMPIONS ? WINNER_CHAMPIONSTILES : WINNER_MILESTONETILES;
    int opened = 0;
    const uint16_t pix01 = ARC_openshared("pix01.dat", DISP_PIX01TABLE, &opened);
    const uint16_t previous = getpicturearchive();
    // Without the picture archive there are no background tiles, but the scene still runs.
    if (pix01 != ARC_NONE) {
        setpicturearchive(pix01);
        for (int32_t r = 0; r < scene.rows; r++)
            for (int32_t c = 0; c < scene.columns; c++) {
                // Tiles are stored row by row. WINNER_tilegrid limits both counts to
                // WINNER_MAXTILES, which keeps n inside the array.
                const int32_t n = r * scene.columns + c;
                // The sequence's frames in order, four across and two down, repeated past eight.
                const uint32_t frame = uint32_t((r % 2) * 4 + c % 4) % WINNER_TILEFRAMES;
                objects.tiles[n] = tile(objects.lists[0], firsttile + frame);
                if (objects.tiles[n])
                    setobjectxy(objects.tiles[n], c * WINNER_TILEWIDTH, r * WINNER_TILEHEIGHT);
            }
        // The archive in use before is put back, because the setting is shared with other drawing
        // code.
        setpicturearchive(previous);
        if (opened)
            ARC_close(pix01);
    }

    const TeamRecord* teams[2] = {TEAM_data(0), TEAM_data(1)};
    char scores[2][12] = {"", ""};
    if (kind == WINNERSTATE_CHAMPIONS) {
        // The higher score is listed first: 24 to 17 gives first = 0 and 17 to 24 gives 1, with
        // first ^ 1 as the other team.
        const int first = teams[0] && teams[1] && teams[0]->score > teams[1]->score ? 0 : 1;
        const TeamRecord* order[2] = {teams[first], teams[first ^ 1]};
        objects.main[0] = gobj(objects.lists[1], WINNERPIC_CHAMPIONSTITLE, 0, nullptr);
        objects.main[1] = gobj(objects.lists[1], WINNERPIC_FIRSTTEAM, 1, logoof(order[0]));
        objects.main[2] = gobj(objects.lists[1], WINNERPIC_SECONDTEAM, 2, logoof(order[1]));
        for (int k = 0; k < 2; k++) {
            if (order[k])
                std::snprintf(scores[k], sizeof scores[k], "%d", int(order[k]->score));
            colourteam(objects.main[1 + k], order[k]);
            settexts(1 + k, order[k] ? order[k]->header.name : "", order[k] ? order[k]->header.statname : "", scores[k]);
        }
        settexts(0, "", "", "");
        scene.lines = WINNER_captionlines(order[0] ? "SEASON CHAMPIONS" : nullptr, scene.caption);
        if (order[0] && scene.lines < WINNER_MAXLINES) {
            // The name is cut to 21 characters, which makes the line at most 35 long, within the
            // 40 that WINNER_captionlines allows.
            std::snprintf(scene.caption[scene.lines], sizeof scene.caption[0], "%.21s WIN THE FINAL", order[0]->header.name);
            scene.lines++;
        }
    } else {
        milestonecaption();
        // A team number other than 0 or 1 gives no team, and the card then stays without name,
        // colours and logo.
        const TeamRecord* team = milestoneteam < 2 ? teams[milestoneteam] : nullptr;
        objects.main[0] = gobj(objects.lists[1], WINNERPIC_MILESTONETITLE, 0, nullptr);
        objects.main[1] = gobj(objects.lists[1], WINNERPIC_VALUE, 1, nullptr);
        objects.main[2] = gobj(objects.lists[1], WINNERPIC_MILESTONETEAM, 2, logoof(team));
        colourteam(objects.main[2], team);
        settexts(0, "", "", "");
        settexts(1, valuetext, "", "");
        settexts(2, team ? team->header.name : "", team ? team->header.statname : "", "");
    }
    // Comes after both branches, since each of them fills scene.lines and scene.caption.
    makecaptions();

    // The title is centred and the cards leave a gap of 20 in the middle: on a screen of 640, one
    // ends at 310 and the other starts at 330.
    const int32_t homes[3] = {(screenwidth() - WINNER_TITLEWIDTH) / 2, screenwidth() / 2 - WINNER_CARDWIDTH - 10,
                              screenwidth() / 2 + 10};
    const int32_t fallback[3] = {WINNER_TITLEWIDTH, WINNER_CARDWIDTH, WINNER_CARDWIDTH};
    int32_t distance[3];
    for (int i = 0; i < 3; i++)
        distance[i] = markerdistance(objects.main[i], uint8_t(WINNER_MARKERFIRST + 2 * i), fallback[i]);
    WINNER_startslide(scene, homes, distance);
    // Puts the objects at their starting points before the first frame, so they are not seen at
    // another place.
    place();

    uint32_t (*pressed)() = services.pressed ? services.pressed : gamepressed;
    void (*frame)() = services.frame ? services.frame : UI_service;
    // A button already down when the scene opens is not taken as a new press by gamepressed.
    lastbuttons = getmergedbuttons(nullptr);
    bool attached = false;
    while (AppState.load() != APPSTATE_EXITING) {
        frame();
        // pressed() is called on every round, the slides included, so gamepressed stays up to date
        // and a button pressed during the slide in and still held is not new when the wait begins.
        // At least one tick is passed, so the slide keeps moving.
        if (WINNER_step(scene, std::max<int32_t>(frameticks, 1), pressed()))
            break;
        // Done once, on the round in which the cards arrive; textsshown stays set through the
        // slide out, so the texts leave with the cards.
        if (scene.textsshown && !attached) {
            attachtexts();
            attached = true;
        }
        place();
    }

    destroyall();
    if (!frontend) {
        // The match's views get their scenes back after the scene's own views and lists are gone.
        for (int32_t i = 0; i < keptcount; i++)
            setviewscene(kept[i], keptscenes[i]);
        resetanimlist();
    }
}


#include "scene/cointoss.h"

#include "audio/music.h"
#include "engine/animids.h"
#include "engine/animstate.h"
#include "engine/archive.h"
#include "engine/controllers.h"
#include "engine/debug.h"
#include "engine/environment.h"
#include "engine/frameclock.h"
#include "engine/mainloop.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "engine/tasks.h"
#include "engine/trace.h"
#include "frontend/frontend.h"
#include "league/players.h"
#include "league/stadiums.h"
#include "match/frametimers.h"
#include "match/gamestart.h"
#include "match/gameloop.h"
#include "match/humancontrol.h"
#include "match/intro.h"
#include "match/lockstep.h"
#include "match/matchtypes.h"
#include "match/nextseries.h"
#include "match/player.h"
#include "match/playerrec.h"
#include "match/state.h"
#include "net/session.h"
#include "presentation/display.h"
#include "presentation/matchsounds.h"
#include "render/imageobjects.h"
#include "render/matchdisplay.h"
#include "render/model.h"
#include "render/textslots.h"
#include "render/views.h"
#include "scene/commentary.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

int16_t cointosskick = -1;
int16_t cointossdefend = -1;
int32_t cointossstate;
CoinToss* cointoss;

namespace {

constexpr uint32_t COIN_MODELENTRY = 7;
constexpr uint32_t COIN_FLAGS = 113;
constexpr int32_t COIN_OFFSETX = 242483, COIN_OFFSETY = -65536;
constexpr int32_t COIN_VELX = 10485, COIN_VELZ = 0x20000;
constexpr int32_t COIN_GRAVITY = 4096;
constexpr uint16_t COIN_FRICTION = 1;
constexpr uint32_t COIN_STOPSPEED = 2048;
constexpr int16_t COIN_SPIN[2] = {150, 200};
// The coin model lies tails up: heads rests half a turn about y. Once the flight's animations are
// over it is propped towards the camera, which for heads gives the angles {44, 2448, 0}.
constexpr int16_t COIN_RESTING[2][3] = {{0, 2048, 0}, {0, 0, 0}};
constexpr int16_t COIN_PROP[3] = {44, 400, 0};
constexpr int32_t COIN_PROPHEIGHT = YARD / 8;
// The result picture at 400 % of its size, the wind picture at 100 to 300 %, above the panel.
constexpr int32_t COIN_RESULTSIZE = 400, COIN_PICTUREY = 60;
constexpr uint32_t ENTRYMODE_DEMOGAME = 4;

// The session through the match's lockstep table (the network layer's own routines in a game).
bool netplay() { return lockstep.session && lockstep.session(); }
bool linkup() { return lockstep.statetag && lockstep.statetag() == NETSTATE_PLAY; }
bool channelopen() { return netplay() && linkup(); }

std::string teamname(int side) {
    const TeamRecord* team = TEAM_data(side);
    if (!team) return "TEAM " + std::to_string(side + 1);
    std::string name(team->header.name, strnlen(team->header.name, sizeof team->header.name));
    if (name.empty()) name.assign(team->header.shortname, strnlen(team->header.shortname, sizeof team->header.shortname));
    return name;
}


// The chooser for a side's user: its controller when a user holds the side, else the computer.
uint8_t chooserof(int16_t controlword) {
    if (controlword & PLAYERCTRL_KINDMASK) return uint8_t(controlword & PLAYERCTRL_NUMBERMASK);
    return COIN_COMPUTER;
}

void setchooser(CoinToss* t, uint8_t chooser) {
    t->chooser = chooser < COIN_CONTROLLERS ? chooser : COIN_COMPUTER;
    t->chooseruser = t->chooser != COIN_COMPUTER;
    t->decision = COIN_DECISIONTICKS;
    t->cursor = COIN_CURSORTICKS;
    if (t->chooseruser) t->previous[t->chooser] = getcontrollerbuttons(t->chooser);
}

void setoptions(CoinToss* t, std::initializer_list<const char*> texts, uint8_t mask, uint8_t selection) {
    int i = 0;
    for (const char* text : texts) t->optiontexts[i++] = text;
    for (; i < 4; i++) t->optiontexts[i] = nullptr;
    t->mask = mask;
    t->selection = selection;
}

// ---- pictures and objects ----

ObjRecord* picture(uint32_t entry, int32_t x, int32_t y, uint16_t layer) {
    ObjList* list = GAME_objectlist();
    if (!list || cointoss->archive == ARC_NONE) return nullptr;
    ImageDecl decl{};
    decl.source = entry;
    decl.layer = layer;
    decl.x = uint16_t(x);
    decl.y = uint16_t(y);
    ObjRecord* object = OBJ_create(list, OBJTYPE_IMAGE, &decl);
    if (object) showobject(object);
    return object;
}

// A picture drawn at a percentage of its own size, centred across the screen above the panel.
ObjRecord* sizedpicture(uint32_t entry, int32_t percent) {
    ObjRecord* object = picture(entry, 0, COIN_PICTUREY, 2);
    const ImageObj* image = object ? imagedata(object) : nullptr;
    if (!image) return object;
    const int32_t width = image->width * percent / 100, height = image->height * percent / 100;
    setobjectsizeoverride(object, width, height);
    setobjectxy(object, 320 - width / 2, COIN_PICTUREY);
    return object;
}

void removeobject(ObjRecord*& object) {
    if (object) OBJ_destroy(object->list, object);
    object = nullptr;
}

// A line of lettering in one of the match's text slots, in a colour row of its font; x is where it
// sits centred on centrex.
ObjRecord* lettering(const char* text, uint16_t font, uint16_t colour, int32_t centrex, int16_t* x) {
    ObjList* list = GAME_objectlist();
    *x = int16_t(centrex);
    if (!list || !*text || !textslot(font)) return nullptr;
    ImageDecl decl{};
    decl.flags = IMAGEF_TEXT;
    decl.text = text;
    decl.fontslot = font;
    decl.layer = 1;
    ObjRecord* object = OBJ_create(list, OBJTYPE_IMAGE, &decl);
    if (!object) return nullptr;
    *x = int16_t(centrex - textwidth(font, text) / 2);
    settextcolour(object, colour);
    setobjectdirty(object);
    showobject(object);
    return object;
}

void placepanel(CoinToss* t) {
    if (t->panel) setobjectxy(t->panel, COIN_PANELX, COIN_PANELY - t->offset);
    for (int i = 0; i < 3; i++) {
        if (t->options[i]) setobjectxy(t->options[i], COIN_OPTIONX + i * COIN_OPTIONSTEP, COIN_OPTIONY - t->offset);
        if (t->labels[i])
            setobjectxy(t->labels[i], t->labelx[i], COIN_OPTIONY + (COIN_OPTIONHEIGHT - glyphheight(COIN_OPTIONFONT)) / 2 - t->offset);
    }
    for (int i = 0; i < COIN_TEXTLINES; i++)
        if (t->lines[i]) setobjectxy(t->lines[i], t->linex[i], COIN_TEXTY + i * COIN_LINESTEP - t->offset);
}

// The panel's text, a line an object: the team's name in gold, the prompt in white.
void settext(CoinToss* t, const std::string& text) {
    std::snprintf(t->text, sizeof t->text, "%s", text.c_str());
    for (ObjRecord*& line : t->lines) removeobject(line);
    const char* at = t->text;
    for (int i = 0; i < COIN_TEXTLINES && *at; i++) {
        const char* end = std::strchr(at, '\n');
        const std::string line(at, end ? size_t(end - at) : std::strlen(at));
        const bool teamline = i == 0 && std::strchr(t->text, '\n') != nullptr;
        t->lines[i] = lettering(line.c_str(), COIN_PROMPTFONT, teamline ? 1 : 0,
                                COIN_PANELX + COIN_PANELWIDTH / 2, &t->linex[i]);
        if (!end) break;
        at = end + 1;
    }
    placepanel(t);
}

// The option buttons: the selection lit in the middle, its neighbours either side, empty ends
// hidden; each button's text made again.
void highlight(CoinToss* t) {
    for (int i = 0; i < 3; i++) {
        removeobject(t->labels[i]);
        const int option = cointossoptionat(t, i);
        if (!t->options[i]) continue;
        if (option < 0) {
            hideobject(t->options[i]);
            continue;
        }
        showobject(t->options[i]);
        t->labels[i] = lettering(t->optiontexts[option], COIN_OPTIONFONT, i == 1 ? 3 : 0,
                                 COIN_OPTIONX + i * COIN_OPTIONSTEP + COIN_OPTIONWIDTH / 2, &t->labelx[i]);
    }
    placepanel(t);
}

void hideoptions(CoinToss* t) {
    for (ObjRecord* option : t->options)
        if (option) hideobject(option);
    for (ObjRecord*& label : t->labels) removeobject(label);
}

// The trace's line for a confirmed choice: the option and who chose it.
void tracechoice(const CoinToss* t, const char* what, const char* option) {
    if (!TRACE_active()) return;
    if (t->chooseruser) TRACE_add("cointoss", "%s \"%s\" by=user controller=%d", what, option ? option : "", int(t->chooser));
    else TRACE_add("cointoss", "%s \"%s\" by=computer", what, option ? option : "");
}

// ---- the hand-over ----

void handover(CoinToss* t) {
    possessiondraw = cointosspossessiondraw(cointosskick);
    const int16_t endchooser = t ? int16_t(t->endchooser) : int16_t(cointosskick ^ 1);
    directiondraw = cointossdirectiondraw(endchooser, cointosskick, cointossdefend);
}

// The skip path: the sides drawn on stream 0.
void skipsides(CoinToss* t) {
    TRACE_add("cointoss", "skip");
    cointosskick = int16_t(RAND_range(0, 2, RAND_HERE));
    cointossdefend = int16_t(RAND_range(0, 2, RAND_HERE));
    if (t) t->endchooser = uint8_t(cointosskick ^ 1);
}

void finish(CoinToss* t) {
    if (t) {
        for (ObjRecord*& option : t->options) removeobject(option);
        for (ObjRecord*& label : t->labels) removeobject(label);
        for (ObjRecord*& line : t->lines) removeobject(line);
        removeobject(t->panel);
        removeobject(t->coin);
        removeobject(t->picture);
        setpicturearchive(t->previousarchive);
        if (t->archive != ARC_NONE) ARC_close(t->archive);
        if (t->handler) NET_removehandler(t->handler);
    }
    handover(t);
    if (t) MEM_free(0, t);
    cointoss = nullptr;
    DISP_showoverlay();
    cointossstate = 0;
    GAME_settimer(COIN_HANDOVERTICKS, GAME_resetfield);
    currentmode = GAME_framecallback;
    TRACE_add("cointoss", "handover kick=%d defend=%s", int(cointosskick), cointossdefend == 1 ? "left" : "right");
    format_message("CT Result - kick: %s - side: %s\n", teamname(cointosskick < 0 ? 0 : cointosskick).c_str(),
           cointossdefend == 1 ? "left" : "right");
    for (int i = 0; i < 64 && ANIMST_advanceall(GAME_objectlist(), 60) != 0; i++) {
    }
}

// ---- the network ----

// Only the peer's bytes: this machine's own choice is already taken. They wait in order for the
// state that awaits the peer's choice: the peer may be several choices ahead (its call and then its
// kick-or-receive, say, both here before this machine has tossed), and each byte belongs to one
// choice and is checked against that choice's options.
void receive(MsgHandler*, const uint8_t* data, uint32_t length, int32_t own) {
    CoinToss* t = cointoss;
    if (!t || own) return;
    for (uint32_t i = 0; i < length && t->peercount < COIN_PEERQUEUE; i++) t->peerqueue[t->peercount++] = data[i];
}

// The oldest byte of the peer's that fits the current choice's options; bytes that do not are
// dropped. False while none is here.
bool readpeer(CoinToss* t) {
    while (t->peercount > 0) {
        const uint8_t value = t->peerqueue[0];
        std::memmove(t->peerqueue, t->peerqueue + 1, --t->peercount);
        if (cointossacceptpeer(t, value)) return true;
    }
    return false;
}

void sendselection(CoinToss* t) {
    if (!netplay() || !t->handler || !t->chooseruser || controllerisremote(t->chooser)) return;
    const uint8_t byte = t->selection;
    // Unstamped: the toss runs outside the match's frame steps, which deliver stamped messages.
    if (t->handler->send) t->handler->send(t->handler, &byte, 1, 0);
}

// ---- choosing ----

// 1 when the choice is confirmed.
int choose(CoinToss* t, int state) {
    if (t->chooseruser) {
        if (controllerisremote(t->chooser)) return 1;
        const uint32_t now = t->buttons;
        const uint32_t pressed = now & ~t->previous[t->chooser];
        t->previous[t->chooser] = now;
        if ((pressed & COIN_LEFT) && t->selection > 0) t->selection--;
        if ((pressed & COIN_RIGHT) && t->selection < t->mask) t->selection++;
        if (pressed & COIN_LEFT) MSND_leftcue();
        if (pressed & COIN_RIGHT) MSND_rightcue();
        if (pressed & (COIN_LEFT | COIN_RIGHT)) highlight(t);
        if (!(pressed & COIN_CONFIRM)) return 0;
        sendselection(t);
        return 1;
    }
    if (state == 7 && t->selection != 1) {
        // The computer always receives.
        t->selection = 1;
        highlight(t);
    }
    t->decision -= frameticks;
    if (state != 7) {
        t->cursor -= frameticks;
        if (t->cursor <= 0) {
            const uint32_t press = RAND_range(0, 3, RAND_HERE);
            const uint8_t before = t->selection;
            if (press == 1 && t->selection > 0) t->selection--;
            if (press == 2 && t->selection < t->mask) t->selection++;
            if (t->selection != before) highlight(t);
            t->cursor = COIN_CURSORTICKS;
        }
    }
    return t->decision <= 0 ? 1 : 0;
}

// The start of states 4, 8 and 10: in network play a remote chooser's selection comes from the
// channel. 1 to go on.
int takeselection(CoinToss* t) {
    // A local chooser's selection (or the computer's) is already in place.
    if (!netplay() || !t->chooseruser || !controllerisremote(t->chooser)) return 1;
    if (t->peerselection == COIN_NOPEER && !readpeer(t)) return 0;
    t->selection = t->peerselection;
    t->peerselection = COIN_NOPEER;
    return 1;
}

// ---- the states ----

int ctenter(CoinToss*) {
    dprint("Entering Cointoss\n");
    DISP_hideoverlay();
    auto* t = static_cast<CoinToss*>(MEM_alloc(0, sizeof(CoinToss)));
    if (!t) {
        // Without a record the toss is skipped.
        skipsides(nullptr);
        finish(nullptr);
        return 0;
    }
    std::memset(t, 0, sizeof *t);
    cointoss = t;
    resetanimlist();
    MEM_flushdeferred();
    setoptions(t, {"HEADS", "TAILS"}, 1, 0);
    t->previousarchive = getpicturearchive();
    t->archive = ARC_open(CTPIX_ARCHIVE, CTPIX_TABLESIZE);
    if (t->archive != ARC_NONE) setpicturearchive(t->archive);
    t->offset = COIN_PANELSTART;
    t->panel = picture(CTPIX_PANEL, COIN_PANELX, COIN_PANELY, 4);
    for (int i = 0; i < 3; i++) {
        t->options[i] = picture(i == 1 ? CTPIX_OPTIONLIT : CTPIX_OPTION, COIN_OPTIONX + i * COIN_OPTIONSTEP, COIN_OPTIONY, 3);
        if (t->options[i]) hideobject(t->options[i]);
    }
    settext(t, teamname(1) + "\nCAPTAIN CALL IT\nHEADS OR TAILS");
    JOY_setuserteams();
    setchooser(t, chooserof(gamestate.offencecontrol));
    TRACE_add("cointoss", "enter caller=%s", t->chooseruser ? "user" : "computer");
    cointosskick = -1;
    cointossdefend = -1;
    t->peerselection = COIN_NOPEER;
    if (netplay()) {
        t->handler = NET_addhandler(COIN_CHANNEL);
        if (t->handler) t->handler->hook = receive;
    }
    return 1;
}

int ctslidein(CoinToss* t) {
    if (t->offset < 0) {
        t->offset = std::min<int32_t>(0, t->offset + COIN_PANELSTEP * frameticks);
        placepanel(t);
        if (getmergedbuttons(nullptr) & COIN_SKIPBUTTON) {
            if (channelopen() && t->handler) {
                t->skiprequested = 1;
            } else {
                skipsides(t);
                cointossstate = 12;
            }
        }
        return 0;
    }
    highlight(t);
    if (netplay()) NET_syncpoint(t->skiprequested ? "1" : "0", t->skiprequested);
    return 1;
}

int ctnetwait(CoinToss* t) {
    if (!netplay()) return 1;
    const int32_t step = lockstep.syncpointstep ? lockstep.syncpointstep() : 1;
    // With the link gone the point never completes: the toss goes on alone.
    if (step == 0) return linkup() ? 0 : 1;
    if (step >= 3 && step - 3 == 1) {
        cointosskick = int16_t(RAND_range(0, 2, RAND_HERE));
        cointossdefend = int16_t(RAND_range(0, 2, RAND_HERE));
        t->endchooser = uint8_t(cointosskick ^ 1);
        cointossstate = 12;
        return 0;
    }
    return 1;
}

int ctcall(CoinToss* t) { return choose(t, 3); }

int cttoss(CoinToss* t) {
    if (!takeselection(t)) return 0;
    MSND_rightcue();
    tracechoice(t, "call", t->optiontexts[t->selection & 1]);
    t->result = uint8_t(RAND_range(0, 2, RAND_HERE));
    t->won = t->result == t->selection;
    TRACE_add("cointoss", "result %s won=%d", t->result ? "tails" : "heads", int(t->won));
    hideoptions(t);
    const StadiumRecord& stadium = STAD_record(STAD_current());
    removeobject(t->picture);
    // Shown once the coin has landed.
    t->picture = sizedpicture(cointossresultpicture(t->result, stadium.roof == 1, matchweather != 0), COIN_RESULTSIZE);
    if (t->picture) hideobject(t->picture);
    const uint32_t s = RAND_range(0, 10, RAND_HERE);
    const PlayerRec& referee = gamestate.officials[0];
    ObjList* list = GAME_objectlist();
    if (list) {
        ModelCreateArgs args{0, nullptr, COIN_MODELENTRY, GAME_modelarchive()};
        t->coin = OBJ_create(list, OBJTYPE_MODEL, &args);
        // Drawn where the object is, in field units.
        if (t->coin) setmodelflags(t->coin);
    }
    if (t->coin) {
        ObjRecord* coin = t->coin;
        const ObjRecord* body = referee.body;
        coin->flags = COIN_FLAGS;
        coin->pos[0] = (body ? body->pos[0] : 0) + COIN_OFFSETX;
        coin->pos[1] = (body ? body->pos[1] : 0) + COIN_OFFSETY;
        coin->pos[2] = YARD;
        coin->vel[0] = COIN_VELX;
        coin->vel[1] = int32_t(std::lround((0.2 - 0.04 * double(s)) * 65536.0));
        coin->vel[2] = COIN_VELZ;
        coin->gravity = COIN_GRAVITY;
        coin->friction = COIN_FRICTION;
        coin->stopspeed = COIN_STOPSPEED;
        OBJ_activate(coin);
    }
    // The referee flips the coin (an animation of the officials' set; a run without figures has none).
    if (referee.body) PLAYER_setaction(&gamestate.officials[0], REFACT_TOSS, nullptr);
    t->angles[0] = t->angles[1] = t->angles[2] = 0;
    t->flightover = 0;
    return 1;
}

void setcoinangles(ObjRecord* coin, const int16_t angles[3]) {
    auto* instance = coin ? static_cast<ModelInstance*>(coin->data) : nullptr;
    if (!instance) return;
    for (int i = 0; i < 3; i++) instance->rotation[i] = float(angles[i]) * float(2 * std::numbers::pi / 4096.0);
}

int ctflight(CoinToss* t) {
    ObjRecord* coin = t->coin;
    if (!t->flightover) {
        for (int32_t tick = 0; tick < frameticks; tick++) {
            t->angles[0] = int16_t((t->angles[0] + COIN_SPIN[0]) & 4095);
            t->angles[1] = int16_t((t->angles[1] + COIN_SPIN[1]) & 4095);
            if (!coin) {
                t->flightover = 1;
                break;
            }
            for (int i = 0; i < 3; i++) coin->pos[i] += coin->vel[i];
            coin->vel[2] -= coin->gravity;
            if (coin->pos[2] <= 0) {
                coin->pos[2] = 0;
                coin->vel[0] = coin->vel[1] = coin->vel[2] = 0;
                for (int i = 0; i < 3; i++) t->angles[i] = COIN_RESTING[t->result & 1][i];
                t->flightover = 1;
                break;
            }
        }
        setcoinangles(coin, t->angles);
        return 0;
    }
    for (int i = 0; i < 3; i++) t->angles[i] = int16_t((COIN_RESTING[t->result & 1][i] + COIN_PROP[i]) & 4095);
    if (coin) coin->pos[2] = COIN_PROPHEIGHT;
    setcoinangles(coin, t->angles);
    TRACE_add("cointoss", "landed");
    settext(t, cointossresulttext(t->result, t->won));
    if (t->picture) showobject(t->picture);
    commentplayerevent(1, 20, t->result, t->won, 0);
    t->timer = COIN_RESULTTICKS;
    return 1;
}

int ctshowresult(CoinToss* t) {
    t->timer -= frameticks;
    if (t->timer >= 0) return 0;
    removeobject(t->picture);
    const uint16_t relative = uint16_t(envconditions.winddirection & 4095);
    t->picture = sizedpicture(cointosswindpicture(relative, envconditions.windspeed), cointosswindsize(envconditions.windspeed));
    t->winner = t->won ? 1 : 0;
    setchooser(t, chooserof(t->won ? gamestate.offencecontrol : gamestate.defencecontrol));
    settext(t, teamname(t->winner) + "\nCHOOSE");
    setoptions(t, {"<< DEFEND", "RECEIVE", "KICK", "DEFEND >>"}, 3, 1);
    highlight(t);
    return 1;
}

int ctchoosekick(CoinToss* t) { return choose(t, 7); }

int ctconfirmkick(CoinToss* t) {
    if (!takeselection(t)) return 0;
    tracechoice(t, "choose", t->optiontexts[t->selection & 3]);
    const uint8_t loser = t->winner ^ 1;
    if (t->selection == 1 || t->selection == 2) {
        cointosskick = int16_t(t->selection == 1 ? loser : t->winner);
        settext(t, teamname(loser) + "\nCHOOSE END ZONE\nTO DEFEND");
        setoptions(t, {"<< DEFEND", "DEFEND >>"}, 1, 0);
        t->endchooser = loser;
    } else {
        cointossdefend = int16_t(t->selection == 0 ? 1 : 0);
        settext(t, teamname(loser) + "\nCHOOSE KICK OR RECEIVE");
        setoptions(t, {"RECEIVE", "KICK"}, 1, 0);
        t->endchooser = t->winner;
    }
    t->selection = 0;
    t->mask = 1;
    setchooser(t, chooserof(t->won ? gamestate.defencecontrol : gamestate.offencecontrol));
    highlight(t);
    return 1;
}

int ctchooseend(CoinToss* t) { return choose(t, 9); }

int ctconfirmend(CoinToss* t) {
    if (!takeselection(t)) return 0;
    tracechoice(t, "choose", t->optiontexts[t->selection & 1]);
    const uint8_t loser = t->winner ^ 1;
    if (cointosskick < 0)
        cointosskick = int16_t(t->selection == 1 ? loser : t->winner);
    else
        cointossdefend = int16_t(t->selection ^ 1);
    hideoptions(t);
    return 1;
}

int ctslideout(CoinToss* t) {
    t->offset -= COIN_PANELSTEP * frameticks;
    placepanel(t);
    return t->offset < -239 ? 1 : 0;
}

int ctresult(CoinToss* t) {
    finish(t);
    return 0;
}

using CoinTossState = int (*)(CoinToss*);
constexpr CoinTossState CoinTossStates[13] = {ctenter,      ctslidein,     ctnetwait,   ctcall,       cttoss,
                                              ctflight,     ctshowresult,  ctchoosekick, ctconfirmkick,
                                              ctchooseend,  ctconfirmend,  ctslideout,  ctresult};

}  // namespace

int16_t cointosspossessiondraw(int16_t kickingside) { return int16_t((kickingside & 1) ^ 1); }

// In the unmirrored field the kicking team defends the left end; a team whose chosen end is the
// other one has the field mirrored.
int16_t cointossdirectiondraw(int16_t endchooser, int16_t kickingside, int16_t sidetodefend) {
    const int16_t naturalend = endchooser == kickingside ? 1 : 0;
    return sidetodefend >= 0 && sidetodefend != naturalend ? 1 : 0;
}

uint32_t cointosswindpicture(uint16_t relativedirection, uint16_t speed) {
    if (speed == 0) return CTPIX_CALM;
    const uint32_t eighth = ((uint32_t(relativedirection) + 256u) & 4095u) / 512u;
    return (speed < 190 ? CTPIX_LIGHTWIND : CTPIX_WIND) + eighth;
}

int32_t cointosswindsize(uint16_t speed) { return speed >= 380 ? 300 : speed >= 190 ? 200 : 100; }

uint32_t cointossresultpicture(uint8_t result, bool dome, bool badweather) {
    return CTPIX_RESULT + (result & 1) + (dome ? 2 : badweather ? 4 : 0);
}

int cointossoptionat(const CoinToss* toss, int object) {
    if (!toss || object < 0 || object > 2) return -1;
    const int option = int(toss->selection) + object - 1;
    if (option < 0 || option > int(toss->mask) || !toss->optiontexts[option]) return -1;
    return option;
}

bool cointossacceptpeer(CoinToss* toss, uint8_t value) {
    if (!toss || value > toss->mask) return false;
    toss->peerselection = value;
    return true;
}

const char* cointossresulttext(uint8_t result, uint8_t won) {
    static const char* const texts[2][2] = {{"IT'S HEADS", "HEADS IT IS"}, {"IT'S TAILS", "TAILS IT IS"}};
    return texts[result & 1][won & 1];
}

void cointosstick() {
    CoinToss* t = cointoss;
    if (EntryModeWord == ENTRYMODE_DEMOGAME && (getmergedbuttons(nullptr) & ~0u)) {
        gamestate.gamephase = PHASE_ENDGAME;
        cointossstate = 12;
    }
    if (t && netplay() && !linkup() && t->chooseruser && controllerisremote(t->chooser))
        setchooser(t, COIN_COMPUTER);
    // In network play each machine spends its own number of ticks here (its user's presses, the
    // peer's bytes, its own frame rate), so the toss leaves the match's objects, animations and frame
    // timers as they are: a player still running off to the bench moved on by those ticks, or a
    // timer counted down by them, would differ between the machines once the match steps again.
    // Alone, the toss runs them every tick.
    if (!netplay()) {
        if (ObjList* list = GAME_objectlist()) {
            OBJ_runall(list);
            ANIMST_advanceall(list, 1);
        }
        GAME_runtimers(1);
    }
    if (t && cointossstate > 0 && t->chooseruser && t->chooser < COIN_CONTROLLERS)
        t->buttons = getcontrollerbuttons(t->chooser);
    if (cointossstate == 0 || t) cointossstate += CoinTossStates[cointossstate](t);
}

void cointossframe() {
    streamframe();
    GAME_attractblink();
    const int32_t elapsed = frameticks;
    frameticks = 1;
    for (int32_t tick = 0; tick < elapsed && currentmode == cointossframe; tick++) cointosstick();
    frameticks = elapsed;
    updateframe();
    TASK_tick();
}

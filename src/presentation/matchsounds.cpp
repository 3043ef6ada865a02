/*
 * Turns match events and the state of play into sounds, crowd events and remarks. Hits, thuds,
 * cues and play phases are reported through the MSND functions, which play at once or leave
 * timers, flags and layers in the one State record ms; MSND_update works through these on each
 * call. MSND_crowdmix picks the crowd loops before MSND_gamestart, which resets the rest of ms.
 * Random choices come from stream 3, and in practice games many of the entry points return without
 * doing anything.
 */
#include "presentation/matchsounds.h"

#include "audio/ambience.h"
#include "audio/music.h"
#include "audio/sound.h"
#include "audio/voices.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "engine/tasks.h"
#include "engine/trace.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "league/players.h"
#include "league/stadiums.h"
#include "match/ball.h"
#include "match/gamestart.h"
#include "match/matchtypes.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/playscripts.h"
#include "match/state.h"
#include "presentation/cameras.h"
#include "scene/commentary.h"
#include "scene/phrases.h"
#include "scene/playermodels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

// Each row gives its id, which equals its index, the number of notes in use, a volume and the
// notes; unused places hold 0. MSND_hit refers to rows by index and playlayer picks one of the
// notes.
const HitSoundRow HITSOUNDROWS[MSND_HITROWS] = {
    {0, 3, 110, {84, 86, 88, 0, 0}}, {1, 4, 100, {48, 50, 52, 53, 0}}, {2, 2, 40, {60, 72, 0, 0, 0}},
    {3, 2, 100, {62, 74, 0, 0, 0}},  {4, 2, 127, {64, 76, 0, 0, 0}},   {5, 4, 100, {69, 71, 81, 83, 0}},
    {6, 2, 115, {65, 67, 0, 0, 0}},  {7, 4, 127, {53, 55, 57, 59, 0}},
};

namespace {

constexpr uint32_t STREAM = 3;  // cosmetic: commentary and sound cues
constexpr int32_t PAN_CENTRE = 16;
constexpr int32_t NOSLOT = 0xFFFF;
constexpr int32_t NOTEGROUP = 174;

// Effect lists: up to three slots, all at one volume.
struct EffectList {
    int32_t count;
    int32_t slots[3];
    int32_t volume;
};
constexpr EffectList EFFECTLISTS[] = {
    {2, {29, 30, NOSLOT}, 127}, {2, {0, 1, NOSLOT}, 127},  {2, {4, 5, NOSLOT}, 127},  {3, {0, 1, 4}, 127},
    {2, {26, 27, NOSLOT}, 126}, {3, {24, 25, 28}, 126},    {1, {11, NOSLOT, NOSLOT}, 90},
};
constexpr int32_t EFFECTLISTCOUNT = int32_t(sizeof EFFECTLISTS / sizeof EFFECTLISTS[0]);

// Team cues: a home team and its music cue.
struct TeamCue {
    uint16_t team, cue;
};
constexpr TeamCue TEAMCUES[] = {{5, 50}, {19, 38}, {14, 49}, {27, 48}, {3, 33}, {0xFFFF, 0}};

struct Reaction {
    uint8_t event;      // 255 free
    int16_t countdown;  // ticks
};

// Timers use -1 for not running, so 0 still counts as running. A new field is reset by
// MSND_gamestart, which assigns a fresh State, unless it is saved there as the crowd loops are.
struct State {
    int32_t soundlevel = 127;
    const HitSoundRow* layers[MSND_MAXLAYERS] = {};
    int32_t layercount = 0, layersplayed = 0;
    uint8_t layervolume = 0;
    uint16_t direction = 0;  // 12-bit heading x 16, 0 none
    uint32_t lasthit = 0;
    int32_t earlyhits = 0;
    Reaction reactions[3] = {{255, 0}, {255, 0}, {255, 0}};
    int16_t timer41 = -1, timer42 = -1, shouttimer = -1;
    bool cheer = false, chant = false;
    int32_t playphase = 0;
    bool presnapseen = false;  // once per match; cleared only by MSND_initcrowd
    bool playseen = false;     // phase 1 of this play seen (event 13 sent)
    bool firstdown = false;
    int32_t tenyards = 0;
    bool landing = false;
    bool visitorsdrive = false;  // the visitors' long-yardage drive remark's condition held last tick
    uint32_t commentflags = 0;  // 1 event 10 sent, 2 event 2 armed, 8 event 13 sent
    int32_t event2countdown = 0;
    uint32_t playflags = 0;
    int32_t crowdlevel = 160;
    int32_t loop[2] = {6, 7};
    int32_t loopinuse = 0;
    int32_t teamcuecalls = 0;
    uint8_t hold = 0;
};
State ms;

bool practice() { return EntryModeWord == ENTRYMODE_PRACTICE; }
int32_t draw(int32_t n, const char* where) { return int32_t(RAND_range(STREAM, uint32_t(n), where)); }
int32_t outputtype() { return SND_view().outputtype; }
int32_t chantslot() { return outputtype() == 2 ? 37 : 36; }

// One trace line per cue: the routine, what it played and how; a run without sound traces none.
bool tracesilent = false;
bool tracing() { return tracesilent || SND_present(); }
void tracecue(const char* routine, int32_t slot, int32_t volume, int32_t pan, int32_t note) {
    if (tracing()) TRACE_add("cue", "routine=%s slot=%d volume=%d pan=%d note=%d", routine, slot, volume, pan, note);
}
void tracecueat(const char* routine, int32_t slot, int32_t volume, int32_t x, int32_t y, int32_t note) {
    if (tracing()) TRACE_add("cue", "routine=%s slot=%d volume=%d x=%d y=%d note=%d", routine, slot, volume, x, y, note);
}
void play(const char* routine, int32_t slot, int32_t volume, int32_t pan) {
    tracecue(routine, slot, volume, pan, 60);
    SND_playeffect(slot, volume, pan);
}
void stop(int32_t slot) { SND_stopeffect(slot); }

// One slot serves each octave from 60 to 83, with lower notes in slot 6 and higher ones in slot 9:
// note 67 plays from slot 7, note 84 from slot 9.
int32_t noteslot(int32_t note) {
    if (note < 60) return 6;
    if (note < 72) return 7;
    if (note < 84) return 8;
    return 9;
}

// The first-quarter rule of the cheer and the chant: quiet while more than 7/10 of it is left.
bool tooearly() {
    // With a period of 900 seconds, 900 / 10 * 7 = 630: the crowd stays quiet until 630 seconds
    // are left.
    return gamestate.gamephase == PHASE_PERIOD1 && gamestate.periodlength / 10 * 7 < gamestate.secondsleft;
}

void trycheer() {
    if (tooearly()) return;
    // The draw comes before the test of ms.cheer, so stream 3 advances even while the cheer plays;
    // swapping the two would change later draws. Results 0 to 30 pass, 31 in 100.
    if (draw(100, RAND_HERE) > 30 || ms.cheer) return;
    play("cheer", 34, MSND_effectvolume(105), PAN_CENTRE);
    ms.cheer = true;
}
void trychant() {
    if (tooearly()) return;
    if (draw(100, RAND_HERE) >= 31) return;
    if (!ms.chant) {
        play("chant", chantslot(), MSND_effectvolume(95), PAN_CENTRE);
        SND_crowdevent(12);
    }
    ms.chant = true;
}
void stopchant() {
    if (!ms.chant) return;
    stop(36);
    if (outputtype() == 2) stop(37);
    ms.chant = false;
}

// The caller must make sure a layer is left. The note comes from variant group 174 plus the row's
// id, and a variant outside the row's notes falls back to the first. Note 67 is held to volume 110
// where its row says 115.
void playlayer() {
    const HitSoundRow* row = ms.layers[ms.layersplayed++];
    int32_t variant = pickcommentvariant(NOTEGROUP + row->id);
    int32_t note = variant >= 0 && variant < row->count ? row->notes[variant] : row->notes[0];
    int32_t volume = note == 67 ? 110 : row->volume;
    int32_t slot = noteslot(note);
    int32_t level = MSND_scale(volume, ms.layervolume);
    if (ms.direction) {
        tracecueat("hit", slot, level, ms.direction, 0, note);
        SND_playeffectnoteat(slot, level, ms.direction, 0, note);
    } else {
        tracecue("hit", slot, level, PAN_CENTRE, note);
        SND_playeffectnote(slot, note, level, PAN_CENTRE);
    }
}

// A burst: at least one layer, more with a chance that falls as the burst goes on.
void burst() {
    // k is drawn afresh after each layer. With four layers the first always plays, the second
    // follows when the new k exceeds 1 (3 in 4), the third at 2 in 4 and the fourth at 1 in 4.
    // Layers not reached stay for the next MSND_update.
    int32_t i = 0;
    int32_t k = draw(ms.layercount, RAND_HERE) + 1;
    while (i < k) {
        if (ms.layersplayed < ms.layercount) {
            playlayer();
        } else {
            ms.layercount = ms.layersplayed = 0;
            i = 2;
        }
        ++i;
        k = draw(ms.layercount, RAND_HERE) + 1;
    }
}

void addlayer(int32_t row) {
    if (ms.layercount < MSND_MAXLAYERS) ms.layers[ms.layercount++] = &HITSOUNDROWS[row];
}
void setlayers(std::initializer_list<int32_t> rows) {
    ms.layercount = ms.layersplayed = 0;
    for (int32_t r : rows) addlayer(r);
}

// The player a user team's controller holds (a control word of JOY_setuserteams), or null.
PlayerRec* usersplayer(int16_t control) {
    if (!(control & PLAYERCTRL_USER)) return nullptr;
    int32_t c = control & PLAYERCTRL_NUMBERMASK;
    return c < MATCH_CONTROLLERS ? gamestate.controlled[c] : nullptr;
}

// The body the hit is heard from: the camera's target in mode 5; the ball carrier when a user holds
// him or the controller set-up gives his side to a user; a user's player on offence, then on defence.
ObjRecord* listener() {
    if (maincamera.mode == 5) return maincamera.target;
    PlayerRec* carrier = gamestate.ballcarrier;
    if (carrier && carrier->body) {
        bool held = (carrier->controller & PLAYERCTRL_KINDMASK) == PLAYERCTRL_USER;
        bool userside = (carrier->side == offenceside && (gamestate.offencecontrol & PLAYERCTRL_USER)) ||
                        (carrier->side == defenceside && (gamestate.defencecontrol & PLAYERCTRL_USER));
        if (held || userside) return carrier->body;
    }
    for (int16_t control : {gamestate.offencecontrol, gamestate.defencecontrol})
        if (PlayerRec* p = usersplayer(control); p && p->body) return p->body;
    return nullptr;
}

// A figure the model drawer left out of the view at its last draw (only player figures are drawn).
bool offview(ObjRecord* body) {
    return body && body->type == OBJTYPE_PLAYER && body->data && ismodelculled(body);
}

void sendreactions() {
    for (Reaction& r : ms.reactions) {
        if (r.event == 255) continue;
        // A reaction is sent by the update that brings its countdown to 0 or below, so one queued
        // with 0 ticks goes out at the next MSND_update.
        r.countdown = int16_t(r.countdown - frameticks);
        if (r.countdown > 0) continue;
        SND_crowdevent(r.event);
        r.event = 255;
    }
}

void distantshouts() {
    // A chant or a running cue 41 brings the next shout nearer by throwing away a wait above 360
    // ticks. The new wait is 80 to 319 ticks for cue 41 with side 1 on offence, 180 to 419 for a
    // chant and otherwise 600 to 3599; a chant's draw above 360 is itself redrawn at the next
    // update. Cue 41 with side 0 on offence sets no wait, so no shout comes.
    if ((ms.chant || ms.timer41 != -1) && ms.shouttimer > 360) ms.shouttimer = -1;
    if (ms.shouttimer == -1) {
        if (ms.timer41 != -1) {
            if (offenceside == 1) ms.shouttimer = int16_t(80 + draw(240, RAND_HERE));
        } else if (ms.chant) {
            ms.shouttimer = int16_t(180 + draw(240, RAND_HERE));
        } else {
            ms.shouttimer = int16_t(600 + draw(3000, RAND_HERE));
        }
        return;
    }
    if (ms.shouttimer - frameticks > 0) {
        ms.shouttimer = int16_t(ms.shouttimer - frameticks);
        return;
    }
    ms.shouttimer = -1;
    int32_t volume = MSND_effectvolume(40 + draw(75, RAND_HERE));
    int32_t x = draw(65535, RAND_HERE);
    tracecueat("shout", 15, volume, x, 2048, 60);
    SND_playeffectat(15, volume, x, 2048);
}

// Once per match at the first pre-snap moment of a kick play: the kicking remarks.
void presnapremarks() {
    if (ms.presnapseen || ms.playphase != 1) return;
    ms.presnapseen = true;
    if (!(PlayFlags & PLAYFLAG_KICKPLAY)) return;
    if (gamestate.down != 4 && gamestate.down != DOWN_KICKOFF) {
        if (gamestate.secondsleft > 10 && PLAY_anyassign(offenceside, 33)) commentplayerevent(2, 40, 0);
        if (PLAY_anyassign(offenceside, 32)) commentplayerevent(2, 39, 0);
    } else if (gamestate.down == 4 && PLAY_anyassign(offenceside, 32)) {
        const TeamRecord* off = TEAM_data(offenceside);
        const TeamRecord* def = TEAM_data(defenceside);
        if (off && off->score == 0 && gamestate.gamephase >= 3)
            commentplayerevent(2, 41, 0);
        else if (off && def && def->score - off->score >= 28)
            commentplayerevent(2, 41, 1);
    }
}

void homerun() {
    PlayerRec* carrier = gamestate.ballcarrier;
    if (!(PlayFlags & PLAYFLAG_BALLLIVE) || !carrier || !carrier->body || offenceside != 0 ||
        gamestate.down == DOWN_TRY || (PlayFlags & PLAYFLAG_NAMEDRECEIVERS))
        return;
    if ((PlayFlags & PLAYFLAG_CROSSEDLINE) && !(ms.commentflags & 1)) {
        ms.commentflags |= 1;
        commentgameevent(10, 0, 0);
    }
    int32_t y = carrier->body->pos[1];
    if (!ms.firstdown && y > gamestate.linetogain) {
        ms.firstdown = true;
        SND_crowdevent(1);
    }
    // Counted from the carrier's recorded crossing, or from the ball spot when he has none. One
    // ten is reported per call: a carrier found 25 yards on with tenyards at 0 sends event 10 in
    // this call and again in the next.
    int32_t from = carrier->crossingx != PLAYER_NOCROSSING ? carrier->crossingx : ball.spoty;
    int32_t yards = (y - from) / YARD;
    if (yards / 10 > ms.tenyards) {
        SND_crowdevent(10);
        ++ms.tenyards;
    }
}

// Each call works out afresh whether the chant and the cheer suit the situation. A sound that is
// tried may start and, once started, keeps playing; one that is not tried is stopped, so both end
// when the situation passes.
void chantandcheer() {
    bool live = gamestate.down != DOWN_KICKOFF && !(PlayFlags & PLAYFLAG_POSSCHANGED) &&
                (ms.playphase == 1 || ms.playphase == 2);
    if (!live) {
        ms.visitorsdrive = false;
        MSND_stopcheer();
        stopchant();
        return;
    }
    bool chanttried = false, cheertried = false, visitorsdrive = false;
    int32_t scrimmage = ball.spoty / YARD;
    const TeamRecord* home = TEAM_data(0);
    const TeamRecord* away = TEAM_data(1);
    int32_t margin = home && away ? std::abs(home->score - away->score) : 0;
    // On a home try only the chant is wanted, and the early return skips the stops at the end, so
    // the cheer is stopped here.
    if (gamestate.down == DOWN_TRY && offenceside == 0) {
        if (!ms.chant) trychant();
        ms.visitorsdrive = false;
        MSND_stopcheer();
        return;
    }
    if (gamestate.down == 3 && offenceside == 1 &&
        PHYS_diff16(ball.spoty >> 16, gamestate.linetogain >> 16) <= 7) {
        trycheer();
        trychant();
        cheertried = chanttried = true;
    } else if (offenceside == 1 && scrimmage > 25 && margin <= 7) {
        trycheer();
        // The remark is made once when the situation arises, not on every tick it lasts.
        visitorsdrive = PHYS_diff16(ball.spoty >> 16, gamestate.linetogain >> 16) >= 7;
        if (visitorsdrive && !ms.visitorsdrive) commentgameevent(34, 0, 0);
        trychant();
        cheertried = chanttried = true;
    } else if (offenceside == 1 && scrimmage > 25) {
        trychant();
        chanttried = true;
    }
    ms.visitorsdrive = visitorsdrive;
    if (!chanttried) stopchant();
    if (!cheertried) MSND_stopcheer();
}

// One-shot whistle blasts.
void whistletask(TaskRecord* task) {
    if (task->user[0]) {
        play("cue11", 11, 127, PAN_CENTRE);
    } else {
        stop(11);
    }
    TASK_remove(task);
}
void whistleafter(uint16_t ticks, bool on) {
    if (TaskRecord* t = TASK_add(whistletask, 1, ticks)) t->user[0] = on ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

int32_t MSND_effectvolume(int32_t v) { return MSND_scale(v, ms.soundlevel); }
int32_t MSND_crowdlevel() { return ms.crowdlevel; }
void MSND_sethold(uint8_t hold) { ms.hold = hold; }
void MSND_setsoundlevel(int32_t level) { ms.soundlevel = level & 0x7F; }
void MSND_tracesilent(bool on) { tracesilent = on; }

void MSND_initcrowd() { ms.presnapseen = false; }

// Two different crowds of the three in archive entries 6-8: the larger becomes loop 0, which the
// bank list loads as bank 2; the other waits as loop 1. Four speakers get the stadium's room on
// engine channel 0 (a dome's short and quiet, an open bowl's long).
void MSND_crowdmix() {
    if (!SND_present() || SND_outputmode() == 0) return;
    const SndView sv = SND_view();
    if (sv.outputtype == 2 && sv.fourcap2) {
        if (STAD_record(STAD_id).flags & STADFLAG_NOWIND)
            AUD_setchannel(0, 40, 30, -1, -1);
        else
            AUD_setchannel(0, STAD_info(STAD_id) == 10 ? 110 : 90, 13, -1, -1);
    }
    constexpr int32_t FIRSTCROWD = 6;
    int32_t i = draw(3, RAND_HERE);
    int32_t j = draw(3, RAND_HERE);
    // Redrawn until it differs; bounded, so a stream that repeats itself cannot hold the load.
    for (int32_t tries = 0; j == i && tries < 64; ++tries) j = draw(3, RAND_HERE);
    if (j == i) j = (i + 1) % 3;
    uint32_t si = (SND_entrysize(FIRSTCROWD + i) + 3) & ~3u;
    uint32_t sj = (SND_entrysize(FIRSTCROWD + j) + 3) & ~3u;
    if (sj > si) std::swap(i, j);
    ms.loop[0] = FIRSTCROWD + i;
    ms.loop[1] = FIRSTCROWD + j;
    ms.loopinuse = 0;
    SND_setbanklistentry(2, ms.loop[0]);
    if (tracing()) TRACE_add("cue", "routine=crowdmix loop0=%d loop1=%d", ms.loop[0], ms.loop[1]);
}

void MSND_setcrowd(int32_t n) {
    if (n < 0 || n > 1 || n == ms.loopinuse || clipqueueview().musicstate == 2) return;
    ms.loopinuse = n;
    if (tracing()) TRACE_add("cue", "routine=setcrowd loop=%d entry=%d", n, ms.loop[n]);
    SND_setcrowdslot(2, ms.loop[n]);
}

void MSND_gamestart() {
    if (practice()) {
        ms.layercount = ms.layersplayed = 0;
        return;
    }
    int32_t level = USET_byte(121);
    // Saved because the fresh State below would put loops 6 and 7 back, whatever MSND_crowdmix has
    // chosen.
    const int32_t loop0 = ms.loop[0], loop1 = ms.loop[1], loopinuse = ms.loopinuse;
    ms = State{};
    // The crowd loops were chosen at the match's load.
    ms.loop[0] = loop0;
    ms.loop[1] = loop1;
    ms.loopinuse = loopinuse;
    ms.soundlevel = level & 0x7F;
    SND_crowdstart(127);
    AMB_setlevel(ms.soundlevel);
    int32_t week = SEAS_week();
    ms.crowdlevel = 160;
    // Only season games raise the crowd by week: 160 normally, 225 in weeks 17 and 18, 325 in week
    // 19 and 425 in week 20.
    if (EntryModeWord == ENTRYMODE_SEASON) {
        if (week == 17 || week == 18) ms.crowdlevel = 225;
        if (week == 19) ms.crowdlevel = 325;
        if (week == 20) ms.crowdlevel = 425;
    }
    SND_crowdlevel(ms.crowdlevel);
    if (ENV_weather == WEATHER_RAINY) play("weather", 17, 70, PAN_CENTRE);
}

void SND_gameend() {
    if (outputtype() == 2) stop(37);
    stop(36);
    ms.chant = false;
    MSND_stopcheer();
    SND_crowdstop();
    if (ENV_weather == WEATHER_RAINY) stop(17);
}

void MSND_playstart() {
    if (practice()) return;
    ms.earlyhits = 0;
    ms.playphase = 2;
    ms.landing = false;
    ms.firstdown = false;
    // Clearing bit 1 lets event 10 be sent again in the new play; clearing bit 2 drops an event 2
    // that is still counting down.
    ms.commentflags &= ~(1u | 2u | 8u);
    MSND_stopcheer();
    if (!(PlayFlags & (PLAYFLAG_KICKPLAY | PLAYFLAG_AIMING))) commentgameevent(5, 0, 0);
    if (offenceside == 0) SND_crowdevent(7);
}

void MSND_setflags() {
    if (practice()) return;
    ms.playflags = PlayFlags;
    if (ms.commentflags & 2) return;
    ms.commentflags |= 2;
    ms.event2countdown = 45;
}

void MSND_cancel31() {
    if (practice()) return;
    ms.tenyards = 0;
    ms.firstdown = false;
    commentgameevent(31, 0, 0);
}

void MSND_setplayphase(int32_t phase) {
    // Only the change into phase 1 counts; setting phase 1 again does not repeat event 13.
    if (phase == 1 && ms.playphase != 1) ms.playseen = false;
    ms.playphase = phase;
}

void MSND_update() {
    if (!practice() && ms.layercount > ms.layersplayed) burst();
    SND_updatecrowdslots();
    if (practice()) return;
    if (ms.timer42 != -1) {
        if (ms.timer42 < frameticks) {
            stop(42);
            ms.timer42 = -1;
        } else {
            ms.timer42 = int16_t(ms.timer42 - frameticks);
        }
    }
    if (ms.timer41 != -1) {
        ms.timer41 = int16_t(ms.timer41 - frameticks);
        if (ms.timer41 <= 0) {
            stop(41);
            ms.timer41 = -1;
        }
    }
    sendreactions();
    if (ms.commentflags & 2) {
        // The first test sends event 2 before the countdown would pass 0. With 2 ticks a call, 45
        // falls to 1 in 22 calls and the 23rd sends the event.
        if (ms.event2countdown < frameticks || (ms.event2countdown -= frameticks) <= 0) {
            ms.commentflags &= ~2u;
            ms.event2countdown = 0;
            commentgameevent(2, 0, 0);
        }
    }
    distantshouts();
    presnapremarks();
    if (ms.playphase == 1 && !ms.playseen) {
        ms.playseen = true;
        ms.commentflags |= 8;
        commentgameevent(13, 0, 0);
    }
    homerun();
    chantandcheer();
    COMMENT_clockremark();
}

// Moves a heading out of the quarter turn centred on either side, to the nearer edge of it: 900
// becomes 512 and 1100 becomes 1536. Negative headings wrap first, so -100 becomes 3996, which is
// left as it is.
int32_t MSND_bendheading(int32_t h) {
    h &= 0xFFF;
    if (h >= 512 && h <= 1024) return 512;
    if (h > 1024 && h <= 1536) return 1536;
    if (h >= 2560 && h <= 3072) return 2560;
    if (h > 3072 && h <= 3584) return 3584;
    return h;
}

// Chooses the layers for a collision, then the listener, direction and volume, and starts the
// first burst. An unforced hit is dropped while layers are left to play, within 20 frames of the
// last one, or when the body or the man he is engaged with is out of view; a forced one passes
// these tests.
void MSND_hit(ObjRecord* body, int32_t strength, int32_t kind, int32_t flags) {
    if (practice() || !body) return;
    bool forced = flags & 1;
    PlayerRec* carrier = gamestate.ballcarrier;
    // A carrier found above the ground without this flag clears landing. Until then, or the next
    // MSND_playstart, only one forced hit of kind 1 is let through while the ball is live.
    if (carrier && carrier->body && carrier->body->pos[2] != 0 && !(carrier->body->flags & 0x10000000))
        ms.landing = false;
    if (!(PlayFlags & PLAYFLAG_BALLLIVE)) return;
    uint32_t now = framecounter;
    if (ms.lasthit > now) ms.lasthit = 0;
    if (ms.layercount > ms.layersplayed && !forced) return;
    if (forced && kind == 1) {
        if (ms.landing) return;
        ms.landing = true;
    }
    if (!forced && now - ms.lasthit < 20) return;
    // A forced hit on a carrier whose last hitter is the kicker is a moment for the commentary.
    if (forced && carrier && carrier->attacker) {
        const PlayerEntry* hitter = PHRASE_entry(carrier->attacker);
        if (hitter && PLAYER_poscode(*hitter) == POS_K) commentgameevent(27, 0, 0);
    }
    if (!forced) {
        const auto* owner = static_cast<const PlayerRec*>(body->type == OBJTYPE_PLAYER ? body->owner : nullptr);
        if (offview(body) || (owner && owner->engagedwith && offview(owner->engagedwith->body))) return;
    }
    if (kind == 1 && strength == 0) strength = 25;
    ms.lasthit = now;
    ms.layercount = ms.layersplayed = 0;
    if (kind == 0 && arcademode) {
        strength += 20;
        if (draw(50, RAND_HERE) > 25)
            setlayers({7, 4, 6, 3});
        else
            setlayers({3, 4, 6});
    } else if (kind == 0) {
        // The thresholds apply after this addition: an incoming 10 becomes 23 and adds rows 2, 3
        // and 4, while a forced 30 becomes 43 and adds rows 6 and 4 too.
        strength += 13;
        addlayer(2);
        if (strength >= 5) addlayer(3);
        if (strength >= 22) addlayer(4);
        if (strength >= 39 && forced) {
            addlayer(6);
            addlayer(4);
            if (draw(50, RAND_HERE) > 25) setlayers({7, 3, 4, 6, 4, 2});
        }
    } else if (kind == 1) {
        addlayer(5);
    } else if (kind == 3) {
        addlayer(1);
    }
    // The first three hits of a play other than kind 1 drop the rows chosen above and use row 0
    // alone; MSND_playstart resets the count.
    if (kind != 1 && ms.earlyhits < 3) {
        ++ms.earlyhits;
        setlayers({0});
    }
    ObjRecord* ref = listener();
    ms.direction = 0;
    if (!ref) {
        // strength already holds the addition made above, so a kind 0 hit needs 35 at the call, or
        // 28 in arcade mode, to pass 47.
        if (forced && strength > 47) {
            ms.layervolume = 127;
            MSND_queue(20, 11);
        } else {
            ms.layervolume = 105;
        }
    } else if (ref == body) {
        ms.layervolume = forced ? 127 : 105;
    } else {
        int32_t v[2] = {body->pos[0] - ref->pos[0], body->pos[1] - ref->pos[1]};
        // The angle from the listener to the hit, taken relative to the camera's yaw so that the
        // sound's side matches the picture; a mirrored view turns it by about half a circle.
        int32_t heading = PHYS_vectoangle(v) - maincamera.viewangle[2];
        if (CAM_mainmirrored()) heading -= 2047;
        heading = MSND_bendheading(heading);
        int64_t yards = int64_t(std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1])) / YARD;
        // Four steps of volume go per yard: 10 yards leave 127 - 40 = 87, and from 32 yards on
        // nothing is left.
        int32_t distance = int32_t(std::min<int64_t>(127, 4 * yards));
        // A forced hit is heard in full wherever it happens: an extra note 65 in slot 7, then the
        // layers centred at 127.
        if (forced) {
            tracecueat("hit", 7, 100, 0, 0, 65);
            SND_playeffectnoteat(7, 100, 0, 0, 65);
            distance = 0;
            heading = 0;
        }
        ms.layervolume = uint8_t(127 - distance);
        ms.direction = uint16_t(uint32_t(heading) * 16u);
    }
    burst();
    // A frame of more than 4 ticks plays the rest of the layers at once, since layers left to
    // later calls would come too late to sound like one hit.
    if (frameticks > 4) {
        while (ms.layersplayed < ms.layercount) playlayer();
        ms.layercount = ms.layersplayed = 0;
    }
}

// weight counts pounds above 145: 100 gives 66 - 5 = 61 for a man of 245 pounds. Values outside 0
// to 200 are clamped.
int32_t MSND_thudnote(int32_t weight) {
    // 145 pounds thuds at note 66, 345 pounds and more at 55: every 18 pounds a semitone lower.
    return 66 - std::clamp(weight, 0, 200) / 18;
}

void MSND_thud(ObjRecord* body, int32_t n, int32_t weight) {
    if (practice() || !body || n <= 0 || offview(body)) return;
    int32_t note = MSND_thudnote(weight) + draw(3, RAND_HERE) - 1;
    int32_t volume = std::min(127, 40 + 2 * n);
    ObjRecord* ref = listener();
    if (!ref || ref == body) {
        int32_t level = MSND_scale(volume, 127);
        tracecue("thud", noteslot(note), level, PAN_CENTRE, note);
        SND_playeffectnote(noteslot(note), note, level, PAN_CENTRE);
        return;
    }
    int32_t v[2] = {body->pos[0] - ref->pos[0], body->pos[1] - ref->pos[1]};
    int32_t heading = PHYS_vectoangle(v) - maincamera.viewangle[2];
    if (CAM_mainmirrored()) heading -= 2047;
    // Kept in 16 unsigned bits: a heading past 2047 times 16 does not fit a signed one.
    uint16_t direction = uint16_t(uint32_t(MSND_bendheading(heading)) * 16u);
    int64_t yards = int64_t(std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1])) / YARD;
    int32_t level = MSND_scale(volume, int32_t(127 - std::min<int64_t>(127, 4 * yards)));
    tracecueat("thud", noteslot(note), level, direction, 0, note);
    SND_playeffectnoteat(noteslot(note), level, direction, 0, note);
}

void MSND_queue(int32_t ticks, int32_t event) {
    // Takes the first free of the three places; with all of them taken the event is lost.
    for (Reaction& r : ms.reactions)
        if (r.event == 255) {
            r = {uint8_t(event), int16_t(ticks)};
            return;
        }
}
void MSND_queue12() { MSND_queue(0, 12); }

// Draws one of the list's slots and plays it centred. The place of the draw is passed in, so each
// of the two public functions below gives its own RAND_HERE.
static void playlistentry(int32_t list, const char* where) {
    if (practice() || list < 0 || list >= EFFECTLISTCOUNT) return;
    const EffectList& l = EFFECTLISTS[list];
    int32_t slot = l.slots[draw(l.count, where)];
    if (slot == NOSLOT) return;
    play("list", slot, l.volume, PAN_CENTRE);
}
void MSND_playlist(int32_t list) { playlistentry(list, RAND_HERE); }
void MSND_playlist2(int32_t list) { playlistentry(list, RAND_HERE); }

void MSND_leftcue() {
    tracecueat("left", 21, 110, -2048, 0, 60);
    SND_playeffectat(21, 110, -2048, 0);
}
void MSND_rightcue() {
    tracecueat("right", 22, 110, 2048, 0, 60);
    SND_playeffectat(22, 110, 2048, 0);
}

void MSND_cue41(int32_t ticks, int32_t soft) {
    if (practice()) return;
    // While the cue runs a further call only sets the time left anew; it neither restarts the
    // sound nor looks at soft.
    if (ms.timer41 != -1) {
        ms.timer41 = int16_t(ticks);
        return;
    }
    ms.timer41 = int16_t(ticks);
    if (soft) {
        play("cue41", 41, MSND_effectvolume(52), PAN_CENTRE);
        MSND_cue42(ticks);
    } else {
        play("cue41", 41, MSND_effectvolume(127), PAN_CENTRE);
    }
}

void MSND_cue42(int32_t ticks) {
    if (practice()) return;
    if (ms.timer42 == -1) play("cue42", 42, MSND_effectvolume(110), PAN_CENTRE);
    ms.timer42 = int16_t(ticks);
}
void MSND_cue42long() { MSND_cue42(120); }

void MSND_cue11(int32_t) {
    int32_t r = draw(100, RAND_HERE);
    // 40 in 100 give a single blast at once. Another 30 give three, from tick 10 to 17, from 20 to
    // 27 and from 30; the last 30 give two, from 10 to 20 and from 25. The final start of each
    // series has no matching stop here.
    if (r < 40) {
        play("cue11", 11, 127, PAN_CENTRE);
    } else if (r < 70) {
        whistleafter(10, true);
        whistleafter(17, false);
        whistleafter(20, true);
        whistleafter(27, false);
        whistleafter(30, true);
    } else {
        whistleafter(10, true);
        whistleafter(20, false);
        whistleafter(25, true);
    }
}

int32_t MSND_busy() { return ms.timer41 != -1 || ms.chant ? 1 : 0; }

void MSND_stopcues() {
    if (practice()) return;
    ms.timer41 = -1;
    stop(41);
    // The chant goes on at about half the volume it was started with, 47 instead of 95.
    if (ms.chant) AUD_setsoundvolume(SND_view().voices[chantslot()], MSND_effectvolume(47));
}

void MSND_stopcheer() {
    if (!ms.cheer) return;
    stop(34);
    ms.cheer = false;
}

void MSND_stopall() {
    if (practice()) return;
    SND_crowdfadeout(25);
    ms.layercount = ms.layersplayed = 0;
    stop(41);
    // 0 rather than -1 leaves the end to the next MSND_update, which stops slot 41 and sets the
    // timer to -1; until then MSND_busy still gives 1.
    if (ms.timer41 != -1) ms.timer41 = 0;
    stop(42);
    // The cheer and chant flags are left set though their sounds stop, because MSND_resume reads
    // them to know what was playing.
    stop(34);
    stop(36);
    if (outputtype() == 2) stop(37);
}

void MSND_resume() {
    if (practice()) return;
    SND_crowdfadein(50);
    if (ms.cheer) {
        // trycheer does nothing while the flag is set, so it is cleared first. The cheer comes
        // back only if the draw allows it, 31 in 100, and not in the early part of the first
        // quarter.
        ms.cheer = false;
        trycheer();
    }
    if (ms.chant && outputtype() == 2) play("chant", 37, MSND_effectvolume(95), PAN_CENTRE);
}

void MSND_stadiumcue(int32_t length) {
    if (practice() || ms.soundlevel == 0) return;
    int32_t stadium = STAD_id;
    // Three ranges of stadium numbers share one base: 155 - 110 and 100 - 55 both give 45, which
    // means sample 45 - 28 = 17 when framecounter is 0.
    if (stadium >= 110)
        stadium -= 110;
    else if (stadium >= 55)
        stadium -= 55;
    if (framecounter == 0 && stadium >= 41 && stadium <= 51) {
        if (tracing()) TRACE_add("cue", "routine=stadium sample=%d length=%d", stadium - 28, length + 180);
        playmusicsample(stadium - 28, 1);
        setmusicparam(length + 180);
    } else {
        int32_t cue = draw(12, RAND_HERE) + 1;
        if (tracing()) TRACE_add("cue", "routine=stadium cue=%d length=%d", cue, length);
        playmusiccue(cue, 0);
        setmusicparam(length);
    }
}

void MSND_teamcue() {
    if (practice() || offenceside != 0 || (PlayFlags & PLAYFLAG_KICKPLAY)) return;
    // The first eligible call only counts; the second, fourth and so on go on to look for a cue.
    // Calls that returned above are not counted.
    if (++ms.teamcuecalls & 1) return;
    const TeamRecord* home = TEAM_data(0);
    if (!home) return;
    for (const TeamCue* c = TEAMCUES; c->team != 0xFFFF; ++c) {
        // Team and stadium must both match, so a listed team playing its home game elsewhere gets
        // no cue.
        if (c->team != home->header.teamid || STAD_info(STAD_id) != c->team) continue;
        if (tracing()) TRACE_add("cue", "routine=team cue=%d", c->cue);
        playmusiccue(c->cue, 0);
        setmusicparam(-1);
        return;
    }
}

void SND_musicstop() { stopmusic(); }

void SND_musicend() {
    if (!arcademode || ms.soundlevel == 0) return;
    stopmusic();
    if (tracing()) TRACE_add("cue", "routine=musicend cue=24");
    playmusiccue(24, 0);
    setmusicparam(-1);
}

MsndView MSND_view() {
    MsndView v{};
    // Places past layercount give -1, since their pointers may be null or left from an earlier
    // hit.
    for (int32_t i = 0; i < MSND_MAXLAYERS; ++i) v.layerrows[i] = i < ms.layercount ? ms.layers[i]->id : -1;
    v.layercount = ms.layercount;
    v.layersplayed = ms.layersplayed;
    v.layervolume = ms.layervolume;
    v.direction = ms.direction;
    v.lasthit = ms.lasthit;
    v.earlyhits = ms.earlyhits;
    for (int32_t i = 0; i < 3; ++i) {
        v.reactionevent[i] = ms.reactions[i].event;
        v.reactioncountdown[i] = ms.reactions[i].countdown;
    }
    v.timer41 = ms.timer41;
    v.timer42 = ms.timer42;
    v.shouttimer = ms.shouttimer;
    v.cheer = ms.cheer;
    v.chant = ms.chant;
    v.playphase = ms.playphase;
    v.tenyards = ms.tenyards;
    v.crowdlevel = ms.crowdlevel;
    v.soundlevel = ms.soundlevel;
    v.loop[0] = ms.loop[0];
    v.loop[1] = ms.loop[1];
    v.loopinuse = ms.loopinuse;
    return v;
}

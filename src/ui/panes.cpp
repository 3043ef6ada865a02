/*
 * Manages one hub screen and the panes opened beside it in the same screen set: who has the focus,
 * which pads a pane serves, and when it slides, is placed or goes away. Operations mostly just
 * mark bits in the slot words; the outermost beginop and endop pair then calls PANE_dispatch,
 * which carries the marks out. Panes are asked by message and say no by raising PANEF_REFUSED,
 * which refused reads and clears. The hub's routines are replaced by the PANE_hub ones while it is
 * managed. Handlers may end the manager, so code compares manager with its own m before touching m
 * again.
 */
#include "ui/panes.h"

#include "engine/debug.h"
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "ui/backgrounds.h"
#include "ui/controls.h"
#include "ui/graphicobjects.h"
#include "ui/hubbar.h"
#include "ui/pointer.h"
#include "ui/popups.h"
#include "ui/screenkit.h"
#include "ui/screens.h"
#include "ui/ticker.h"
#include "ui/uisounds.h"

#include <cstring>
#include <initializer_list>

PaneServices paneservices;

// The one manager, null while no hub is managed. PANE_init makes it and PANE_hubexit frees it.
static PaneManager* manager;

// Bounded repeats of the dispatch steps when a step raised new slide or placement bits (a hub's first
// entry opening and focusing its panes from inside the dispatch).
static constexpr int DISPATCHPASSES = 3;

static bool frontend() { return uiservices.frontend && uiservices.frontend(); }

static bool validslot(int slot) { return slot >= 0 && slot < SCR_SLOTS; }

// Gives null for a missing manager or set and for a slot out of range, so callers use it as their
// validity test.
static ScreenDef* slotpane(const PaneManager* m, int slot) {
    return m && m->set && validslot(slot) ? m->set->panes[slot] : nullptr;
}

static int hubslot(const PaneManager* m) {
    if (!m || !m->set || !m->hub) return -1;
    const uint8_t slot = SCR_findslot(m->set, m->hub);
    // SCR_NOSLOT becomes -1, which validslot rejects.
    return slot == SCR_NOSLOT ? -1 : slot;
}

static int slotof(const PaneManager* m, const ScreenDef* def) {
    if (!m || !m->set || !def) return -1;
    const uint8_t slot = SCR_findslot(m->set, def);
    return slot == SCR_NOSLOT ? -1 : slot;
}

// A pane of the manager: used, not the hub and not a dialog opened over the hub (those hold the
// modal lock and answer none of the manager's messages).
static bool ispane(const PaneManager* m, int slot) {
    ScreenDef* def = slotpane(m, slot);
    return def && slot != hubslot(m) && !(def->flags & SCRF_MODAL);
}

static bool stopped(const PaneManager* m, int slot) { return (m->slots[slot] & PANESLOT_STOPPED) != 0; }

// While the manager sends a pane a message, the screen manager makes that pane current for the
// call and puts the old one back after it. The manager keeps the real current slot meanwhile, so
// that a pane's handler sees who has the focus, and a focus move made inside the call stands.
static int sending;
// Has a meaning only while sending is above 0; the outermost sendslot loads it from the set.
static int realcurrent = -1;

static int current(const PaneManager* m) { return sending ? realcurrent : m->set->current; }

// Makes a slot current; false when the modal lock of the current pane keeps it.
static bool selectslot(PaneManager* m, int slot) {
    if (!validslot(slot) || !slotpane(m, slot)) return false;
    if (!sending) {
        SCR_selectpane(m->set, uint8_t(slot));
        // SCR_selectpane may keep the old pane, so the outcome is read back instead of assumed.
        return m->set->current == slot;
    }
    // Inside a send the set's own current slot is only borrowed, so the modal rule is applied to
    // the real one here and sendslot makes the move when it ends.
    ScreenDef* real = slotpane(m, realcurrent);
    if (real && realcurrent != slot && (real->flags & SCRF_MODAL)) return false;
    realcurrent = slot;
    return true;
}

// Suppose slot 2 has the focus and slot 3 gets a message whose handler focuses slot 3. realcurrent
// goes from 2 to 3, the screen manager puts 2 back after the call, and the mismatch found at the
// end selects 3.
static int16_t sendslot(PaneManager* m, int slot, int16_t code) {
    if (!slotpane(m, slot)) return UICODE_NONE;
    if (!sending++) realcurrent = m->set->current;
    const int16_t result = SCR_sendpane(m->set, uint8_t(slot), nullptr, code);
    // manager is compared first, because the handler may have freed m.
    if (--sending == 0 && manager == m && m->set) {
        const int real = realcurrent;
        if (real != m->set->current && slotpane(m, real)) SCR_selectpane(m->set, uint8_t(real));
    }
    return result;
}

// Reads and clears a refusal.
static bool refused() {
    if (!manager || !(manager->flags & PANEF_REFUSED)) return false;
    manager->flags &= uint16_t(~PANEF_REFUSED);
    return true;
}

// Every operation that changes slot words runs busy; the outermost one dispatches at its end.
static bool beginop() {
    // The old state goes back to the caller, who must hand it to endop; that is how endop knows
    // whether it is the outermost one.
    const bool was = (manager->flags & PANEF_BUSY) != 0;
    manager->flags |= PANEF_BUSY;
    return was;
}
static void endop(bool was) {
    // A nested operation leaves the marks to the outer one, and a manager that has gone has
    // nothing to dispatch.
    if (was || !manager) return;
    manager->flags &= uint16_t(~PANEF_BUSY);
    PANE_dispatch();
}

// PANESLOT_OUT is the state, while the SLIDEIN and SLIDEOUT bits are requests for the next
// dispatch. Asking for the state already held changes nothing, and a reversal before the dispatch
// replaces the waiting request: out and then in leaves only SLIDEIN.
static void markslid(PaneManager* m, int slot, int out) {
    if (!validslot(slot)) return;
    uint16_t& word = m->slots[slot];
    const bool isout = (word & PANESLOT_OUT) != 0;
    if (out && !isout) {
        word &= uint16_t(~(PANESLOT_SLIDEIN | PANESLOT_SLIDEOUT));
        word |= PANESLOT_SLIDEOUT | PANESLOT_OUT;
    } else if (!out && isout) {
        word &= uint16_t(~(PANESLOT_SLIDEIN | PANESLOT_SLIDEOUT));
        word |= PANESLOT_SLIDEIN;
        word &= uint16_t(~PANESLOT_OUT);
    }
}

static void clearslots(PaneManager* m) {
    for (int i = 0; i < SCR_SLOTS; i++) m->slots[i] = 0;
}

static void wraphub(PaneManager* m, ScreenDef* hub) {
    // Wrapping twice would save PANE_hubinit as the hub's own routine, and it would then call
    // itself without end.
    if (hub->init == PANE_hubinit) return;  // already wrapped
    m->hubinit = hub->init;
    m->hubevent = hub->event;
    m->hubexit = hub->exit;
    hub->init = PANE_hubinit;
    hub->event = PANE_hubevent;
    hub->exit = PANE_hubexit;
}

static void unwraphub(PaneManager* m, ScreenDef* hub) {
    // A hub that is no longer wrapped is left alone, so PANE_switchhub may call this after
    // PANE_hubexit has already done it.
    if (!hub || hub->init != PANE_hubinit) return;
    hub->init = m->hubinit;
    hub->event = m->hubevent;
    hub->exit = m->hubexit;
}

void PANE_initdesc(PaneSetup* setup) {
    if (!setup) return;
    std::memset(static_cast<void*>(setup), 0, sizeof(PaneSetup));
    for (uint32_t& kind : setup->kinds) kind = PAD_NONE;
}

void PANE_copysetup(PaneManager* m, const PaneSetup* setup) {
    m->menubar = setup->menubar;
    m->hub = setup->hub;
    m->back = setup->back;
    // The busy bit is carried over because PANE_switchhub copies a setup in mid-operation; without
    // it the next nested operation would dispatch too early.
    m->flags = uint16_t((setup->flags | PANEF_BARFOCUS) | (m->flags & PANEF_BUSY));
    if (m->menubar) m->menubar->list.flags |= KITMENU_ACTIVE | KITMENU_HELPLINE;
}

void PANE_copyopeners(PaneManager* m, const PaneSetup* setup) {
    for (int i = 0; i < PANE_OPENERS; i++) {
        m->openers[i] = setup->openers[i];
        m->kinds[i] = setup->kinds[i];
    }
    m->firstfocus = setup->firstfocus;
}

void PANE_copyhubdata(PaneManager* m, const PaneSetup* setup) { std::memcpy(m->hubdata, setup->hubdata, PANE_HUBDATA); }

// Slot words start again, but the panes just closed keep their stop, so the dispatch still slides
// them out and takes them away.
static void keepstops(PaneManager* m) {
    for (int slot = 0; slot < SCR_SLOTS; slot++)
        m->slots[slot] = stopped(m, slot) ? uint16_t(m->slots[slot] & (PANESLOT_STOPPED | PANESLOT_SLIDEOUT)) : 0;
}

static void freshslots(PaneManager* m) {
    clearslots(m);
    for (uint32_t& kind : m->slotkinds) kind = PAD_NONE;
    // 255 in lastdroprow stands for no row, as it does in lastrow; in lastfocus it stands for no
    // slot.
    m->kind = PAD_NONE;
    m->lastdroprow = 255;
}

// When a manager is already running, the same hub is entered again in place and a different hub
// takes over from the old one, so there is never a second manager.
PaneManager* PANE_init(const PaneSetup* setup) {
    if (!setup || !setup->hub) return manager;
    if (manager) {
        if (manager->hub == setup->hub)
            PANE_reenterhub(setup);
        else
            PANE_switchhub(setup);
        return manager;
    }
    ScreenRec* screen = SCR_active();
    if (!screen) return nullptr;
    auto* m = static_cast<PaneManager*>(MEM_alloc(0, sizeof(PaneManager)));
    if (!m) return nullptr;
    std::memset(static_cast<void*>(m), 0, sizeof(PaneManager));
    manager = m;
    PANE_copysetup(m, setup);
    PANE_copyopeners(m, setup);
    PANE_copyhubdata(m, setup);
    // Wrapped before the push, so that the new set already meets the replaced routines.
    wraphub(m, setup->hub);
    m->lastfocus = 255;
    m->lastrow = 255;
    SCR_pushset(setup->hub);
    m->screen = screen;
    // The set just pushed is found as the screen's pending one.
    m->set = screen->pending;
    freshslots(m);
    if (!m->set) {
        // The set could not be made: nothing to manage.
        unwraphub(m, setup->hub);
        MEM_free(0, m);
        manager = nullptr;
        return nullptr;
    }
    const int hub = hubslot(m);
    // This bit makes the hub's first UICODE_SLIDEIN run the openers in PANE_hubevent.
    if (validslot(hub)) m->slots[hub] = PANESLOT_FIRST;
    if (frontend()) m->set->flags |= PANESET_WIPEIN;
    return m;
}

// Takes only the openers, the first focus and the hub data from the setup; the menu bar, back
// routine and flags stay as they were.
void PANE_reenterhub(const PaneSetup* setup) {
    PaneManager* m = manager;
    if (!m || !setup) return;
    UI_soundmute();
    const bool was = beginop();
    for (int slot = 0; slot < SCR_SLOTS && manager == m; slot++)
        if (ispane(m, slot) && !stopped(m, slot)) PANE_close(slotpane(m, slot), 1);
    // The closing above can run handlers, so the manager is tested again before and after the
    // focus move.
    if (manager == m) PANE_togglefocus(1);
    if (manager != m) {
        UI_soundrestore();
        return;
    }
    PANE_copyopeners(m, setup);
    PANE_copyhubdata(m, setup);
    keepstops(m);
    m->kind = PAD_NONE;
    m->lastdroprow = 255;
    const int hub = hubslot(m);
    // The hub is not initialised again. FIRST together with SLIDEIN makes the dispatch in endop
    // send the slide that runs the new openers.
    if (validslot(hub)) m->slots[hub] = PANESLOT_FIRST | PANESLOT_SLIDEIN;
    UI_soundrestore();
    endop(was);
}

void PANE_switchhub(const PaneSetup* setup) {
    PaneManager* m = manager;
    if (!m || !setup || !setup->hub || !m->set) return;
    UI_soundmute();
    const bool was = beginop();
    for (int slot = 0; slot < SCR_SLOTS && manager == m; slot++)
        if (ispane(m, slot) && !stopped(m, slot)) PANE_close(slotpane(m, slot), 1);
    if (manager == m) PANE_togglefocus(0);
    if (manager != m || !m->set) {
        UI_soundrestore();
        return;
    }
    ScreenDef* oldhub = m->hub;
    const int old = hubslot(m);
    // Leaving the old hub runs PANE_hubexit, which would free the manager; this flag makes it live
    // on for the new hub.
    m->flags |= PANEF_KEEP;
    if (validslot(old)) SCR_exitpane(m->set, uint8_t(old));
    m->flags &= uint16_t(~PANEF_KEEP);
    if (m->screen && m->screen->setchange) m->screen->setchange(m->screen, oldhub, setup->hub);
    if (manager != m || !m->set) {
        UI_soundrestore();
        return;
    }
    // The old hub gives up its slot before the new one is added, so a full set still has room for
    // it.
    if (validslot(old)) SCR_removepane(m->set, uint8_t(old));
    // Must come before wraphub, which overwrites the saved routines that this puts back.
    unwraphub(m, oldhub);
    wraphub(m, setup->hub);
    PANE_copysetup(m, setup);
    PANE_copyopeners(m, setup);
    PANE_copyhubdata(m, setup);
    const uint8_t slot = SCR_addpane(m->set, setup->hub);
    if (slot != SCR_NOSLOT) {
        SCR_setprimary(m->set, slot);
        selectslot(m, slot);
    }
    if (m->screen && m->screen->setenter) m->screen->setenter(m->screen, setup->hub);
    if (manager != m) {
        UI_soundrestore();
        return;
    }
    // Run before the new hub's slot word is written, as it would clear that word.
    keepstops(m);
    m->kind = PAD_NONE;
    m->lastdroprow = 255;
    if (slot != SCR_NOSLOT) {
        m->slots[slot] = PANESLOT_FIRST;
        m->slotkinds[slot] = PAD_NONE;
        SCR_initpane(m->set, slot);
        // Asked for only after the init, so the slide finds a hub that is set up.
        if (manager == m) m->slots[slot] |= PANESLOT_SLIDEIN;
    }
    UI_soundrestore();
    if (manager == m) endop(was);
}

// The hub's wrapped routines.

void PANE_hubinit(void* work) {
    PaneManager* m = manager;
    if (!m) return;
    // The hub's own init goes first and the widget is looked up after it, so a menu made there
    // gets the callbacks below.
    if (m->hubinit) m->hubinit(work);
    if (manager != m) return;
    MenuWidget* w = m->menubar ? m->menubar->widget : nullptr;
    // The first text of the menu bar is made to show the hub's title.
    if (w && m->menubar->texts && m->menubar->texts->entries && m->menubar->texts->list.count > 0 && m->hub)
        m->menubar->texts->entries[0] = m->hub->title;
    if (w && w->control) {
        LIST_setselectcallback(w->control, PANE_menudrop);
        LIST_setrowcallback(w->control, PANE_rowicons, w);
        LIST_setkeyfilter(w->control, PANE_menukeys);
    }
    m->lastrow = 255;
    PANE_bindrowicons();
    PANE_bindbuttons();
}

static void setside(PaneManager* m, uint32_t side) {
    if (MenuWidget* w = m->menubar ? m->menubar->widget : nullptr) w->side = side;
}

int16_t PANE_hubevent(void* work, Control* control, int16_t code) {
    PaneManager* m = manager;
    if (!m) return code;
    // Panes opened or focused by the code below only leave marks, which the outermost endop
    // carries out together.
    const bool was = beginop();
    PANE_hubupkeep();
    // A manager that has gone took its busy flag with it, so the early returns skip endop.
    if (manager != m) return code;
    MenuWidget* w = m->menubar ? m->menubar->widget : nullptr;
    const int hub = hubslot(m);
    switch (code) {
    case UICODE_SLIDEOUT:
        if (!(m->flags & PANEF_HUBOUT)) setside(m, SLIDE_NONE);
        break;
    case UICODE_SLIDEIN:
        if (validslot(hub) && (m->slots[hub] & PANESLOT_FIRST)) {
            // Cleared before the openers run, so a further slide in cannot open the panes a second
            // time.
            m->slots[hub] &= uint16_t(~PANESLOT_FIRST);
            if (w && w->panel)
                if (GObj* panel = GOBJ_data(w->panel)) panel->item.layer = 6;
            bool any = false;
            for (PaneOpener opener : m->openers) any |= opener != nullptr;
            if (any && (m->flags & PANEF_ASIDE)) setside(m, SLIDE_OUTLEFT);
            for (int i = 0; i < PANE_OPENERS && manager == m; i++) {
                if (!m->openers[i]) continue;
                // The opener's PANE_open takes its pads from this kind and resets it afterwards,
                // so it is set anew for each opener.
                PANE_setcontroller(m->kinds[i]);
                m->openers[i]();
            }
            if (manager != m) return code;
            // The pane is focused only if an opener really brought it into the set and it is not
            // already stopping.
            if (m->firstfocus && slotof(m, m->firstfocus) >= 0 && !stopped(m, slotof(m, m->firstfocus)))
                PANE_focus(m->firstfocus);
            if (manager != m) return code;
        } else {
            setside(m, SLIDE_NONE);
        }
        break;
    case PANEMSG_LOST:
    case PANEMSG_GAINED:
        m->kind = PAD_NONE;
        if (code == PANEMSG_GAINED) {
            m->flags |= PANEF_BARFOCUS;
            if (m->menubar) m->menubar->list.flags |= KITMENU_HELPLINE;
        } else {
            m->flags &= uint16_t(~PANEF_BARFOCUS);
            if (m->menubar) m->menubar->list.flags &= uint16_t(~KITMENU_HELPLINE);
        }
        if (w) GS_menuredraw(w);
        break;
    default: break;
    }
    // The hub's own routine is passed over while a refusal is pending, and the flag is dropped
    // below so that it does not answer a later question.
    if (!(m->flags & PANEF_REFUSED)) {
        if (m->hubevent) m->hubevent(work, control, code);
        if (manager != m) return code;
        if (!(m->flags & PANEF_REFUSED) && (code == UICODE_SLIDEOUT || code == UICODE_SLIDEIN)) setside(m, SLIDE_NONE);
    }
    m->flags &= uint16_t(~PANEF_REFUSED);
    endop(was);
    return code;
}

void PANE_hubexit(void* work) {
    PaneManager* m = manager;
    if (!m) return;
    if (m->hubexit) m->hubexit(work);
    if (manager != m) return;
    unwraphub(m, m->hub);
    // Unless PANE_switchhub is at work, the end of the hub is the end of the manager.
    if (!(m->flags & PANEF_KEEP)) {
        manager = nullptr;
        MEM_free(0, m);
    }
}

// Panes.

void PANE_open(ScreenDef* def, uint16_t flags, int focus) {
    PaneManager* m = manager;
    if (!m || !m->set || !def) return;
    const bool was = beginop();
    // A pane that needs a pad gets PAD_1 when PANE_setcontroller has named none.
    if (m->kind == PAD_NONE && (flags & PANEOPEN_NEEDSPAD)) m->kind = PAD_1;
    int slot = slotof(m, def);
    // A pane marked as stopped but not yet removed counts as closed, so it keeps its slot but is
    // initialised again below.
    const bool isopen = slot >= 0 && !stopped(m, slot);
    // Searching for null looks for an empty slot.
    if (slot < 0 && SCR_findslot(m->set, nullptr) == SCR_NOSLOT) {
        // Every slot is taken: refused like a pane that keeps its pads.
        dprint("PANE_open - NO FREE SLOT\n");
        endop(was);
        return;
    }
    // Panes whose pads overlap the wanted ones are all asked before any is closed. A single
    // refusal therefore leaves every pane open, and agreed remembers who is told to go in the
    // second round.
    uint32_t agreed = 0;
    for (int s = 0; s < SCR_SLOTS; s++) {
        if (s == slot || !ispane(m, s) || stopped(m, s) || !(m->slotkinds[s] & m->kind)) continue;
        sendslot(m, s, PANEMSG_GIVEPADS);
        if (manager != m) return;
        if (refused()) {
            endop(was);
            return;
        }
        agreed |= 1u << s;
    }
    for (int s = 0; s < SCR_SLOTS && manager == m; s++) {
        if (!(agreed & (1u << s))) continue;
        sendslot(m, s, PANEMSG_CLOSEDFORNEW);
        if (manager == m) sendslot(m, s, UICODE_BACK);
    }
    if (manager != m) return;
    if (!isopen) {
        slot = slotof(m, def);
        if (slot < 0) {
            const uint8_t added = SCR_addpane(m->set, def);
            slot = added == SCR_NOSLOT ? -1 : added;
        }
        if (slot < 0) {
            dprint("PANE_open - NO FREE SLOT\n");
            endop(was);
            return;
        }
        m->slotkinds[slot] = m->kind;
        // A new pane starts as out, since markslid raises a slide in only for a pane that is out.
        // This also wipes a stop left from an earlier close.
        m->slots[slot] = uint16_t(flags | PANESLOT_OUT);
        SCR_initpane(m->set, uint8_t(slot));
        if (manager != m) return;
        // The init may have closed the pane or given its slot away, so it is checked before the
        // placement is asked for.
        if (slotpane(m, slot) == def) m->slots[slot] |= PANESLOT_PLACE;
    } else {
        // An open pane is not initialised again; it only takes the new pads and is placed for
        // them.
        m->slotkinds[slot] = m->kind;
        m->slots[slot] |= PANESLOT_PLACE;
    }
    if (focus == 1) PANE_focus(def);
    if (manager != m) return;
    // A kind serves one opening only.
    m->kind = PAD_NONE;
    endop(was);
}

void PANE_close(ScreenDef* def, int back) {
    PaneManager* m = manager;
    const int slot = slotof(m, def);
    if (slot < 0) return;
    UI_soundmute();
    // The pane is only marked here and keeps its slot until a dispatch has slid it out and
    // PANE_runstops removes it.
    m->slots[slot] |= PANESLOT_STOPPED | PANESLOT_SLIDEOUT;
    if (def->flags & SCRF_OWNTICKER) GS_restoreticker();
    if (m->lastfocus == slot) m->lastfocus = 255;
    // Read before the dispatch below, which may already empty the slot.
    const bool hadfocus = current(m) == slot;
    // Has no effect inside a running operation, because PANE_dispatch returns while the manager is
    // busy.
    if (m->slots[slot] & PANESLOT_CLOSENOW) PANE_dispatch();
    if (back == 1 && manager == m && m->set) {
        // The hub gets the focus only if this pane had it or the current slot is empty; closing a
        // pane in the background moves nothing.
        if (!slotpane(m, current(m)) || hadfocus) PANE_togglefocus(1);
    }
    UI_soundrestore();
}

// Returns 1 when the pane has the focus, also if it had it before, and 0 when the move was
// refused. The old holder is asked first, then told of its loss, and only then is the new pane
// selected and told of its gain.
int PANE_focus(ScreenDef* def) {
    PaneManager* m = manager;
    const int slot = slotof(m, def);
    if (slot < 0 || stopped(m, slot)) return 0;
    const bool was = beginop();
    const int now = current(m);
    if (now == slot) {
        endop(was);
        return 1;
    }
    const int hub = hubslot(m);
    ScreenDef* old = slotpane(m, now);
    if (old && now != hub && !stopped(m, now)) {
        // A modal pane is not even asked: it keeps the focus until it closes.
        if (old->flags & SCRF_MODAL) {
            endop(was);
            return 0;
        }
        sendslot(m, now, PANEMSG_MAYLEAVE);
        if (manager != m) return 0;
        if (refused()) {
            endop(was);
            return 0;
        }
        if (m->slots[now] & PANESLOT_OUTONLOSS) markslid(m, now, 1);
        sendslot(m, now, PANEMSG_LOST);
        if (manager != m) return 0;
        if (old->flags & SCRF_OWNTICKER) GS_restoreticker();
    } else if (old && now == hub) {
        // With PANEF_ASIDE the hub slides away while a pane has the focus, and PANE_togglefocus
        // brings it back.
        if (m->flags & PANEF_ASIDE) markslid(m, hub, 1);
        sendslot(m, hub, PANEMSG_LOST);
        if (manager != m) return 0;
    }
    // The handlers just run may have closed the pane, so the slot must still hold def.
    if (slotpane(m, slot) != def) {
        endop(was);
        return 0;
    }
    if (!selectslot(m, slot)) {
        endop(was);
        return 0;
    }
    // Does nothing unless the pane is out, so a new pane slides in here while one already in view
    // stays put.
    markslid(m, slot, 0);
    m->lastfocus = uint8_t(slot);
    sendslot(m, slot, PANEMSG_GAINED);
    if (manager != m) return 1;
    if (def->flags & SCRF_OWNTICKER) GS_paneticker(def);
    endop(was);
    return 1;
}

void PANE_togglefocus(int tohub) {
    PaneManager* m = manager;
    if (!m || !m->set) return;
    const int hub = hubslot(m);
    const int now = current(m);
    // Both comparisons agree when the focus is already on the wanted side: the hub is current and
    // tohub is 1, or a pane is current and tohub is not 1.
    if (!validslot(hub) || (tohub == 1) == (now == hub)) return;
    const bool was = beginop();
    if (tohub == 1) {
        ScreenDef* old = slotpane(m, now);
        const bool pane = old && !stopped(m, now);
        if (pane) {
            if (old->flags & SCRF_MODAL) {
                endop(was);
                return;
            }
            sendslot(m, now, PANEMSG_MAYLEAVE);
            if (manager != m) return;
            if (refused()) {
                endop(was);
                return;
            }
            if (old->flags & SCRF_OWNTICKER) GS_restoreticker();
            if (m->slots[now] & PANESLOT_OUTONLOSS) markslid(m, now, 1);
        }
        // Here the gain is sent before the loss, the reverse of PANE_focus, and a failed selection
        // leaves the pane without a loss message.
        if (!selectslot(m, hub)) {
            endop(was);
            return;
        }
        markslid(m, hub, 0);
        sendslot(m, hub, PANEMSG_GAINED);
        if (manager != m) return;
        // The hub's handler may have changed the slot, so the loss goes out only if the same pane
        // is still in it.
        if (pane && slotpane(m, now) == old) sendslot(m, now, PANEMSG_LOST);
        if (manager != m) return;
    } else {
        int next = -1;
        for (int step = 1; step < SCR_SLOTS && next < 0; step++) {
            // Walks round the slots from the hub on and wraps at the end, so the first open pane
            // after the hub is found.
            const int s = (hub + step) % SCR_SLOTS;
            if (ispane(m, s) && !stopped(m, s)) next = s;
        }
        if (next < 0 || POPUP_top()) {
            endop(was);
            return;
        }
        // The pane that last had the focus gets it back; the one just found steps in when that
        // pane is gone or closing.
        if (m->lastfocus == 255 || !ispane(m, m->lastfocus) || stopped(m, m->lastfocus)) m->lastfocus = uint8_t(next);
        const int target = m->lastfocus;
        if (!selectslot(m, target)) {
            endop(was);
            return;
        }
        markslid(m, target, 0);
        sendslot(m, target, PANEMSG_GAINED);
        if (manager != m) return;
        if (m->flags & PANEF_ASIDE) markslid(m, hub, 1);
        sendslot(m, hub, PANEMSG_LOST);
        if (manager != m) return;
    }
    endop(was);
}

void PANE_nextfocus() {
    PaneManager* m = manager;
    if (!m || !m->set) return;
    const int hub = hubslot(m);
    const int now = validslot(current(m)) ? current(m) : hub;
    if (!validslot(now)) return;
    for (int step = 1; step < SCR_SLOTS; step++) {
        const int s = (now + step) % SCR_SLOTS;
        // The hub is one stop in the round, reached through PANE_togglefocus so that it is slid in
        // and told of its gain.
        if (s == hub) {
            PANE_togglefocus(1);
            return;
        }
        if (ispane(m, s) && !stopped(m, s)) {
            PANE_focus(slotpane(m, s));
            return;
        }
    }
}

int16_t PANE_send(ScreenDef* def, int16_t code) {
    PaneManager* m = manager;
    const int slot = slotof(m, def);
    if (slot < 0) return UICODE_NONE;
    return sendslot(m, slot, code);
}

void PANE_broadcast(int16_t code) {
    PaneManager* m = manager;
    for (int s = 0; s < SCR_SLOTS && manager == m && m; s++) {
        if (!ispane(m, s) || stopped(m, s)) continue;
        sendslot(m, s, code);
        // Stops at the first refusal and leaves the flag set, so that the caller can read it with
        // refused.
        if (manager == m && (m->flags & PANEF_REFUSED)) return;
    }
}

// Unlike PANE_broadcast, this clears a refusal itself, so the caller does not learn of it.
void PANE_notifyothers(int skipcurrent) {
    PaneManager* m = manager;
    for (int s = 0; s < SCR_SLOTS && manager == m && m; s++) {
        if (!ispane(m, s) || stopped(m, s) || (skipcurrent == 1 && s == current(m))) continue;
        sendslot(m, s, PANEMSG_REFRESH);
        if (refused()) return;
    }
}

void PANE_notifycurrent() {
    // The message goes to the hub's slot, whichever pane has the focus.
    if (PaneManager* m = manager) sendslot(m, hubslot(m), PANEMSG_REFRESH);
}

// Asks every open pane before closing any, so a refusal leaves them all in place. Returns 1 when
// none refused or there is no manager, and 0 on a refusal or when a handler ended the manager.
int PANE_queryclose() {
    PaneManager* m = manager;
    if (!m) return 1;
    const bool was = beginop();
    for (int s = 0; s < SCR_SLOTS; s++) {
        if (!ispane(m, s) || stopped(m, s)) continue;
        sendslot(m, s, PANEMSG_MAYCLOSE);
        if (manager != m) return 0;
        if (refused()) {
            // The pane that refused gets the focus, so that its reason to stay is in front of the
            // user.
            PANE_focus(slotpane(m, s));
            PANE_forcedispatch();
            endop(was);
            return 0;
        }
    }
    PANE_broadcast(UICODE_BACK);
    // The answer is not used: the call only clears a refusal raised during the closing broadcast.
    refused();
    // This operation is itself busy, so PANE_dispatch would return at once; the forced form makes
    // the panes leave now.
    PANE_forcedispatch();
    endop(was);
    return 1;
}

void PANE_closeall(int end) {
    PaneManager* m = manager;
    if (!m || !m->set) return;
    UI_soundmute();
    const bool was = beginop();
    CTRL_flushevents();
    PANE_broadcast(PANEMSG_MAYCLOSE);
    if (manager != m) {
        UI_soundrestore();
        return;
    }
    if (refused()) {
        endop(was);
        UI_soundrestore();
        return;
    }
    PANE_broadcast(UICODE_BACK);
    refused();
    PANE_forcedispatch();
    if (manager != m || !m->set) {
        UI_soundrestore();
        return;
    }
    const int hub = hubslot(m);
    // The hub is made current before its set is replaced or popped.
    selectslot(m, hub);
    if (end == 1) {
        SCR_replaceset(nullptr);
    } else {
        SCR_popset();
        ScreenRec* screen = SCR_active();
        if (frontend() && screen && screen->pending) screen->pending->flags |= PANESET_WIPEOUT;
    }
    // If the manager outlives the change of set, this flag makes PANE_hubevent leave the slide
    // side alone on the way out.
    if (manager == m) {
        m->flags |= PANEF_HUBOUT;
        endop(was);
    }
    UI_soundrestore();
}

// Dispatch.

void PANE_runqueries() {
    PaneManager* m = manager;
    for (int s = 0; s < SCR_SLOTS && manager == m && m; s++) {
        if (!ispane(m, s) || !(m->slots[s] & PANESLOT_QUERY)) continue;
        // Cleared before the question, so a refusal drops the request and the pane is not asked
        // again on the next pass.
        m->slots[s] &= uint16_t(~PANESLOT_QUERY);
        sendslot(m, s, PANEMSG_MAYCLOSE);
        if (manager != m) return;
        if (refused()) continue;
        sendslot(m, s, UICODE_BACK);
        CTRL_flushevents();
    }
}

void PANE_runslides() {
    PaneManager* m = manager;
    if (!m || !m->set) return;
    // One bit for each slot that slid. All slides share one run of the transitions, and these
    // masks then tell which panes get the message that theirs is over.
    uint32_t out = 0, in = 0;
    for (int s = 0; s < SCR_SLOTS && manager == m; s++) {
        if (!slotpane(m, s) || !(m->slots[s] & PANESLOT_SLIDEOUT)) continue;
        // Cleared before the send, so a slide raised by the handler itself is kept for a later
        // pass.
        m->slots[s] &= uint16_t(~PANESLOT_SLIDEOUT);
        out |= 1u << s;
        sendslot(m, s, UICODE_SLIDEOUT);
    }
    for (int s = 0; s < SCR_SLOTS && manager == m; s++) {
        if (!slotpane(m, s) || !(m->slots[s] & PANESLOT_SLIDEIN)) continue;
        m->slots[s] &= uint16_t(~PANESLOT_SLIDEIN);
        in |= 1u << s;
        sendslot(m, s, UICODE_SLIDEIN);
    }
    if (manager != m || !(out | in)) return;
    if (ScreenRec* screen = SCR_active()) {
        // The state is put back after the transitions, but only if the same screen is still
        // active.
        const uint8_t state = screen->state;
        SCR_startwait(1);
        SCR_runtransitions();
        if (SCR_active() == screen) SCR_setstate(state);
    }
    for (int s = 0; s < SCR_SLOTS && manager == m; s++)
        if (out & (1u << s)) sendslot(m, s, UICODE_PANEOUT);
    for (int s = 0; s < SCR_SLOTS && manager == m; s++)
        if (in & (1u << s)) sendslot(m, s, UICODE_SLIDEDONE);
}

static int16_t placement(uint32_t kind) {
    switch (kind) {
    case PAD_12: return PANEMSG_PLACE12;
    case PAD_34: return PANEMSG_PLACE34;
    case PAD_2: return PANEMSG_PLACE2;
    case PAD_3: return PANEMSG_PLACE3;
    case PAD_4: return PANEMSG_PLACE4;
    // PAD_1 comes here, and so does any kind without a case of its own, such as PAD_ALL or
    // PAD_NONE.
    default: return PANEMSG_PLACE1;
    }
}

void PANE_runplacements() {
    PaneManager* m = manager;
    for (int s = 0; s < SCR_SLOTS && manager == m && m; s++) {
        if (!ispane(m, s) || !(m->slots[s] & PANESLOT_PLACE)) continue;
        m->slots[s] &= uint16_t(~PANESLOT_PLACE);
        sendslot(m, s, placement(m->slotkinds[s]));
    }
}

void PANE_runstops() {
    PaneManager* m = manager;
    for (int s = 0; s < SCR_SLOTS && manager == m && m; s++) {
        if (!ispane(m, s) || !stopped(m, s)) continue;
        // Cleared before the exit runs, so a nested dispatch cannot stop the pane a second time.
        m->slots[s] &= uint16_t(~PANESLOT_STOPPED);
        ScreenDef* def = slotpane(m, s);
        SCR_exitpane(m->set, uint8_t(s));
        if (manager != m || !m->set) return;
        // The exit routine may have put another pane into the slot, which must not be removed in
        // its place.
        if (slotpane(m, s) != def) continue;
        SCR_removepane(m->set, uint8_t(s));
        m->slots[s] = 0;
        m->slotkinds[s] = PAD_NONE;
        // The focused pane went: the hub takes the input.
        const int hub = hubslot(m);
        if (!slotpane(m, current(m)) && validslot(hub)) selectslot(m, hub);
    }
}

// A waiting stop does not count, so a stop by itself does not cause another pass.
static bool due(const PaneManager* m) {
    for (int s = 0; s < SCR_SLOTS; s++)
        if (slotpane(m, s) && (m->slots[s] & (PANESLOT_SLIDEIN | PANESLOT_SLIDEOUT | PANESLOT_PLACE | PANESLOT_QUERY)))
            return true;
    return false;
}

// Queries come first, because a pane that agrees to close may raise slide and stop bits that the
// same pass can handle. Stops come last, since a closing pane must still be in its slot to slide
// out. Bits left after the third pass wait for the next dispatch.
static void rundispatch() {
    PaneManager* m = manager;
    const bool was = (m->flags & PANEF_BUSY) != 0;
    m->flags |= PANEF_BUSY;
    UI_soundmute();
    for (int pass = 0; pass < DISPATCHPASSES && manager == m; pass++) {
        PANE_runqueries();
        if (manager == m) PANE_runslides();
        if (manager == m) PANE_runplacements();
        if (manager == m) PANE_runstops();
        if (manager != m || !due(m)) break;
    }
    if (frontend()) animatebackground(uint32_t(clockframes));
    // Only the call that set the busy flag clears it, so a forced dispatch inside an operation
    // leaves that operation busy.
    if (manager == m && !was) m->flags &= uint16_t(~PANEF_BUSY);
    UI_soundrestore();
}

void PANE_dispatch() {
    if (!manager || (manager->flags & PANEF_BUSY)) return;
    rundispatch();
}

// Runs even inside an operation, for callers that need the panes gone before their next step.
void PANE_forcedispatch() {
    if (manager) rundispatch();
}

// Controller kinds.

uint32_t PANE_setcontroller(uint32_t kind) {
    if (!manager) return PAD_NONE;
    const uint32_t previous = manager->kind;
    // While PANEF_LOCKED is set the kind stays as it is, and the return value is then the one
    // still in force.
    if (!(manager->flags & PANEF_LOCKED)) manager->kind = kind;
    return previous;
}

uint32_t PANE_getcontroller(const ScreenDef* def) {
    const int slot = slotof(manager, def);
    if (slot < 0 || stopped(manager, slot)) return PAD_NONE;
    return manager->slotkinds[slot];
}

// Collects the pads of the open panes and gives the first free kind of the class. With one pane
// open on PAD_1, PADCLASS_ONE gives PAD_2, while PADCLASS_ALL gives PAD_NONE because it needs
// every pad free.
uint32_t PANE_freecontrollerkind(int padclass) {
    uint32_t used = 0;
    if (PaneManager* m = manager)
        for (int s = 0; s < SCR_SLOTS; s++)
            if (ispane(m, s) && !stopped(m, s)) used |= m->slotkinds[s] & PAD_ALL;
    switch (padclass) {
    case PADCLASS_ONE:
        for (uint32_t pad : {PAD_1, PAD_2, PAD_3, PAD_4})
            if (!(used & pad)) return pad;
        return PAD_NONE;
    case PADCLASS_PAIR:
        if (!(used & PAD_12)) return PAD_12;
        if (!(used & PAD_34)) return PAD_34;
        return PAD_NONE;
    case PADCLASS_ALL: return used ? PAD_NONE : PAD_ALL;
    default: return PAD_NONE;
    }
}

uint32_t PANE_freecontroller(int padclass) {
    const uint32_t kind = PANE_freecontrollerkind(padclass);
    if (kind != PAD_NONE) return kind;
    // With everything taken the first kind of the class is given anyway; PANE_open then asks the
    // panes holding those pads to give them up.
    switch (padclass) {
    case PADCLASS_ONE: return PAD_1;
    case PADCLASS_PAIR: return PAD_12;
    case PADCLASS_ALL: return PAD_ALL;
    default: return PAD_NONE;
    }
}

// Steps within a class and never out of it: the single pads go round, so PAD_4 leads to PAD_1, the
// two pairs swap, and PAD_ALL stays.
uint32_t PANE_nextpad(uint32_t kind) {
    switch (kind) {
    case PAD_1: return PAD_2;
    case PAD_2: return PAD_3;
    case PAD_3: return PAD_4;
    case PAD_4: return PAD_1;
    case PAD_12: return PAD_34;
    case PAD_34: return PAD_12;
    case PAD_ALL: return PAD_ALL;
    default: return PAD_NONE;
    }
}

uint32_t PANE_prevpad(uint32_t kind) {
    switch (kind) {
    case PAD_1: return PAD_4;
    case PAD_4: return PAD_3;
    case PAD_3: return PAD_2;
    case PAD_2: return PAD_1;
    case PAD_12: return PAD_34;
    case PAD_34: return PAD_12;
    case PAD_ALL: return PAD_ALL;
    default: return PAD_NONE;
    }
}

void PANE_setflags(uint16_t bits) {
    if (manager) manager->flags |= bits;
}

void PANE_setscreenflags(const ScreenDef* def, uint16_t bits) {
    const int slot = slotof(manager, def);
    // The bits are only marked; the next dispatch acts on those that are requests.
    if (slot >= 0) manager->slots[slot] |= bits;
}

void PANE_setslid(const ScreenDef* def, int out) {
    const int slot = slotof(manager, def);
    if (slot >= 0) markslid(manager, slot, out);
}

void PANE_slideprimary(int out) {
    if (manager) markslid(manager, hubslot(manager), out);
}

PaneManager* PANE_manager() { return manager; }
PaneManager* PANE_get() { return manager; }
ScreenDef* PANE_hub() { return manager ? manager->hub : nullptr; }
ScreenDef* PANE_primary() { return PANE_hub(); }

Control* PANE_getcontrol() {
    PaneManager* m = manager;
    const int hub = hubslot(m);
    if (!validslot(hub) || !m->screen || !m->screen->work[hub]) return nullptr;
    Control* control = nullptr;
    // The hub's work block must begin with its Control pointer, as the first bytes are taken for
    // it. Copying them avoids reading the block through a pointer of another type.
    std::memcpy(&control, m->screen->work[hub], sizeof control);
    return control;
}

void PANE_bindclose(ScreenDef* def, ObjRecord* panel) {
    GObj* root = panel ? GOBJ_data(panel) : nullptr;
    GObjItem* hot = root ? GOBJ_findchild(&root->item, KIT_HOTCHILD) : nullptr;
    GObjItem* box = hot ? GOBJ_findchild(hot, KIT_CLOSEBOX) : nullptr;
    // A panel without a close box, or one whose picture has no hot area, simply gets no binding.
    if (!box || GOBJ_hotcount(box->image) == 0) return;
    EventBinding binding{};
    binding.block.callbacks[BINDSLOT_PRESS] = reinterpret_cast<void*>(PANE_closebox);
    // The definition travels as the user pointer, and PANE_closebox checks that it is still in the
    // set before using it.
    binding.block.user = def;
    GOBJ_bindindex(box, 0, &binding);
}

int32_t PANE_closebox(uint32_t, int32_t, void* user) {
    PaneManager* m = manager;
    auto* def = static_cast<ScreenDef*>(user);
    if (!m || slotof(m, def) < 0) return PRESS_TAKEN;
    const bool was = beginop();
    // The pane is asked before it is told to go back; a refusal gives 1 and leaves it open,
    // otherwise the result is 2.
    PANE_send(def, PANEMSG_MAYCLOSE);
    if (manager != m) return 1;
    int32_t result = 2;
    if (refused()) {
        result = 1;
    } else {
        PANE_send(def, UICODE_BACK);
        CTRL_flushevents();
    }
    if (manager == m) endop(was);
    return result;
}

int16_t PANE_back(int32_t value) {
    if (!manager) return UICODE_NONE;
    // The hub's own back routine replaces the default, which is to move the focus to the hub.
    if (manager->back) return manager->back(value);
    PANE_togglefocus(1);
    return UICODE_NONE;
}

void GS_placeforpad(ObjRecord* panel, int16_t code) {
    // Relies on the placement codes running without a break from PANEMSG_PLACELEFT to
    // PANEMSG_PLACE4.
    if (!panel || code < PANEMSG_PLACELEFT || code > PANEMSG_PLACE4) return;
    // The two switches set across and down separately: PANEMSG_PLACE4 gives right and bottom,
    // PANEMSG_PLACE12 gives left and top.
    switch (code) {
    case PANEMSG_PLACERIGHT:
    case PANEMSG_PLACE2:
    case PANEMSG_PLACE4: panel->pos[0] = PANE_RIGHTX; break;
    default: panel->pos[0] = PANE_LEFTX; break;
    }
    switch (code) {
    case PANEMSG_PLACE12:
    case PANEMSG_PLACE1:
    case PANEMSG_PLACE2: panel->pos[1] = PANE_TOPY; break;
    case PANEMSG_PLACE34:
    case PANEMSG_PLACE3:
    case PANEMSG_PLACE4: panel->pos[1] = PANE_BOTTOMY; break;
    default: break;  // 48 and 49 place across only
    }
}


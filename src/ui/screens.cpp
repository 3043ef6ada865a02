/*
 * Keeps one open screen running as a state machine that SCR_step moves on frame by frame.
 * SCR_setnextset and SCR_popset choose a pending set of panes; later steps slide the old set out,
 * exit its panes, swap the sets and enter the new one, whose current pane then gets the input.
 * Sets to return to wait on a small stack. A work buffer belongs to a slot number and is shared by
 * whichever set is current. Pane routines, hooks and tasks may close the screen or free a set, so
 * both are tested again after such calls.
 */
#include "ui/screens.h"

#include "engine/app.h"
#include "engine/controllers.h"
#include "engine/debug.h"
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "engine/tasks.h"
#include "render/frametransitions.h"
#include "render/timedobjects.h"
#include "render/views.h"
#include "ui/controls.h"
#include "ui/helpline.h"
#include "ui/imagelib.h"
#include "ui/pointer.h"
#include "ui/popups.h"
#include "ui/transitions.h"
#include "ui/uisounds.h"

#include <algorithm>

ScreenServices screenservices;

// Null while no screen is open. Code that goes on after a callback tests this again instead of
// using a copy.
static ScreenRec* screen;

static constexpr uint32_t BUTTONMASK = 0xF00FC003;      // buttons that count only when they go down
// A click needs both bits, so the masked value is compared with the whole mask; for POINTERHELD
// one bit is enough.
static constexpr uint32_t POINTERCLICK = 0x50000;       // left button held and changed this frame
static constexpr uint32_t POINTERHELD = 0x30000;        // left or right button held
static constexpr uint8_t ENTRYMODE_QUIT = 10;
static constexpr int MAXTICKSTIMERS = 5;

// Routines called from the screen manager may close the screen or free sets (a dialog's nested loop,
// an event routine). Every routine that holds a set across such a call registers it here; freeing a
// set clears it from every registration, so nothing is restored into a freed set.
struct HeldSets {
    PaneSet* sets[2];
};
static constexpr int MAXHELD = 32;
static HeldSets* held[MAXHELD];
static int heldcount;

namespace {
struct Hold {
    HeldSets sets;
    bool registered;
    // The address of this object's own member is stored, so a Hold must not be copied. The
    // destructor only lowers the count, so holds must end in the reverse order of their making, as
    // locals do.
    explicit Hold(PaneSet* a, PaneSet* b = nullptr) : sets{{a, b}}, registered(heldcount < MAXHELD) {
        if (registered) held[heldcount++] = &sets;
    }
    ~Hold() {
        if (registered) heldcount--;
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
};
}  // namespace

static bool validslot(int slot) { return slot >= 0 && slot < SCR_SLOTS; }

// depth is the index of the top entry and -1 for an empty stack, so the loop includes depth.
static bool instack(const PaneSet* set) {
    if (!screen || !set) return false;
    for (int i = 0; i <= screen->depth; i++)
        if (screen->stack[i] == set) return true;
    return false;
}

// Frees an owned set that the screen no longer holds anywhere.
static void releaseset(PaneSet* set) {
    if (!set || !(set->flags & PANESET_OWNED)) return;
    // A set can be stacked twice, or stacked and current together, and is freed only when its last
    // use goes. Callers take away their own reference first, or this test would keep the set.
    if (screen && (set == screen->current || set == screen->pending || instack(set))) return;
    SCR_freeset(set);
}

// Makes a slot of the screen's current set the control manager's chain, with its remembered focus
// when that is still in the chain.
static void usechain(PaneSet* set, int slot) {
    // An invalid slot, such as the -1 of a set with no current pane, leaves the control manager
    // without a chain or focus.
    if (!set || !validslot(slot)) {
        CTRL_setchain(nullptr);
        CTRL_putfocus(nullptr);
        return;
    }
    CTRL_setchain(&set->chains[slot]);
    CTRL_putfocus(CTRL_inchain(&set->chains[slot], set->focus[slot]) ? set->focus[slot] : nullptr);
}

ScreenRec* SCR_open(ViewRec*, ObjList* itemroot, ScreenDef* first, uint8_t depth, uint32_t buffersize, int16_t limit) {
    if (screen) {
        dprint("SCR_open - A SCREEN IS OPEN\n");
        return nullptr;
    }
    setcontrollermask(BUTTONMASK);
    screen = static_cast<ScreenRec*>(MEM_alloc(0, sizeof(ScreenRec)));
    if (!screen) return nullptr;
    MEM_fill(0, screen, sizeof(ScreenRec), 0);
    screen->controls = CTRL_init(limit, nullptr);
    TRANS_init();
    screen->buffersize = buffersize;
    // The buffers start filled with 0xFF, so a signed field that nobody has written reads -1. A
    // size of 0 still gets a one-byte block.
    for (uint8_t*& work : screen->work) {
        work = static_cast<uint8_t*>(MEM_alloc(0, std::max<uint32_t>(buffersize, 1)));
        if (work) MEM_fill(0, work, buffersize, 0xFF);
    }
    screen->depth = -1;
    screen->state = screen->previousstate = SCRSTATE_OPENED;
    if (first) {
        PaneSet* set = SCR_newset();
        if (set) {
            set->flags = PANESET_OWNED;
            set->panes[0] = first;
            set->primary = set->current = set->focusslot = 0;
            screen->current = set;
            usechain(set, 0);
        }
        screen->controller = first->controller;
        // With a first pane the next step enters it. Without one the screen starts in the running
        // state with no pane and controller 255, which runstate passes on as -1.
        SCR_setstate(SCRSTATE_ENTER);
    } else {
        screen->controller = 255;
        SCR_setstate(SCRSTATE_RUN);
    }
    screen->view = createview(14, 4);
    setvieworigin(screen->view, 0, 0);
    setviewport(screen->view, screenwidth(), screenheight());
    activateview(screen->view);
    screen->objects = OBJ_newlist(0, 0, nullptr);
    setviewscene(screen->view, screen->objects);
    screen->layer = uint8_t(16 + depth);
    screen->images = PIX_imagetable();
    screen->itemroot = itemroot;
    return screen;
}

void SCR_close() {
    // Runs full frames until a step reaches SCRSTATE_DONE, not just until the current slide ends.
    while (screen && SCR_step() != SCRSTATE_DONE) {
    }
    ScreenRec* s = screen;
    if (!s) return;  // closed by a routine the last step called
    for (uint8_t*& work : s->work) {
        MEM_free(0, work);
        work = nullptr;
    }
    while (s->depth >= 0) {
        PaneSet* set = SCR_popstack();
        // A set stacked twice is still found in the stack at its first pop, so releaseset frees it
        // only at the last.
        if (set != s->current && set != s->pending) releaseset(set);
    }
    PaneSet* current = s->current;
    PaneSet* pending = s->pending;
    s->current = s->pending = nullptr;
    if (current && (current->flags & PANESET_OWNED)) SCR_freeset(current);
    if (pending && pending != current && (pending->flags & PANESET_OWNED)) SCR_freeset(pending);
    // The sets go before this call because SCR_freeset still uses the control manager to free
    // their chains.
    CTRL_shutdown(nullptr);
    TRANS_shutdown();
    // The hook runs while the record, view and object list still exist; they are freed right after
    // it, so it must not keep them.
    if (s->close) s->close(s);
    killview(s->view);
    OBJ_freelist(s->objects);
    MEM_free(0, s);
    screen = nullptr;
}

ScreenRec* SCR_active() { return screen; }
PaneSet* SCR_curset() { return screen ? screen->current : nullptr; }

static ScreenDef* slotpane(const PaneSet* set, int slot) { return set && validslot(slot) ? set->panes[slot] : nullptr; }

ScreenDef* SCR_curpane() { return screen ? slotpane(screen->current, screen->current ? screen->current->current : -1) : nullptr; }
ScreenDef* SCR_focuspane() { return screen ? slotpane(screen->current, screen->current ? screen->current->focusslot : -1) : nullptr; }
ScreenDef* SCR_nextpane() { return screen ? slotpane(screen->pending, screen->pending ? screen->pending->current : -1) : nullptr; }

void* SCR_curstate() {
    if (!screen || !screen->current || !validslot(screen->current->current)) return nullptr;
    return screen->work[screen->current->current];
}

// A null set means the current one. For a set that is not current, the buffer is the same memory
// that the current set's pane in that slot uses.
void* SCR_panestate(PaneSet* set, const ScreenDef* def) {
    if (!screen || !def) return nullptr;
    uint8_t slot = SCR_findslot(set ? set : screen->current, def);
    return validslot(slot) ? screen->work[slot] : nullptr;
}

ImageTable* SCR_images() { return screen ? screen->images : nullptr; }

void SCR_setcontroller(uint8_t controller) {
    if (screen) screen->controller = controller;
}

uint8_t SCR_getcontroller() { return screen ? screen->controller : 255; }

// The state being left goes to previousstate, where waitstate finds it. Only one is kept, so a
// further call overwrites it.
uint32_t SCR_setstate(uint8_t state) {
    if (!screen) return 0;
    uint8_t old = screen->state;
    screen->previousstate = old;
    screen->state = state;
    return old;
}

PaneSet* SCR_newset() {
    auto* set = static_cast<PaneSet*>(MEM_alloc(0, sizeof(PaneSet)));
    if (!set) return nullptr;
    MEM_fill(0, set, sizeof(PaneSet), 0);
    // -1 means no slot; the zero fill alone would name slot 0.
    set->primary = set->current = set->focusslot = set->previous = -1;
    return set;
}

void SCR_freeset(PaneSet* set) {
    if (!set) return;
    // Nothing keeps pointing at the set: the screen record, the held registrations, the control
    // manager's chain.
    if (screen) {
        if (screen->current == set) screen->current = nullptr;
        if (screen->pending == set) screen->pending = nullptr;
        // Goes from the top down, so a removal shifts only entries already tested. With A, B, A
        // stacked, freeing A removes index 2, passes B, then removes index 0 and leaves B alone at
        // depth 0.
        for (int i = screen->depth; i >= 0; i--)
            if (screen->stack[i] == set) {
                for (int j = i; j < screen->depth; j++) screen->stack[j] = screen->stack[j + 1];
                screen->stack[screen->depth--] = nullptr;
            }
    }
    for (int i = 0; i < heldcount; i++)
        for (PaneSet*& p : held[i]->sets)
            if (p == set) p = nullptr;
    Control** chain = CTRL_chain();
    // The manager's chain pointer may be the address of one of this set's slots, so it is dropped
    // before the chains and the set are freed.
    if (chain >= set->chains && chain < set->chains + SCR_SLOTS) {
        CTRL_setchain(nullptr);
        CTRL_putfocus(nullptr);
    }
    for (Control*& chainhead : set->chains) CTRL_freechain(&chainhead);
    MEM_free(0, set);
}

// A null def finds the first free slot, which is how SCR_addpane uses it.
uint8_t SCR_findslot(const PaneSet* set, const ScreenDef* def) {
    if (!set) return SCR_NOSLOT;
    for (uint8_t slot = 0; slot < SCR_SLOTS; slot++)
        if (set->panes[slot] == def) return slot;
    return SCR_NOSLOT;
}

// A pane already in the set keeps its slot and is not added twice. With a null def the first free
// slot is returned but not taken; a full set gives SCR_NOSLOT.
uint8_t SCR_addpane(PaneSet* set, ScreenDef* def) {
    if (!set) return SCR_NOSLOT;
    if (def) {
        uint8_t slot = SCR_findslot(set, def);
        if (slot != SCR_NOSLOT) return slot;
    }
    uint8_t slot = SCR_findslot(set, nullptr);
    if (slot != SCR_NOSLOT && def) set->panes[slot] = def;
    return slot;
}

// Searches upward and wraps past the last slot to 0. The starting slot is not tried, so a set
// holding only that pane gives SCR_NOSLOT.
uint8_t SCR_nextslot(const PaneSet* set, uint8_t slot) {
    if (!set) return SCR_NOSLOT;
    for (int step = 1; step < SCR_SLOTS; step++) {
        int next = (slot % SCR_SLOTS + step) % SCR_SLOTS;
        if (set->panes[next]) return uint8_t(next);
    }
    return SCR_NOSLOT;
}

void SCR_setprimary(PaneSet* set, uint8_t slot) {
    if (set) set->primary = int8_t(slot);
}

// Returns the slot that could take over, without selecting it. If the pane was current, the set
// has no current slot until the caller acts on the result. The exit routine is not called and the
// slot's controls are not freed here.
uint8_t SCR_removepane(PaneSet* set, uint8_t slot) {
    if (!set || !validslot(slot)) return SCR_NOSLOT;
    // The flag lives in the pane's definition, not in the set, so it would outlast the removal.
    if (set->panes[slot]) set->panes[slot]->flags &= ~SCRF_CLOSED;
    uint8_t candidate = SCR_nextslot(set, slot);
    if (set->previous == slot) set->previous = -1;
    if (set->primary == slot) set->primary = int8_t(candidate);
    if (set->current == slot) {
        // The pane used before is preferred to the next slot, but only when the removed pane was
        // the current one.
        if (validslot(set->previous) && set->panes[set->previous]) {
            candidate = uint8_t(set->previous);
            set->previous = -1;
        }
        set->current = -1;
    }
    if (set->focusslot == slot) set->focusslot = -1;
    set->panes[slot] = nullptr;
    return candidate;
}

// Returns 0 when the slot is invalid or already current. A 1 means either that the pane was
// switched or that the screen's current pane is modal and kept its place; set->current tells
// which.
int SCR_selectpane(PaneSet* set, uint8_t slot) {
    if (!set || !validslot(slot) || set->current == slot) return 0;
    ScreenDef* current = SCR_curpane();
    if (current && (current->flags & SCRF_MODAL)) return 1;
    set->previous = set->current;
    set->current = set->focusslot = int8_t(slot);
    if (screen && set == screen->current) usechain(set, slot);
    return 1;
}

void SCR_pushstack(PaneSet* set) {
    if (!screen || !set) return;
    if (screen->depth >= SCR_STACKSIZE - 1) {
        // The stack is full: the oldest entry goes.
        dprint("SCR_pushstack - STACK FULL\n");
        // The top is now at SCR_STACKSIZE - 2, so the push below fills the last place.
        SCR_removestack(0);
    }
    screen->stack[++screen->depth] = set;
}

// Popping frees nothing; the caller takes over the set.
PaneSet* SCR_popstack() {
    if (!screen || screen->depth < 0) return nullptr;
    PaneSet* top = screen->stack[screen->depth];
    screen->stack[screen->depth--] = nullptr;
    return top;
}

void SCR_removestack(int index) {
    if (!screen || index < 0 || index > screen->depth) return;
    PaneSet* set = screen->stack[index];
    for (int i = index; i < screen->depth; i++) screen->stack[i] = screen->stack[i + 1];
    screen->stack[screen->depth--] = nullptr;
    releaseset(set);
}

// Only records the set; the swap comes after the old panes have slid out. Without a push that swap
// frees an owned current set, unless it is in the stack, so pass 1 to be able to return to it. A
// null set makes switchstate end the screen.
void SCR_setnextset(PaneSet* set, int push) {
    if (!screen) return;
    if (push == 1 && screen->current) SCR_pushstack(screen->current);
    PaneSet* old = screen->pending;
    screen->pending = set;
    if (old != set) releaseset(old);  // a set made pending twice in a frame is not lost
    SCR_setstate(SCRSTATE_LEAVE);
    if (screen->pushpop) screen->pushpop(screen);
}

static PaneSet* ownedset(ScreenDef* def) {
    PaneSet* set = SCR_newset();
    if (!set) return nullptr;
    set->flags = PANESET_OWNED;
    // Without a pane the set stays empty. Making it the next set leaves SCR_nextpane null, and
    // switchstate then ends the screen.
    if (def) {
        uint8_t slot = SCR_addpane(set, def);
        set->primary = set->current = int8_t(slot);
    }
    return set;
}

void SCR_pushset(ScreenDef* def) {
    if (!screen) return;
    PaneSet* set = ownedset(def);
    if (set) SCR_setnextset(set, screen->current != nullptr);
}

void SCR_replaceset(ScreenDef* def) {
    if (!screen) return;
    PaneSet* set = ownedset(def);
    if (set) SCR_setnextset(set, 0);
}

void SCR_popset() {
    if (!screen) return;
    // With an empty stack the pending set stays as it is; when that is null, leaving ends the
    // screen.
    if (screen->depth >= 0) {
        PaneSet* old = screen->pending;
        screen->pending = SCR_popstack();
        if (old != screen->pending) releaseset(old);
    }
    SCR_setstate(SCRSTATE_LEAVE);
    if (screen->pushpop) screen->pushpop(screen);
}

// Leaves the state and the current set alone; the new set is the one the next SCR_popset goes to.
void SCR_pushfirst(ScreenDef* def) {
    if (!screen) return;
    if (PaneSet* set = ownedset(def)) SCR_pushstack(set);
}

void SCR_dropsets(const ScreenDef* def) {
    if (!screen) return;
    for (int i = 0; i <= screen->depth;) {
        PaneSet* set = screen->stack[i];
        // A removal moves the next entry into index i, so i advances only when nothing was
        // removed.
        if (set && slotpane(set, set->primary) == def) SCR_removestack(i);
        else i++;
    }
}

void SCR_swapset() {
    if (!screen) return;
    PaneSet* old = screen->current;
    screen->current = screen->pending;
    screen->pending = nullptr;
    // SCR_freeset drops the control chain when it belongs to the old set, so usechain must come
    // after it to install the new one.
    if (old && old != screen->current && (old->flags & PANESET_OWNED) && !instack(old)) SCR_freeset(old);
    usechain(screen->current, screen->current ? screen->current->current : -1);
}

// The pane-call pattern: the slot is made the screen's current one (set, slot, chain, focus) while
// its routine runs with the slot's work buffer, then what was current is put back.
template <typename Call>
static void panecall(PaneSet* set, uint8_t slot, Call call) {
    if (!screen || !set || !validslot(slot)) return;
    Control** savedchain = CTRL_chain();
    Control* savedfocus = CTRL_getfocus();
    Hold hold(screen->current, set);
    const int8_t savedslot = screen->current ? screen->current->current : -1;
    const int8_t targetslot = set->current;
    // When the slot is already current nothing is switched and nothing put back, so a pane change
    // made by the routine stays.
    const bool change = !(set == screen->current && set->current == slot);
    if (change) {
        screen->current = set;
        set->current = int8_t(slot);
        usechain(set, slot);
    }
    call(screen->work[slot]);
    if (!change || !screen) return;
    // Read back from the hold, where a set freed during the call has become null.
    PaneSet* saved = hold.sets.sets[0];
    PaneSet* target = hold.sets.sets[1];
    // For another slot of the current set both pointers are the same, and savedslot alone restores
    // it: with slot 0 current, a call on slot 1 makes it 1, then 0 again.
    if (target && target != saved) target->current = targetslot;
    if (saved) saved->current = savedslot;
    screen->current = saved;
    // The old chain and focus come back only if that chain is the saved slot's own in a set that
    // survived. Otherwise the slot's chain returns with the focus its set remembers.
    if (saved && validslot(savedslot) && savedchain == &saved->chains[savedslot]) {
        CTRL_setchain(savedchain);
        CTRL_putfocus(CTRL_inchain(savedchain, savedfocus) ? savedfocus : nullptr);
    } else {
        usechain(saved, savedslot);
    }
}

void SCR_initpane(PaneSet* set, uint8_t slot) {
    ScreenDef* def = slotpane(set, slot);
    if (!def) return;
    // Cleared even when there is no init routine, so a pane closed earlier gets events again.
    def->flags &= ~SCRF_CLOSED;
    if (!def->init) return;
    panecall(set, slot, [def](void* work) { def->init(work); });
}

int16_t SCR_sendpane(PaneSet* set, uint8_t slot, Control* argument, int16_t code) {
    ScreenDef* def = slotpane(set, slot);
    if (!def || !def->event || (def->flags & SCRF_CLOSED)) return UICODE_NONE;
    int16_t result = UICODE_NONE;
    panecall(set, slot, [def, argument, code, &result](void* work) { result = def->event(work, argument, code); });
    return result;
}

void SCR_exitpane(PaneSet* set, uint8_t slot) {
    ScreenDef* def = slotpane(set, slot);
    if (!def || !def->exit) return;
    // Set before the routine runs, so codes sent through SCR_sendpane during the exit do not come
    // back into a pane that is being taken down.
    def->flags |= SCRF_CLOSED;
    panecall(set, slot, [def](void* work) { def->exit(work); });
}

void SCR_sendall(PaneSet* set, Control* argument, int16_t code) {
    Hold hold(set);
    // If a routine frees the set, the held pointer becomes null and the loop ends before the set
    // is read again.
    for (uint8_t slot = 0; slot < SCR_SLOTS && hold.sets.sets[0]; slot++) SCR_sendpane(set, slot, argument, code);
}

void SCR_exitall(PaneSet* set) {
    Hold hold(set);
    for (uint8_t slot = 0; slot < SCR_SLOTS && hold.sets.sets[0]; slot++) SCR_exitpane(set, slot);
}

void SCR_startwait(int direction) {
    // A second start would store SCRSTATE_WAIT as the previous state, and waitstate would then go
    // back to waiting.
    if (!screen || screen->state == SCRSTATE_WAIT) return;
    SCR_setstate(SCRSTATE_WAIT);
    TRANS_start(direction);
}

// A nested frame loop: tasks, input and drawing go on inside it, and the screen may be gone when
// it returns.
void SCR_runtransitions() {
    while (screen && TRANS_running()) SCR_step();
}

void SCR_slidepane(PaneSet* set, uint8_t slot, int in) {
    if (!screen || !slotpane(set, slot)) return;
    Hold hold(set);
    const uint8_t state = screen->state;
    SCR_sendpane(set, slot, nullptr, in ? UICODE_SLIDEIN : UICODE_SLIDEOUT);
    SCR_startwait(in ? 0 : 1);
    SCR_runtransitions();
    if (in && hold.sets.sets[0]) SCR_sendpane(set, slot, nullptr, UICODE_SLIDEDONE);
    // Puts back the state from entry, whatever the nested steps left.
    if (screen) SCR_setstate(state);
}

// Changes only the focus remembered for the slot in the current set; the live focus follows when
// usechain next installs that slot.
void SCR_setslotfocus(const ScreenDef* def, Control* control) {
    if (!screen || !def) return;
    uint8_t slot = SCR_findslot(screen->current, def);
    if (validslot(slot)) screen->current->focus[slot] = control;
}

Control* SCR_slotfocus(const ScreenDef* def) {
    if (!screen || !def) return nullptr;
    uint8_t slot = SCR_findslot(screen->current, def);
    return validslot(slot) ? screen->current->focus[slot] : nullptr;
}

void SCR_clearbuffers(uint32_t size) {
    if (!screen) return;
    for (uint8_t* work : screen->work)
        if (work) MEM_fill(0, work, std::min(size, screen->buffersize), 0xFF);
}

void SCR_setsethooks(ScreenEnterHook setenter, ScreenChangeHook setchange) {
    if (!screen) return;
    screen->setenter = setenter;
    screen->setchange = setchange;
}

// Replaces all four hooks together, so a null argument removes the hook that was there.
void SCR_sethooks(ScreenHook afterenter, ScreenHook beforeenter, ScreenHook pushpop, ScreenHook close) {
    if (!screen) return;
    screen->afterenter = afterenter;
    screen->beforeenter = beforeenter;
    screen->pushpop = pushpop;
    screen->close = close;
}

// 1 arms a pointer click to ask for help, 2 marks the box that click opened, and helpstate then
// returns it to 0, so the arming lasts for one click.
void SCR_setmousehelp(int on) {
    if (screen) screen->mousehelp = on ? 1 : 0;
}

static bool deliverable(const ScreenDef* pane, const PaneSet* set) {
    // The slot test catches a pane that was taken out of the set while CTRL_update ran.
    return pane && pane->event && !(pane->flags & SCRF_CLOSED) && SCR_findslot(set, pane) != SCR_NOSLOT;
}

// State 3: this frame's code to the current pane.
static void runstate() {
    PaneSet* set = screen->current;
    ScreenDef* pane = SCR_curpane();
    const int8_t paneslot = set ? set->current : -1;
    Control* control = nullptr;
    const int32_t controller = screen->controller == 255 ? -1 : screen->controller;
    int16_t code = CTRL_update(controller, &control);
    if (!screen) return;
    if (screen->mousehelp && (MOUSE_pointerbuttons() & POINTERCLICK) == POINTERCLICK && !POPUP_top()) {
        code = UICODE_HELP;
        screen->mousehelp = 2;
    }
    Hold hold(screen->current);
    const int8_t leftslot = screen->current ? screen->current->current : -1;
    // The code belongs to the pane that was current when the frame began. If the update moved from
    // slot 0 to slot 1, slot 0 is made current for the delivery and slot 1 is put back afterwards.
    const bool moved = pane && set == screen->current && leftslot != paneslot && slotpane(set, paneslot) == pane;
    if (moved) {
        set->current = paneslot;
        usechain(set, paneslot);
    }
    void* work = validslot(paneslot) ? screen->work[paneslot] : nullptr;
    switch (code) {
    case UICODE_HELP:
        if (pane && !(pane->flags & SCRF_NOHELP)) {
            const uint8_t state = screen->state;
            // A control's own help comes before the pane's help page.
            if (control && control->help) {
                screen->returnstate = state;  // the help box may choose another
                HELP_showbox(screen, control->help);
                if (screen) SCR_setstate(SCRSTATE_HELP);
            } else if (pane->helppage) {
                const int16_t source = CTRL_input()->source;
                const int type = source >= 0 ? controllertype(source) : -1;
                // Variant 2 is for controller types 0 to 3, 1 for the mouse, and 0 for other types
                // or input without a source.
                const int variant = type >= 0 && type <= 3 ? 2 : type == CTRL_MOUSE ? 1 : 0;
                screen->returnstate = state;
                HELP_showformatted(screen, pane->helppage, variant);
                if (screen) SCR_setstate(SCRSTATE_HELP);
            }
        }
        // Sent even to a pane with SCRF_NOHELP, which only keeps the box from opening.
        if (screen && pane && pane->event && !(pane->flags & SCRF_CLOSED)) pane->event(work, control, UICODE_HELP);
        break;
    case UICODE_BACK:
        if (deliverable(pane, screen->current)) pane->event(work, control, UICODE_BACK);
        if (!screen || !pane) break;
        // The pane has had the code by now. SCRF_BACKOWN leaves the rest to it, SCRF_BACKENDS
        // pushes an empty set that ends the screen, and otherwise a stacked set is popped. With an
        // empty stack nothing more happens.
        if (pane->flags & SCRF_BACKOWN) {
        } else if (pane->flags & SCRF_BACKENDS) {
            SCR_pushset(nullptr);
            UI_soundnext();
        } else if (screen->depth >= 0) {
            SCR_popset();
            UI_soundnext();
        }
        break;
    default:
        if (deliverable(pane, screen->current)) pane->event(work, control, code);
        break;
    }
    if (!screen) return;
    PaneSet* after = hold.sets.sets[0];
    if (moved && after && after == screen->current && slotpane(after, paneslot) == pane) {
        after->current = leftslot;
        usechain(after, leftslot);
    }
    ScreenDef* now = SCR_curpane();
    if (now && (now->flags & SCRF_RESETINPUT)) initcontrollers();
}

// Handles a requested quit; true when the step ends here.
static bool quitstep() {
    if (AppState.load() == APPSTATE_QUITASKED && screenservices.endnetgame) screenservices.endnetgame();
    // Read again because the service above may have changed the state.
    if (AppState.load() != APPSTATE_EXITING) return false;
    if (screen->state == SCRSTATE_DONE) return true;
    PaneSet* set = screen->current;
    ScreenDef* pane = SCR_curpane();
    if (pane && (pane->flags & SCRF_CLOSEONQUIT)) {
        const uint8_t slot = uint8_t(set->current);
        // Such a pane is closed on its own first. Removing it leaves the set without a current
        // slot, so the next step finds no pane here and goes on to end the screen.
        SCR_exitpane(set, slot);
        if (screen && screen->current == set) SCR_removepane(set, slot);
        return true;
    }
    // Set before the hooks and exit routines, so a nested SCR_step from one of them stops at the
    // test above.
    SCR_setstate(SCRSTATE_DONE);
    if (screen->beforeenter) screen->beforeenter(screen);
    if (screen && screen->current) SCR_exitall(screen->current);
    if (screen && screen->setchange) screen->setchange(screen, SCR_curpane(), nullptr);
    if (screenservices.setentrymode) screenservices.setentrymode(ENTRYMODE_QUIT);
    return true;
}

static void switchstate() {
    MOUSE_hideall();
    if (TRANS_running()) return;
    // The exits must come before SCR_swapset, which can free the old set.
    if (screen->current) SCR_exitall(screen->current);
    if (!screen) return;
    ScreenDef* oldpane = SCR_curpane();
    ScreenDef* newpane = SCR_nextpane();
    SCR_setstate(newpane ? SCRSTATE_ENTER : SCRSTATE_DONE);
    if (screen->setchange) screen->setchange(screen, oldpane, newpane);
    if (!screen) return;
    SCR_swapset();
    PaneSet* set = screen->current;
    if (set && (set->flags & (PANESET_WIPEIN | PANESET_WIPEOUT))) {
        endtransition();
        // When both flags are set, the wipe in wins. The division drops the remainder: a width of
        // 640 gives 42.
        starttransition((set->flags & PANESET_WIPEIN) ? 4 : 5, 1, uint16_t(screenwidth() / 15), 2, 0, 10, 15, 0,
                        screen->itemroot);
    }
}

static void enterstate() {
    if (screen->beforeenter) screen->beforeenter(screen);
    if (!screen) return;
    // Wipes what the last set's panes left in the shared buffers. A set popped from the stack
    // therefore starts afresh, without the pane data it had before.
    SCR_clearbuffers(screen->buffersize);
    if (screen->setenter) screen->setenter(screen, SCR_curpane());
    if (screen && screen->afterenter) screen->afterenter(screen);
    if (!screen) return;
    PaneSet* set = screen->current;
    if (set) {
        const uint8_t primary = uint8_t(set->primary);
        // Only the primary pane is initialised and told of the slide here, while leaving sends its
        // code to the whole set.
        SCR_initpane(set, primary);
        CTRL_flushevents();
        CTRL_pushevent(0, UICODE_SLIDEIN, nullptr);
        SCR_sendpane(set, primary, nullptr, UICODE_SLIDEIN);
    }
    if (!screen) return;
    TRANS_start(0);
    SCR_setstate(SCRSTATE_SLIDEIN);
}

static void slideinstate() {
    if (TRANS_running()) return;
    // Set before the code is sent, so a pane that asks for another set at once keeps its
    // SCRSTATE_LEAVE.
    SCR_setstate(SCRSTATE_RUN);
    CTRL_flushevents();
    CTRL_pushevent(0, UICODE_SLIDEDONE, nullptr);
    if (PaneSet* set = screen->current) SCR_sendpane(set, uint8_t(set->primary), nullptr, UICODE_SLIDEDONE);
}

static void leavestate() {
    if (Popup* popup = POPUP_top()) POPUP_close(popup);
    if (screen->current) {
        CTRL_flushevents();
        CTRL_pushevent(0, UICODE_SLIDEOUT, nullptr);
        SCR_sendall(screen->current, nullptr, UICODE_SLIDEOUT);
    }
    if (!screen) return;
    TRANS_start(1);
    SCR_setstate(SCRSTATE_SWITCH);
}

static void helpstate() {
    // A box opened by a click stays while the left or right button is held; otherwise it stays as
    // long as HELP_holdkey returns UICODE_HELP.
    if (screen->mousehelp == 2) {
        if (MOUSE_pointerbuttons() & POINTERHELD) return;
        screen->mousehelp = 0;
    } else if (HELP_holdkey(screen) == UICODE_HELP) {
        return;
    }
    if (!screen) return;
    HELP_hidebox(screen);
    if (screen) SCR_setstate(screen->returnstate);
}

static void waitstate() {
    if (TRANS_running()) return;
    // The old state is back before the pane hears of the end, so the pane can choose a new one
    // that lasts.
    SCR_setstate(screen->previousstate);
    ScreenDef* pane = SCR_curpane();
    if (pane && pane->event && !(pane->flags & SCRF_CLOSED)) {
        CTRL_flushevents();
        CTRL_pushevent(0, UICODE_WAITDONE, nullptr);
        pane->event(SCR_curstate(), CTRL_getfocus(), UICODE_WAITDONE);
    }
}

// Tasks, the frame's drawing, the controllers and the screen's draw of random stream 1.
static void tail() {
    TASK_tick();
    TASK_run();
    if (!screen) return;
    ScreenDef* pane = SCR_curpane();
    // The done state draws even without a pane; other states need one. SCRF_SKIPDRAW leaves out a
    // single frame and is then cleared, so a pane must set it again for each frame it wants
    // skipped.
    bool draw = screen->state == SCRSTATE_DONE;
    if (pane) {
        if (!(pane->flags & SCRF_SKIPDRAW)) draw = true;
        else if (screen->state != SCRSTATE_DONE) pane->flags &= ~SCRF_SKIPDRAW;
    }
    if (draw) {
        if (transitionrunning() && screen->state == SCRSTATE_SLIDEIN) {
            // The frame transition plays to its end within this one step; view callbacks and
            // timers do not run meanwhile.
            do updateframe();
            while (!transitiondone());
        } else {
            runviewcallbacks(nullptr);
            // A slow frame of 12 ticks moves the timers by only 5.
            ticktimers(std::min(frameticks, MAXTICKSTIMERS));
            updateframe();
        }
    }
    readcontrollers();
    // One draw for each tail that gets this far; adding or dropping one would shift the later
    // values of the stream.
    RAND_next(1, RAND_HERE);
}

uint8_t SCR_step() {
    if (!screen) return SCRSTATE_DONE;
    // A step that ends here skips the tasks, drawing and input of the tail.
    if (quitstep()) return screen ? screen->state : uint8_t(SCRSTATE_DONE);
    switch (screen->state) {
    case SCRSTATE_SWITCH: switchstate(); break;
    case SCRSTATE_ENTER: enterstate(); break;
    case SCRSTATE_SLIDEIN: slideinstate(); break;
    case SCRSTATE_RUN: runstate(); break;
    case SCRSTATE_LEAVE: leavestate(); break;
    case SCRSTATE_HELP: helpstate(); break;
    case SCRSTATE_WAIT: waitstate(); break;
    // States without a routine, such as the done state, still get their frame from the tail.
    default: break;
    }
    if (!screen) return SCRSTATE_DONE;
    tail();
    return screen ? screen->state : uint8_t(SCRSTATE_DONE);
}

/*
 * Keeps the chain of controls on a screen, the one that has the focus, and a small queue of input
 * events. Each CTRL_update polls the controllers into the queue, adjusts the key-repeat speed, and
 * passes the leading code to the focused control through its type's handler. Handlers answer by
 * changing the queue, and whatever code is at its head afterwards goes back to the caller. All of
 * this lives in one manager, so CTRL_init has to come before controls can be added or events
 * queued. Focus changes are also noted in the pane's slot.
 */
#include "ui/controls.h"

#include "engine/controllers.h"
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "ui/grid.h"
#include "ui/menulist.h"
#include "ui/pointer.h"
#include "ui/screens.h"
#include "ui/textentry.h"
#include "ui/uisounds.h"

#include <algorithm>

// Indexed by a control's type, so the order must match the CONTROLTYPE_ values.
const ControlType CTRL_types[CONTROLTYPE_COUNT] = {
    {MENU_create, MENU_destroy, MENU_handler, MENU_refresh},
    {GRID_create, GRID_destroy, GRID_handler, nullptr},
    {EDIT_create, EDIT_destroy, EDIT_handler, nullptr},
};

// The code -1 ends the table. Order matters: for bits 0x10100000 CTRL_codeforbits returns the last
// match, UICODE_UP, while CTRL_queuebits queues UICODE_BACK first and UICODE_UP after it.
const ButtonCode CTRL_buttonmap[] = {
    {0x80000000, UICODE_HELP},     {0x10000000, UICODE_BACK},    {0x20000000, UICODE_NEXTCONTROL},
    {0x00100000, UICODE_UP},       {0x00400000, UICODE_DOWN},    {0x00800000, UICODE_LEFT},
    {0x00200000, UICODE_RIGHT},    {0x40000000, UICODE_CONFIRM}, {0x00080000, UICODE_ACCEPT},
    {0x04000000, UICODE_BUTTON4},  {0x08000000, UICODE_BUTTON5}, {0x01000000, UICODE_BUTTON6},
    {0x02000000, UICODE_BUTTON7},  {0x00010000, UICODE_SWITCHPANE}, {0x00000001, UICODE_TYPEDKEY},
    {0x00008000, UICODE_PAGEUP},   {0x00004000, UICODE_PAGEDOWN}, {0, -1},
};

static ControlManager* manager;
// A copy of the last head event with its links cleared, so it stays readable after the event
// leaves the queue.
static ControlEvent lastinput;

static constexpr uint32_t REPEATSTART = 8;      // ticks between repeats of a new code
static constexpr uint16_t SPEEDUPTICKS = 30;    // a held direction repeats one tick faster after this

// A manager that already exists is dropped without freeing its controls, since no chain is passed
// to the shutdown. The manager keeps the address of the chain's head pointer, so that pointer must
// outlive it.
ControlManager* CTRL_init(int16_t limit, Control** chain) {
    if (manager) CTRL_shutdown(nullptr);
    manager = static_cast<ControlManager*>(MEM_alloc(0, sizeof(ControlManager)));
    if (!manager) return nullptr;
    MEM_fill(0, manager, sizeof(ControlManager), 0);
    manager->types = CTRL_types;
    manager->chain = chain;
    manager->latched = 1;
    manager->limit = std::clamp<int16_t>(limit, 0, CTRL_EVENTPOOL);
    lastinput = ControlEvent{};
    return manager;
}

bool CTRL_active() { return manager != nullptr; }
ControlManager* CTRL_manager() { return manager; }

void CTRL_shutdown(Control** chain) {
    // The chain goes first, while the manager still exists for the destroy handlers and for
    // clearing the focus.
    if (chain) CTRL_freechain(chain);
    if (!manager) return;
    MEM_free(0, manager);
    manager = nullptr;
}

Control** CTRL_chain() { return manager ? manager->chain : nullptr; }

void CTRL_setchain(Control** chain) {
    if (manager) manager->chain = chain;
}

void CTRL_freechain(Control** chain) {
    if (!chain) return;
    // The head is cleared before the walk, so a destroy handler sees an empty chain. No focus
    // messages are sent.
    Control* control = *chain;
    *chain = nullptr;
    while (control) {
        Control* next = control->next;
        if (manager && manager->focus == control) manager->focus = nullptr;
        if (control->type < CONTROLTYPE_COUNT && CTRL_types[control->type].destroy) CTRL_types[control->type].destroy(control);
        MEM_free(0, control);
        control = next;
    }
}

// Compares addresses only and never reads through control.
bool CTRL_inchain(Control* const* chain, const Control* control) {
    if (!chain || !control) return false;
    for (const Control* c = *chain; c; c = c->next)
        if (c == control) return true;
    return false;
}

Control* CTRL_add(uint8_t type, const void* declaration) {
    if (!manager || !manager->chain || type >= CONTROLTYPE_COUNT) return nullptr;
    auto* control = static_cast<Control*>(MEM_alloc(0, sizeof(Control)));
    if (!control) return nullptr;
    *control = Control{nullptr, nullptr, type, 0, nullptr, nullptr};
    // Appends at the end; prev follows the walk and ends on the last control. The control is
    // linked before its create handler runs, so the handler finds it in the chain.
    Control** link = manager->chain;
    while (*link) {
        control->prev = *link;
        link = &(*link)->next;
    }
    *link = control;
    if (manager->types[type].create) manager->types[type].create(control, declaration);
    return control;
}

// Remembers a control as the focus of the current set's slot whose chain holds it.
static void rememberfocus(Control* control) {
    PaneSet* set = SCR_curset();
    if (!set || !control) return;
    for (int slot = 0; slot < SCR_SLOTS; slot++)
        if (CTRL_inchain(&set->chains[slot], control)) {
            set->focus[slot] = control;
            return;
        }
}

// A message to a control, with a temporary event at the head of the queue while it runs.
static int16_t deliver(Control* control, int16_t code) {
    // The handler can read its message from the head event, whose data is the control. With a full
    // queue there is no event, but the message is still sent.
    ControlEvent* temporary = CTRL_pushevent(0, code, control);
    int16_t result = CTRL_message(control, code);
    if (temporary) CTRL_removeevent(temporary);
    return result;
}

// The chain holding a control: the current one, or the chain of another pane of the screen's set
// (a control removed after its pane lost the focus, a pop-up closed as another pane took it).
static Control** chainof(const Control* control) {
    if (CTRL_inchain(manager->chain, control)) return manager->chain;
    if (PaneSet* set = SCR_curset())
        for (Control*& chain : set->chains)
            if (CTRL_inchain(&chain, control)) return &chain;
    return nullptr;
}

// Destroys while the links are intact, then unlinks before choosing a new focus, so the removed
// control cannot be picked again. The focus falls to the first control of the current chain, which
// is told; the removed one gets no lose-focus message. The memory is freed last.
void CTRL_remove(Control* control) {
    if (!manager) return;
    Control** chain = control ? chainof(control) : nullptr;
    if (chain) {
        if (control->type < CONTROLTYPE_COUNT && manager->types[control->type].destroy)
            manager->types[control->type].destroy(control);
        if (control->prev) control->prev->next = control->next;
        else *chain = control->next;
        if (control->next) control->next->prev = control->prev;
        if (manager->focus == control) {
            manager->focus = *manager->chain;
            if (manager->focus) deliver(manager->focus, UICODE_GAINFOCUS);
        }
        MEM_free(0, control);
    }
    SCR_setslotfocus(SCR_curpane(), manager->focus);
}

void CTRL_setfocus(Control* control) {
    if (!manager) return;
    // A control of another pane doesn't take the focus now; it is only noted in its own slot and
    // the current focus stays.
    if (control && !CTRL_inchain(manager->chain, control)) {
        rememberfocus(control);
        return;
    }
    if (manager->focus) deliver(manager->focus, UICODE_LOSEFOCUS);
    manager->focus = control;
    if (control) deliver(control, UICODE_GAINFOCUS);
    SCR_setslotfocus(SCR_curpane(), manager->focus);
}

Control* CTRL_getfocus() { return manager ? manager->focus : nullptr; }

// Sets the focus with no messages and without updating the pane's slot.
void CTRL_putfocus(Control* control) {
    if (manager) manager->focus = control;
}

// An edit control loses the focus without a lose-focus message; other types get one through
// CTRL_setfocus. The old focus is returned so that the caller can put it back.
Control* CTRL_dropfocus() {
    Control* old = CTRL_getfocus();
    if (!old) return nullptr;
    if (old->type == CONTROLTYPE_EDIT) {
        manager->focus = nullptr;
        SCR_setslotfocus(SCR_curpane(), nullptr);
    } else {
        CTRL_setfocus(nullptr);
    }
    return old;
}

// While the focused control has CONTROL_OWNNEXT, the answer is false for every control, itself
// included.
bool CTRL_canfocus(const Control* control) {
    if (!control || (control->flags & CONTROL_DISABLED)) return false;
    Control* focus = CTRL_getfocus();
    return !focus || !(focus->flags & CONTROL_OWNNEXT);
}

// Modes are replace, set, toggle and clear. Flags 0x3 with bits 0x6 become 0x6, 0x7, 0x5 and 0x1
// in that order.
void CTRL_setflags(Control* control, uint8_t bits, int mode) {
    if (!control) return;
    switch (mode) {
    case 0: control->flags = bits; break;
    case 1: control->flags |= bits; break;
    case 2: control->flags ^= bits; break;
    case 3: control->flags &= uint8_t(~bits); break;
    default: break;
    }
}

// Returns the handler's answer, or the code unchanged when there is no handler. CTRL_update takes
// an unchanged UICODE_BACK to mean that the control did not use it.
int16_t CTRL_message(Control* control, int16_t code) {
    if (!control || control->type >= CONTROLTYPE_COUNT) return code;
    const ControlType* types = manager ? manager->types : CTRL_types;
    return types[control->type].message ? types[control->type].message(control, code) : code;
}

// Chooses whether queuecontroller reads getcontrollerbuttons (nonzero) or getcontrollerpresses.
// The old value is returned for restoring.
int16_t CTRL_setlatched(int16_t value) {
    if (!manager) return 0;
    int16_t old = manager->latched;
    manager->latched = value;
    return old;
}

// The event comes back unlinked; the caller must put it in the queue. Null means the limit is
// reached or there is no manager.
static ControlEvent* newevent(int16_t source, int16_t code, void* data, uint16_t held) {
    if (!manager || manager->count >= manager->limit) return nullptr;
    for (int i = 0; i < CTRL_EVENTPOOL; i++) {
        if (manager->used[i]) continue;
        manager->used[i] = 1;
        manager->count++;
        ControlEvent* event = &manager->pool[i];
        *event = ControlEvent{nullptr, nullptr, source, data, code, held};
        return event;
    }
    return nullptr;
}

ControlEvent* CTRL_queueevent(int16_t source, int16_t code, void* data) {
    ControlEvent* event = newevent(source, code, data, 1);
    if (!event) return nullptr;
    event->prev = manager->tail;
    if (manager->tail) manager->tail->next = event;
    else manager->head = event;
    manager->tail = event;
    return event;
}

static ControlEvent* insertathead(ControlEvent* event) {
    if (!event) return nullptr;
    event->next = manager->head;
    if (manager->head) manager->head->prev = event;
    else manager->tail = event;
    manager->head = event;
    return event;
}

ControlEvent* CTRL_pushevent(int16_t source, int16_t code, void* data) { return insertathead(newevent(source, code, data, 1)); }

// Starts with held at 0, so the first CTRL_flushevents only marks it and the second removes it. An
// event posted between updates thus survives the flush in the next CTRL_poll.
ControlEvent* CTRL_postevent(int16_t source, int16_t code, void* data) { return insertathead(newevent(source, code, data, 0)); }

// Searches the queue first, because a handler may have flushed the event already; such an event
// just gets its code cleared. Otherwise returns the event that followed.
ControlEvent* CTRL_removeevent(ControlEvent* event) {
    if (!event) return nullptr;
    bool queued = false;
    if (manager)
        for (ControlEvent* e = manager->head; e && !queued; e = e->next) queued = e == event;
    if (!queued) {
        event->code = UICODE_NONE;
        return nullptr;
    }
    ControlEvent* next = event->next;
    if (event->prev) event->prev->next = next;
    else manager->head = next;
    if (next) next->prev = event->prev;
    else manager->tail = event->prev;
    manager->used[event - manager->pool] = 0;
    manager->count--;
    return next;
}

ControlEvent* CTRL_events() { return manager ? manager->head : nullptr; }

ControlEvent* CTRL_flushevents() {
    if (!manager) return nullptr;
    for (ControlEvent* event = manager->head; event;) {
        ControlEvent* next = event->next;
        if (event->held) CTRL_removeevent(event);
        else event->held = 1;
        event = next;
    }
    return manager->head;
}

const ControlEvent* CTRL_input() { return &lastinput; }

int16_t CTRL_codeforbits(uint32_t bits) {
    int16_t code = UICODE_NONE;
    for (const ButtonCode* entry = CTRL_buttonmap; entry->code != -1; entry++)
        if (entry->mask & bits) code = entry->code;
    return code;
}

void CTRL_queuebits(uint32_t bits, int16_t source) {
    for (const ButtonCode* entry = CTRL_buttonmap; entry->code != -1; entry++)
        if ((entry->mask & bits) && manager && manager->count < manager->limit) CTRL_queueevent(source, entry->code, nullptr);
}

// Needs the four direction codes to be consecutive, from UICODE_UP to UICODE_RIGHT.
bool CTRL_isdirection(int16_t code) { return code >= UICODE_UP && code <= UICODE_RIGHT; }

static void queuecontroller(int32_t n) {
    uint32_t bits = manager->latched ? getcontrollerbuttons(n) : getcontrollerpresses(n, nullptr);
    CTRL_queuebits(bits, int16_t(n));
}

// A controller of -1 polls them all. In drag mode the queue is neither flushed nor filled, but the
// pointer is still refreshed.
void CTRL_poll(int32_t controller) {
    if (manager && !MOUSE_isdragmode()) {
        CTRL_flushevents();
        for (int32_t n = 0; n < controllercount; n++)
            if (controller == -1 || n == controller) queuecontroller(n);
        // The keyboard drives the menus beside the screen's own controller.
        const int32_t keyboard = findcontrollertype4();
        if (controller != -1 && keyboard >= 0 && keyboard < controllercount && keyboard != controller) queuecontroller(keyboard);
    }
    MOUSE_refresh();
}

// Stops at 65535 instead of wrapping, so a long idle time can't look like a short one; negative
// frameticks count as 0.
static uint16_t addticks(uint16_t counter) {
    return uint16_t(std::clamp<int32_t>(int32_t(counter) + std::max(frameticks, 0), 0, UINT16_MAX));
}

// The key-repeat speed: a new code repeats every 8 ticks, a held direction one tick faster after
// each further 30 ticks, down to every tick; a pause of over 3 x interval + 5 ticks starts again.
static void adjustrepeat(int16_t code) {
    if (code == manager->lastcode) {
        // At the starting interval of 8 the limit is 3 x 8 + 5 = 29 ticks, so a gap of 30 starts
        // again.
        if (manager->samecode > 3 * repeatdelay + 5) {
            repeatdelay = REPEATSTART;
            manager->speedup = 0;
        } else if (CTRL_isdirection(code) && manager->speedup > SPEEDUPTICKS) {
            // The max keeps the interval from reaching 0: 8 becomes 7, 2 becomes 1, and 1 stays 1.
            repeatdelay = std::max<uint32_t>(repeatdelay, 2) - 1;
            manager->speedup = 0;
        }
        manager->samecode = 0;
    } else {
        repeatdelay = REPEATSTART;
        manager->lastcode = code;
        manager->speedup = 0;
        manager->samecode = 0;  // the idle time before a new code is no pause of this one
    }
}

int16_t CTRL_update(int32_t controller, Control** control) {
    if (control) *control = CTRL_getfocus();
    if (!manager) return UICODE_NONE;
    CTRL_poll(controller);
    manager->speedup = addticks(manager->speedup);
    manager->samecode = addticks(manager->samecode);
    ControlEvent* head = manager->head;
    if (!head) return UICODE_NONE;
    lastinput = *head;
    lastinput.prev = lastinput.next = nullptr;
    int16_t code = int16_t(head->code);
    // Copied now because the flush for UICODE_BACK can free the head event.
    const int16_t source = head->source;
    adjustrepeat(code);
    Control* focus = manager->focus;
    if (!focus) return code;
    // A back press anywhere in the queue overrides the first code.
    for (ControlEvent* event = head->next; event; event = event->next)
        if (event->code == UICODE_BACK) code = UICODE_BACK;
    switch (code) {
    case UICODE_HELP: break;
    case UICODE_BACK: {
        CTRL_flushevents();
        // Only menus and edit controls are asked about going back; for a grid the code stays
        // UICODE_BACK.
        if (focus->type == CONTROLTYPE_MENU || focus->type == CONTROLTYPE_EDIT) {
            ControlEvent* temporary = CTRL_queueevent(source, UICODE_BACK, focus);
            code = CTRL_message(focus, UICODE_BACK);
            if (temporary) CTRL_removeevent(temporary);
        }
        // The chain's first control is never removed this way, so its UICODE_BACK is left for the
        // caller.
        if (code == UICODE_BACK && (focus->flags & CONTROL_BACKREMOVES) && manager->chain && *manager->chain != focus) {
            CTRL_remove(focus);
            code = UICODE_REMOVED;
            UI_soundnext();
        }
        // Puts the outcome in the emptied queue, from which the end of the function reads its
        // result.
        CTRL_queueevent(source, code, nullptr);
        break;
    }
    case UICODE_NEXTCONTROL:
        if (focus->flags & CONTROL_OWNNEXT) {
            CTRL_message(focus, UICODE_NEXTCONTROL);
        } else {
            Control* first = manager->chain ? *manager->chain : nullptr;
            Control* next = focus->next ? focus->next : first;
            // Bounded by the chain's length: a focus outside the chain never ends the walk by itself.
            int length = 0;
            for (Control* c = first; c; c = c->next) length++;
            for (int steps = 0; next && next != focus && (next->flags & CONTROL_DISABLED); steps++)
                next = steps < length ? (next->next ? next->next : first) : nullptr;
            if (next && next != focus) {
                // Flushed before the focus moves, so the key that moved it is not also returned to
                // the caller.
                CTRL_flushevents();
                UI_soundnext();
                CTRL_setfocus(next);
                if (control) *control = next;
            }
        }
        break;
    // The handler's return value is ignored here; what it leaves in the queue decides the result.
    default: CTRL_message(focus, code); break;
    }
    // Checks the focus as it is now, since a handler may have moved it. CONTROL_SWALLOWS hides the
    // remaining code from the caller.
    if (!manager->head || (manager->focus && (manager->focus->flags & CONTROL_SWALLOWS))) return UICODE_NONE;
    return int16_t(manager->head->code);
}

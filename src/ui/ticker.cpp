/*
 * Decides what the strip above the screens says and when it runs. OVERLAY_init creates the strip
 * inactive, OVERLAY_afterenter starts it through TICKER_init for a pane flagged for it, and the
 * other hooks stop or destroy it. The strip pulls its text by calling the content callback of the
 * current set; for set 0, TICKER_helpsource walks the wrapped lines and then the message record,
 * both kept in the one ticker state. A blank source takes over while the ticker is suspended or
 * ended.
 */
#include "ui/ticker.h"

#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/texttables.h"
#include "render/imageobjects.h"
#include "render/textslots.h"
#include "ui/screenkit.h"
#include "ui/screens.h"
#include "ui/textformats.h"
#include "ui/textlib.h"
#include "ui/textstrip.h"
#include "ui/transitions.h"

#include <cstring>

int16_t TICKER_fontslot;
TickerSet tickersets[3] = {
    {nullptr, TICKER_helpstart, TICKER_helpend, TICKER_helpsource},
    {nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

namespace {

TickerState ticker{TICKER_ENDED, TICKER_ENDED, TICKER_ENDED, 0, 1, nullptr, {}, 0, nullptr, nullptr, nullptr};
const char* const defaultrecord[] = {" ", "                    ", nullptr};
// Static because ticker.current and ticker.remembered keep a pointer to the record, not a copy.
const char* panehelp[2];      // the one-text record of a pane without ticker texts
ObjList* striplist;

constexpr int32_t TICKERWIDTH = 437, TICKERX = 203, TICKERY = 0;
constexpr int16_t TICKERCOLOURS = 32, TICKERLAYER = 6;
constexpr int16_t FRAMEX = 195, FRAMEY = 7;
constexpr uint16_t FRAMELAYER = 1;
constexpr int32_t RESTY = 10;
constexpr uint8_t MOVESPEED = 5;

bool frontend() { return uiservices.frontend && uiservices.frontend(); }

void freelines() {
    for (char*& line : ticker.lines) {
        if (line) MEM_free(0, line);
        line = nullptr;
    }
    ticker.linecount = 0;
}

// Expands a text (alternative 0) into the help buffer's size and wraps it into the ticker's lines.
void wrap(const char* text) {
    freelines();
    if (!text) return;
    char expanded[TICKER_HELPBYTES];
    TEXTLIB_expand(expanded, sizeof expanded, text, 0);
    expanded[sizeof expanded - 1] = 0;
    TextLines out{TICKER_LINES, ticker.lines};
    const int n = TEXT_format(expanded, nullptr, &out, TICKER_WRAPWIDTH, TICKER_fontslot);
    ticker.linecount = n < 0 ? 0 : n > TICKER_LINES ? TICKER_LINES : n;
}

bool validset(uint8_t set) { return set <= TICKER_SET2; }

// Suspended and ended (4 and 5) are not sets and get the blank source. A valid set whose content
// is null passes null on, which closes a running strip.
TickerSource setcontent(uint8_t set) { return validset(set) ? tickersets[set].content : TICKER_source; }

}  // namespace

const TickerState* TICKER_state() { return &ticker; }

void TICKER_source(StripText* record) {
    // Blanks rather than null: a null text would tell the strip that no more is coming, and it
    // would scroll out and close.
    record->text = "                              ";
}

void TICKER_new(int make, const StripDecl* given) {
    StripDecl decl{};
    if (make) {
        inittickerrec(&decl);
        decl.width = TICKERWIDTH;
        decl.height = glyphheight(TICKER_fontslot);
        decl.textslot = TICKER_fontslot;
        decl.colouroffset = TICKERCOLOURS;
        decl.period = 1;
        decl.step = 1;
        decl.layer = TICKERLAYER;
        decl.x = TICKERX;
        decl.y = TICKERY;
        decl.source = TICKER_source;
    } else if (given) {
        decl = *given;
    }
    ScreenRec* screen = SCR_active();
    striplist = screen ? screen->itemroot : nullptr;
    ticker.strip = striplist ? OBJ_create(striplist, OBJTYPE_STRIP, &decl) : nullptr;
    if (ticker.strip) {
        OBJ_deactivate(ticker.strip);
        // Overrides the declared speed, given or default, so the strip moves 3 pixels a step. It
        // stays inactive until TICKER_init.
        STRIP_setspeed(ticker.strip, 1, 3);
        STRIP_setsource(ticker.strip, TICKER_source, 1);
    }
    ticker.mode = ticker.savedset = TICKER_ENDED;
}

void TICKER_setmessages(TickerMessages record) {
    ticker.current = record;
    ticker.message = 0;
    ticker.line = 1;
    // Just the first text is wrapped into lines; TICKER_helpsource hands on the later ones as they
    // are. The record is not copied and has to outlive its use.
    wrap(record ? record[0] : nullptr);
}

void TICKER_restart() {
    // The position is reset first because STRIP_restart asks the content callback for a text
    // before it returns.
    ticker.message = 0;
    ticker.line = 1;
    const uint8_t state = STRIP_state(ticker.strip);
    if (state >= STRIP_STREAM && state <= STRIP_CLOSED) STRIP_restart(ticker.strip);
}

void TICKER_moveto(int32_t y) {
    if (!ticker.strip) return;
    if (y == RESTY) {
        ticker.strip->pos[1] = y;
        return;
    }
    // Up and down refer to the value of y, so going from 10 to 40 is YUP. An object already
    // sliding keeps its old slide, as TRANS_node takes one per object.
    TransDesc desc{ticker.strip, int16_t(y), uint8_t(y > ticker.strip->pos[1] ? TRANSKIND_YUP : TRANSKIND_YDOWN), MOVESPEED};
    TRANS_node(&desc);
}

void TICKER_showtext(TickerMessages record) {
    // Sets 1 and 2 keep their own texts. While suspended the record is taken, but blanks go on
    // until the ticker resumes.
    if (ticker.mode != TICKER_SET0 && ticker.mode != TICKER_SUSPENDED) return;
    ticker.remembered = ticker.current;
    TICKER_setmessages(record);
    TICKER_restart();
}

void TICKER_frame() {
    if (ticker.frame || !striplist) return;
    ticker.frame = makepictureobject(TICKER_FRAMEPICTURE, FRAMELAYER, 0, nullptr);
    if (!ticker.frame) return;
    ImageObj* image = imagedata(ticker.frame);
    if (image) image->x = FRAMEX, image->y = FRAMEY;
    OBJ_link(striplist, ticker.frame);
    showobject(ticker.frame);
}

uint8_t TICKER_mode() { return ticker.mode; }

void TICKER_setmode(uint8_t set) {
    if (ticker.mode == TICKER_SUSPENDED) {
        ticker.savedmode = set;
        return;
    }
    ticker.mode = set;
    if (set == TICKER_SET0) ticker.message = 0, ticker.line = 1;
    STRIP_setsource(ticker.strip, setcontent(set), 0);
}

void TICKER_suspend(int on) {
    if (on) {
        if (ticker.mode == TICKER_SUSPENDED) return;
        ticker.savedmode = ticker.mode;
        ticker.mode = TICKER_SUSPENDED;
        // With no restart, the text already fetched scrolls on and blanks follow it.
        STRIP_setsource(ticker.strip, TICKER_source, 0);
        return;
    }
    if (ticker.mode != TICKER_SUSPENDED) return;
    ticker.mode = ticker.savedmode;
    ticker.savedmode = TICKER_SUSPENDED;
    if (ticker.mode == TICKER_SET0) ticker.message = 0, ticker.line = 1;
    STRIP_setsource(ticker.strip, setcontent(ticker.mode), 0);
}

void TICKER_init(ScreenDef* pane) {
    ticker.current = defaultrecord;
    uint8_t set;
    if (pane) {
        set = TICKER_SET0;
        for (uint8_t s = TICKER_SET1; s <= TICKER_SET2; s++)
            if (tickersets[s].owner == pane) set = s;
        if (set == TICKER_SET0) tickersets[0].owner = pane;
    } else {
        set = ticker.savedset;
        ticker.savedset = TICKER_ENDED;
        if (!validset(set)) return;
    }
    ticker.mode = set;
    STRIP_setsource(ticker.strip, tickersets[set].content, 0);
    if (ticker.strip) OBJ_activate(ticker.strip);
    // Has to run before TICKER_restart, which fetches the first text from what this hook prepared.
    if (tickersets[set].start) tickersets[set].start();
    TICKER_frame();
    TICKER_restart();
}

void TICKER_end() {
    // A suspended ticker still owes its set the end hook, so the mode put aside is the one looked
    // at.
    if (ticker.mode == TICKER_SUSPENDED) ticker.mode = ticker.savedmode;
    if (validset(ticker.mode) && tickersets[ticker.mode].end) tickersets[ticker.mode].end();
    STRIP_setsource(ticker.strip, TICKER_source, 0);
    if (ticker.strip) OBJ_deactivate(ticker.strip);
    tickersets[0].owner = nullptr;
    ticker.mode = TICKER_ENDED;
    if (ticker.frame) {
        if (striplist && ticker.frame->list == striplist) OBJ_unlink(striplist, ticker.frame);
        OBJ_destroyunlinked(ticker.frame);
        ticker.frame = nullptr;
    }
}

void TICKER_helpstart() {
    const ScreenDef* owner = tickersets[0].owner;
    wrap(owner ? owner->helppage : nullptr);
    ticker.message = 0;
    ticker.line = 1;
    TICKER_moveto(RESTY);
}

void TICKER_helpend() {
    freelines();
    TICKER_moveto(RESTY);
}

void TICKER_helpsource(StripText* record) {
    // Two rounds let the texts wrap around. With the default record and no help lines, message 2
    // is the closing null: the first round goes back to 0, and the second finds no line and gives
    // message 1. If neither finds a text, record->text stays null as the strip set it, and the
    // strip runs out.
    for (int tries = 0; tries < 2; tries++) {
        if (ticker.message == 0) {
            if (ticker.line >= 1 && ticker.line <= ticker.linecount && ticker.line <= TICKER_LINES) {
                record->text = ticker.lines[ticker.line - 1];
                ticker.line++;
                if (ticker.line > ticker.linecount) ticker.message = 1;
                return;
            }
            ticker.message = 1;
        }
        const char* text = ticker.current ? ticker.current[ticker.message] : nullptr;
        if (text) {
            record->text = text;
            ticker.message++;
            return;
        }
        ticker.message = 0;
        ticker.line = 1;
    }
}

void GS_tickertext(TickerMessages record) {
    if (frontend()) TICKER_setmessages(record);
}

void GS_paneticker(ScreenDef* pane) {
    if (!frontend() || !pane) return;
    if (pane->ticker) {
        TICKER_showtext(pane->ticker);
        return;
    }
    panehelp[0] = pane->helppage;
    panehelp[1] = nullptr;
    TICKER_showtext(panehelp);
}

void GS_restoreticker() {
    if (!frontend() || !ticker.remembered) return;
    TICKER_setmessages(ticker.remembered);
    TICKER_restart();
    ticker.remembered = nullptr;
}

void OVERLAY_init() {
    if (frontend()) TICKER_new(1, nullptr);
}

void OVERLAY_afterenter(ScreenRec* screen) {
    if (!frontend() || !screen || !screen->current) return;
    const int8_t slot = screen->current->current;
    ScreenDef* pane = slot >= 0 && slot < SCR_SLOTS ? screen->current->panes[slot] : nullptr;
    if (pane && (pane->flags & SCRF_OWNTICKER)) TICKER_init(pane);
}

void OVERLAY_beforeenter(ScreenRec*) {
    if (!frontend() || ticker.mode == TICKER_ENDED) return;
    // The restart calls the content callback, which may read the wrapped lines, so it comes before
    // TICKER_end, whose end hook frees them for set 0.
    TICKER_restart();
    TICKER_end();
}

void OVERLAY_onsetchange(ScreenRec*) {
    if (frontend() && ticker.mode != TICKER_ENDED) TICKER_end();
}

void OVERLAY_onclose(ScreenRec*) {
    if (!frontend()) return;
    if (ticker.frame) TICKER_end();
    if (ticker.strip) {
        if (striplist && ticker.strip->list == striplist) OBJ_unlink(striplist, ticker.strip);
        OBJ_destroyunlinked(ticker.strip);
        ticker.strip = nullptr;
    }
    // Needed on its own: GS_tickertext wraps lines even while the ticker is ended, when there is
    // no frame and TICKER_end is not called above.
    freelines();
    ticker.remembered = nullptr;
    ticker.mode = TICKER_ENDED;
}

// The pictures of the network screens: the connect screen's panel (eight rows with their captions, a
// list box of eight lines, the status line), the watcher's small status panel (offline, linked,
// unread chat), the chat panels (wide for a pad pair, narrow for one pad, the waiting dialog) with
// the chat box, the entry line, the status line and the pad-choice items, and the address book's
// list panel and EDIT ENTRY dialog. Written into both current sets at the same ids (the pause and
// half-time hubs show the watcher and the chat too); their sub-images go to the common set.
#pragma once
#include "drawlistwriter.h"
#include "net/netscreenlayout.h"

#include <cstdint>
#include <vector>

// Common-set images, from the base.
enum NetImage : uint16_t {
    NETI_ROW,             // a row of the connect and EDIT ENTRY panels: state list, caption own text 0, hot item 5
    NETI_ROWLOOKS,
    NETI_ROWLOOKLAST = NETI_ROWLOOKS + 13,
    NETI_WIDEROW,         // an address book row: state list, caption own text 0, hot item 5
    NETI_WIDELOOKS,
    NETI_WIDELOOKLAST = NETI_WIDELOOKS + 13,
    NETI_WATCH,           // the watcher's lamp: state list of the three looks below, hot item 13
    NETI_WATCHLOOKS,      // 0 offline, 1 linked, 2 unread chat
    NETI_WATCHLOOKLAST = NETI_WATCHLOOKS + 2,
    NETI_PADITEM,         // pad-choice items: pads 1-4, then the pairs 1+2 and 3+4 (hot item 14)
    NETI_PADITEMLAST = NETI_PADITEM + 5,
    NETI_FIELD,           // the chat entry line (narrow, wide): state list plain / lit, text own text 0 at the left, hot item 5
    NETI_WIDEFIELD,
    NETI_FIELDLOOKS,      // narrow plain, lit, wide plain, lit
    NETI_FIELDLOOKLAST = NETI_FIELDLOOKS + 3,
    NETI_BOXHOT,          // the chat box's pointer part of each chat layout (NET_CHATLAYOUTS order): hot item 15, nothing drawn
    NETI_BOXHOTLAST = NETI_BOXHOT + 2,
    NETI_COUNT
};

void MKNET_commonimages(std::vector<MkImage>& images, uint16_t base, uint16_t boxbase, uint16_t hubbase);
// Puts the current-set images (ids above) into `images` (index id / 4).
void MKNET_currentimages(std::vector<MkImage>& images, uint16_t base, uint16_t boxbase);

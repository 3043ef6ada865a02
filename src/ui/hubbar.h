// The hub's menu bar: rows that open the hub's panes, each needing one pad, a pad pair, all pads or
// none. A highlighted row shows which pad or pair its pane will be opened for; left and right, or the
// pointer on a row's pad icon, choose among them. Rows with a sub-list open a drop-down that works the
// same way. The hub panel's four buttons go back, accept, show help and quit.
#pragma once
#include <cstdint>

struct Control;
struct MenuItem;
struct MenuListState;
struct MenuRow;
struct Popup;

// Pictures of the hub panel and its drop-down.
constexpr uint16_t HUB_DROPFRAME = 1344;
constexpr int16_t HUB_DROPHEAD = 39, HUB_DROPSHIFTED = 40, HUB_DROPCLOSE = 20, HUB_DROPROWHEIGHT = 19;
constexpr int HUB_DROPROWS = 8;            // row parts of the drop-down frame
constexpr uint32_t HUB_UPARROW = 1, HUB_DOWNARROW = 2;
constexpr uint32_t HUB_ICONFIRST = 101, HUB_ICONPAIR34 = 102, HUB_ICONPAIRNONE = 105, HUB_ICONNONE = 106;
constexpr uint32_t HUB_BACK = 102, HUB_ACCEPT = 103, HUB_HELP = 104, HUB_QUIT = 105;
constexpr uint32_t HUB_TITLEROW = 0x40040;  // MenuItem flags of a title row
constexpr uint32_t HUB_DROPDISABLED = 0x40000000;
constexpr uint8_t HUB_LAYER = 6;

void PANE_hubupkeep();
void PANE_rowicons(MenuListState* state, MenuItem* item, MenuRow* row, int32_t windowrow, int32_t drawstate, void* user);
int16_t PANE_menukeys(Control* control, int16_t code, void* user);
void PANE_bindrowicons();
void PANE_menudrop(Control* control, MenuItem* item, uint32_t position, void* user, int32_t zero);
int32_t PANE_menudroprow(Popup* popup, Control* list, int32_t row, int32_t state, void* user);
int16_t PANE_menudropkeys(Popup* popup, int16_t code, void* user);
int32_t PANE_menudropclose(Popup* popup, MenuItem* row, int32_t index, void* user);
void PANE_bindbuttons();
void PANE_quitconfirmed(void* context, int result);

// The display state of a highlighted menu-bar row for a kind (title rows differ without a pad kind).
int32_t PANE_barstate(uint32_t kind, bool title);
// The display state of a highlighted drop-down row for a kind.
int32_t PANE_dropstate(uint32_t kind);
// The rows of a drop-down's sub-list: up to the first without a caption, at most HUB_DROPROWS.
int32_t PANE_droprows(const MenuItem* rows);

// The play adjustment panel of the play editor's practice: between snaps the user picks a player and
// cycles his alternative assignments (page "TYPE") or the variants of the chosen alternative (page
// "PLAY"), with the rules for receivers, the ball carrier and the quarterback. The panel works on a
// private copy of the assignment library made at game start, which it changes in place (lists that
// repeat themselves are shortened for the rest of the game); the archive's entry is never written.
#pragma once
#include <cstdint>

struct EditorRecord;

enum : uint8_t { PANELPAGE_TYPE = 0, PANELPAGE_PLAY = 1 };
constexpr uint32_t PANEL_TEXTBYTES = 24;

// The panel's and the banner's images in the match's image set, the panel's parts (child ids) and
// its own texts (slot n is text n + 1).
constexpr uint16_t PANEL_PICTURE = 1400, PANEL_BANNERPICTURE = 1404;
enum : uint8_t {
    PANELPART_TABTYPE = 21, PANELPART_TABPLAY = 22, PANELPART_PREVIOUS = 23, PANELPART_NEXT = 24,
    PANELPART_COLOUR = 102, PANELPART_COLOURLAST = 103,
    PANELPART_TYPEDOWN = 104, PANELPART_TYPEUP = 105, PANELPART_PLAYDOWN = 106, PANELPART_PLAYUP = 107,
};
enum : uint8_t {
    PANELTEXT_LABEL = 0, PANELTEXT_CHOICE = 2, PANELTEXT_NUMBER = 4, PANELTEXT_JERSEY = 5, PANELTEXT_NAME = 6,
    PANELTEXT_POSITION = 7, PANELTEXT_COUNT = 8,
};
constexpr uint8_t PANELTAB_DARK = 4, PANELTAB_LIT = 5;
namespace panelart {
constexpr int16_t LEFT = 20, TOP = 344, RIGHT = 620, BOTTOM = 472;
}
// The buttons the panel takes while open, and the mask left after it closes.
constexpr uint32_t PANEL_OPENMASK = 0x50F80000, PANEL_CLOSEDMASK = 0x80000;
enum : uint32_t {
    PANELKEY_PAGE = 0x100000 | 0x400000, PANELKEY_DOWN = 0x800000, PANELKEY_UP = 0x200000,
    PANELKEY_PREVIOUS = 0x20000000, PANELKEY_NEXT = 0x40000000, PANELKEY_VIEW = 0x2000000,
};

struct PanelState {
    char labels[2][8];                    // "TYPE", "PLAY"
    char choice[2][PANEL_TEXTBYTES];      // the alternative's and the variant's names
    char number[8];                       // "%d."
    char jersey[8];
    char name[PANEL_TEXTBYTES];
    char position[8];
    uint8_t page;
    uint8_t selected;                     // player slot 0..10
    uint8_t carrierchoice;                // 1 while the selected player is the play's carrier
    uint8_t side;
    int16_t item;                         // the display item drawing the panel, -1 none
};

// Makes a private copy of the library block and hands it to the compiler; false (no library) when
// the block is refused.
bool PANEL_uselibrarycopy(const uint8_t* block, uint32_t size);
void PANEL_droplibrarycopy();
// The copy in use (tests).
const uint8_t* PANEL_librarycopy();

// Algorithm steps on the editor record's custom play. Each returns whether the choice changed.
bool PANEL_nextalternative(PanelState* panel, EditorRecord* editor, int step);
bool PANEL_nextvariant(PanelState* panel, EditorRecord* editor, int step);
// Fills the choice texts for a slot's alternative and variant; false when nothing is shown.
bool PANEL_showchoice(int slot, int alternative, int variant, PanelState* panel);
// The custom play the panel shows the choices of (the editor record's).
void PANEL_setplay(EditorRecord* editor);

// Recompiles the edited play for the panel's side into the editor's working slot, makes it the
// current play of both books, and shows its play art with the selected slot; false when the side has
// no current play or the play does not compile.
bool PANEL_rebuild(PanelState* panel, int flag, int selected);
// The next or previous player (slot 0..10, wrapping) gets the side's control and is shown.
void PANEL_nextplayer();
void PANEL_previousplayer();
// The next of the ten views (0..9).
void PANEL_nextview();
// The panel state while open (tests), null when closed; the view number.
PanelState* PANEL_state();
int32_t PANEL_view();
// The player slots whose assignment the user changed in this game, each once in the order of its
// first change, ended by 255 (the cameras read it); cleared at game start and end.
const uint8_t* PANEL_changedslots();
void PANEL_forgetchanges();
// Adds a slot (0..10) to the list unless it is there already.
void PANEL_notechange(uint8_t slot);
// The banner's four texts (teams 0 and 1, plays 0 and 1) while shown (tests); null when hidden.
const char* PANEL_bannertext(int n);

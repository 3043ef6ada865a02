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

// "textlib.dat": the help texts of the menus, 21 compressed text tables. Entry 0 holds the global
// texts: one help line for every screen of the framework and the help pages, whose alternatives
// ("@") are worded for the keyboard, the mouse and a pad, in that order, and which take the fixed
// phrases by number ("~1" ... "~14"). Entries 1-20 are the menus' own help texts; they come with
// the front end's menus (16 and 17 with the secret codes' notices) and are empty until then.
#include "archivewriter.h"
#include "challengetexts.h"
#include "mkdata.h"
#include "textwriter.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t TEXTLIB_ENTRIES = 21;

// String numbers (from 1) of entry 0, in order.
const std::vector<std::string> globaltexts = {
    // 1: the test screen's help line
    "CHOOSE A BUTTON TO SEE IT PRESSED. PRESS F1 FOR HELP.",
    // 2: a message box
    "READ THE MESSAGE, THEN CHOOSE AN ANSWER.",
    // 3: a pop-up menu
    "CHOOSE AN ENTRY, OR GO BACK TO LEAVE THE MENU AS IT WAS.",
    // 4: the help box
    "RELEASE THE HELP BUTTON TO CLOSE THIS HELP.",
    // 5: the test screen's help page: keyboard, mouse, pad
    "KEYBOARD:|UP AND DOWN ARROWS = MOVE BETWEEN THE BUTTONS.|ENTER = PRESS THE HIGHLIGHTED BUTTON.|"
    "ESCAPE = LEAVE THE SCREEN.|~2|~3"
    "@~4|BUTTON = PRESS THAT BUTTON.|~11|BUTTON = PRESS IT TWICE.|~1|~3"
    "@PAD:|STICK UP AND DOWN = MOVE BETWEEN THE BUTTONS.|BUTTON 1 = PRESS THE HIGHLIGHTED BUTTON.|~1|~2",
    // 6: a message box's help page
    "KEYBOARD:|LEFT AND RIGHT ARROWS = CHOOSE AN ANSWER.|ENTER = GIVE THAT ANSWER."
    "@~4|ANSWER = GIVE THAT ANSWER."
    "@PAD:|STICK LEFT AND RIGHT = CHOOSE AN ANSWER.|BUTTON 1 = GIVE THAT ANSWER.",
    // 7: a pop-up menu's help page
    "KEYBOARD:|UP AND DOWN ARROWS = MOVE THROUGH THE ENTRIES.|ENTER = CHOOSE THE ENTRY.|ESCAPE = CLOSE THE MENU."
    "@~4|ENTRY = CHOOSE IT.|OUTSIDE THE MENU = CLOSE IT.|~13"
    "@PAD:|STICK UP AND DOWN = MOVE THROUGH THE ENTRIES.|BUTTON 1 = CHOOSE THE ENTRY.|BUTTON 2 = CLOSE THE MENU.",
};

}  // namespace

void MK_textlib(const MkContext& context) {
    std::vector<MkEntry> entries;
    std::vector<uint8_t> global = MKTEXT_compressed(globaltexts, false);
    if (global.empty()) MK_fail("textlib.dat: global texts too long");
    entries.push_back({global, true});
    for (uint32_t entry = 1; entry < TEXTLIB_ENTRIES; entry++) entries.push_back({{}, false});
    // 16 and 17: the secret codes' words and names, string n + 1 for code n.
    entries[16] = {MKTEXT_compressed(MKCODE_words(), false), true};
    entries[17] = {MKTEXT_compressed(MKCODE_names(), false), true};
    if (entries[16].data.empty() || entries[17].data.empty()) MK_fail("textlib.dat: a secret code's text is too long");
    MK_writefile(context.programdir + "textlib.dat", MKARC_build(entries, TEXTLIB_ENTRIES));
}

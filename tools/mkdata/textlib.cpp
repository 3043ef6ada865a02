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

// Entry 1: the front end's menus, string n + 1 for number n. The network screens' help lines (214,
// 215) and pages (340 the connect screen and the address book's list, 341 EDIT ENTRY, 342 the chat
// screen); the numbers between belong to menus still to come and stay empty.
std::vector<std::string> frontendtexts() {
    std::vector<std::string> texts(342, "");
    texts[214 - 1] = "CHOOSE A ROW TO CHANGE IT. PRESS F1 FOR HELP.";
    texts[215 - 1] = "TYPE A LINE AND PRESS ENTER TO SEND IT. PRESS F1 FOR HELP.";
    texts[340 - 1] =
        "KEYBOARD:|UP AND DOWN ARROWS = MOVE BETWEEN THE ROWS.|ENTER = CHOOSE THE ROW OR TYPE INTO IT.|"
        "HOST = WAIT FOR A PLAYER TO JOIN YOUR GAME.|JOIN = JOIN THE GAME OR ADDRESS CHOSEN.|ESCAPE = LEAVE THE SCREEN."
        "@~4|ROW = CHOOSE IT OR TYPE INTO IT.|HOST = WAIT FOR A PLAYER.|JOIN = JOIN THE GAME CHOSEN.|~13"
        "@PAD:|STICK UP AND DOWN = MOVE BETWEEN THE ROWS.|BUTTON 1 = CHOOSE THE ROW.|BUTTON 2 = LEAVE THE SCREEN.";
    texts[341 - 1] =
        "KEYBOARD:|UP AND DOWN ARROWS = MOVE BETWEEN THE ROWS.|ENTER = TYPE INTO A ROW OR PICK ITS VALUE.|"
        "SAVE = KEEP THE ENTRY. DELETE = REMOVE IT.|ESCAPE = LEAVE WITHOUT SAVING."
        "@~4|ROW = TYPE INTO IT OR PICK ITS VALUE.|SAVE = KEEP THE ENTRY.|DELETE = REMOVE IT.|~13"
        "@PAD:|STICK UP AND DOWN = MOVE BETWEEN THE ROWS.|BUTTON 1 = CHOOSE THE ROW.|BUTTON 2 = LEAVE WITHOUT SAVING.";
    texts[342 - 1] =
        "KEYBOARD:|TYPE A LINE, THEN ENTER = SEND IT TO THE OTHER PLAYER.|UP AND DOWN ARROWS = SCROLL THE CHAT.|"
        "ESCAPE = LEAVE THE CHAT."
        "@~4|ENTRY LINE = TYPE INTO IT.|PAD PICTURE = MOVE THE CHAT TO THAT PAD.|~13"
        "@PAD:|STICK UP AND DOWN = SCROLL THE CHAT.|BUTTON 1 = SEND THE LINE.|BUTTON 2 = LEAVE THE CHAT.";
    return texts;
}

}  // namespace

void MK_textlib(const MkContext& context) {
    std::vector<MkEntry> entries;
    std::vector<uint8_t> global = MKTEXT_compressed(globaltexts, false);
    if (global.empty()) MK_fail("textlib.dat: global texts too long");
    entries.push_back({global, true});
    for (uint32_t entry = 1; entry < TEXTLIB_ENTRIES; entry++) entries.push_back({{}, false});
    entries[1] = {MKTEXT_compressed(frontendtexts(), false), true};
    if (entries[1].data.empty()) MK_fail("textlib.dat: a front-end text is too long");
    // 16 and 17: the secret codes' words and names, string n + 1 for code n.
    entries[16] = {MKTEXT_compressed(MKCODE_words(), false), true};
    entries[17] = {MKTEXT_compressed(MKCODE_names(), false), true};
    if (entries[16].data.empty() || entries[17].data.empty()) MK_fail("textlib.dat: a secret code's text is too long");
    MK_writefile(context.programdir + "textlib.dat", MKARC_build(entries, TEXTLIB_ENTRIES));
}

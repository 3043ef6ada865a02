// The play adjustment panel on screen: opening and closing between plays, its picture and texts, the
// pad and mouse input, the immediate rebuild of the edited play, the player and view steps, and the
// banner naming both teams and their plays. The choice rules themselves are in playpanel.cpp.
#include "assign/assign.h"
#include "assign/compiler.h"
#include "assign/offence.h"
#include "assign/playpanel.h"
#include "audio/sound.h"
#include "engine/archive.h"
#include "engine/controllers.h"
#include "engine/objects.h"
#include "frontend/frontend.h"
#include "league/gameteams.h"
#include "league/playbook.h"
#include "league/players.h"
#include "match/ball.h"
#include "match/gamestart.h"
#include "match/player.h"
#include "match/playscripts.h"
#include "match/presnap.h"
#include "match/state.h"
#include "presentation/cameras.h"
#include "presentation/display.h"
#include "presentation/playart.h"
#include "ui/graphicobjects.h"
#include "ui/pointer.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t POINTERMODE = 12;
constexpr int32_t CLICKSLOT = 20, CLICKVOLUME = 70, CLICKPAN = 2048;
constexpr int32_t VIEWS = 10;

uint8_t panelopen;
int32_t viewnumber;
// One entry longer than a side has players, so the ending 0xFF fits even when every slot is
// listed.
uint8_t changedslots[MATCH_SIDEPLAYERS + 1] = {0xFF};

// The texts the display item draws, pointing into the panel state.
const char* paneltexts[PANELTEXT_COUNT];

// The banner: its display item and four texts.
int16_t banneritem = -1;
// Kept apart from the item number because it is set before the item is made, and it alone decides
// whether a further show request is ignored.
bool bannershown;
char bannertexts[4][32];

uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Only this practice submode may open the panel; closing does not ask.
bool editorpractice() { return EntryModeWord == ENTRYMODE_PRACTICE && practicesubmode == 1; }

// The state outlives the panel in the editor record, so code that acts on an open panel must come
// through here rather than read the record directly.
PanelState* state() { return panelopen ? editorrecord.panel : nullptr; }

GObjItem* panelroot(const PanelState* panel) {
    if (!panel) return nullptr;
    GObj* root = GOBJ_data(DISP_textobject(panel->item));
    return root ? &root->item : nullptr;
}

void click() { SND_playeffectat(CLICKSLOT, CLICKVOLUME, CLICKPAN, 0); }

// The display item's texts follow the panel state.
void refreshtexts(PanelState* panel) {
    if (!panel || panel->item < 0) return;
    for (uint32_t n = 0; n < PANELTEXT_COUNT; n++) DISP_settext(panel->item, n + 1, paneltexts[n]);
}

// The pointers aim at buffers inside the panel state, so they stay right while those buffers are
// rewritten, as long as the state itself does not move.
void pointtexts(PanelState* panel) {
    paneltexts[PANELTEXT_LABEL] = panel->labels[0];
    paneltexts[PANELTEXT_LABEL + 1] = panel->labels[1];
    paneltexts[PANELTEXT_CHOICE] = panel->choice[0];
    paneltexts[PANELTEXT_CHOICE + 1] = panel->choice[1];
    paneltexts[PANELTEXT_NUMBER] = panel->number;
    paneltexts[PANELTEXT_JERSEY] = panel->jersey;
    paneltexts[PANELTEXT_NAME] = panel->name;
    paneltexts[PANELTEXT_POSITION] = panel->position;
}

void showtabs(PanelState* panel) {
    GObjItem* root = panelroot(panel);
    if (!root) return;
    const bool type = panel->page == PANELPAGE_TYPE;
    GOBJ_setchildstate(root, PANELPART_TABTYPE, type ? PANELTAB_LIT : PANELTAB_DARK, false);
    GOBJ_setchildstate(root, PANELPART_TABPLAY, type ? PANELTAB_DARK : PANELTAB_LIT, false);
}

PlayerRec* playerat(int side, int slot) {
    if (side < 0 || side >= MATCH_SIDES || slot < 0 || slot > 10) return nullptr;
    return gamestate.players[side][slot];
}

// The roster record of a side's on-field slot, or null.
const PlayerEntry* rosterentry(int side, int slot) {
    const TeamRecord* team = TEAM_data(side);
    if (!team || slot < 0 || slot > 10) return nullptr;
    const int16_t at = team->onfield[slot];
    if (at < 0 || at >= ROSTER_SLOTS || PLAYER_isempty(team->players[at])) return nullptr;
    return &team->players[at];
}

void showplayer(PanelState* panel) {
    // Emptied first, so an unfilled roster slot shows blanks instead of the previously selected
    // player.
    panel->jersey[0] = panel->name[0] = panel->position[0] = 0;
    if (const PlayerEntry* entry = rosterentry(panel->side, panel->selected)) {
        std::snprintf(panel->jersey, sizeof panel->jersey, "%d", entry->jersey);
        // The precision stops the read after 12 characters, even if the roster name runs on.
        std::snprintf(panel->name, sizeof panel->name, "%.12s", entry->name);
        const char* position = POS_shortname(PLAYER_poscode(*entry));
        std::snprintf(panel->position, sizeof panel->position, "%s", position ? position : "");
    }
}

// The choice of the selected player shown; the texts handed to the picture.
bool showchoice(PanelState* panel) {
    const uint8_t* custom = editorrecord.custom;
    const int s = panel->selected;
    showplayer(panel);
    // The choice bytes are read as signed, so a stored 0xFF arrives as alternative -1, which
    // PANEL_showchoice refuses.
    const bool shown = PANEL_showchoice(s, int8_t(custom[CUSTOM_ALTERNATIVE + s]), int8_t(custom[CUSTOM_VARIANT + s]), panel);
    // PANEL_showchoice can fail without touching the texts, so they are blanked here to keep an
    // old choice off the screen.
    if (!shown) panel->choice[0][0] = panel->choice[1][0] = panel->number[0] = 0;
    refreshtexts(panel);
    return shown;
}

// Gives the practice user's controller the selected player and aims the main camera at him.
// Control changes hands even if the player has no body yet; only the camera step needs one.
void controlplayer(PanelState* panel) {
    PlayerRec* player = playerat(panel->side, panel->selected);
    const int controller = practiceuser;
    if (player && controller < MATCH_CONTROLLERS) PLAYER_assigncontrol(player, controller);
    if (!player || !player->body) return;
    // Slot 0 of the offence holds the ball before the snap: the camera keeps to the ball.
    ObjRecord* target = panel->selected == 0 && panel->side == offenceside ? BALL_body() : player->body;
    if (target) CAM_setview(maincamera.viewkind, target, 2);
}

// One step on the current page; whether the choice changed.
bool step(PanelState* panel, int direction) {
    const bool changed = panel->page == PANELPAGE_TYPE ? PANEL_nextalternative(panel, &editorrecord, direction)
                                                       : PANEL_nextvariant(panel, &editorrecord, direction);
    // Only a real change is noted, so stepping through a single-variant list does not put the slot
    // among the changed ones.
    if (changed) PANEL_notechange(panel->selected);
    return changed;
}

// Runs after a step whether or not it changed anything. The rebuild's result is not used, so the
// texts show the new choice even if the play does not compile.
void afterstep(PanelState* panel) {
    showchoice(panel);
    PANEL_rebuild(panel, 0, panel->selected);
}

void setpage(PanelState* panel, uint8_t page) {
    panel->page = page;
    showtabs(panel);
}

// Mouse routines of the controls: (item id, hot index, panel state).
int32_t hover(uint32_t, int32_t, void*) {
    // Entering a control can leave mode 0 current instead of the panel's own, so leavepointer
    // cannot assume that POINTERMODE is on top.
    if (MOUSE_currentmode() != 0) MOUSE_setmode(0);
    return PRESS_PASSON;
}

int32_t pressed(uint32_t, int32_t, void* user) {
    PanelState* panel = state();
    // The user value is the part id stored by bindcontrols, not a pointer to be followed.
    const uintptr_t part = reinterpret_cast<uintptr_t>(user);
    if (!panel) return PRESS_PASSON;
    switch (part) {
    case PANELPART_TABTYPE:
    case PANELPART_TABPLAY:
        setpage(panel, part == PANELPART_TABTYPE ? PANELPAGE_TYPE : PANELPAGE_PLAY);
        click();
        return PRESS_TAKEN;
    case PANELPART_PREVIOUS: PANEL_previousplayer(); return PRESS_TAKEN;
    case PANELPART_NEXT: PANEL_nextplayer(); return PRESS_TAKEN;
    default: break;
    }
    // Only the four arrows get this far; the tabs and the player buttons have returned above.
    const bool type = part == PANELPART_TYPEDOWN || part == PANELPART_TYPEUP;
    const int direction = part == PANELPART_TYPEDOWN || part == PANELPART_PLAYDOWN ? -1 : 1;
    const uint8_t page = type ? PANELPAGE_TYPE : PANELPAGE_PLAY;
    // An arrow of the other page first switches to that page and then steps on it, so a single
    // press does both.
    if (panel->page != page) {
        setpage(panel, page);
        click();
    }
    const bool changed = step(panel, direction);
    // On the PLAY page the step clicks even without a change; on the TYPE page only a change
    // clicks. A press that also switched the page can therefore click twice.
    if (page == PANELPAGE_PLAY || changed) click();
    afterstep(panel);
    return PRESS_TAKEN;
}

// Ties the mouse routines to the picture's parts. The panel's display item must already exist,
// since the parts are found from its root.
void bindcontrols(PanelState* panel) {
    GObjItem* root = panelroot(panel);
    if (!root) return;
    static constexpr uint8_t PARTS[] = {PANELPART_TABTYPE, PANELPART_TABPLAY, PANELPART_PREVIOUS, PANELPART_NEXT,
                                        PANELPART_TYPEDOWN, PANELPART_TYPEUP, PANELPART_PLAYDOWN, PANELPART_PLAYUP};
    for (uint8_t id : PARTS) {
        GObjItem* part = GOBJ_findchild(root, id);
        if (!part) continue;
        const HotItem* hot = GOBJ_hotitems(part->image);
        if (!hot) continue;   // a part without a hot item (the tabs) answers the pad only
        EventBinding binding{};
        binding.hot = hot;
        binding.block.callbacks[BINDSLOT_ENTER] = reinterpret_cast<void*>(&hover);
        binding.block.callbacks[BINDSLOT_PRESS] = reinterpret_cast<void*>(&pressed);
        // The part id travels in the user pointer, which lets one press routine serve all the
        // controls.
        binding.block.user = reinterpret_cast<void*>(uintptr_t(id));
        GOBJ_bindindex(part, 0, &binding);
    }
}

void enterpointer() {
    // The pointer's images come from the match's picture archive.
    const bool open = ARC_findopen("pix01.dat") != ARC_NONE;
    // Holds a handle only if the archive was opened here, so the close below leaves an archive
    // that was already open alone. The mode change has to happen while it is open.
    const uint16_t pix = open ? ARC_NONE : ARC_open("pix01.dat", DISP_PIX01TABLE);
    MOUSE_setmode(POINTERMODE);
    if (pix != ARC_NONE) ARC_close(pix);
}

void leavepointer() {
    const int32_t mode = MOUSE_currentmode();
    if (mode == POINTERMODE) {
        MOUSE_leavemode(POINTERMODE);
        return;
    }
    // A negative mode means there is nothing to leave.
    if (mode < 0) return;
    // Another mode was entered over the panel's: both go, and that mode comes back.
    MOUSE_leavemode(CURSOR_CURRENT);
    // The first call removed the mode on top; this one removes the panel's mode beneath it.
    MOUSE_leavemode(CURSOR_CURRENT);
    MOUSE_setmode(mode);
}

// Resets the state, makes the picture, prepares the custom play and shows slot 0. The picture
// stays inactive until a choice has been shown, and the controls are bound last.
void open(int side) {
    PanelState* panel = editorrecord.panel;
    if (!panel) return;
    DISP_clearmsgbox();
    if (DISP_hasscorebar()) DISP_hidescorebar();
    *panel = PanelState{};
    // The reset above left 0 here, which refreshtexts would take for a valid item; -1 means none.
    panel->item = -1;
    panel->side = uint8_t(side & 1);
    std::snprintf(panel->labels[0], sizeof panel->labels[0], "%s", "TYPE");
    std::snprintf(panel->labels[1], sizeof panel->labels[1], "%s", "PLAY");
    pointtexts(panel);
    panelopen = 1;
    panel->item = DISP_makeitem(PANEL_PICTURE, paneltexts, PANELTEXT_COUNT, nullptr, 4);
    if (ObjRecord* object = DISP_textobject(panel->item)) OBJ_deactivate(object);
    showtabs(panel);
    if (const TeamRecord* team = TEAM_data(panel->side); team && panel->item >= 0)
        DISP_colourchildren(panel->item, PANELPART_COLOUR, PANELPART_COLOURLAST, TEAM_colour(team->header.teamid));
    uint8_t* custom = editorrecord.custom;
    // The formation comes from the play the team has selected, and it must be set before the
    // alternatives are looked up, because the position groups depend on it.
    if (const TeamRecord* team = TEAM_data(panel->side); team && team->playslot >= 0)
        if (const uint8_t* slot = PLAYBK_slotforteam(panel->side, uint32_t(team->playslot)))
            custom[CUSTOM_FORMATION] = slot[3];
    // Wide receivers start on alternative 1 only until the first rebuild sets the rebuilt flag;
    // opening the panel again then keeps the user's choices.
    if (editorrecord.sidekind == 1 && editorrecord.mode != 2 && !editorrecord.rebuilt)
        for (int s = 0; s <= 10; s++)
            if (const PlayerEntry* entry = rosterentry(panel->side, s); entry && PLAYER_poscode(*entry) == POS_WR)
                custom[CUSTOM_ALTERNATIVE + s] = 1;
    panel->selected = 0;
    controlplayer(panel);
    // Step 0 moves nothing that is permitted; it only replaces an alternative the rules exclude.
    // The result is ignored, so this correction is not noted as a user change.
    PANEL_nextalternative(panel, &editorrecord, 0);
    PANEL_rebuild(panel, 0, 0);
    if (showchoice(panel))
        if (ObjRecord* object = DISP_textobject(panel->item)) OBJ_activate(object);
    // The reset cleared this flag. In mode 2 a play that already names a carrier sets it again, so
    // that another slot cannot claim the carry as well.
    panel->carrierchoice = editorrecord.mode == 2 && custom[CUSTOM_CARRIER] != 0 ? 1 : 0;
    setcontrollermask(PANEL_OPENMASK);
    enterpointer();
    bindcontrols(panel);
}

// Takes the picture, play art, button mask and pointer away but leaves the choices in the editor
// record, where the next opening finds them.
void close() {
    if (PanelState* panel = editorrecord.panel) {
        if (panel->item >= 0) DISP_removetext(panel->item);
        panel->item = -1;
    }
    PLAYART_hide(PLAYART_OFFENCE);
    PLAYART_hide(PLAYART_DEFENCE);
    setcontrollermask(PANEL_CLOSEDMASK);
    leavepointer();
    panelopen = 0;
}

void moveplayer(int direction) {
    PanelState* panel = state();
    if (!panel) return;
    // Adding 11 keeps the sum positive: from slot 0, direction -1 gives 10 % 11 = 10, and from
    // slot 10, direction 1 gives 22 % 11 = 0.
    panel->selected = uint8_t((panel->selected + 11 + direction) % 11);
    controlplayer(panel);
    showchoice(panel);
    PANEL_rebuild(panel, 0, panel->selected);
    CAM_setmodeforphase(&maincamera, maincamera.choice);
    click();
}

void settextbanner(int n, const char* text) {
    std::snprintf(bannertexts[n], sizeof bannertexts[n], "%s", text ? text : "");
}

// The name of a side's current play in its book, "" when none.
const char* currentplayname(int side) {
    uint32_t size = 0;
    const uint8_t* play = PLAY_current(side, &size);
    if (!play || size < 2) return "";
    // Book 0 belongs to the side on offence and book 1 to the other, so the index follows
    // possession rather than the side number.
    const char* name = PLAYBK_name(side == int(offenceside) ? 0 : 1, get16(play + PLAYHDR_NAME));
    return name ? name : "";
}

const char* teamname(int side) {
    const TeamRecord* team = TEAM_data(side);
    return team ? team->header.name : "";
}

}  // namespace

PanelState* PANEL_state() { return state(); }
const uint8_t* PANEL_changedslots() { return changedslots; }
// Writing the end mark first is enough to empty the list, as readers stop there.
void PANEL_forgetchanges() { changedslots[0] = 0xFF; }
void PANEL_notechange(uint8_t slot) {
    if (slot >= MATCH_SIDEPLAYERS) return;
    int n = 0;
    // A slot already listed keeps its first place: noting 4, 0, 4 leaves 4, 0, 255.
    while (n < MATCH_SIDEPLAYERS && changedslots[n] != 0xFF) {
        if (changedslots[n] == slot) return;
        n++;
    }
    if (n >= MATCH_SIDEPLAYERS) return;
    changedslots[n] = slot;
    changedslots[n + 1] = 0xFF;
}
int32_t PANEL_view() { return viewnumber; }
int32_t PANEL_isopen() { return panelopen; }

void PANEL_show(int32_t open_, int32_t side) {
    if (open_) {
        // A second request while open is ignored, even for the other side, so it cannot wipe the
        // state in use.
        if (panelopen || !editorpractice()) return;
        open(side);
    } else if (panelopen) {
        close();
    }
}

// Compiles the custom play and installs it as the current play. A failed compile returns before
// the books, the team's play record and the play art are changed, though the custom word and the
// two editor flags have been set by then.
bool PANEL_rebuild(PanelState* panel, int flag, int selected) {
    if (!panel) return false;
    const int side = panel->side;
    uint32_t size = 0;
    const uint8_t* current = PLAY_current(side, &size);
    if (!current || size < PLAY_HEADERSIZE) return false;
    uint8_t* custom = editorrecord.custom;
    // The edited play stands in the first custom entry of the side's book.
    const int book = side == int(offenceside) ? 0 : 1;
    const uint32_t count = PLAYBK_playcount(book);
    // The custom entries are the last PLAYBK_CUSTOM plays of the book, so the first of them
    // follows the ordinary ones; a shorter book gives 0.
    const uint32_t id = count >= uint32_t(PLAYBK_CUSTOM) ? count - PLAYBK_CUSTOM : 0;
    // Keeps the kind bits, replaces the id and marks the word as packed.
    put16(custom + CUSTOM_WORD, (get16(custom + CUSTOM_WORD) & PLAYWORD_KIND) | (id & PLAYWORD_ID) | PLAYWORD_PACKED);
    editorrecord.rebuilt = 1;
    editorrecord.second = 1;
    uint8_t* buffer = gamestate.customplays[0][0];
    if (!PANEL_compileplay(custom, buffer, true)) return false;
    // The compiled play takes over this word from the current play, which is why that play must
    // have at least a full header.
    put16(buffer + 2, get16(current + 2));
    for (int n = 0; n < 2; n++) PLAYBK_setcustomplay(n, 0, buffer, nullptr);
    // The team's record number is one above the play id.
    if (TeamRecord* team = TEAM_data(side)) team->playrecord = id + 1;
    const int artside = editorrecord.artside ? PLAYART_DEFENCE : PLAYART_OFFENCE;
    // The art is hidden and shown again so that it is drawn from the new play with the new
    // selection.
    PLAYART_hide(artside);
    PLAYART_show(artside, selected);
    if (flag == 0 && editorrecord.mode == 1) {
        uint16_t word = get16(custom + CUSTOM_WORD);
        // The route is merged twice, first with the kind bits as they stand and then with them
        // cleared. The record keeps the second form of the word.
        put16(custom + CUSTOM_WORD, word | 0x2000);
        PANEL_mergeroute(custom, buffer);
        word = uint16_t((word & ~PLAYWORD_KIND) | PLAYWORD_PACKED | 0x2000);
        put16(custom + CUSTOM_WORD, word);
        PANEL_mergeroute(custom, buffer);
        // Read only after both merges, since they work on the same buffer; the low four bits are
        // the slot number.
        for (int r = 0; r < 5; r++) offencedata.readslots[r] = buffer[PLAY_RECEIVERS + r] & 15;
    }
    return true;
}

void PANEL_nextplayer() { moveplayer(1); }
void PANEL_previousplayer() { moveplayer(-1); }

void PANEL_nextview() {
    PanelState* panel = state();
    // The count goes from 9 back to 0, and it advances even while the panel is closed; only the
    // aiming at the selected player needs an open panel.
    viewnumber = (viewnumber + 1) % VIEWS;
    CAM_setmodeforphase(&maincamera, maincamera.choice);
    CAM_setalltype(2);
    if (panel) controlplayer(panel);
}

void PANEL_handleinput(uint32_t buttons, int32_t) {
    PanelState* panel = state();
    if (!panel) return;
    MOUSE_refresh();
    if (!state()) return;   // a mouse routine may have closed it
    // The page switch is handled before the step, so if both buttons arrive together the step acts
    // on the new page.
    if (buttons & PANELKEY_PAGE) {
        setpage(panel, panel->page == PANELPAGE_TYPE ? PANELPAGE_PLAY : PANELPAGE_TYPE);
        click();
    }
    int direction = 0;
    // If both directions are pressed, down wins.
    if (buttons & PANELKEY_DOWN) direction = -1;
    else if (buttons & PANELKEY_UP) direction = 1;
    if (direction) {
        step(panel, direction);
        afterstep(panel);
        // The pad clicks for each step, unlike the mouse, which stays silent on a TYPE step
        // without effect.
        click();
    }
    if (buttons & PANELKEY_PREVIOUS) PANEL_previousplayer();
    else if (buttons & PANELKEY_NEXT) PANEL_nextplayer();
    if (buttons & PANELKEY_VIEW) PANEL_nextview();
}

// Builds the texts once per showing; to take in a new play the banner must be hidden and shown
// again. The side argument matters only in practice submode 2.
void PANEL_teambanner(int32_t show, int32_t side) {
    if (!show) {
        if (banneritem >= 0) DISP_removetext(banneritem);
        banneritem = -1;
        bannershown = false;
        return;
    }
    if (bannershown) return;
    bannershown = true;
    for (auto& text : bannertexts) text[0] = 0;
    if (EntryModeWord == ENTRYMODE_PRACTICE) {
        if (practicesubmode == 2) {
            // The zero fill ends the copied name as long as the name field stays shorter than this
            // buffer.
            char name[12] = {};
            std::memcpy(name, editorrecord.custom + CUSTOM_NAME, CUSTOM_ALTERNATIVE - CUSTOM_NAME);
            settextbanner(0, teamname(side & 1));
            settextbanner(2, name);
        } else if (practicekind <= 3) {
            // Kinds 1 and 2 name the offence, the others up to 3 the defence; above 3 the texts
            // stay empty.
            const int shown = practicekind == 1 || practicekind == 2 ? int(offenceside) : int(defenceside);
            settextbanner(0, teamname(shown));
            settextbanner(2, currentplayname(shown));
        }
    } else {
        // Texts 0 and 1 are the teams, 2 and 3 their plays, so the defence fills 0 and 2 and the
        // offence 1 and 3.
        settextbanner(0, teamname(defenceside));
        settextbanner(2, currentplayname(defenceside));
        settextbanner(1, teamname(offenceside));
        settextbanner(3, currentplayname(offenceside));
    }
    const char* texts[4] = {bannertexts[0], bannertexts[1], bannertexts[2], bannertexts[3]};
    banneritem = DISP_makeitem(PANEL_BANNERPICTURE, texts, 4, nullptr, 4);
}

const char* PANEL_bannertext(int n) { return bannershown && n >= 0 && n < 4 ? bannertexts[n] : nullptr; }

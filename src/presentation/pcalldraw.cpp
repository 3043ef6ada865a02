/*
 * Keeps one graphic object in step with the play-calling state held in pcall and pcallsides. A
 * checked declaration is stored first; opening then creates the object, looks up its children and
 * hides them, and each update decides what shows before it fills texts, pictures and places. Texts
 * go into fixed rows, and a text object is dropped only when its row differs from what it was made
 * from. Diagram pixels are cropped into picture records that back separate image objects. Closing
 * destroys all of these and clears the child pointers, so the calls must run declaration, open,
 * updates, close.
 */
#include "presentation/pcalldraw.h"

#include <cstdio>
#include <cstring>

#include "engine/objects.h"
#include "frontend/frontend.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "match/player.h"
#include "match/state.h"
#include "presentation/playcalling.h"
#include "render/imageobjects.h"
#include "ui/graphicobjects.h"

namespace {

constexpr int TEXTSIZE = 64;
// The screen draws on the display's layer.
constexpr uint16_t LAYER = 2;
// The preview's spots centre on 75 (defence) and 284 (offence); the preview boxes centre 65 below
// each side's top.
constexpr int32_t PREVIEWSHIFT[2] = {PCALLDRAW_TOP[0] + 65 - 75, PCALLDRAW_TOP[1] + 65 - 284};
// Children of a panel: the team colour pieces, the formation panel's preview box (none in arcade
// games) and practice help strip.
constexpr uint32_t CHILD_TEAM = 101, CHILD_TEAM1 = 102;
constexpr uint32_t CHILD_PREVIEW = 103, CHILD_HELP = 104;

// The own texts of the screen object, slot n at text[n - 1]: what each shows now and what its text
// object was made from.
char text[PCALLDRAW_SLOTS][TEXTSIZE];
char made[PCALLDRAW_SLOTS][TEXTSIZE];
// Points at the rows of text and is filled on opening; after that only the characters in the rows
// change.
const char* strings[PCALLDRAW_SLOTS];
TextList texts{PCALLDRAW_SLOTS, strings};

// Holds meaningful values only while declared is true; clearing the declaration leaves the old
// contents here.
PcallDecl declaration;
bool declared = false;

// The list the object was created in, kept because destroying the object needs it again.
ObjList* list;
ObjRecord* screen;
// The child pointers belong to the object: they are null when the image has no such child, and
// closing clears them.
GObjItem* panels[PCALL_PANELS];
bool shown[PCALL_PANELS];
GObjItem* tags[2][11];
bool tagshown[2][11];
// The place last written to each tag, so that a move can be told from a repeated update.
int16_t tagplace[2][11][2];
GObjItem* highlight[2];
// Indexed 3 * side + place. These objects are in no list, so they are destroyed here and not along
// with the screen object.
ObjRecord* diagrams[6];
PictureTable diagramtable{6, diagrams};
// The image objects are given pointers into this storage, so a record is rewritten only after its
// object is destroyed.
uint8_t records[2][3][PCALLDRAW_RECORDBYTES];
uint8_t uploaded[2][3][PCALL_DIAGPIXELS];
// The play each picture was made for, -1 for none; compared together with the pixels.
int16_t uploadedplay[2][3];
// Set when a child was shown or hidden: the object's texts are made again from what shows.
bool remaketexts;

// Takes null as an empty text and cuts at 63 characters; the target must be a full row of
// TEXTSIZE.
void put(char* out, const char* from) { std::snprintf(out, TEXTSIZE, "%s", from ? from : ""); }

GObj* root() { return GOBJ_data(screen); }

// Own text n (from 0) of a child, as its list numbers it.
char* childtext(uint8_t child, uint32_t n) { return text[child + n]; }
// With child id 7, text 0 is text[7], which is the object's slot 8. The check on the declaration
// keeps id + 10 inside the table.
char* paneltext(int panel, uint32_t n) { return childtext(declaration.child[panel], n); }

GObjItem* child(uint8_t id) {
    GObj* r = root();
    return r ? GOBJ_findchild(&r->item, id) : nullptr;
}

// Only a real change of the flag asks for the texts to be made again, so repeating the same state
// costs nothing.
void setvisible(GObjItem* item, bool on) {
    if (!item || on == ((item->flags & GOBJF_VISIBLE) != 0)) return;
    item->flags = uint8_t(on ? item->flags | GOBJF_VISIBLE : item->flags & ~GOBJF_VISIBLE);
    remaketexts = true;
}

// Text slots whose text changed are made again at the next draw.
void refreshtexts() {
    GObj* r = root();
    for (uint32_t i = 0; i < PCALLDRAW_SLOTS; i++) {
        if (std::strcmp(text[i], made[i]) == 0) continue;
        std::memcpy(made[i], text[i], TEXTSIZE);
        // Rows count from 0 and slots from 1, hence i + 1.
        if (r) GOBJ_freeslot(r, i + 1);
    }
}

void colourchild(GObjItem* panel, uint32_t id, uint32_t colour) {
    GObjItem* piece = panel ? GOBJ_findchild(panel, id) : nullptr;
    if (!piece) return;
    GOBJ_owndrawlist(piece);
    // The colour is set only once the piece really has its own draw list.
    if (GOBJ_hasowndrawlist(piece)) GOBJ_setcolour(piece, colour);
}

// The practice help lines show on a formation panel whose side still chooses.
bool helpshown(int side) {
    return EntryModeWord == ENTRYMODE_PRACTICE && !(pcallsides[side].flags & PCF_LOCKED) && PCALL_helpline(0)[0];
}

uint32_t teamcolour(int team) {
    const TeamRecord* record = TEAM_data(team);
    return TEAM_colour(record ? record->header.teamid : 0);
}

// Every panel slides by the same amount from its rest place: the object moves by it.
int32_t screenoffset() { return pcall.panelx[PCPANEL_SCORE] - declaration.restx[PCPANEL_SCORE]; }
// A panel that does not keep to the others stands apart by the difference.
int32_t paneloffset(int panel) { return pcall.panelx[panel] - declaration.restx[panel] - screenoffset(); }

// Which panels show: a side's formation panel while it chooses its formation, its play panel while
// it chooses a play, its "ready" indicator once it called while the other side still chooses.
void whatshows() {
    for (int side = 0; side < 2; side++) {
        const PcallSide& s = pcallsides[side];
        const PcallSide& other = pcallsides[side ^ 1];
        // At most one side can be ready: when both have called, neither indicator shows and the
        // panels go by phase again.
        bool ready = s.status == PCSTATUS_CALLED && other.status != PCSTATUS_CALLED;
        int first = side == PCALL_OFFENCE ? PCPANEL_OFFFORM : PCPANEL_DEFFORM;
        // Exactly one of a side's three panels shows. The panel constants must run formation,
        // play, ready for each side, since first + 1 and first + 2 index them.
        shown[first] = !ready && (s.flags & PCF_FORMPHASE);
        shown[first + 1] = !ready && !(s.flags & PCF_FORMPHASE);
        shown[first + 2] = ready;
    }
    shown[PCPANEL_FLIP] = pcall.flipword != 0;
    shown[PCPANEL_SCORE] = true;
}

// Fills fixed slots. The formation panel has the formation, the set, the control hint and three
// help lines; the play panel has three names, three button labels, three pass marks, the formation
// with its set, and the page.
void sidetexts(int side) {
    const PcallSide& s = pcallsides[side];
    const PlaybookCursor* cursor = &s.cursor;
    int form = side == PCALL_OFFENCE ? PCPANEL_OFFFORM : PCPANEL_DEFFORM;
    put(paneltext(form, 0), PLAYBK_cursorname(cursor, 0));
    put(paneltext(form, 1), PLAYBK_cursorname(cursor, 1));
    const char* pick = pcall.buttonlabel[side][1];
    // The label is empty for a computer side and for a remote controller, so the hint appears only
    // for a local user. Label 1 belongs to the button that picks a formation.
    if (PCALL_user(side) && pick[0])
        std::snprintf(paneltext(form, 2), TEXTSIZE, "UP/DOWN FORMATION   LEFT/RIGHT SET   %s SELECT", pick);
    else
        paneltext(form, 2)[0] = 0;
    const bool help = helpshown(side);
    for (uint32_t i = 0; i < 3; i++) put(paneltext(form, 3 + i), help ? PCALL_helpline(int(i)) : "");
    GObjItem* panel = panels[form];
    // Arcade games get no preview spots either, so the box would stand empty.
    setvisible(panel ? GOBJ_findchild(panel, CHILD_PREVIEW) : nullptr, !arcademode);
    setvisible(panel ? GOBJ_findchild(panel, CHILD_HELP) : nullptr, help);
    const int play = form + 1;
    for (uint32_t i = 0; i < 3; i++) {
        put(paneltext(play, i), s.names[i]);
        // A place without a drawn diagram gets no button label.
        put(paneltext(play, 3 + i), s.diagramplay[i] >= 0 ? pcall.buttonlabel[side][i] : "");
        put(paneltext(play, 6 + i), s.passmark[i] ? "PASS" : "");
    }
    std::snprintf(paneltext(play, 9), TEXTSIZE, "%s  %s", PLAYBK_cursorname(cursor, 0), PLAYBK_cursorname(cursor, 1));
    int32_t count = PLAYBK_cursorcount(cursor, 2);
    int32_t at = PLAYBK_cursorlevel(cursor, 2);
    // With 7 plays and the cursor at 3 this reads PAGE 2 OF 3: 3 / 3 + 1 and (7 + 2) / 3. Three
    // plays or fewer fit one page and show no count.
    if (count > 3 && at >= 0)
        std::snprintf(paneltext(play, 10), TEXTSIZE, "PAGE %d OF %d", int(at / 3 + 1), int((count + 2) / 3));
    else
        paneltext(play, 10)[0] = 0;
}

void scoretexts() {
    for (uint32_t i = 0; i < 8; i++) put(paneltext(PCPANEL_SCORE, i), pcall.scoretext[i]);
    for (uint32_t team = 0; team < 2; team++) {
        const TeamRecord* record = TEAM_data(int(team));
        put(paneltext(PCPANEL_SCORE, 8 + team), record ? record->header.shortname : "");
    }
    // The digit shows only while the offence has called and a user's defence is still choosing.
    bool hurry = pcall.hurry >= '0' && pcall.hurry <= '5' && pcallsides[PCALL_DEFENCE].status == PCSTATUS_USER &&
                 pcallsides[PCALL_OFFENCE].status == PCSTATUS_CALLED;
    char* digit = paneltext(PCPANEL_SCORE, 10);
    // A zero here makes the text empty, which hides the digit.
    digit[0] = hurry ? pcall.hurry : 0;
    digit[1] = 0;
}

void destroydiagram(int n) {
    // Clearing the entry afterwards keeps the object's picture table from holding a destroyed
    // object.
    if (diagrams[n]) OBJ_destroyunlinked(diagrams[n]);
    diagrams[n] = nullptr;
}

// A diagram's picture is made again when its pixels changed.
void updatediagrams(int side) {
    for (int i = 0; i < 3; i++) {
        const uint8_t* pixels = pcall.pictures[side][i];
        int16_t play = pcallsides[side].diagramplay[i];
        // Both tests are needed: a flip changes the pixels under the same play, and two plays
        // could draw alike.
        if (play == uploadedplay[side][i] && std::memcmp(pixels, uploaded[side][i], PCALL_DIAGPIXELS) == 0) continue;
        const int n = 3 * side + i;
        // Must come before the record is rewritten, because the old object was given a pointer to
        // it.
        destroydiagram(n);
        std::memcpy(uploaded[side][i], pixels, PCALL_DIAGPIXELS);
        uploadedplay[side][i] = play;
        // The copies above are already brought up to date, so an empty place is not handled again
        // at the next update.
        if (play < 0) continue;
        PCALLDRAW_record(pixels, declaration.colours, records[side][i]);
        ImageDecl decl{};
        decl.flags = IMAGEF_POINTER;
        decl.data = records[side][i];
        decl.datasize = PCALLDRAW_RECORDBYTES;
        diagrams[n] = OBJ_createunlinked(OBJTYPE_IMAGE, &decl);
        if (diagrams[n]) showobject(diagrams[n]);
    }
}

// A tag's text object is made again where the tag now stands.
void updatetags(int side) {
    int form = side == PCALL_OFFENCE ? PCPANEL_OFFFORM : PCPANEL_DEFFORM;
    // The tags take the formation panel's own offset, so they stay over the preview when that
    // panel stands apart from the others.
    int32_t dx = paneloffset(form);
    GObj* r = root();
    for (int k = 0; k < 11; k++) {
        GObjItem* tag = tags[side][k];
        if (!tag) continue;
        const PcallSpot& spot = pcall.spots[side][k];
        const bool on = shown[form] && k < pcall.spotcount[side];
        const uint8_t id = tag->childid;
        put(childtext(id, 0), on ? spot.text : "");
        // The shift carries the spot from its own base line to the box: a defence spot at 75 moves
        // by 56 to 131, which is 65 below the top at 66.
        const int16_t x = int16_t(spot.x + dx), y = int16_t(spot.y + PREVIEWSHIFT[side]);
        // Places are compared only while the tag is on, so a hidden tag takes its new place when
        // it next shows.
        if (on && (x != tagplace[side][k][0] || y != tagplace[side][k][1])) {
            tag->x = tagplace[side][k][0] = x;
            tag->y = tagplace[side][k][1] = y;
            // A move leaves the characters alike, which refreshtexts would not notice, so the slot
            // is freed here.
            if (r) GOBJ_freeslot(r, id + 1u);
        }
        tagshown[side][k] = on;
        setvisible(tag, on);
    }
}

void updatehighlight(int side) {
    GObjItem* bar = highlight[side];
    if (!bar) return;
    int play = side == PCALL_OFFENCE ? PCPANEL_OFFPLAY : PCPANEL_DEFPLAY;
    bool on = pcall.mouseside == side && shown[play];
    if (on) {
        uint8_t h = pcallsides[side].highlight;
        const bool flip = h >= 3;
        // Plays stand 186 apart: highlight 2 gives 84 + 372 = 456. Value 3 is the flip button,
        // which only the offence's highlight reaches.
        bar->x = int16_t(flip ? paneloffset(PCPANEL_FLIP) + 546 : paneloffset(play) + 84 + 186 * h);
        bar->y = int16_t(flip ? 450 : PCALLDRAW_TOP[side] + 172);
    }
    setvisible(bar, on);
}

}  // namespace

// Writes the header as five 16-bit words, low byte first, then the cropped rows, then the 16
// colours. The caller supplies PCALLDRAW_RECORDBYTES bytes.
void PCALLDRAW_record(const uint8_t* pixels, const uint16_t* colours16, uint8_t* record) {
    const uint16_t header[5] = {1, 0, uint16_t(PCALLDRAW_CROPW), uint16_t(PCALLDRAW_CROPH), 4};
    for (int i = 0; i < 5; i++) {
        record[2 * i] = uint8_t(header[i]);
        record[2 * i + 1] = uint8_t(header[i] >> 8);
    }
    // Two pixels a byte in both, the band starting on a whole byte.
    constexpr uint32_t FROM = PCALL_DIAGW / 2, TO = PCALLDRAW_CROPW / 2;
    // A source row is 48 bytes and 40 of them are kept: row 0 starts at byte 20 * 48 + 4 = 964.
    for (uint32_t row = 0; row < PCALLDRAW_CROPH; row++)
        std::memcpy(record + 10 + row * TO, pixels + (PCALLDRAW_CROPY + row) * FROM + PCALLDRAW_CROPX / 2, TO);
    // The colours start at 10 + 40 * 64 = 2570, the last 32 of 2602 bytes.
    uint8_t* colours = record + 10 + TO * PCALLDRAW_CROPH;
    for (int i = 0; i < 16; i++) {
        colours[2 * i] = uint8_t(colours16[i]);
        colours[2 * i + 1] = uint8_t(colours16[i] >> 8);
    }
}
// An odd left edge would split a byte between two pixels, and a band past the diagram's edge would
// make the row copies read wrong bytes.
static_assert(PCALLDRAW_CROPX % 2 == 0 && PCALLDRAW_CROPX + PCALLDRAW_CROPW <= PCALL_DIAGW &&
              PCALLDRAW_CROPY + PCALLDRAW_CROPH <= PCALL_DIAGH);

static uint16_t word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool PCALLDRAW_readdecl(const uint8_t* decl, uint32_t declsize, const uint8_t* colours, uint32_t coloursize,
                        PcallDecl* out) {
    if (!decl || !colours || declsize < PCALLDECL_BYTES || coloursize < PCALLCOLOURS_BYTES) return false;
    if (word(decl) != PCALLDECL_MARK) return false;
    // Filled aside and copied out only at the end, so a refused entry leaves the caller's
    // declaration as it was.
    PcallDecl d{};
    for (int i = 0; i < PCALL_PANELS; i++) {
        const uint16_t id = word(decl + 2 + 4 * i);
        d.restx[i] = int16_t(word(decl + 4 + 4 * i));
        // Ids above 245 are refused even for panels without texts, so paneltext stays in range for
        // every panel and the id fits its byte.
        if (id + PCALLDRAW_PANELTEXTS > PCALLDRAW_SLOTS || d.restx[i] < 0 || d.restx[i] >= 640) return false;
        d.child[i] = uint8_t(id);
    }
    // With eight panels these words lie at bytes 34, 36 and 38.
    const uint16_t tag = word(decl + 2 + 4 * PCALL_PANELS), bars = word(decl + 4 + 4 * PCALL_PANELS);
    d.image = word(decl + 6 + 4 * PCALL_PANELS);
    // 22 tags of one text each; two bars; child id 255 names no child.
    if (tag + 22 >= 255 || bars + 2 >= 255 || d.image % 4 != 0) return false;
    // The check above holds the tags to 232 and the bars to 252, so neither cast loses bits.
    d.tag = uint8_t(tag);
    d.highlight = uint8_t(bars);
    for (int i = 0; i < 16; i++) d.colours[i] = word(colours + 2 * i);
    *out = d;
    return true;
}

// Keeps a copy. Change it only while the screen is closed: an open object was searched with the
// old ids, while updates read rest places, text slots and colours from here.
void PCALLDRAW_usedecl(const PcallDecl* decl) {
    declared = decl != nullptr;
    if (decl) declaration = *decl;
}

const PcallDecl* PCALLDRAW_decl() { return declared ? &declaration : nullptr; }

void PCALLDRAW_open(ObjList* objects) {
    // Opening twice starts afresh instead of leaving the first object behind.
    PCALLDRAW_close();
    if (!objects || !declared) return;
    for (int side = 0; side < 2; side++)
        for (int i = 0; i < 3; i++) uploadedplay[side][i] = -1;
    // Zero pixels with play -1 match an empty place, so only places with a play get a picture at
    // the first update.
    std::memset(uploaded, 0, sizeof uploaded);
    std::memset(text, 0, sizeof text);
    std::memset(made, 0, sizeof made);
    for (uint32_t i = 0; i < PCALLDRAW_SLOTS; i++) strings[i] = text[i];
    GObjDecl decl{declaration.image, &texts, &diagramtable, 0, LAYER};
    screen = OBJ_create(objects, OBJTYPE_GOBJ, &decl);
    // The list is not yet stored, so a failed creation leaves the screen closed.
    if (!screen) return;
    list = objects;
    // Everything starts hidden; the first update shows what the screen's state says.
    for (int i = 0; i < PCALL_PANELS; i++) setvisible(panels[i] = child(declaration.child[i]), false);
    for (int side = 0; side < 2; side++) {
        for (int k = 0; k < 11; k++) {
            setvisible(tags[side][k] = child(uint8_t(declaration.tag + 11 * side + k)), false);
            // A value outside any normal place, so the first showing writes the tag's position.
            tagplace[side][k][0] = tagplace[side][k][1] = INT16_MIN;
        }
        setvisible(highlight[side] = child(uint8_t(declaration.highlight + side)), false);
        // Colours are set only on opening, from the teams that have the ball and defend at that
        // moment.
        uint32_t colour = teamcolour(PCALL_team(side));
        int first = side == PCALL_OFFENCE ? PCPANEL_OFFFORM : PCPANEL_DEFFORM;
        for (int i = first; i < first + 3; i++) colourchild(panels[i], CHILD_TEAM, colour);
    }
    // The score panel goes by team number, not by offence and defence.
    colourchild(panels[PCPANEL_SCORE], CHILD_TEAM, teamcolour(0));
    colourchild(panels[PCPANEL_SCORE], CHILD_TEAM1, teamcolour(1));
    PCALLDRAW_update();
}

void PCALLDRAW_update() {
    if (!screen) return;
    // Runs first because the panels, tags and highlight below all read shown.
    whatshows();
    for (int side = 0; side < 2; side++) {
        sidetexts(side);
        updatediagrams(side);
    }
    scoretexts();
    for (int i = 0; i < PCALL_PANELS; i++) {
        setvisible(panels[i], shown[i]);
        // If the score panel has moved 20 from rest and this one 50, the object moves 20 and the
        // panel a further 30. For the score panel itself this is 0.
        if (panels[i]) panels[i]->x = int16_t(paneloffset(i));
    }
    for (int side = 0; side < 2; side++) {
        updatetags(side);
        updatehighlight(side);
    }
    screen->pos[0] = screenoffset();
    screen->pos[1] = 0;
    if (remaketexts) {
        // A hidden child's texts would stay on the picture: all are made again from what shows.
        GOBJ_destroyall(root());
        // Empty rows now match at once, and refreshtexts records the others anew.
        std::memset(made, 0, sizeof made);
        remaketexts = false;
    }
    refreshtexts();
}

// Also works when nothing is open, which opening relies on. The diagrams go after the object whose
// table refers to them.
void PCALLDRAW_close() {
    if (screen && list) OBJ_destroy(list, screen);
    screen = nullptr;
    list = nullptr;
    std::memset(panels, 0, sizeof panels);
    std::memset(tags, 0, sizeof tags);
    std::memset(highlight, 0, sizeof highlight);
    std::memset(shown, 0, sizeof shown);
    std::memset(tagshown, 0, sizeof tagshown);
    for (int n = 0; n < 6; n++) destroydiagram(n);
    remaketexts = false;
}

bool PCALLDRAW_isopen() { return screen != nullptr; }

ObjRecord* PCALLDRAW_object() { return screen; }

// A panel missing from the image counts as not shown, whatever the state says.
bool PCALLDRAW_panelshown(int panel) { return panel >= 0 && panel < PCALL_PANELS && panels[panel] && shown[panel]; }

bool PCALLDRAW_tagshown(int side, int k) {
    return side >= 0 && side < 2 && k >= 0 && k < 11 && tags[side][k] && tagshown[side][k];
}

ObjRecord* PCALLDRAW_diagram(int side, int i) {
    return side >= 0 && side < 2 && i >= 0 && i < 3 ? diagrams[3 * side + i] : nullptr;
}

// Points at the live row, which the next update may rewrite. A hidden panel still returns its
// text; a closed screen returns null.
const char* PCALLDRAW_text(int panel, uint32_t n) {
    if (panel < 0 || panel >= PCALL_PANELS || !panels[panel] || n < 1 || n > PCALLDRAW_PANELTEXTS) return nullptr;
    return paneltext(panel, n - 1);
}

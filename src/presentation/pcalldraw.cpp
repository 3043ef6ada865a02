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

constexpr int TEXTS = 11;
constexpr int TEXTSIZE = 64;
// Panels draw on the display's layer, the tags and the highlight bar on the one above it.
constexpr uint16_t PANELLAYER = 2, TOPLAYER = 1;
// The preview's spots centre on 75 (defence) and 284 (offence); the preview boxes centre 65 below
// each side's top.
constexpr int32_t PREVIEWSHIFT[2] = {PCALLDRAW_TOP[0] + 65 - 75, PCALLDRAW_TOP[1] + 65 - 284};
constexpr uint32_t CHILD_TEAM = 101, CHILD_TEAM1 = 102;
// The formation panel's preview box (none in arcade games) and practice help strip.
constexpr uint32_t CHILD_PREVIEW = 103, CHILD_HELP = 104;

// The own texts of one object: what it shows now and what its text slots were made from.
struct PanelTexts {
    char text[TEXTS][TEXTSIZE];
    char made[TEXTS][TEXTSIZE];
    const char* strings[TEXTS];
    TextList list;
};

PcallDecl declaration;
bool declared = false;

ObjList* list;
ObjRecord* panels[PCALL_PANELS];
bool shown[PCALL_PANELS];
PanelTexts paneltexts[PCALL_PANELS];
ObjRecord* tags[2][11];
PanelTexts tagtexts[2][11];
ObjRecord* highlight[2];
PanelTexts highlighttexts[2];
ObjRecord* diagrams[2][3];
PictureTable diagramtables[2] = {{3, diagrams[0]}, {3, diagrams[1]}};
uint8_t records[2][3][PCALLDRAW_RECORDBYTES];
uint8_t uploaded[2][3][PCALL_DIAGPIXELS];
int16_t uploadedplay[2][3];

void put(char* out, const char* text) { std::snprintf(out, TEXTSIZE, "%s", text ? text : ""); }

void inittexts(PanelTexts& t) {
    std::memset(&t, 0, sizeof t);
    for (int i = 0; i < TEXTS; i++) t.strings[i] = t.text[i];
    t.list = TextList{TEXTS, t.strings};
}

ObjRecord* makeobject(uint16_t image, PanelTexts& texts, const PictureTable* pictures, uint16_t layer) {
    inittexts(texts);
    GObjDecl decl{image, &texts.list, pictures, 0, layer};
    ObjRecord* object = OBJ_create(list, OBJTYPE_GOBJ, &decl);
    if (object) OBJ_unlink(list, object);
    return object;
}

// The objects of the screen stay out of the display list while they are not shown: they cost no
// drawing.
ObjRecord* linked[PCALL_PANELS + 2 * 11 + 2];
bool islinked(const ObjRecord* object) {
    for (const ObjRecord* o : linked)
        if (o == object) return true;
    return false;
}
void show(ObjRecord* object, bool on, int32_t x, int32_t y) {
    if (!object) return;
    object->pos[0] = x;
    object->pos[1] = y;
    if (on == islinked(object)) return;
    if (on) {
        for (ObjRecord*& o : linked)
            if (!o) {
                o = object;
                OBJ_link(list, object);
                return;
            }
    } else {
        for (ObjRecord*& o : linked)
            if (o == object) o = nullptr;
        OBJ_unlink(list, object);
    }
}
void destroy(ObjRecord*& object) {
    if (!object) return;
    show(object, false, 0, 0);
    OBJ_destroyunlinked(object);
    object = nullptr;
}

// Text slots whose text changed are made again at the next draw.
void refreshtexts(ObjRecord* object, PanelTexts& t) {
    GObj* root = GOBJ_data(object);
    for (uint32_t i = 0; i < TEXTS; i++) {
        if (std::strcmp(t.text[i], t.made[i]) == 0) continue;
        std::memcpy(t.made[i], t.text[i], TEXTSIZE);
        if (root) GOBJ_freeslot(root, i + 1);
    }
}

void colourchild(ObjRecord* object, uint32_t id, uint32_t colour) {
    GObj* root = GOBJ_data(object);
    GObjItem* child = root ? GOBJ_findchild(&root->item, id) : nullptr;
    if (!child) return;
    GOBJ_owndrawlist(child);
    if (GOBJ_hasowndrawlist(child)) GOBJ_setcolour(child, colour);
}

void showchild(ObjRecord* object, uint32_t id, bool on) {
    if (GObj* root = object ? GOBJ_data(object) : nullptr) GOBJ_setvisible(&root->item, id, on);
}

// The practice help lines show on a formation panel whose side still chooses.
bool helpshown(int side) {
    return EntryModeWord == ENTRYMODE_PRACTICE && !(pcallsides[side].flags & PCF_LOCKED) && PCALL_helpline(0)[0];
}

uint32_t teamcolour(int team) {
    const TeamRecord* record = TEAM_data(team);
    return TEAM_colour(record ? record->header.teamid : 0);
}

int32_t paneloffset(int panel) { return pcall.panelx[panel] - declaration.restx[panel]; }

// Which panels show: a side's formation panel while it chooses its formation, its play panel while
// it chooses a play, its "ready" indicator once it called while the other side still chooses.
void whatshows() {
    for (int side = 0; side < 2; side++) {
        const PcallSide& s = pcallsides[side];
        const PcallSide& other = pcallsides[side ^ 1];
        bool ready = s.status == PCSTATUS_CALLED && other.status != PCSTATUS_CALLED;
        int first = side == PCALL_OFFENCE ? PCPANEL_OFFFORM : PCPANEL_DEFFORM;
        shown[first] = !ready && (s.flags & PCF_FORMPHASE);
        shown[first + 1] = !ready && !(s.flags & PCF_FORMPHASE);
        shown[first + 2] = ready;
    }
    shown[PCPANEL_FLIP] = pcall.flipword != 0;
    shown[PCPANEL_SCORE] = true;
}

void sidetexts(int side) {
    const PcallSide& s = pcallsides[side];
    const PlaybookCursor* cursor = &s.cursor;
    int form = side == PCALL_OFFENCE ? PCPANEL_OFFFORM : PCPANEL_DEFFORM;
    PanelTexts& f = paneltexts[form];
    put(f.text[0], PLAYBK_cursorname(cursor, 0));
    put(f.text[1], PLAYBK_cursorname(cursor, 1));
    const char* pick = pcall.buttonlabel[side][1];
    if (PCALL_user(side) && pick[0])
        std::snprintf(f.text[2], TEXTSIZE, "UP/DOWN FORMATION   LEFT/RIGHT SET   %s SELECT", pick);
    else
        f.text[2][0] = 0;
    const bool help = helpshown(side);
    for (int i = 0; i < 3; i++) put(f.text[3 + i], help ? PCALL_helpline(i) : "");
    showchild(panels[form], CHILD_PREVIEW, !arcademode);
    showchild(panels[form], CHILD_HELP, help);
    PanelTexts& p = paneltexts[form + 1];
    for (int i = 0; i < 3; i++) {
        put(p.text[i], s.names[i]);
        put(p.text[3 + i], s.diagramplay[i] >= 0 ? pcall.buttonlabel[side][i] : "");
        put(p.text[6 + i], s.passmark[i] ? "PASS" : "");
    }
    std::snprintf(p.text[9], TEXTSIZE, "%s  %s", PLAYBK_cursorname(cursor, 0), PLAYBK_cursorname(cursor, 1));
    int32_t count = PLAYBK_cursorcount(cursor, 2);
    int32_t at = PLAYBK_cursorlevel(cursor, 2);
    if (count > 3 && at >= 0)
        std::snprintf(p.text[10], TEXTSIZE, "PAGE %d OF %d", int(at / 3 + 1), int((count + 2) / 3));
    else
        p.text[10][0] = 0;
}

void scoretexts() {
    PanelTexts& t = paneltexts[PCPANEL_SCORE];
    for (int i = 0; i < 8; i++) put(t.text[i], pcall.scoretext[i]);
    for (int team = 0; team < 2; team++) {
        const TeamRecord* record = TEAM_data(team);
        put(t.text[8 + team], record ? record->header.shortname : "");
    }
    bool hurry = pcall.hurry >= '0' && pcall.hurry <= '5' && pcallsides[PCALL_DEFENCE].status == PCSTATUS_USER &&
                 pcallsides[PCALL_OFFENCE].status == PCSTATUS_CALLED;
    t.text[10][0] = hurry ? pcall.hurry : 0;
    t.text[10][1] = 0;
}

void destroydiagram(int side, int i) {
    if (diagrams[side][i]) OBJ_destroyunlinked(diagrams[side][i]);
    diagrams[side][i] = nullptr;
}

// A diagram's picture is made again when its pixels changed.
void updatediagrams(int side) {
    for (int i = 0; i < 3; i++) {
        const uint8_t* pixels = pcall.pictures[side][i];
        int16_t play = pcallsides[side].diagramplay[i];
        if (play == uploadedplay[side][i] && std::memcmp(pixels, uploaded[side][i], PCALL_DIAGPIXELS) == 0) continue;
        destroydiagram(side, i);
        std::memcpy(uploaded[side][i], pixels, PCALL_DIAGPIXELS);
        uploadedplay[side][i] = play;
        if (play < 0) continue;
        PCALLDRAW_record(pixels, declaration.colours, records[side][i]);
        ImageDecl decl{};
        decl.flags = IMAGEF_POINTER;
        decl.data = records[side][i];
        decl.datasize = PCALLDRAW_RECORDBYTES;
        diagrams[side][i] = OBJ_createunlinked(OBJTYPE_IMAGE, &decl);
        if (diagrams[side][i]) showobject(diagrams[side][i]);
    }
}

void updatetags(int side) {
    int form = side == PCALL_OFFENCE ? PCPANEL_OFFFORM : PCPANEL_DEFFORM;
    int32_t dx = paneloffset(form);
    for (int k = 0; k < 11; k++) {
        ObjRecord* tag = tags[side][k];
        if (!tag) continue;
        const PcallSpot& spot = pcall.spots[side][k];
        bool on = shown[form] && k < pcall.spotcount[side];
        put(tagtexts[side][k].text[0], on ? spot.text : "");
        refreshtexts(tag, tagtexts[side][k]);
        show(tag, on, spot.x + dx, spot.y + PREVIEWSHIFT[side]);
    }
}

void updatehighlight(int side) {
    ObjRecord* bar = highlight[side];
    if (!bar) return;
    int play = side == PCALL_OFFENCE ? PCPANEL_OFFPLAY : PCPANEL_DEFPLAY;
    if (pcall.mouseside != side || !shown[play]) {
        show(bar, false, 0, 0);
        return;
    }
    int32_t y = PCALLDRAW_TOP[side] + 172;
    uint8_t h = pcallsides[side].highlight;
    if (h < 3)
        show(bar, true, paneloffset(play) + 84 + 186 * h, y);
    else
        show(bar, true, paneloffset(PCPANEL_FLIP) + 546, 450);
}

}  // namespace

void PCALLDRAW_record(const uint8_t* pixels, const uint16_t* colours16, uint8_t* record) {
    const uint16_t header[5] = {1, 0, uint16_t(PCALLDRAW_CROPW), uint16_t(PCALLDRAW_CROPH), 4};
    for (int i = 0; i < 5; i++) {
        record[2 * i] = uint8_t(header[i]);
        record[2 * i + 1] = uint8_t(header[i] >> 8);
    }
    // Two pixels a byte in both, the band starting on a whole byte.
    constexpr uint32_t FROM = PCALL_DIAGW / 2, TO = PCALLDRAW_CROPW / 2;
    for (uint32_t row = 0; row < PCALLDRAW_CROPH; row++)
        std::memcpy(record + 10 + row * TO, pixels + (PCALLDRAW_CROPY + row) * FROM + PCALLDRAW_CROPX / 2, TO);
    uint8_t* colours = record + 10 + TO * PCALLDRAW_CROPH;
    for (int i = 0; i < 16; i++) {
        colours[2 * i] = uint8_t(colours16[i]);
        colours[2 * i + 1] = uint8_t(colours16[i] >> 8);
    }
}
static_assert(PCALLDRAW_CROPX % 2 == 0 && PCALLDRAW_CROPX + PCALLDRAW_CROPW <= PCALL_DIAGW &&
              PCALLDRAW_CROPY + PCALLDRAW_CROPH <= PCALL_DIAGH);

static uint16_t word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool PCALLDRAW_readdecl(const uint8_t* decl, uint32_t declsize, const uint8_t* colours, uint32_t coloursize,
                        PcallDecl* out) {
    if (!decl || !colours || declsize < PCALLDECL_BYTES || coloursize < PCALLCOLOURS_BYTES) return false;
    if (word(decl) != PCALLDECL_MARK) return false;
    PcallDecl d{};
    for (int i = 0; i < PCALL_PANELS; i++) {
        d.image[i] = word(decl + 2 + 4 * i);
        d.restx[i] = int16_t(word(decl + 4 + 4 * i));
        if (d.image[i] % 4 != 0 || d.restx[i] < 0 || d.restx[i] >= 640) return false;
    }
    d.tag = word(decl + 2 + 4 * PCALL_PANELS);
    d.highlight = word(decl + 4 + 4 * PCALL_PANELS);
    if (d.tag % 4 != 0 || d.highlight % 4 != 0) return false;
    for (int i = 0; i < 16; i++) d.colours[i] = word(colours + 2 * i);
    *out = d;
    return true;
}

void PCALLDRAW_usedecl(const PcallDecl* decl) {
    declared = decl != nullptr;
    if (decl) declaration = *decl;
}

const PcallDecl* PCALLDRAW_decl() { return declared ? &declaration : nullptr; }

void PCALLDRAW_open(ObjList* objects) {
    PCALLDRAW_close();
    if (!objects || !declared) return;
    list = objects;
    for (int side = 0; side < 2; side++)
        for (int i = 0; i < 3; i++) uploadedplay[side][i] = -1;
    std::memset(uploaded, 0, sizeof uploaded);
    for (int i = 0; i < PCALL_PANELS; i++) {
        const PictureTable* pictures = i == PCPANEL_DEFPLAY ? &diagramtables[PCALL_DEFENCE]
                                     : i == PCPANEL_OFFPLAY ? &diagramtables[PCALL_OFFENCE]
                                                            : nullptr;
        panels[i] = makeobject(declaration.image[i], paneltexts[i], pictures, PANELLAYER);
    }
    for (int side = 0; side < 2; side++) {
        uint32_t colour = teamcolour(PCALL_team(side));
        int first = side == PCALL_OFFENCE ? PCPANEL_OFFFORM : PCPANEL_DEFFORM;
        for (int i = first; i < first + 3; i++) colourchild(panels[i], CHILD_TEAM, colour);
        for (int k = 0; k < 11; k++) tags[side][k] = makeobject(declaration.tag, tagtexts[side][k], nullptr, TOPLAYER);
        highlight[side] = makeobject(declaration.highlight, highlighttexts[side], nullptr, TOPLAYER);
    }
    colourchild(panels[PCPANEL_SCORE], CHILD_TEAM, teamcolour(0));
    colourchild(panels[PCPANEL_SCORE], CHILD_TEAM1, teamcolour(1));
    PCALLDRAW_update();
}

void PCALLDRAW_update() {
    if (!list) return;
    whatshows();
    for (int side = 0; side < 2; side++) {
        sidetexts(side);
        updatediagrams(side);
    }
    scoretexts();
    for (int i = 0; i < PCALL_PANELS; i++) {
        if (!panels[i]) continue;
        refreshtexts(panels[i], paneltexts[i]);
        show(panels[i], shown[i], paneloffset(i), 0);
    }
    for (int side = 0; side < 2; side++) {
        updatetags(side);
        updatehighlight(side);
    }
}

void PCALLDRAW_close() {
    if (list) {
        for (ObjRecord*& panel : panels) destroy(panel);
        for (auto& side : tags)
            for (ObjRecord*& tag : side) destroy(tag);
        for (ObjRecord*& bar : highlight) destroy(bar);
    }
    std::memset(panels, 0, sizeof panels);
    std::memset(tags, 0, sizeof tags);
    std::memset(highlight, 0, sizeof highlight);
    std::memset(shown, 0, sizeof shown);
    std::memset(linked, 0, sizeof linked);
    for (int side = 0; side < 2; side++)
        for (int i = 0; i < 3; i++) destroydiagram(side, i);
    list = nullptr;
}

bool PCALLDRAW_isopen() { return list != nullptr; }

ObjRecord* PCALLDRAW_panel(int panel) { return panel >= 0 && panel < PCALL_PANELS ? panels[panel] : nullptr; }

bool PCALLDRAW_panelshown(int panel) { return PCALLDRAW_panel(panel) && shown[panel]; }

ObjRecord* PCALLDRAW_diagram(int side, int i) {
    return side >= 0 && side < 2 && i >= 0 && i < 3 ? diagrams[side][i] : nullptr;
}

ObjRecord* PCALLDRAW_tag(int side, int k) { return side >= 0 && side < 2 && k >= 0 && k < 11 ? tags[side][k] : nullptr; }

const char* PCALLDRAW_text(int panel, uint32_t n) {
    if (!PCALLDRAW_panel(panel) || n < 1 || n > TEXTS) return nullptr;
    return paneltexts[panel].text[n - 1];
}

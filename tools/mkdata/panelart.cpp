/*
 * Draws the play adjustment panel and the team banner as draw lists. Both start from glass, the
 * shared backing, and lay parts and own texts over it. The panel's tabs refer to an image that
 * MKPANEL_commonimages puts into the common set, so that set has to be filled as well. The two
 * sets are indexed differently: the match set by id / 4, the common set by the image number
 * itself.
 */
#include "panelart.h"

#include "mkdata.h"
#include "screenkit.h"

#include "assign/playpanel.h"

#include <string>

namespace {

constexpr MkRgb ink{8, 12, 24}, body2{40, 52, 92}, gold{236, 186, 48};
constexpr int TEXTWHITE = 0, TEXTGOLD = 1;
constexpr uint8_t BOLD = 0, SMALL = 1;

MkRect rect(int l, int t, int r, int b) { return MkRect{int16_t(l), int16_t(t), int16_t(r), int16_t(b)}; }

// A shaded, slightly see-through box with two-pixel gold edges at the bottom, left and right; the
// top stays open. The null colours follow the call that names gold, so that call comes first.
void glass(MkDrawList& l, int x0, int y0, int x1, int y1) {
    const MkRgb c[4] = {body2, body2, ink, ink};
    const uint8_t alpha[4] = {230, 230, 240, 240};
    l.quadboxa(c, alpha, rect(x0, y0, x1, y1));
    l.box(&gold, rect(x0, y1 - 2, x1, y1));
    l.box(nullptr, rect(x0, y0, x0 + 2, y1));
    l.box(nullptr, rect(x1 - 2, y0, x1, y1));
}

constexpr uint16_t TABIMAGE = KIT_PANELTAB;

uint16_t control(uint16_t ctl) { return uint16_t(KIT_CONTROLS + ctl); }

// The panel along the bottom of the screen: the two page tabs (states 4 dark, 5 lit) with their
// labels, the player row between the previous and next buttons, then the alternative's row (arrows
// 104 and 105) and the variant's row (arrows 106 and 107) with the variant number. Parts 102 and 103
// are the team-colour stripes.
MkDrawList panel() {
    using namespace panelart;
    MkDrawList l;
    glass(l, LEFT, TOP, RIGHT, BOTTOM);
    l.subimage(KIT_TEAMSTRIPE, PANELPART_COLOUR, LEFT, TOP);
    l.subimage(KIT_TEAMSTRIPE, PANELPART_COLOUR + 1, LEFT + 300, TOP);
    l.subimage(TABIMAGE, PANELPART_TABTYPE, LEFT + 20, TOP + 8);
    l.subimage(TABIMAGE, PANELPART_TABPLAY, LEFT + 300, TOP + 8);
    l.owntext(PANELTEXT_LABEL, LEFT + 160, TOP + 31, MKALIGN_CENTRE, BOLD, TEXTGOLD);
    // Each label is centred 140 pixels right of its tab's left edge (20 and 160, 300 and 440) and
    // drawn after the tabs, so that it lies on them.
    l.owntext(PANELTEXT_LABEL + 1, LEFT + 440, TOP + 31, MKALIGN_CENTRE, BOLD, TEXTGOLD);
    // Tops of the three rows. Text baselines are 14 below them, so moving a row here moves its
    // arrows and its words together.
    const int16_t playery = TOP + 50, row1 = TOP + 76, row2 = TOP + 100;
    l.subimage(control(CTL_ARROWLEFT), PANELPART_PREVIOUS, LEFT + 20, playery);
    l.subimage(control(CTL_ARROWRIGHT), PANELPART_NEXT, RIGHT - 36, playery);
    l.owntext(PANELTEXT_JERSEY, LEFT + 80, playery + 14, MKALIGN_RIGHT, BOLD, TEXTWHITE);
    l.owntext(PANELTEXT_NAME, LEFT + 90, playery + 14, MKALIGN_LEFT, BOLD, TEXTWHITE);
    l.owntext(PANELTEXT_POSITION, RIGHT - 50, playery + 14, MKALIGN_RIGHT, BOLD, TEXTGOLD);
    l.text("TYPE", LEFT + 46, row1 + 14, MKALIGN_LEFT, SMALL, TEXTGOLD);
    l.subimage(control(CTL_ARROWLEFT), PANELPART_TYPEDOWN, LEFT + 100, row1);
    l.owntext(PANELTEXT_CHOICE, LEFT + 300, row1 + 14, MKALIGN_CENTRE, BOLD, TEXTWHITE);
    l.subimage(control(CTL_ARROWRIGHT), PANELPART_TYPEUP, RIGHT - 116, row1);
    l.text("PLAY", LEFT + 46, row2 + 14, MKALIGN_LEFT, SMALL, TEXTGOLD);
    l.subimage(control(CTL_ARROWLEFT), PANELPART_PLAYDOWN, LEFT + 100, row2);
    l.owntext(PANELTEXT_NUMBER, LEFT + 150, row2 + 14, MKALIGN_RIGHT, BOLD, TEXTGOLD);
    l.owntext(PANELTEXT_CHOICE + 1, LEFT + 300, row2 + 14, MKALIGN_CENTRE, BOLD, TEXTWHITE);
    l.subimage(control(CTL_ARROWRIGHT), PANELPART_PLAYUP, RIGHT - 116, row2);
    return l;
}

// The position in the list is the state number, so the dark look is repeated for states 0 to 4 to
// bring the lit one to 5.
MkDrawList tab() {
    MkDrawList l;
    l.statelist(0, 0, 0, {KIT_PANELROWNORMAL, KIT_PANELROWNORMAL, KIT_PANELROWNORMAL, KIT_PANELROWNORMAL,
                          KIT_PANELROWNORMAL, KIT_PANELROWLIT});
    return l;
}

// The banner across the top: the first team and its play on the left, the second on the right.
MkDrawList banner() {
    MkDrawList l;
    glass(l, 20, 72, 620, 120);
    // Even own texts belong to the first team and odd ones to the second; both sides are set 16
    // pixels in from the box's edges, 36 and 604 in a box from 20 to 620.
    l.owntext(0, 36, 92, MKALIGN_LEFT, BOLD, TEXTGOLD);
    l.owntext(2, 36, 112, MKALIGN_LEFT, SMALL, TEXTWHITE);
    l.owntext(1, 604, 92, MKALIGN_RIGHT, BOLD, TEXTGOLD);
    l.owntext(3, 604, 112, MKALIGN_RIGHT, SMALL, TEXTWHITE);
    return l;
}

void put(std::vector<MkImage>& images, uint16_t id, const MkDrawList& list) {
    const size_t index = id / 4;
    if (images.size() <= index) images.resize(index + 1, MkImage{MkDrawList{}.bytes(), {}});
    // A slot counts as free when its list has no bytes or just those of an empty draw list, which
    // is what the resize above fills gaps with. Without the second test a gap would be taken for a
    // used id.
    if (!images[index].list.empty() && images[index].list != MkDrawList{}.bytes())
        MK_fail("the match image set's id " + std::to_string(id) + " is taken");
    images[index] = MkImage{list.bytes(), {}};
}

}  // namespace

void MKPANEL_commonimages(std::vector<MkImage>& images) {
    // Grows the set only if it is too short, so images already there are kept.
    if (images.size() <= TABIMAGE) images.resize(size_t(TABIMAGE) + 1);
    images[TABIMAGE] = MkImage{tab().bytes(), {}};
}

void MKPANEL_matchimages(std::vector<MkImage>& images) {
    put(images, PANEL_PICTURE, panel());
    put(images, PANEL_BANNERPICTURE, banner());
}

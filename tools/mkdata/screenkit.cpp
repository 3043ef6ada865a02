/*
 * Draws the basic pictures of the menus and overlays as lists of drawing commands and packs them,
 * with the art of the other writers, into the common set and the two current sets. Each helper
 * fills a fresh MkDrawList and returns its bytes together with the hot items that cover it. The
 * two exported functions store these by slot in one vector, pass that vector through the other
 * writers and hand it to the set packer at the end. Pictures refer to one another by slot number,
 * so a slot and every reference to it must change together.
 */
#include "screenkit.h"

#include "displayart.h"
#include "drawlistwriter.h"
#include "dragart.h"
#include "panelart.h"

namespace {

constexpr MkRgb navy{12, 24, 70}, blue{30, 55, 140}, lightblue{90, 130, 220}, gold{230, 180, 40}, white{255, 255, 255},
    black{0, 0, 0}, grey{110, 110, 120}, darkgrey{60, 60, 70}, paleblue{150, 180, 245};

// Takes edges, not a width and height. Callers can compute in int; the results must fit in 16
// bits.
MkRect rect(int l, int t, int r, int b) { return MkRect{int16_t(l), int16_t(t), int16_t(r), int16_t(b)}; }

MkImage image(const MkDrawList& list, std::vector<MkHot> hot = {}) { return MkImage{list.bytes(), std::move(hot)}; }

// A bevelled frame: light top and left edges, dark bottom and right.
void bevel(MkDrawList& l, int x0, int y0, int x1, int y1, MkRgb light, MkRgb dark) {
    // The dark bars come after the light ones and overlap them at the top right and bottom left
    // corners.
    l.box(&light, rect(x0, y0, x1, y0 + 2));
    l.box(nullptr, rect(x0, y0, x0 + 2, y1));
    l.box(&dark, rect(x0, y1 - 2, x1, y1));
    l.box(nullptr, rect(x1 - 2, y0, x1, y1));
}

MkImage panel() {
    MkDrawList l;
    l.gradv(navy, blue, rect(0, 0, KIT_MENUW, KIT_MENUH));
    l.gradh(blue, lightblue, rect(0, 0, KIT_MENUW, KIT_TITLEH));
    bevel(l, 0, 0, KIT_MENUW, KIT_MENUH, gold, darkgrey);
    return image(l);
}

MkImage buttonlook(MkRgb top, MkRgb bottom, MkRgb light, MkRgb dark, int textcolour) {
    MkDrawList l;
    l.gradv(top, bottom, rect(0, 0, KIT_BUTTONW, KIT_BUTTONH));
    bevel(l, 0, 0, KIT_BUTTONW, KIT_BUTTONH, light, dark);
    // The caption is own text 0 at (110, 31). All four looks share this position, so a change of
    // state does not shift it.
    l.owntext(0, KIT_BUTTONW / 2, KIT_BUTTONH / 2 + 9, MKALIGN_CENTRE, 1, textcolour);
    return image(l);
}

MkImage button() {
    MkDrawList l;
    // The button has no drawing of its own: the four looks must sit at these slots of the common
    // set.
    l.statelist(0, 0, 0, {KIT_BUTTONNORMAL, KIT_BUTTONHIGHLIGHT, KIT_BUTTONPRESSED, KIT_BUTTONGREYED});
    return image(l, {MkHot{1, 0, 0, KIT_BUTTONW, KIT_BUTTONH}});
}

MkImage arrowbutton() {
    MkDrawList l;
    l.gradv(lightblue, blue, rect(0, 0, 24, 24));
    bevel(l, 0, 0, 24, 24, white, navy);
    l.picture(19, 4, 4);  // arrow left
    return image(l, {MkHot{2, 0, 0, 24, 24}});
}

MkImage helptext() {
    MkDrawList l;
    l.gradv(navy, blue, rect(60, 40, 580, 440));
    bevel(l, 60, 40, 580, 440, gold, darkgrey);
    for (uint8_t line = 0; line < KIT_HELPLINES; line++) l.owntext(line, 80, int16_t(80 + line * 20), MKALIGN_LEFT, 0, line ? 0 : 1);
    return image(l);
}

MkImage checkbox() {
    MkDrawList l;
    l.box(&darkgrey, rect(0, 0, 18, 18));
    l.statelist(0, 1, 1, {0xFFFF, KIT_EMPTY});
    l.picture(24, 1, 1);  // check box off
    return image(l, {MkHot{3, 0, 0, 18, 18}});
}

MkImage scrollbar() {
    MkDrawList l;
    l.box(&darkgrey, rect(0, 0, 16, 200));
    l.picture(20, 2, 0);   // scroll arrow up
    l.picture(21, 2, 188); // scroll arrow down
    l.gradh(grey, paleblue, rect(2, 16, 14, 60));
    return image(l, {MkHot{4, 0, 0, 16, 200}});
}

MkImage highlightbar() {
    MkDrawList l;
    const MkRgb c[4] = {gold, gold, navy, navy};
    const uint8_t alpha[4] = {200, 200, 40, 40};
    l.quadboxa(c, alpha, rect(0, 0, 220, 24));
    return image(l);
}

MkImage separator() {
    MkDrawList l;
    l.fade(MKFADE_H, &gold, &navy, rect(0, 0, 220, 2));
    return image(l);
}

MkImage backdrop() {
    MkDrawList l;
    l.halfbox(black, rect(0, 0, 640, 480));
    return image(l);
}

MkImage helpbox() {
    MkDrawList l;
    // Placed at 0, 0 because the help text's coordinates are already screen positions.
    l.subimage(KIT_HELPTEXT, 255, 0, 0);
    return image(l);
}

MkImage menupanel() {
    MkDrawList l;
    l.subimage(KIT_PANEL, 255, KIT_MENUX, KIT_MENUY);
    l.picture(KIT_MENUEMBLEM, KIT_MENUX + KIT_EMBLEMX, KIT_MENUY + KIT_EMBLEMY, -1, 24, 24);
    // The title is centred at x 170 + 150 = 320, y 120, within the title bar that spans y 90 to
    // 130.
    l.owntext(0, KIT_MENUX + KIT_MENUW / 2, KIT_MENUY + 30, MKALIGN_CENTRE, 1, 1);
    // The buttons are numbered from 1 and land at y 170, 240 and 310; the last ends at 354, above
    // the panel's bottom edge at 390.
    for (uint8_t b = 0; b < 3; b++) l.subimage(KIT_BUTTON, uint8_t(b + 1), KIT_MENUX + KIT_BUTTONX, int16_t(KIT_MENUY + KIT_BUTTONY[b]));
    return image(l);
}

}  // namespace

std::vector<uint8_t> MKKIT_commonset() {
    // KitImage values index this vector directly, so a new image needs its enum entry before
    // KIT_COMMONCOUNT.
    std::vector<MkImage> images(KIT_COMMONCOUNT);
    images[KIT_EMPTY] = image(MkDrawList{});
    images[KIT_PANEL] = panel();
    images[KIT_BUTTON] = button();
    images[KIT_BUTTONNORMAL] = buttonlook(lightblue, blue, paleblue, navy, 0);
    images[KIT_BUTTONHIGHLIGHT] = buttonlook(MkRgb{210, 150, 30}, MkRgb{130, 85, 10}, white, MkRgb{90, 60, 10}, 0);
    images[KIT_BUTTONPRESSED] = buttonlook(blue, lightblue, navy, paleblue, 1);
    images[KIT_BUTTONGREYED] = buttonlook(grey, darkgrey, grey, darkgrey, 2);
    images[KIT_ARROWBUTTON] = arrowbutton();
    images[KIT_HELPTEXT] = helptext();
    images[KIT_CHECKBOX] = checkbox();
    images[KIT_SCROLLBAR] = scrollbar();
    images[KIT_HIGHLIGHTBAR] = highlightbar();
    images[KIT_SEPARATOR] = separator();
    MKDISP_commonimages(images, KIT_TEAMCHIP);
    MKCTL_images(images, KIT_CONTROLS);
    MKBOX_commonimages(images, KIT_BOXART, KIT_CONTROLS);
    MKHUB_commonimages(images, KIT_HUBART, KIT_BOXART);
    MKNET_commonimages(images, KIT_NETART, KIT_BOXART, KIT_HUBART);
    MKPANEL_commonimages(images);
    MKDRAG_commonimages(images);
    return MKDL_commonset(images);
}

std::vector<uint8_t> MKKIT_currentset(bool frontend) {
    // A current set's slot is the image id divided by 4, so ids must be multiples of 4: the help
    // box, id 552, is slot 138 and the vector starts with 139 slots.
    std::vector<MkImage> images(KIT_HELPBOXID / 4 + 1);
    images[0] = image(MkDrawList{});
    images[KIT_BACKDROPID / 4] = backdrop();
    images[KIT_HELPBOXID / 4] = helpbox();
    images[KIT_HELPTEXTID / 4] = helptext();
    // Id 528 (slot 132) differs by mode: the menu panel here, the on-screen display's image in a
    // match.
    if (frontend)
        images[KIT_MENUPANELID / 4] = menupanel();
    else
        MKDISP_matchimages(images);
    MKBOX_currentimages(images, KIT_BOXART, KIT_CONTROLS);
    MKHUB_currentimages(images, KIT_HUBART, KIT_BOXART);
    MKNET_currentimages(images, KIT_NETART, KIT_BOXART);
    if (frontend)
        MKDRAG_frontendimages(images);
    else
        MKPANEL_matchimages(images);
    return MKDL_currentset(images);
}

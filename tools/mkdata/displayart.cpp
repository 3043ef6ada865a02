#include "displayart.h"

#include "picturewriter.h"
#include "screenkit.h"
#include "winnerart.h"

#include "presentation/pcalldraw.h"
#include "presentation/playcalling.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr MkRgb ink{8, 12, 24}, panel{18, 24, 44}, panel2{34, 44, 76}, gold{236, 186, 48}, flagyellow{250, 214, 30},
    teamplaceholder{96, 108, 140};

// Text colour rows of the fonts: 0 white, 1 gold, 3 black, 8 yellow.
constexpr int TEXTWHITE = 0, TEXTGOLD = 1, TEXTBLACK = 3;
// Font indices: 0 bold 16, 1 regular 13, 2 bold 24, 3 bold 32.
constexpr uint8_t BOLD = 0, SMALL = 1, LARGE = 2;

// Picture indices of the side-object table.
constexpr uint8_t PLACE_FIRST = 221, PLACE_LOGO = 223, PLACE_LOGO2 = 224, PLACE_SECOND0 = 225, PLACE_SECOND1 = 226,
                  PLACE_PORTRAIT = 227, PLACE_CARD = 228;

MkRect rect(int l, int t, int r, int b) { return MkRect{int16_t(l), int16_t(t), int16_t(r), int16_t(b)}; }

MkImage image(const MkDrawList& list) { return MkImage{list.bytes(), {}}; }

// A dark glassy panel: a translucent body, a lighter top gradient and a thin gold rule below.
void glass(MkDrawList& l, int x0, int y0, int x1, int y1) {
    const MkRgb c[4] = {panel2, panel2, ink, ink};
    const uint8_t alpha[4] = {225, 225, 235, 235};
    l.quadboxa(c, alpha, rect(x0, y0, x1, y1));
    l.box(&gold, rect(x0, y1 - 2, x1, y1));
}

void put(std::vector<MkImage>& images, uint16_t id, const MkDrawList& list) {
    size_t index = id / 4;
    if (images.size() <= index) images.resize(index + 1, image(MkDrawList{}));
    images[index] = image(list);
}

// The score bug, top left: both teams with their colours and scores, period and game clock; below
// them down, distance, ball spot and play clock. Shared fields: 1 score 0, 2 score 1, 3 period,
// 4 clock, 5 play clock, 6 down, 7 distance, 8 ball spot; own texts 1 and 2 the abbreviations.
MkDrawList scorebug() {
    MkDrawList l;
    l.picture(PLACE_FIRST, 8, 8);
    l.subimage(KIT_TEAMCHIP, 101, 14, 12);
    l.owntext(0, 30, 32, MKALIGN_LEFT, BOLD, TEXTWHITE);
    l.sharedtext(0, 106, 32, MKALIGN_RIGHT, BOLD, TEXTGOLD);
    l.subimage(KIT_TEAMCHIP, 102, 114, 12);
    l.owntext(1, 130, 32, MKALIGN_LEFT, BOLD, TEXTWHITE);
    l.sharedtext(1, 206, 32, MKALIGN_RIGHT, BOLD, TEXTGOLD);
    l.text("Q", 222, 32, MKALIGN_LEFT, SMALL, TEXTWHITE);
    l.sharedtext(2, 234, 32, MKALIGN_LEFT, BOLD, TEXTWHITE);
    l.sharedtext(3, 300, 32, MKALIGN_RIGHT, BOLD, TEXTWHITE);
    // The situation strip.
    glass(l, 8, 42, 308, 62);
    l.text("DOWN", 14, 59, MKALIGN_LEFT, SMALL, TEXTWHITE);
    l.sharedtext(5, 62, 59, MKALIGN_LEFT, BOLD, TEXTGOLD);
    l.text("&", 78, 59, MKALIGN_LEFT, SMALL, TEXTWHITE);
    l.sharedtext(6, 92, 59, MKALIGN_LEFT, BOLD, TEXTGOLD);
    l.text("BALL ON", 132, 59, MKALIGN_LEFT, SMALL, TEXTWHITE);
    l.sharedtext(7, 196, 59, MKALIGN_LEFT, BOLD, TEXTGOLD);
    l.sharedtext(4, 300, 59, MKALIGN_RIGHT, BOLD, TEXTWHITE);
    return l;
}

// A bar at the top right, beside the bug: team chips with the scores, then own texts 1 (period)
// and 2 (down and distance).
MkDrawList scorebar(bool companion, bool twominutes) {
    MkDrawList l;
    glass(l, 318, 8, 632, 36);
    if (!companion) {
        l.subimage(KIT_TEAMCHIP, 101, 324, 10);
        l.sharedtext(0, 364, 32, MKALIGN_RIGHT, BOLD, TEXTGOLD);
        l.subimage(KIT_TEAMCHIP, 102, 372, 10);
        l.sharedtext(1, 412, 32, MKALIGN_RIGHT, BOLD, TEXTGOLD);
        l.owntext(0, 424, 32, MKALIGN_LEFT, BOLD, TEXTWHITE);
        l.owntext(1, 626, 32, MKALIGN_RIGHT, BOLD, TEXTWHITE);
    } else if (twominutes) {
        l.text("TWO MINUTES", 326, 32, MKALIGN_LEFT, BOLD, TEXTGOLD);
        l.sharedtext(3, 560, 34, MKALIGN_RIGHT, LARGE, TEXTWHITE);
        l.sharedtext(4, 626, 32, MKALIGN_RIGHT, BOLD, TEXTWHITE);
    } else {
        l.owntext(0, 326, 32, MKALIGN_LEFT, BOLD, TEXTGOLD);
        l.sharedtext(3, 380, 32, MKALIGN_LEFT, BOLD, TEXTWHITE);
        l.owntext(1, 626, 32, MKALIGN_RIGHT, BOLD, TEXTWHITE);
    }
    return l;
}

MkDrawList flagbar() {
    MkDrawList l;
    l.box(&flagyellow, rect(318, 8, 632, 36));
    l.box(&ink, rect(318, 34, 632, 36));
    l.text("FLAG", 475, 33, MKALIGN_CENTRE, LARGE, TEXTBLACK);
    return l;
}

// Bottom right: own text 1 the down and distance, the play clock beside it.
MkDrawList downbox() {
    MkDrawList l;
    glass(l, 470, 404, 630, 430);
    l.owntext(0, 478, 424, MKALIGN_LEFT, BOLD, TEXTWHITE);
    l.sharedtext(4, 624, 424, MKALIGN_RIGHT, BOLD, TEXTGOLD);
    return l;
}

// The lower team panel of the message, statistics and team boxes: the glass from `top` down to 470,
// the team-colour edge 102 at `edgey`, the rules 103 and 104 above and below when `rules`, the logo
// at `logoy` (none when negative), then the box's own body, then the portrait at `portraity` (none
// when negative).
struct LowerPanel {
    int top, edgey;
    bool rules;
    int logoy, portraity;
};

template <class Body>
MkDrawList lowerpanel(const LowerPanel& p, Body body) {
    MkDrawList l;
    glass(l, 170, p.top, 470, 470);
    l.subimage(KIT_TEAMEDGE, 102, 170, int16_t(p.edgey));
    if (p.rules) {
        l.subimage(KIT_TEAMSTRIPE, 103, 170, int16_t(p.top));
        l.subimage(KIT_TEAMSTRIPE, 104, 170, 466);
    }
    if (p.logoy >= 0) l.picture(PLACE_LOGO, 180, int16_t(p.logoy), -1, 40, 40);
    body(l);
    if (p.portraity >= 0) l.picture(PLACE_PORTRAIT, 414, int16_t(p.portraity), -1, 48, 64);
    return l;
}

// A message box of `lines` text lines at the bottom: logo left, lines in the middle (180 pixels),
// the portrait (or the team's second picture) right.
MkDrawList messagebox(int lines) {
    const int height = std::max(72, 16 + lines * 18);
    const int top = 470 - height;
    return lowerpanel({top, top + (height - 64) / 2, true, top + 12, top + 4}, [&](MkDrawList& l) {
        for (int i = 0; i < lines; i++) l.owntext(uint8_t(i), 226, int16_t(top + 24 + i * 18), MKALIGN_LEFT, BOLD, TEXTWHITE);
    });
}

// The penalty panel: own texts 1 the foul, 2 and 6 the fouling player's line, 5 "OFFENSE" or
// "DEFENSE", 3 and 4 the accept row, 8 and 9 the decline row; children 2 and 3 the rows (state 1
// lit; the game lights the chosen row's label gold); the portrait at the right.
MkDrawList penaltypanel() {
    return lowerpanel({318, 356, true, -1, 332}, [&](MkDrawList& l) {
        l.owntext(0, 184, 342, MKALIGN_LEFT, BOLD, TEXTGOLD);
        l.owntext(1, 184, 362, MKALIGN_LEFT, BOLD, TEXTWHITE);
        l.owntext(4, 404, 362, MKALIGN_RIGHT, SMALL, TEXTWHITE);
        l.owntext(5, 184, 377, MKALIGN_LEFT, SMALL, TEXTWHITE);
        for (int row = 0; row < 2; row++) {
            const int16_t y = int16_t(398 + row * 36);
            l.subimage(KIT_PANELROW, uint8_t(2 + row), 180, y);
            l.owntext(uint8_t(row ? 7 : 2), 190, int16_t(y + 23), MKALIGN_LEFT, BOLD, TEXTWHITE);
            l.owntext(uint8_t(row ? 8 : 3), 282, int16_t(y + 23), MKALIGN_LEFT, SMALL, TEXTWHITE);
        }
    });
}

// A statistics box: own texts 1 jersey, 2 name, then label and value per statistic, then the title.
MkDrawList statbox(int statistics) {
    return lowerpanel({386, 396, true, 398, 396}, [&](MkDrawList& l) {
        l.owntext(uint8_t(2 + 2 * statistics), 226, 402, MKALIGN_LEFT, SMALL, TEXTGOLD);
        l.text("#", 226, 420, MKALIGN_LEFT, BOLD, TEXTGOLD);
        l.owntext(0, 238, 420, MKALIGN_LEFT, BOLD, TEXTGOLD);
        l.owntext(1, 268, 420, MKALIGN_LEFT, BOLD, TEXTWHITE);
        const int column = 180 / statistics;
        for (int i = 0; i < statistics; i++) {
            int16_t x = int16_t(226 + i * column + column / 2);
            l.owntext(uint8_t(2 + 2 * i), x, 440, MKALIGN_CENTRE, SMALL, TEXTWHITE);
            l.owntext(uint8_t(3 + 2 * i), x, 462, MKALIGN_CENTRE, BOLD, TEXTGOLD);
        }
    });
}

// The comparison of both teams: own texts 1 title, 2-7 the three labels in two words, then per row
// team 0's name and three values, team 1's name and three values.
MkDrawList comparison() {
    MkDrawList l;
    glass(l, 60, 340, 580, 470);
    l.subimage(KIT_TEAMSTRIPE, 101, 60, 340);
    l.subimage(KIT_TEAMSTRIPE, 104, 280, 340);
    l.picture(PLACE_LOGO, 68, 350, -1, 32, 32);
    l.picture(PLACE_LOGO2, 540, 350, -1, 32, 32);
    l.owntext(0, 320, 366, MKALIGN_CENTRE, BOLD, TEXTGOLD);
    for (int side = 0; side < 2; side++)
        for (int k = 0; k < 3; k++) {
            int16_t x = int16_t((side ? 480 : 220) + k * 30);
            l.owntext(uint8_t(1 + 2 * k), x, 384, MKALIGN_RIGHT, SMALL, TEXTWHITE);
            l.owntext(uint8_t(2 + 2 * k), x, 398, MKALIGN_RIGHT, SMALL, TEXTWHITE);
        }
    for (int row = 0; row < 3; row++)
        for (int side = 0; side < 2; side++) {
            const uint8_t first = uint8_t(7 + row * 8 + side * 4);
            const int16_t y = int16_t(420 + row * 18);
            l.owntext(first, int16_t(side ? 330 : 70), y, MKALIGN_LEFT, SMALL, TEXTWHITE);
            for (int k = 0; k < 3; k++)
                l.owntext(uint8_t(first + 1 + k), int16_t((side ? 480 : 220) + k * 30), y, MKALIGN_RIGHT, BOLD, TEXTGOLD);
        }
    return l;
}

// A team statistics line: own texts 1 title, 2 and 3 the team names, then per line the label and
// both values (visitors first).
MkDrawList teamline(bool redzone) {
    return lowerpanel({386, 396, false, -1, -1}, [&](MkDrawList& l) {
        l.owntext(0, 320, 404, MKALIGN_CENTRE, BOLD, TEXTGOLD);
        if (redzone) {
            l.picture(PLACE_LOGO, 180, 410, -1, 40, 40);
            l.owntext(1, 226, 426, MKALIGN_LEFT, BOLD, TEXTWHITE);
            for (int k = 0; k < 4; k++) {
                l.owntext(uint8_t(2 + 2 * k), int16_t(250 + k * 55), 446, MKALIGN_CENTRE, SMALL, TEXTWHITE);
                l.owntext(uint8_t(3 + 2 * k), int16_t(250 + k * 55), 464, MKALIGN_CENTRE, BOLD, TEXTGOLD);
            }
            return;
        }
        l.owntext(1, 380, 424, MKALIGN_RIGHT, SMALL, TEXTWHITE);
        l.owntext(2, 450, 424, MKALIGN_RIGHT, SMALL, TEXTWHITE);
        for (int line = 0; line < 3; line++) {
            const int16_t y = int16_t(442 + line * 14);
            l.owntext(uint8_t(3 + 3 * line), 184, y, MKALIGN_LEFT, SMALL, TEXTWHITE);
            l.owntext(uint8_t(4 + 3 * line), 380, y, MKALIGN_RIGHT, BOLD, TEXTGOLD);
            l.owntext(uint8_t(5 + 3 * line), 450, y, MKALIGN_RIGHT, BOLD, TEXTGOLD);
        }
    });
}

MkDrawList nametag() {
    MkDrawList l;
    glass(l, 12, 404, 222, 430);
    l.subimage(KIT_HIGHLIGHTFRAME, 101, 12, 404);
    l.owntext(1, 20, 424, MKALIGN_LEFT, BOLD, TEXTGOLD);
    l.owntext(0, 52, 424, MKALIGN_LEFT, BOLD, TEXTWHITE);
    l.owntext(2, 216, 424, MKALIGN_RIGHT, SMALL, TEXTWHITE);
    return l;
}

MkDrawList centremessage() {
    MkDrawList l;
    glass(l, -60, -26, 240, 4);
    l.owntext(1, 90, 0, MKALIGN_CENTRE, BOLD, TEXTGOLD);
    return l;
}

// Half time: both teams' logos and second pictures over the backdrop, colours 103/107 team 1,
// 106/108 team 0; own texts 1, 2 the abbreviations, 3 the caption.
MkDrawList halftime() {
    MkDrawList l;
    l.picture(253, 0, 0);
    glass(l, 140, 150, 500, 330);
    l.owntext(2, 320, 186, MKALIGN_CENTRE, LARGE, TEXTGOLD);
    l.subimage(KIT_TEAMSTRIPE, 106, 150, 200);
    l.subimage(KIT_TEAMSTRIPE, 108, 150, 300);
    l.subimage(KIT_TEAMSTRIPE, 103, 330, 200);
    l.subimage(KIT_TEAMSTRIPE, 107, 330, 300);
    l.picture(PLACE_LOGO2, 160, 212, -1, 48, 48);
    l.picture(PLACE_SECOND1, 160, 264, -1, 32, 32);
    l.picture(PLACE_LOGO, 432, 212, -1, 48, 48);
    l.picture(PLACE_SECOND0, 448, 264, -1, 32, 32);
    l.owntext(0, 230, 250, MKALIGN_LEFT, BOLD, TEXTWHITE);
    l.sharedtext(0, 300, 290, MKALIGN_RIGHT, LARGE, TEXTGOLD);
    l.owntext(1, 410, 250, MKALIGN_RIGHT, BOLD, TEXTWHITE);
    l.sharedtext(1, 340, 290, MKALIGN_LEFT, LARGE, TEXTGOLD);
    return l;
}

// The hang time of a kick: the label at the left, the count ("4.5") right-aligned clear of it.
MkDrawList timer() {
    MkDrawList l;
    glass(l, 540, 72, 630, 96);
    l.text("HANG", 546, 90, MKALIGN_LEFT, SMALL, TEXTWHITE);
    l.owntext(0, 624, 92, MKALIGN_RIGHT, BOLD, TEXTGOLD);
    return l;
}

MkDrawList teamlabel() {
    MkDrawList l;
    const MkRgb c[4] = {gold, gold, panel, panel};
    l.quadbox(c, rect(0, 0, 36, 8));
    return l;
}

// The match's own items. A dim full-screen backdrop.
MkDrawList backdrop() {
    MkDrawList l;
    const MkRgb c[4] = {ink, ink, ink, ink};
    const uint8_t alpha[4] = {150, 150, 150, 150};
    l.quadboxa(c, alpha, rect(0, 0, 640, 480));
    return l;
}

// The demo game's caption, blinking at the top right below the score bar.
MkDrawList caption() {
    MkDrawList l;
    glass(l, 500, 42, 632, 64);
    l.text("DEMO GAME", 566, 60, MKALIGN_CENTRE, BOLD, TEXTGOLD);
    l.owntext(0, 566, 84, MKALIGN_CENTRE, SMALL, TEXTWHITE);
    return l;
}

// The weather card: own texts title, temperature, wind, conditions.
MkDrawList weathercard() {
    MkDrawList l;
    glass(l, 170, 170, 470, 310);
    l.owntext(0, 320, 204, MKALIGN_CENTRE, LARGE, TEXTGOLD);
    for (uint8_t i = 1; i < 4; i++) l.owntext(i, 320, int16_t(214 + 28 * i), MKALIGN_CENTRE, BOLD, TEXTWHITE);
    return l;
}

// The title card and the final banner: up to three lines, the teams' colours above and below.
MkDrawList titlecard() {
    MkDrawList l;
    glass(l, 120, 160, 520, 320);
    l.subimage(KIT_TEAMSTRIPE, 101, 170, 164);
    l.subimage(KIT_TEAMSTRIPE, 102, 170, 312);
    for (uint8_t i = 0; i < 3; i++) l.owntext(i, 320, int16_t(212 + 40 * i), MKALIGN_CENTRE, LARGE, i ? TEXTWHITE : TEXTGOLD);
    return l;
}

// The drive summary banner (style 7): own texts 1-3 the scoring sentence, 4 the team, 5 the drive
// time, 6 the plays, 7-9 the run, pass and penalty lines, 10 the total yards; the team's logo and
// second picture at the sides; children 102-105 in the team's colour.
MkDrawList drivebanner() {
    MkDrawList l;
    glass(l, 96, 282, 544, 468);
    l.subimage(KIT_TEAMEDGE, 102, 96, 290);
    l.subimage(KIT_TEAMEDGE, 103, 538, 290);
    l.subimage(KIT_TEAMSTRIPE, 104, 170, 282);
    l.subimage(KIT_TEAMSTRIPE, 105, 170, 392);
    l.picture(PLACE_LOGO, 110, 292, -1, 56, 56);
    l.picture(PLACE_SECOND0, 474, 292, -1, 56, 56);
    l.text("DRIVE SUMMARY", 320, 302, MKALIGN_CENTRE, SMALL, TEXTGOLD);
    l.owntext(3, 320, 328, MKALIGN_CENTRE, LARGE, TEXTWHITE);
    for (uint8_t i = 0; i < 3; i++) l.owntext(i, 320, int16_t(350 + 17 * i), MKALIGN_CENTRE, BOLD, TEXTWHITE);
    const char* labels[3] = {"PLAYS", "DRIVE TIME", "TOTAL YARDS"};
    const uint8_t values[3] = {5, 4, 9};
    for (int i = 0; i < 3; i++) {
        const int16_t y = int16_t(416 + 20 * i);
        l.text(labels[i], 116, y, MKALIGN_LEFT, SMALL, TEXTWHITE);
        l.owntext(values[i], 286, y, MKALIGN_RIGHT, BOLD, TEXTGOLD);
        l.owntext(uint8_t(6 + i), 306, y, MKALIGN_LEFT, SMALL, TEXTWHITE);
    }
    return l;
}

// The new single-game record card: own texts 1 the title, 2 and 3 the new holder and value, 4 and
// 5 the previous holder and value.
MkDrawList recordcard() {
    return lowerpanel({370, 386, true, 384, 378}, [](MkDrawList& l) {
        l.text("NEW GAME RECORD", 226, 392, MKALIGN_LEFT, SMALL, TEXTGOLD);
        l.owntext(0, 226, 412, MKALIGN_LEFT, BOLD, TEXTGOLD);
        l.text("NOW", 226, 436, MKALIGN_LEFT, SMALL, TEXTWHITE);
        l.owntext(1, 262, 436, MKALIGN_LEFT, BOLD, TEXTWHITE);
        l.owntext(2, 404, 436, MKALIGN_RIGHT, BOLD, TEXTGOLD);
        l.text("WAS", 226, 456, MKALIGN_LEFT, SMALL, TEXTWHITE);
        l.owntext(3, 262, 456, MKALIGN_LEFT, SMALL, TEXTWHITE);
        l.owntext(4, 404, 456, MKALIGN_RIGHT, SMALL, TEXTWHITE);
    });
}

// The card background (picture 140): a gold frame round the card's place.
MkDrawList cardbackground() {
    MkDrawList l;
    l.box(&gold, rect(166, 346, 474, 348));
    l.box(&gold, rect(166, 472, 474, 474));
    l.box(&gold, rect(166, 346, 168, 474));
    l.box(&gold, rect(472, 346, 474, 474));
    return l;
}

// The late-game player card: the background in its place, own texts 1 the name, 2 the jersey, 3 the
// position, 4-6 the statistic lines; children 102 and 103 in the team's colour.
MkDrawList playercard() {
    MkDrawList l;
    glass(l, 170, 350, 470, 470);
    l.picture(PLACE_CARD, 0, 0);
    l.subimage(KIT_TEAMEDGE, 102, 170, 362);
    l.subimage(KIT_TEAMSTRIPE, 103, 170, 350);
    l.picture(PLACE_LOGO, 180, 360, -1, 40, 40);
    l.picture(PLACE_PORTRAIT, 408, 360, -1, 54, 72);
    l.owntext(1, 226, 374, MKALIGN_LEFT, BOLD, TEXTGOLD);
    l.owntext(0, 262, 374, MKALIGN_LEFT, BOLD, TEXTWHITE);
    l.owntext(2, 226, 392, MKALIGN_LEFT, SMALL, TEXTGOLD);
    for (uint8_t i = 0; i < 3; i++) l.owntext(uint8_t(3 + i), 226, int16_t(416 + 18 * i), MKALIGN_LEFT, SMALL, TEXTWHITE);
    return l;
}

// The season team card: own text 1 the team; its logo and second picture; child 101 its colour.
MkDrawList teamcard() {
    MkDrawList l;
    glass(l, 170, 300, 470, 460);
    l.subimage(KIT_TEAMSTRIPE, 101, 170, 300);
    l.picture(PLACE_LOGO2, 190, 320, -1, 72, 72);
    l.picture(PLACE_SECOND0, 378, 320, -1, 72, 72);
    l.owntext(0, 320, 430, MKALIGN_CENTRE, LARGE, TEXTWHITE);
    return l;
}

// A completed challenge: own texts 1 the points, 2 the profile, 3-6 the challenge's lines.
MkDrawList challengebox() {
    return lowerpanel({360, 376, true, -1, -1}, [](MkDrawList& l) {
        l.text("CHALLENGE COMPLETED", 184, 382, MKALIGN_LEFT, BOLD, TEXTGOLD);
        l.owntext(1, 184, 400, MKALIGN_LEFT, SMALL, TEXTWHITE);
        l.owntext(0, 456, 400, MKALIGN_RIGHT, BOLD, TEXTGOLD);
        l.text("PTS", 456, 382, MKALIGN_RIGHT, SMALL, TEXTWHITE);
        for (uint8_t i = 0; i < 4; i++) l.owntext(uint8_t(2 + i), 184, int16_t(420 + 14 * i), MKALIGN_LEFT, SMALL, TEXTWHITE);
    });
}

// The hint box: own text 1 the title, 2-11 ten lines; the slider 11 at the right, the buttons
// 121 (close) and 120 (close and switch hints off), each with its hot item.
constexpr int16_t HINTLEFT = 186, HINTTOP = 110, HINTRIGHT = 454, HINTBOTTOM = 370;
MkImage hintbox() {
    MkDrawList l;
    glass(l, HINTLEFT, HINTTOP, HINTRIGHT, HINTBOTTOM);
    l.box(&gold, rect(HINTLEFT, HINTTOP, HINTRIGHT, HINTTOP + 2));
    l.owntext(0, 320, HINTTOP + 28, MKALIGN_CENTRE, LARGE, TEXTGOLD);
    for (uint8_t i = 0; i < 10; i++) l.owntext(uint8_t(1 + i), HINTLEFT + 12, int16_t(HINTTOP + 56 + 18 * i), MKALIGN_LEFT, SMALL, TEXTWHITE);
    l.subimage(KIT_SCROLLBAR, 11, HINTRIGHT - 18, HINTTOP + 40);
    l.subimage(KIT_BUTTONNORMAL, 121, 212, HINTBOTTOM - 34);
    l.text("CLOSE", 262, HINTBOTTOM - 14, MKALIGN_CENTRE, BOLD, TEXTWHITE);
    l.subimage(KIT_BUTTONNORMAL, 120, 330, HINTBOTTOM - 34);
    l.text("HINTS OFF", 380, HINTBOTTOM - 14, MKALIGN_CENTRE, BOLD, TEXTWHITE);
    MkImage out = image(l);
    out.hot.push_back(MkHot{121, 212, HINTBOTTOM - 34, 100, 26});
    out.hot.push_back(MkHot{120, 330, HINTBOTTOM - 34, 100, 26});
    return out;
}

// The trivia panel: texts 0 the title, 1-6 the question (or the explanation), 7-10 the answers,
// 11-18 the players' names and 19-26 their marks and tallies; a ball with a question mark beside
// the title.
MkDrawList triviapanel() {
    MkDrawList l;
    glass(l, 40, 40, 600, 440);
    l.box(&gold, rect(40, 40, 600, 42));
    const MkRgb leather{132, 72, 34}, lace{240, 240, 232};
    l.box(&leather, rect(60, 56, 104, 80));
    l.box(&leather, rect(66, 52, 98, 84));
    l.box(&lace, rect(72, 66, 92, 68));
    l.text("?", 118, 84, MKALIGN_LEFT, LARGE, TEXTGOLD);
    l.owntext(0, 320, 80, MKALIGN_CENTRE, LARGE, TEXTGOLD);
    for (uint8_t i = 0; i < 6; i++) l.owntext(uint8_t(1 + i), 64, int16_t(118 + 20 * i), MKALIGN_LEFT, BOLD, TEXTWHITE);
    for (uint8_t i = 0; i < 4; i++) l.owntext(uint8_t(7 + i), 84, int16_t(254 + 22 * i), MKALIGN_LEFT, BOLD, TEXTGOLD);
    for (uint8_t i = 0; i < 8; i++) {
        const int16_t x = int16_t(i < 4 ? 64 : 336), y = int16_t(358 + 18 * (i % 4));
        l.owntext(uint8_t(11 + i), x, y, MKALIGN_LEFT, SMALL, TEXTWHITE);
        l.owntext(uint8_t(19 + i), int16_t(x + 130), y, MKALIGN_LEFT, SMALL, TEXTGOLD);
    }
    return l;
}

// The play-calling screen: defence panels at the top below the score bug (y0 66), offence panels
// at y0 250, the scoreboard strip at the bottom. Each panel is drawn at its rest place; the screen
// slides it sideways. A team-colour edge (child 101) marks the side's team.
int pcally(bool offence) { return offence ? 250 : 66; }
// The left edges the panels are drawn at: formation and play panels, "ready" indicators, the flip
// indicator, the scoreboard strip.
constexpr int PCALLLEFT = 40, PCALLREADYLEFT = 232, PCALLFLIPLEFT = 560, PCALLSCORELEFT = 8;
const char* pcallside(bool offence) { return offence ? "OFFENSE" : "DEFENSE"; }

// Formation panel: own texts 1 the formation, 2 the set, 3 the help line; the preview box at the
// right, where the jersey tags stand.
MkDrawList pcallformation(bool offence) {
    const int y = pcally(offence);
    MkDrawList l;
    glass(l, PCALLLEFT, y, PCALLLEFT + 560, y + 112);
    l.subimage(KIT_TEAMEDGE, 101, 40, int16_t(y + 24));
    l.text(pcallside(offence), 52, int16_t(y + 17), MKALIGN_LEFT, BOLD, TEXTGOLD);
    l.owntext(2, 592, int16_t(y + 17), MKALIGN_RIGHT, SMALL, TEXTWHITE);
    l.text("FORMATION", 52, int16_t(y + 38), MKALIGN_LEFT, SMALL, TEXTWHITE);
    l.owntext(0, 52, int16_t(y + 56), MKALIGN_LEFT, BOLD, TEXTGOLD);
    l.text("SET", 52, int16_t(y + 76), MKALIGN_LEFT, SMALL, TEXTWHITE);
    l.owntext(1, 52, int16_t(y + 94), MKALIGN_LEFT, BOLD, TEXTGOLD);
    // The preview box (child 103, hidden in arcade games, which have no preview) and the practice
    // help strip below the panel (child 104, shown only in practice).
    l.subimage(offence ? KIT_PCALLPREVIEWTOP : KIT_PCALLPREVIEWBOTTOM, 103, 160, int16_t(y + 22));
    l.subimage(KIT_PCALLHELP, 104, 40, int16_t(y + 116));
    // The help lines are the panel's own texts 4-6 over the strip (a child's id would move the
    // slots its own texts name); they are empty while the strip is hidden.
    for (uint8_t i = 0; i < 3; i++)
        l.owntext(uint8_t(3 + i), 52, int16_t(y + 116 + 17 + 18 * i), MKALIGN_LEFT, SMALL, TEXTWHITE);
    return l;
}

// The preview box, 390 x 84, with the line of scrimmage on the side facing the other team.
MkDrawList pcallpreview(bool offence) {
    MkDrawList l;
    const MkRgb c[4] = {ink, ink, panel, panel};
    const uint8_t alpha[4] = {210, 210, 210, 210};
    l.quadboxa(c, alpha, rect(0, 0, 390, 84));
    l.box(&panel2, rect(0, offence ? 0 : 82, 390, offence ? 2 : 84));
    return l;
}

// The practice help strip, 560 x 62, under the formation panel's help lines.
MkDrawList pcallhelp() {
    MkDrawList l;
    glass(l, 0, 0, 560, 62);
    return l;
}

// Play panel: own texts 1-3 the plays' names, 4-6 their button labels, 7-9 the pass marks, 10 the
// formation and set, 11 the page; pictures 221-223 (defence) or 224-226 (offence) the three
// diagrams' bands (80 x 64) at twice their size.
MkDrawList pcallplays(bool offence) {
    const int y = pcally(offence);
    MkDrawList l;
    glass(l, PCALLLEFT, y, PCALLLEFT + 560, y + 176);
    l.subimage(KIT_TEAMEDGE, 101, 40, int16_t(y + 24));
    l.text(pcallside(offence), 52, int16_t(y + 17), MKALIGN_LEFT, BOLD, TEXTGOLD);
    l.owntext(9, 150, int16_t(y + 17), MKALIGN_LEFT, BOLD, TEXTWHITE);
    l.owntext(10, 592, int16_t(y + 17), MKALIGN_RIGHT, SMALL, TEXTWHITE);
    for (int i = 0; i < 3; i++) {
        const int cx = 134 + 186 * i;
        l.owntext(uint8_t(i), int16_t(cx), int16_t(y + 35), MKALIGN_CENTRE, BOLD, TEXTWHITE);
        l.box(&gold, rect(cx - 82, y + 38, cx + 82, y + 170));
        l.box(&ink, rect(cx - 81, y + 39, cx + 81, y + 169));
        l.picture(uint8_t(PLACE_FIRST + (offence ? 3 : 0) + i), int16_t(cx - 80), int16_t(y + 40), -1, 160, 128);
        // The button label at the top left of the frame, the pass mark at its top right.
        l.owntext(uint8_t(3 + i), int16_t(cx - 76), int16_t(y + 56), MKALIGN_LEFT, BOLD, TEXTGOLD);
        l.owntext(uint8_t(6 + i), int16_t(cx + 76), int16_t(y + 56), MKALIGN_RIGHT, SMALL, TEXTWHITE);
    }
    return l;
}

// A side's "ready" indicator.
MkDrawList pcallready(bool offence) {
    const int y = pcally(offence) + 40;
    MkDrawList l;
    glass(l, PCALLREADYLEFT, y, PCALLREADYLEFT + 176, y + 58);
    l.subimage(KIT_TEAMEDGE, 101, 232, int16_t(y - 6));
    l.text(pcallside(offence), 320, int16_t(y + 20), MKALIGN_CENTRE, SMALL, TEXTWHITE);
    l.text("READY", 320, int16_t(y + 48), MKALIGN_CENTRE, LARGE, TEXTGOLD);
    return l;
}

// The flip indicator, below the offence's panels at the right.
MkDrawList pcallflip() {
    MkDrawList l;
    glass(l, PCALLFLIPLEFT, 428, PCALLFLIPLEFT + 72, 448);
    l.text("FLIPPED", 596, 444, MKALIGN_CENTRE, SMALL, TEXTGOLD);
    return l;
}

// The scoreboard strip: own texts 1 down, 2 distance, 3 ball spot, 4 period, 5 game clock, 6 play
// clock, 7 and 8 both teams' time-outs, 9 and 10 their abbreviations, 11 the hurry digit; the team
// chips 101 and 102.
MkDrawList pcallscore() {
    MkDrawList l;
    glass(l, PCALLSCORELEFT, 452, 632, 478);
    l.subimage(KIT_TEAMCHIP, 101, 14, 453);
    l.owntext(8, 30, 472, MKALIGN_LEFT, BOLD, TEXTWHITE);
    l.text("T.O.", 80, 472, MKALIGN_LEFT, SMALL, TEXTWHITE);
    l.owntext(6, 112, 472, MKALIGN_LEFT, BOLD, TEXTGOLD);
    l.subimage(KIT_TEAMCHIP, 102, 134, 453);
    l.owntext(9, 150, 472, MKALIGN_LEFT, BOLD, TEXTWHITE);
    l.text("T.O.", 200, 472, MKALIGN_LEFT, SMALL, TEXTWHITE);
    l.owntext(7, 232, 472, MKALIGN_LEFT, BOLD, TEXTGOLD);
    l.text("DOWN", 262, 472, MKALIGN_LEFT, SMALL, TEXTWHITE);
    l.owntext(0, 308, 472, MKALIGN_LEFT, BOLD, TEXTGOLD);
    l.text("&", 322, 472, MKALIGN_LEFT, SMALL, TEXTWHITE);
    l.owntext(1, 336, 472, MKALIGN_LEFT, BOLD, TEXTGOLD);
    l.text("BALL ON", 378, 472, MKALIGN_LEFT, SMALL, TEXTWHITE);
    l.owntext(2, 440, 472, MKALIGN_LEFT, BOLD, TEXTGOLD);
    l.text("QTR", 470, 472, MKALIGN_LEFT, SMALL, TEXTWHITE);
    l.owntext(3, 500, 472, MKALIGN_LEFT, BOLD, TEXTGOLD);
    l.owntext(4, 572, 472, MKALIGN_RIGHT, BOLD, TEXTWHITE);
    l.owntext(5, 604, 472, MKALIGN_RIGHT, BOLD, TEXTGOLD);
    l.owntext(10, 626, 476, MKALIGN_RIGHT, LARGE, TEXTGOLD);
    return l;
}

// The screen's one image: its pieces as children in drawing order, panels below the jersey tags
// and the highlight bars; all at 0, the screen moves them.
MkDrawList pcallscreen() {
    MkDrawList l;
    const uint16_t pieces[PCALL_PANELS] = {KIT_PCALLDEFFORM, KIT_PCALLDEFPLAY, KIT_PCALLDEFREADY, KIT_PCALLOFFFORM,
                                           KIT_PCALLOFFPLAY, KIT_PCALLOFFREADY, KIT_PCALLFLIP,    KIT_PCALLSCORE};
    const uint8_t ids[PCALL_PANELS] = {PCALLCHILD_DEFFORM, PCALLCHILD_DEFPLAY, PCALLCHILD_DEFREADY,
                                       PCALLCHILD_OFFFORM, PCALLCHILD_OFFPLAY, PCALLCHILD_OFFREADY,
                                       PCALLCHILD_FLIP,    PCALLCHILD_SCORE};
    for (int i = 0; i < PCALL_PANELS; i++) l.subimage(pieces[i], ids[i], 0, 0);
    for (uint8_t k = 0; k < 22; k++) l.subimage(KIT_PCALLTAG, uint8_t(PCALLCHILD_TAG + k), 0, 0);
    for (uint8_t k = 0; k < 2; k++) l.subimage(KIT_PCALLHIGHLIGHT, uint8_t(PCALLCHILD_HIGHLIGHT + k), 0, 0);
    return l;
}

// A formation preview's player: a gold mark on his spot, own text 1 his jersey number above it.
MkDrawList pcalltag() {
    MkDrawList l;
    l.box(&gold, rect(-3, -2, 3, 4));
    l.owntext(0, 0, -4, MKALIGN_CENTRE, SMALL, TEXTWHITE);
    return l;
}

// The mouse highlight: a gold bar under the highlighted place.
MkDrawList pcallhighlight() {
    MkDrawList l;
    l.box(&gold, rect(0, 0, 100, 4));
    return l;
}

// The bug's panel: a dark blue glass strip with a gold edge, 300 x 34, 8 bits.
std::vector<uint8_t> bugpixels(int width, int height, std::vector<uint16_t>& colours) {
    auto rgb15 = [](int r, int g, int b) { return uint16_t(0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)); };
    colours.assign(256, 0);
    // 0..63: the body's vertical gradient; 64: gold; 65: dark edge; 66..69: separators.
    for (int i = 0; i < 64; i++) {
        double t = i / 63.0;
        colours[size_t(i)] = rgb15(int(40 - 30 * t), int(52 - 38 * t), int(96 - 66 * t));
    }
    colours[64] = rgb15(236, 186, 48);
    colours[65] = rgb15(6, 8, 16);
    colours[66] = rgb15(90, 100, 130);
    std::vector<uint8_t> pixels(size_t(width * height));
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint8_t c = uint8_t(std::min(63, y * 63 / (height - 1)));
            if (y >= height - 2) c = 64;
            else if (y == 0 || x == 0 || x == width - 1) c = 65;
            else if ((x == 100 || x == 200) && y > 4 && y < height - 5) c = 66;
            pixels[size_t(y * width + x)] = c;
        }
    return pixels;
}

}  // namespace

void MKDISP_matchimages(std::vector<MkImage>& images) {
    put(images, 200, timer());
    put(images, 208, scorebar(false, false));
    put(images, 216, downbox());
    put(images, 224, messagebox(4));
    put(images, 232, messagebox(5));
    put(images, 240, messagebox(2));
    put(images, 248, messagebox(3));
    put(images, 264, penaltypanel());
    put(images, 272, flagbar());
    put(images, 280, scorebar(true, false));
    put(images, 284, scorebug());
    put(images, 296, teamlabel());
    put(images, 312, statbox(3));
    put(images, 320, statbox(4));
    put(images, 336, nametag());
    put(images, 344, centremessage());
    put(images, 368, halftime());
    put(images, 448, comparison());
    put(images, 456, teamline(true));
    put(images, 464, teamline(false));
    put(images, 528, scorebar(true, true));
    put(images, 136, backdrop());
    put(images, 288, caption());
    put(images, 400, weathercard());
    put(images, 404, titlecard());
    put(images, 432, drivebanner());
    put(images, 112, recordcard());
    put(images, 140, cardbackground());
    put(images, 328, playercard());
    put(images, 524, teamcard());
    put(images, 376, challengebox());
    put(images, 544, triviapanel());
    put(images, PCALLPIC_SCREEN, pcallscreen());
    MKWIN_images(images);
    const size_t hint = 440 / 4;
    if (images.size() <= hint) images.resize(hint + 1, image(MkDrawList{}));
    images[hint] = hintbox();
}

void MKDISP_commonimages(std::vector<MkImage>& images, uint16_t first) {
    if (images.size() < size_t(first) + 4) images.resize(size_t(first) + 4);
    MkDrawList chip, stripe, edge, frame;
    chip.box(&teamplaceholder, rect(0, 0, 12, 24));
    stripe.box(&teamplaceholder, rect(0, 0, 300, 3));
    edge.box(&teamplaceholder, rect(0, 0, 6, 64));
    frame.box(&gold, rect(0, 0, 210, 2));
    frame.box(nullptr, rect(0, 24, 210, 26));
    frame.box(nullptr, rect(0, 0, 2, 26));
    frame.box(nullptr, rect(208, 0, 210, 26));
    images[first] = image(chip);
    images[size_t(first) + 1] = image(stripe);
    images[size_t(first) + 2] = image(edge);
    images[size_t(first) + 3] = image(frame);
    // A panel's choice row, 280 x 34, without lettering of its own (the panel's texts stand on
    // it): plain, a dark blue body with a pale rule; lit, a brighter blue body framed in gold.
    if (images.size() < size_t(KIT_PCALLHELP) + 1) images.resize(size_t(KIT_PCALLHELP) + 1);
    MkDrawList row, plain, lit;
    row.statelist(0, 0, 0, {KIT_PANELROWNORMAL, KIT_PANELROWLIT});
    const MkRgb dim{40, 56, 96}, deep{20, 28, 54}, pale{120, 136, 176}, bright{64, 104, 184}, mid{30, 56, 120};
    plain.gradv(dim, deep, rect(0, 0, 280, 34));
    plain.box(&pale, rect(0, 32, 280, 34));
    lit.gradv(bright, mid, rect(0, 0, 280, 34));
    lit.box(&gold, rect(0, 0, 280, 3));
    lit.box(nullptr, rect(0, 31, 280, 34));
    lit.box(nullptr, rect(0, 0, 3, 34));
    lit.box(nullptr, rect(277, 0, 280, 34));
    images[KIT_PANELROW] = image(row);
    images[KIT_PANELROWNORMAL] = image(plain);
    images[KIT_PANELROWLIT] = image(lit);
    images[KIT_PCALLPREVIEWTOP] = image(pcallpreview(true));
    images[KIT_PCALLPREVIEWBOTTOM] = image(pcallpreview(false));
    images[KIT_PCALLHELP] = image(pcallhelp());
    if (images.size() < size_t(KIT_PCALLHIGHLIGHT) + 1) images.resize(size_t(KIT_PCALLHIGHLIGHT) + 1);
    images[KIT_PCALLDEFFORM] = image(pcallformation(false));
    images[KIT_PCALLOFFFORM] = image(pcallformation(true));
    images[KIT_PCALLDEFPLAY] = image(pcallplays(false));
    images[KIT_PCALLOFFPLAY] = image(pcallplays(true));
    images[KIT_PCALLDEFREADY] = image(pcallready(false));
    images[KIT_PCALLOFFREADY] = image(pcallready(true));
    images[KIT_PCALLFLIP] = image(pcallflip());
    images[KIT_PCALLSCORE] = image(pcallscore());
    images[KIT_PCALLTAG] = image(pcalltag());
    images[KIT_PCALLHIGHLIGHT] = image(pcallhighlight());
}

std::vector<uint8_t> MKDISP_pcalldeclaration() {
    std::vector<uint8_t> out(PCALLDECL_BYTES, 0);
    auto put16at = [&](size_t at, uint16_t value) {
        out[at] = uint8_t(value);
        out[at + 1] = uint8_t(value >> 8);
    };
    put16at(0, PCALLDECL_MARK);
    struct Panel {
        int index;
        uint8_t child;
        int left;
    };
    const Panel panels[] = {
        {PCPANEL_DEFFORM, PCALLCHILD_DEFFORM, PCALLLEFT},        {PCPANEL_DEFPLAY, PCALLCHILD_DEFPLAY, PCALLLEFT},
        {PCPANEL_DEFREADY, PCALLCHILD_DEFREADY, PCALLREADYLEFT}, {PCPANEL_OFFFORM, PCALLCHILD_OFFFORM, PCALLLEFT},
        {PCPANEL_OFFPLAY, PCALLCHILD_OFFPLAY, PCALLLEFT},        {PCPANEL_OFFREADY, PCALLCHILD_OFFREADY, PCALLREADYLEFT},
        {PCPANEL_FLIP, PCALLCHILD_FLIP, PCALLFLIPLEFT},          {PCPANEL_SCORE, PCALLCHILD_SCORE, PCALLSCORELEFT},
    };
    for (const Panel& p : panels) {
        put16at(size_t(2 + 4 * p.index), p.child);
        put16at(size_t(4 + 4 * p.index), uint16_t(p.left));
    }
    put16at(2 + 4 * PCALL_PANELS, PCALLCHILD_TAG);
    put16at(4 + 4 * PCALL_PANELS, PCALLCHILD_HIGHLIGHT);
    put16at(6 + 4 * PCALL_PANELS, PCALLPIC_SCREEN);
    return out;
}

// The diagram colours: 0 the dark field, 1 white, 2 light blue, 3 gold (receivers, their routes and
// the marked player), 4 coral; the rest white.
std::vector<uint8_t> MKDISP_pcallcolours() {
    auto rgb15 = [](int r, int g, int b) { return uint16_t(0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)); };
    std::vector<uint16_t> colours(16, rgb15(245, 245, 245));
    colours[0] = rgb15(10, 16, 34);
    colours[2] = rgb15(150, 200, 255);
    colours[3] = rgb15(240, 190, 50);
    colours[4] = rgb15(250, 120, 100);
    std::vector<uint8_t> out;
    for (uint16_t c : colours) {
        out.push_back(uint8_t(c));
        out.push_back(uint8_t(c >> 8));
    }
    return out;
}

std::vector<uint8_t> MKDISP_bugpicture() {
    constexpr int width = 300, height = 34;
    std::vector<uint16_t> colours;
    std::vector<uint8_t> pixels = bugpixels(width, height, colours);
    return MKPIC_record(width, height, 8, pixels, colours);
}

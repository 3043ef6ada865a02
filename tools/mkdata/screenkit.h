// The screen kit: the image sets of "holding.dat" that menus and overlays are drawn from. Entry 73
// is the front end's current set, 74 the match's, 76 the common set both modes share.
#pragma once
#include "boxartwriter.h"
#include "controlartwriter.h"
#include "hubartwriter.h"
#include "netscreenart.h"

#include <cstdint>
#include <vector>

constexpr uint32_t KIT_FRONTENDSET = 73;
constexpr uint32_t KIT_MATCHSET = 74;
constexpr uint32_t KIT_COMMONSET = 76;

// Common-set images (sub-image references; image id 0x8000 | d << 3).
enum KitImage : uint16_t {
    KIT_EMPTY = 0,
    KIT_PANEL = 1,          // panel with title bar and frame
    KIT_BUTTON = 2,         // state list of the four looks below, hot item 1
    KIT_BUTTONNORMAL = 3,
    KIT_BUTTONHIGHLIGHT = 4,
    KIT_BUTTONPRESSED = 5,
    KIT_BUTTONGREYED = 6,
    KIT_ARROWBUTTON = 7,
    KIT_HELPTEXT = 8,       // the help box's border and its 17 own-text lines
    KIT_CHECKBOX = 9,
    KIT_SCROLLBAR = 10,
    KIT_HIGHLIGHTBAR = 11,
    KIT_SEPARATOR = 12,
    KIT_TEAMCHIP = 13,      // the on-screen display's team-colour pieces (displayart.cpp)
    KIT_TEAMSTRIPE = 14,
    KIT_TEAMEDGE = 15,
    KIT_HIGHLIGHTFRAME = 16,
    KIT_PANELROW = 17,      // state list of the two looks below: a choice row of a panel, plain or lit
    KIT_PANELROWNORMAL = 18,
    KIT_PANELROWLIT = 19,
    KIT_PCALLPREVIEWTOP = 20,     // the play-calling screen's formation preview boxes, the line of
    KIT_PCALLPREVIEWBOTTOM = 21,  // scrimmage at the top (offence) or the bottom (defence)
    KIT_PCALLHELP = 22,           // its practice help strip: the formation panel's own texts 4-6
    KIT_CONTROLS = 23,            // the menu controls' pictures, CtlImage order (controlartwriter.h)
    KIT_CONTROLSLAST = KIT_CONTROLS + CTL_COUNT - 1,
    KIT_BOXART,                   // the boxes' and widgets' pictures, BoxImage order (boxartwriter.h)
    KIT_BOXARTLAST = KIT_BOXART + BOX_COUNT - 1,
    KIT_PCALLDEFFORM,             // the play-calling screen's pieces: each side's formation panel,
    KIT_PCALLOFFFORM,             // play panel and "ready" indicator, the flip indicator, the
    KIT_PCALLDEFPLAY,             // scoreboard strip, a preview's jersey tag and the highlight bar
    KIT_PCALLOFFPLAY,             // (children of the screen's one image, displayart.cpp)
    KIT_PCALLDEFREADY,
    KIT_PCALLOFFREADY,
    KIT_PCALLFLIP,
    KIT_PCALLSCORE,
    KIT_PCALLTAG,
    KIT_PCALLHIGHLIGHT,
    KIT_HUBART,                   // the hub screens' pieces, HubImage order (hubartwriter.h)
    KIT_HUBARTLAST = KIT_HUBART + HUBI_COUNT - 1,
    KIT_NETART,                   // the network screens' pieces, NetImage order (netscreenart.h)
    KIT_NETARTLAST = KIT_NETART + NETI_COUNT - 1,
    KIT_PANELTAB,                 // the play adjustment panel's page tab (panelart.cpp)
    KIT_LOGOCELL,                 // the drag helpers' pieces (dragart.cpp): a logo cell of the drag
    KIT_DIALHANDLE,               // list, the dial's handle (a state list of the two looks after it)
    KIT_DIALHANDLEPLAIN,          // and the dial's button
    KIT_DIALHANDLEPRESSED,
    KIT_DIALBUTTON,
    KIT_COMMONCOUNT
};

// Current-set image ids (both current sets).
constexpr uint16_t KIT_BACKDROPID = 520;  // full-screen half-intensity backdrop
constexpr uint16_t KIT_HELPBOXID = 552;   // backdrop plus the help box
constexpr uint16_t KIT_HELPTEXTID = 8;    // the help box's text panel: its 17 own-text lines
constexpr uint16_t KIT_MENUPANELID = 528; // three-button menu panel (front end set; the match's 528 is the display's)
constexpr uint32_t KIT_HELPLINES = 17;
constexpr uint16_t KIT_LASTCURRENTID = NET_LASTID;  // the last image id of both current sets

// The menu panel's geometry (virtual-screen pixels, relative to the object's position).
constexpr int16_t KIT_MENUX = 170, KIT_MENUY = 90, KIT_MENUW = 300, KIT_MENUH = 300;
constexpr int16_t KIT_BUTTONX = 40, KIT_BUTTONW = 220, KIT_BUTTONH = 44;
constexpr int16_t KIT_BUTTONY[3] = {80, 150, 220};
constexpr int16_t KIT_TITLEH = 40;
constexpr uint8_t KIT_MENUEMBLEM = 35;  // library picture in the panel's title bar
constexpr int16_t KIT_EMBLEMX = 8, KIT_EMBLEMY = 8;

std::vector<uint8_t> MKKIT_commonset();
std::vector<uint8_t> MKKIT_currentset(bool frontend);

// The game teams' art objects: before a match each of the two game teams gets four unlinked
// picture objects (the team picture, a copy of it, the logo from "igt.dat" and the team image),
// destroyed again after it.
//
// A team record keeps them as handles in `art[0..3]`, never as addresses: handle h (1..8) names
// entry h - 1 of this module's object table, entries 0-3 belonging to game team 0 and 4-7 to game
// team 1; 0 is none. TEAM_artobject turns a handle back into the object.
#pragma once
#include <cstdint>

#include "engine/mainloop.h"
#include "league/players.h"
#include "league/rosterfile.h"

struct ObjRecord;

// The entry table of "igt.dat": 6364 entries of 12 bytes.
static constexpr uint32_t IGT_TABLESIZE = 76368;

// Team pictures and images of the archive current while the art is made ("igt.dat" in a match):
// picture TEAM_PICTUREFIRST + u is the picture of team u (u < TEAM_ARTTEAMS), and the image of a team
// is its image index plus TEAM_IMAGEFRONTEND in the front end, plus TEAM_IMAGEMATCH in a match.
static constexpr uint32_t TEAM_PICTUREFIRST = 224;
static constexpr int TEAM_IMAGEFRONTEND = 227, TEAM_IMAGEMATCH = 448;
static constexpr int TEAM_ARTTEAMS = ROSTF_TEAMS + 1;   // the roster file's teams and the extra-player team
static constexpr int TEAM_IMAGES = 40;

// A team's image index: every league team has one of its own; the classic teams share those of
// their era (eight); the extra-player team has its own.
constexpr uint8_t TEAM_imageindex(int team)
{
    return uint8_t(team < LEAGUE_SLOTS ? team : team == TEAM_ARTTEAMS - 1 ? TEAM_IMAGES - 1
                                                                         : LEAGUE_SLOTS + (team - LEAGUE_SLOTS) % 8);
}

// The places of a team's four art objects in `TeamRecord::art`.
enum TeamArtPlace { TEAMART_PICTURE, TEAMART_COPY, TEAMART_LOGO, TEAMART_IMAGE, TEAMART_COUNT };

// The front end's mode function, set by the program at start-up: the front end runs while it is
// the main loop's current mode. Null: the front end never runs.
extern ModeFunction TEAM_frontendmode;

// Render services the art is made with, filled by the program at start-up (render sits above the
// league). Without them no object is made.
struct TeamArtServices {
    // An unlinked picture object of the current font archive's entry, or a copy of `source`.
    ObjRecord* (*makepicture)(uint32_t picture, uint16_t layer, uint32_t flags, ObjRecord* source);
    uint16_t (*currentfont)();
    void (*setfont)(uint16_t archive);
};
extern TeamArtServices teamartservices;
// The flag that makes a picture object a copy of another (its textures shared).
static constexpr uint32_t TEAMART_COPYFLAG = 0x20;

// Makes the four art objects of both game teams; those of an earlier call must have been released.
void TEAM_makeart();
// The number of the team's image picture: its image byte plus 227 while the front end runs, plus
// 448 otherwise.
int TEAM_imageid(uint16_t teamid);
// A picture object of the team's logo from "igt.dat" (opened for the time it takes when it is not
// open); null when the archive can't be opened or the object not made.
ObjRecord* TEAM_logoart(uint16_t teamid);
// Destroys the art objects of both game teams and clears their handles; nothing when none exist.
void TEAM_releaseart();
// The object of an art handle; null for 0, a handle out of range or one already released.
ObjRecord* TEAM_artobject(uint32_t handle);

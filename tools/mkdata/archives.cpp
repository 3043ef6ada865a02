// The archives of our own that later data families extend.
#include "archivewriter.h"
#include "league/teamart.h"
#include "match/introdata.h"
#include "mkdata.h"
#include "scenery.h"
#include "teamlogos.h"

// "igt.dat": the match's team art (logos, uniform images and palettes), with the table size the game
// opens it with (76368 bytes, 6364 entries): the end zones, midfield logos and bowl art (scenery.cpp),
// the teams' logos (teamlogos.cpp); the uniform art comes with the player figures.
static constexpr uint32_t IGTENTRIES = IGT_TABLESIZE / 12;
// "model01.dat": the match's models, field surface and sideline scenery, with the table size the game
// opens it with (8016 bytes, 668 entries): stadiums, surfaces, placement model and ball (scenery.cpp).
static constexpr uint32_t MODEL01ENTRIES = MODEL01_TABLESIZE / 12;

void MK_archives(const MkContext& context) {
    std::vector<MkEntry> igt;
    MKSCENE_igt(igt);
    MKLOGO_addlogos(igt);
    MK_writefile(context.programdir + "igt.dat", MKARC_build(igt, IGTENTRIES));
    std::vector<MkEntry> model01;
    MKSCENE_model01(model01);
    MK_writefile(context.programdir + "model01.dat", MKARC_build(model01, MODEL01ENTRIES));
}

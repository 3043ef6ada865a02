// The archives of our own that later data families extend.
#include "archivewriter.h"
#include "league/teamart.h"
#include "match/introdata.h"
#include "mkdata.h"
#include "playerartwriter.h"

// "igt.dat": the match's team art (logos, uniform images and palettes), with the table size the game
// opens it with (76368 bytes, 6364 entries). Its pictures come with the render subsystem; until
// then the entries are empty.
static constexpr uint32_t IGTENTRIES = IGT_TABLESIZE / 12;
// "model01.dat": the match's models, field surface and sideline scenery, with the table size the game
// opens it with (8016 bytes, 668 entries). Its meshes and images come with the 3D scene; until then
// the entries are empty.
static constexpr uint32_t MODEL01ENTRIES = MODEL01_TABLESIZE / 12;

void MK_archives(const MkContext& context) {
    std::vector<MkEntry> igt(IGTENTRIES), model01(MODEL01ENTRIES);
    MK_playerart(igt, model01);
    MK_writefile(context.programdir + "igt.dat", MKARC_build(igt, IGTENTRIES));
    MK_writefile(context.programdir + "model01.dat", MKARC_build(model01, MODEL01ENTRIES));
}

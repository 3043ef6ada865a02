// The archives of our own that later data families extend.
#include "archivewriter.h"
#include "flicwriter.h"
#include "league/teamart.h"
#include "match/introdata.h"
#include "render/pix01anims.h"
#include "mkdata.h"

// "pix01.dat": the picture archive of the front end and the start-up picture, with the table size
// the game opens it with (6408 bytes, 534 entries). Its pictures (262-269 for the start-up picture,
// 287, 303, ...) are written by the picture family; until then those entries are empty. Its FLIC
// animations are written here.
static constexpr uint32_t PIX01ENTRIES = 6408 / 12;
// "igt.dat": the match's team art (logos, uniform images and palettes), with the table size the game
// opens it with (76368 bytes, 6364 entries). Its pictures come with the render subsystem; until
// then the entries are empty.
static constexpr uint32_t IGTENTRIES = IGT_TABLESIZE / 12;
// "model01.dat": the match's models, field surface and sideline scenery, with the table size the game
// opens it with (8016 bytes, 668 entries). Its meshes and images come with the 3D scene; until then
// the entries are empty.
static constexpr uint32_t MODEL01ENTRIES = MODEL01_TABLESIZE / 12;

void MK_archives(const MkContext& context) {
    std::vector<MkEntry> pix01(PIX01_LOADINGANIMNEXT + 1);
    pix01[PIX01_SPINNINGBALL] = {MKFLIC_file(MKFLIC_spinningball()), true};
    std::vector<std::vector<uint8_t>> loading = MKFLIC_continued(MKFLIC_loadinganim(), 12);
    pix01[PIX01_LOADINGANIM] = {loading[0], true};
    pix01[PIX01_LOADINGANIMNEXT] = {loading[1], true};
    MK_writefile(context.programdir + "pix01.dat", MKARC_build(pix01, PIX01ENTRIES));
    MK_writefile(context.programdir + "igt.dat", MKARC_build({}, IGTENTRIES));
    MK_writefile(context.programdir + "model01.dat", MKARC_build({}, MODEL01ENTRIES));
}

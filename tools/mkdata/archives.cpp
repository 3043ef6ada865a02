// The archives of our own that later data families extend.
#include "archivewriter.h"
#include "coinart.h"
#include "effectartwriter.h"
#include "league/teamart.h"
#include "match/introdata.h"
#include "mkdata.h"
#include "playerartwriter.h"
#include "scenery.h"
#include "teamlogos.h"

// "igt.dat": the match's team art (logos, uniform images and palettes), with the table size the game
// opens it with (76368 bytes, 6364 entries): the end zones, midfield logos and bowl art (scenery.cpp),
// the teams' logos, pictures and images (teamlogos.cpp) and the uniform art (playerglyphs.cpp).
static constexpr uint32_t IGTENTRIES = IGT_TABLESIZE / 12;
// "model01.dat": the match's models, field surface and sideline scenery, with the table size the game
// opens it with (8016 bytes, 668 entries): stadiums, surfaces, placement model and ball
// (scenery.cpp); the player figures' meshes, glyphs, palettes and images (playerglyphs.cpp).
static constexpr uint32_t MODEL01ENTRIES = MODEL01_TABLESIZE / 12;

// Several writers fill one archive; each entry has one of them as its owner.
static void mergeinto(std::vector<MkEntry>& into, std::vector<MkEntry>& from, const char* archive) {
    if (from.size() > into.size()) into.resize(from.size());
    for (size_t i = 0; i < from.size(); ++i) {
        if (from[i].data.empty()) continue;
        if (!into[i].data.empty()) MK_fail(std::string(archive) + " entry " + std::to_string(i) + " is written twice");
        into[i] = std::move(from[i]);
    }
}

void MK_archives(const MkContext& context) {
    std::vector<MkEntry> scene, logos, pictures, players(IGTENTRIES), igt;
    std::vector<MkEntry> scenemodels, playermodels(MODEL01ENTRIES), model01;
    MKSCENE_igt(scene);
    MKLOGO_addlogos(logos);
    MKLOGO_addteampictures(pictures);
    MKSCENE_model01(scenemodels);
    MK_playerart(players, playermodels);
    mergeinto(igt, scene, "igt.dat");
    mergeinto(igt, logos, "igt.dat");
    mergeinto(igt, pictures, "igt.dat");
    mergeinto(igt, players, "igt.dat");
    mergeinto(model01, scenemodels, "model01.dat");
    mergeinto(model01, playermodels, "model01.dat");
    std::vector<MkEntry> effects;
    MKEFFECT_model01(effects);
    mergeinto(model01, effects, "model01.dat");
    std::vector<MkEntry> coin;
    MKCOIN_model01(coin);
    mergeinto(model01, coin, "model01.dat");
    MK_writefile(context.programdir + "igt.dat", MKARC_build(igt, IGTENTRIES));
    MK_writefile(context.programdir + "model01.dat", MKARC_build(model01, MODEL01ENTRIES));
}

#include "dressing_fixture.h"

#include "league/players.h"
#include "ui/portraits.h"

#include <filesystem>

namespace {

class Portraits : public DressingFrame {
protected:
    ObjRecord* entries[4] = {};
    KitPictures table{{4, entries}, entries};

    void SetUp() override {
        DressingFrame::SetUp();
        std::filesystem::create_symlink(std::filesystem::path(TOLVAR_BUILD_DIR) / "portrait.dat", teams() / "portrait.dat");
    }
    // Runs the loader's steps until its entry is in memory and its picture made.
    static void settle(PortraitRef& ref) {
        for (int i = 0; i < 3 && ref.loader; i++) {
            GS_animstep(ref.loader, ref.loader->wanted);
            ARC_waitidle(0);
        }
    }
};

TEST_F(Portraits, TheFrontEndOpensTheArchiveWithTheFirstAndClosesItWithTheLast) {
    PortraitRef a{}, b{};
    ASSERT_TRUE(openportrait(&a, 1, &table, KIT_PICTUREBASE + 1));
    ASSERT_TRUE(openportrait(&b, 2, &table, KIT_PICTUREBASE + 2));
    EXPECT_EQ(PORTRAIT_opencount(), 2);
    const uint16_t archive = PORTRAIT_archive();
    ASSERT_NE(archive, ARC_NONE);
    EXPECT_EQ(ARC_findopen(PORTRAIT_FILE), archive);
    settle(a);
    settle(b);
    ASSERT_NE(entries[1], nullptr);
    ASSERT_NE(entries[2], nullptr);
    EXPECT_GT(imagedata(entries[1])->width, 0);
    // Another player's portrait replaces it; an id past the archive's entries shows nothing.
    const uint16_t past = uint16_t(ARC_entrycount(archive));
    setportrait(&a, past);
    settle(a);
    EXPECT_EQ(entries[1], nullptr);
    EXPECT_EQ(a.loader->entry, -1);
    setportrait(&a, 1);
    settle(a);
    EXPECT_NE(entries[1], nullptr);
    closeportrait(&a);
    EXPECT_EQ(a.loader, nullptr);
    EXPECT_EQ(entries[1], nullptr);
    EXPECT_EQ(ARC_findopen(PORTRAIT_FILE), archive) << "one portrait still open";
    closeportrait(&b);
    closeportrait(&b);   // a closed ref is left alone
    EXPECT_EQ(PORTRAIT_opencount(), 0);
    EXPECT_EQ(ARC_findopen(PORTRAIT_FILE), ARC_NONE);
}

TEST_F(Portraits, OutsideTheFrontEndOnlyAnOpenArchiveIsRead) {
    uiservices.frontend = [] { return false; };
    PortraitRef ref{};
    EXPECT_FALSE(openportrait(&ref, 1, &table, KIT_PICTUREBASE));
    EXPECT_EQ(ref.loader, nullptr);
    EXPECT_EQ(PORTRAIT_opencount(), 0);
    // The match opened it itself: the portrait reads it and leaves it open.
    const uint16_t archive = ARC_open(PORTRAIT_FILE, PORTRAIT_TABLESIZE);
    ASSERT_NE(archive, ARC_NONE);
    ASSERT_TRUE(openportrait(&ref, 1, &table, KIT_PICTUREBASE));
    EXPECT_EQ(PORTRAIT_archive(), archive);
    closeportrait(&ref);
    EXPECT_EQ(ARC_findopen(PORTRAIT_FILE), archive);
    ARC_close(archive);
}

TEST_F(Portraits, APlayersPortraitIdIsBigEndianAtByte44) {
    PlayerEntry player{};
    player.portrait[0] = 0, player.portrait[1] = 3;
    PortraitRef ref{};
    ASSERT_TRUE(openportraitbyplayer(&ref, &player, &table, KIT_PICTUREBASE));
    EXPECT_EQ(ref.loader->wanted, 3);
    setportraitbyplayer(&ref, nullptr);
    EXPECT_EQ(ref.loader->wanted, 0);
    player.portrait[0] = 1, player.portrait[1] = 0;   // 256
    setportraitbyplayer(&ref, &player);
    EXPECT_EQ(ref.loader->wanted, 256 < int(ARC_entrycount(PORTRAIT_archive())) ? 256 : -1);
    closeportrait(&ref);
}

}  // namespace

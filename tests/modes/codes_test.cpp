// Secret codes: unlocking and switching, when a code is in force, the team codes, the stored
// "CODE" item through the settings, and the notices of codes that challenge points unlock.
#include "codes_fixture.h"

#include "modes/codenotices.h"

#include "../fuzz/netfeed.h"
#include "net/net.h"
#include "net/sessionlayer.h"

#include <set>
#include <string>
#include <vector>

namespace {

using Codes = CodesWorld;

// The table walks the borders: codes up to 55 are switched on by the unlock itself, 56 to 81 are
// unlocked but stay off, and numbers outside 0 to 81 are ignored.
TEST_F(Codes, UnlockSwitchesOnOnlyStadiumAndTeamCodes)
{
    struct Case { int code; bool unlocked, active; } cases[] = {
        {0, true, true},   {10, true, true},  {15, true, true},  {30, true, true},  {55, true, true},
        {56, true, false}, {60, true, false}, {81, true, false}, {-1, false, false}, {82, false, false},
        {95, false, false}, {96, false, false}, {1000, false, false},
    };
    for (const Case& c : cases) {
        codesets = CodeSets{};
        CODE_unlock(c.code);
        EXPECT_EQ(CODE_isunlocked(c.code), c.unlocked) << c.code;
        EXPECT_EQ(CODE_isactive(c.code), c.active) << c.code;
        // Code 82 would be bit 18 of the third word, which exists in storage, so a false answer
        // alone would not reveal a stray bit. Comparing the whole structure does.
        if (!c.unlocked) {
            const CodeSets empty{};
            EXPECT_EQ(std::memcmp(&codesets, &empty, sizeof empty), 0) << c.code << " changed the sets";
        }
    }
    codesets = CodeSets{};
    CODE_unlock(60);
    CODE_setactive(60, 1);
    EXPECT_TRUE(CODE_isactive(60));
    CODE_setactive(60, 0);
    EXPECT_FALSE(CODE_isactive(60));
    EXPECT_TRUE(CODE_isunlocked(60));
    CODE_setactive(82, 1);
    CODE_setactive(-5, 1);
    // Word 2 is where a wrongly accepted 82 would land. The unlocked code 60 lives in word 1 and
    // does not disturb these checks.
    EXPECT_EQ(codesets.active[2], 0u);
    EXPECT_EQ(codesets.active[0], 0u);
}

TEST_F(Codes, InForceByPlaceAndTracking)
{
    const int user = profile(0);
    ASSERT_GE(user, 0);
    // Code 30 is a team code and comes on with its unlock; code 60 is a game changer and needs the
    // separate switch below.
    CODE_unlock(30);
    CODE_unlock(60);
    CODE_setactive(60, 1);
    // One row differs: tracking in a local match suspends the game changer 60 but leaves the team
    // code 30 in force. In the menus tracking makes no difference.
    struct Case { const char* where; bool menus, tracking; bool code60, code30; } cases[] = {
        {"menus", true, false, true, true},
        {"menus while a game is tracked", true, true, true, true},
        {"local match", false, false, true, true},
        {"local match, tracked", false, true, false, true},
    };
    for (const Case& c : cases) {
        // Tracking left over from the row before must end first. It is then started in match mode,
        // and the menu rows change the mode afterwards, which gives the case of menus open over a
        // tracked game.
        CHAL_end();
        currentmode = matchmode;
        if (c.tracking) {
            ASSERT_TRUE(track(0)) << c.where;
        }
        if (c.menus) currentmode = runfrontend;
        EXPECT_EQ(CODE_isactive(60), c.code60) << c.where;
        EXPECT_EQ(CODE_isactive(30), c.code30) << c.where;
    }
    // While a network session exists no code is in force in a match, tracked or not; the menus still
    // show the switches.
    CHAL_end();
    // Code 16 is the code of team 155. It is unlocked here so that the refusal below comes from
    // the session and not from a locked code.
    CODE_unlock(16);
    NET_init();
    NET_testsession(SESS_create(netfeed::create(), true), 4, true);
    ASSERT_EQ(NET_isstate(1), 1);
    currentmode = matchmode;
    // Nobody is tracked at this point, and the same codes were in force in the untracked local
    // match above, so the session alone accounts for these results.
    EXPECT_FALSE(CODE_isactive(60)) << "network match";
    EXPECT_FALSE(CODE_isactive(30)) << "network match";
    EXPECT_FALSE(CODE_teamallowed(155)) << "network match";
    currentmode = runfrontend;
    EXPECT_TRUE(CODE_isactive(60)) << "menus during a network session";
    NET_shutdown();
    currentmode = matchmode;
    // No code is switched on again after the shutdown: the session hid the switches without
    // clearing them.
    EXPECT_TRUE(CODE_isactive(60)) << "after the session";
}

TEST_F(Codes, TeamCodes)
{
    EXPECT_TRUE(CODE_teamallowed(1)) << "a team without a code";
    EXPECT_FALSE(CODE_teamallowed(155));
    CODE_unlock(16);
    EXPECT_TRUE(CODE_teamallowed(155));
    // A team follows the switch, not the unlock. Code 16 stays unlocked here, yet its team is
    // refused.
    CODE_setactive(16, 0);
    EXPECT_FALSE(CODE_teamallowed(155));
    // the last team code, and an unlock by team
    EXPECT_FALSE(CODE_teamallowed(128));
    CODE_unlockteam(128);
    EXPECT_TRUE(CODE_isunlocked(55));
    EXPECT_TRUE(CODE_teamallowed(128));
    // Team 1 has no code, so unlocking it must leave every bit as it was.
    const CodeSets before = codesets;
    CODE_unlockteam(1);
    EXPECT_EQ(std::memcmp(&codesets, &before, sizeof before), 0);
}

TEST_F(Codes, StoredItemAndSettingsRoundTrip)
{
    CODE_unlock(33);
    CODE_save();
    uint8_t item[CODE_ITEMSIZE];
    storeditem(item);
    // The item holds three words of unlocked bits, then three of active bits. Code 33 is bit 1 of
    // the second word in its group (33 - 32 = 1), value 2, and as a team code it appears in both
    // groups.
    const uint32_t expected[6] = {0, 2, 0, 0, 2, 0};
    for (int w = 0; w < 6; w++) EXPECT_EQ(le32(item + 4 * w), expected[w]) << "word " << w;

    CODE_unlock(0);
    CODE_unlock(70);
    CODE_setactive(81, 1);
    // The sets are cleared between saving and loading, so a match can come only from the store.
    // Code 70 is unlocked but off, which would show up a mix-up of the two groups.
    const CodeSets saved = codesets;
    saveusersettings();
    codesets = CodeSets{};
    loadusersettings();
    EXPECT_EQ(std::memcmp(&codesets, &saved, sizeof saved), 0);

    // codes 82..95 in a stored item are dropped on load
    uint8_t raw[CODE_ITEMSIZE] = {};
    // Offset 8 is the third unlocked word and offset 20 the third active word. Their upper two
    // bytes are bits 16 to 31, and 64 + 16 = 80.
    raw[8 + 2] = 0xFF, raw[8 + 3] = 0xFF, raw[20 + 2] = 0xFF, raw[20 + 3] = 0xFF;   // bits 80..95
    ASSERT_TRUE(SAVE_writeblock(raw, SAVE_settingsslot, "CODE"));
    CODE_load();
    // Bits 16 and 17 survive, which are codes 80 and 81.
    EXPECT_EQ(codesets.unlocked[2], 0x30000u);
    EXPECT_EQ(codesets.active[2], 0x30000u);
    EXPECT_TRUE(CODE_isunlocked(81));
    EXPECT_FALSE(CODE_isunlocked(82));

    CODE_reset();
    // There is no CODE_save before this read, so the zeros show that CODE_reset writes the item
    // itself.
    storeditem(item);
    for (int w = 0; w < 6; w++) EXPECT_EQ(le32(item + 4 * w), 0u);
    EXPECT_FALSE(CODE_isunlocked(81));

    // without a settings slot the sets load empty
    CODE_unlock(5);
    // The slot number is kept and put back right after the load, because the later steps and
    // TearDown work with the same store.
    const int slot = SAVE_settingsslot;
    SAVE_settingsslot = -1;
    CODE_load();
    SAVE_settingsslot = slot;
    EXPECT_FALSE(CODE_isunlocked(5));

    // resetting the settings locks every code, in memory as well as in the stored item
    CODE_unlock(20);
    CODE_setactive(60, 1);
    CODE_save();
    resetusersettings();
    EXPECT_FALSE(CODE_isunlocked(20));
    EXPECT_FALSE(CODE_isactive(60));
    storeditem(item);
    for (int w = 0; w < 6; w++) EXPECT_EQ(le32(item + 4 * w), 0u);
}

// ---- unlock notices ----

struct Shown { std::string word, name; };

// Closes every box the check opens with OK, noting each one's texts.
std::vector<Shown> closeall()
{
    std::vector<Shown> shown;
    // Finishing a box can open the next one, so the loop runs until none is left. The guard allows
    // one box more than there are codes, which keeps an endless series from hanging the test.
    for (int guard = 0; guard < CODE_COUNT + 1 && MSGBOX_isactive(); guard++) {
        const MsgBoxDesc* box = MSGBOX_shown();
        EXPECT_STREQ(box->lines[0], "TOLVAR CHALLENGE CODE UNLOCKED:");
        EXPECT_STREQ(box->buttons[0], "OK");
        EXPECT_EQ(box->buttons[1], nullptr);
        // The texts are copied into strings before the box is finished, since finishing it moves
        // the series on.
        shown.push_back({box->lines[1], box->lines[2]});
        MSGBOX_finish(0);
    }
    return shown;
}

TEST_F(Codes, NoticesOneAfterAnotherInCodeOrder)
{
    const int user = profile(0);
    PROF_record(user)->bytes[PROFO_COUNT] = 70;   // the pairs at 20, 40 and 70: codes 0, 57, 25
    // The result is 1 when a series of notices is running after the call and 0 when there is
    // nothing to show.
    EXPECT_EQ(CODE_checkunlocks(), 1);
    ASSERT_TRUE(MSGBOX_isactive());
    // the first box stays until it is closed
    EXPECT_EQ(std::string(MSGBOX_shown()->lines[2]).rfind("STADIUM: ", 0), 0u);
    std::vector<Shown> shown = closeall();
    // The points earn codes 0, 57 and 25 in that order, but the boxes follow the code numbers: 0,
    // 25, 57.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].name, "STADIUM: OPENS HARBOR LIGHTS BOWL.");
    EXPECT_EQ(shown[1].name.rfind("CLASSIC TEAM: THE ", 0), 0u) << shown[1].name;
    EXPECT_EQ(shown[2].name, "IRON MEN: NO PLAYER IS HURT DURING A GAME.") << "code 57";
    for (const Shown& s : shown) EXPECT_TRUE(s.word.size() >= 4 && s.word != TEXT_FALLBACK) << s.word;
    EXPECT_NE(shown[0].word, shown[1].word);
    EXPECT_FALSE(MSGBOX_isactive());
    EXPECT_TRUE(CODE_isunlocked(0) && CODE_isunlocked(25) && CODE_isunlocked(57));
    EXPECT_FALSE(CODE_isactive(57)) << "a game changer is earned switched off";
    // a second check finds nothing new
    EXPECT_EQ(CODE_checkunlocks(), 0);
    EXPECT_FALSE(MSGBOX_isactive());
}

TEST_F(Codes, ACheckDuringASeriesStartsNoSecondOne)
{
    const int user = profile(0);
    PROF_record(user)->bytes[PROFO_COUNT] = 20;   // code 0
    EXPECT_EQ(CODE_checkunlocks(), 1);
    ASSERT_TRUE(MSGBOX_isactive());
    PROF_record(user)->bytes[PROFO_COUNT] = 70;   // codes 25 and 57 while the first box is open
    // The call reports the series already running. A second series would repeat notices, and the
    // count of three below would not hold.
    EXPECT_EQ(CODE_checkunlocks(), 1);
    std::vector<Shown> shown = closeall();
    ASSERT_EQ(shown.size(), 3u) << "the running series goes on to the later codes";
    EXPECT_EQ(shown[2].name, "IRON MEN: NO PLAYER IS HURT DURING A GAME.");
    // the texts were registered once and are gone with the series
    EXPECT_STRNE(TEXT_decode(TEXT_ref(NOTICE_NAMEKEY, 1), 1), "STADIUM: OPENS HARBOR LIGHTS BOWL.");
}

TEST_F(Codes, ACodeUnlockedAndSavedBeforeGetsNoNotice)
{
    const int user = profile(2);
    // The same three codes are earned as with controller slot 0, here by a profile on slot 2. Code
    // 25 is already unlocked, which leaves two notices.
    PROF_record(user)->bytes[PROFO_COUNT] = 70;
    CODE_unlock(25);   // typed on the code screen earlier
    CODE_save();
    EXPECT_EQ(CODE_checkunlocks(), 1);
    std::vector<Shown> shown = closeall();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].name, "STADIUM: OPENS HARBOR LIGHTS BOWL.");
    EXPECT_EQ(shown[1].name, "IRON MEN: NO PLAYER IS HURT DURING A GAME.");
    // the saved item holds the state before the check
    uint8_t item[CODE_ITEMSIZE];
    storeditem(item);
    // Code 0 was unlocked by the check and would add bit 0 if the item had been saved after it.
    EXPECT_EQ(le32(item), 1u << 25);
}

TEST_F(Codes, NothingEarnedShowsNothingAndStillSaves)
{
    profile(0);
    // The test itself never saves this unlock, so bit 3 in the stored item has to come from the
    // check.
    CODE_unlock(3);
    EXPECT_EQ(CODE_checkunlocks(), 0);
    EXPECT_FALSE(MSGBOX_isactive());
    uint8_t item[CODE_ITEMSIZE];
    storeditem(item);
    EXPECT_EQ(le32(item), 1u << 3);
}

TEST_F(Codes, ANoticeRecordBeyondTheLastCodeEndsTheSeries)
{
    // a record whose next code is past 81 (or whose saved copy claims bits above 81) shows nothing
    auto* notice = static_cast<CodeNotice*>(MEM_alloc(0, sizeof(CodeNotice)));
    ASSERT_NE(notice, nullptr);
    std::memset(notice, 0, sizeof *notice);
    // The zeroed record lists no code as known, so 81 would count as new if the search reached it.
    // Starting at 82 passes it by.
    CODE_unlock(81);
    notice->next = 82;
    CODE_unlocknotice(notice, 0);
    EXPECT_FALSE(MSGBOX_isactive());
}

TEST_F(Codes, WordsAndNamesInTheTextLibrary)
{
    int opened = 0;
    // The library may already be open. The flag tells whether this call opened it, and the test
    // closes it at the end only in that case.
    const uint16_t library = ARC_openshared("textlib.dat", 21 * 12, &opened);
    ASSERT_NE(library, ARC_NONE);
    ASSERT_EQ(TEXT_register(library, NOTICE_WORDENTRY, NOTICE_WORDKEY), 1);
    ASSERT_EQ(TEXT_register(library, NOTICE_NAMEENTRY, NOTICE_NAMEKEY), 1);
    std::set<std::string> words;
    for (int code = 0; code < CODE_COUNT; code++) {
        // Texts count from 1 and codes from 0, so code 0 has text 1 and code 81 has text 82.
        const std::string word = TEXT_decode(TEXT_ref(NOTICE_WORDKEY, uint32_t(code + 1)), 1);
        const std::string name = TEXT_decode(TEXT_ref(NOTICE_NAMEKEY, uint32_t(code + 1)), 1);
        EXPECT_TRUE(words.insert(word).second) << "code " << code << " repeats the word " << word;
        EXPECT_GE(word.size(), 4u) << code;
        // The length must stay below the buffer size, not equal it, to leave room for the
        // terminating zero.
        EXPECT_LT(name.size(), size_t(NOTICE_TEXTSIZE)) << name;
        const char* kind = code < CODE_FIRSTTEAM ? "STADIUM: OPENS " : code < CODE_FIRSTCHANGER ? "CLASSIC TEAM: THE " : "";
        EXPECT_EQ(name.rfind(kind, 0), 0u) << "code " << code << ": " << name;
        EXPECT_NE(name.find(':'), std::string::npos) << name;
    }
    // Text 60 belongs to code 59, by the same shift of one.
    EXPECT_EQ(std::string(TEXT_decode(TEXT_ref(NOTICE_NAMEKEY, 60), 1)), "BUTTERFINGERS: FUMBLES ARE EIGHT TIMES LIKELIER.");
    // Both keys refer to the library, so they are released before it may be closed.
    TEXT_unregister(NOTICE_WORDKEY, 1);
    TEXT_unregister(NOTICE_NAMEKEY, 1);
    if (opened) ARC_close(library);
}

}  // namespace

// Phrase scripts, variant groups, name lookups and the commentary tables of entry 0.
#include "scene/phrases.h"

#include "commentary_fixture.h"

#include <map>

namespace {

using Words = std::vector<uint16_t>;

// Adds nothing to CommentaryTest; it only gives these tests a suite name of their own.
class PhraseScripts : public CommentaryTest {};

TEST_F(PhraseScripts, VariantGroupsNeverRepeatTheLastPick) {
    // Group 2 (fourth-and-inches) has three variants, group 0 two.
    ASSERT_EQ(commentvariantcount(0), 2);
    ASSERT_EQ(commentvariantcount(2), 3);
    // Two variants that may not repeat can only alternate, so the sequence is fixed once the first
    // pick is known, whatever stream 3 holds.
    for (int32_t expected : {1, 0, 1, 0, 1}) EXPECT_EQ(pickcommentvariant(0), expected);
    // The start value -1 equals no pick, so the first comparison passes for any result.
    int32_t last = -1, seen[3] = {};
    for (int i = 0; i < 300; ++i) {
        const int32_t r = pickcommentvariant(2);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 3);
        EXPECT_NE(r, last);
        last = r;
        ++seen[r];
    }
    // An even share would be 100 of the 300 picks; the bound of 50 leaves room for chance but
    // catches a variant that hardly comes up.
    for (int32_t n : seen) EXPECT_GT(n, 50);
    // Groups that cannot be picked answer 0 without a draw on stream 3.
    for (int32_t group : {62, 97, 139, 274, -1, VARIANT_GROUPS}) {
        const uint32_t before = RandStreams[3];
        EXPECT_EQ(pickcommentvariant(group), 0) << group;
        EXPECT_EQ(RandStreams[3], before) << group;
    }
}

TEST_F(PhraseScripts, ChancesContinueOrFollowOnTheirDraws) {
    // The two limits are read differently. PH_CHANCE 20 still continues on a draw of 20 and stops
    // on 21, so the limit is included; PH_CHANCEFOLLOW 25 follows on 24 but not on 25, so there it
    // is excluded. A failed chance drops the phrase, while a failed follow still plays it.
    struct Case {
        Words script;
        uint32_t draw;
        bool played, follows;
    } cases[] = {
        {{PH_CHANCE, 20, 3000, PH_PLAY}, 0, true, false},
        {{PH_CHANCE, 20, 3000, PH_PLAY}, 20, true, false},
        {{PH_CHANCE, 20, 3000, PH_PLAY}, 21, false, false},
        {{PH_CHANCE, 20, 3000, PH_PLAY}, 99, false, false},
        {{3000, PH_CHANCEFOLLOW, 25, 1960, 55, PH_PLAY}, 24, true, true},
        {{3000, PH_CHANCEFOLLOW, 25, 1960, 55, PH_PLAY}, 25, true, false},
    };
    PhraseArgs args{};
    for (const Case& c : cases) {
        // The state makes the next draw out of 100 equal c.draw. It is put into stream 3 right
        // before the call, so no other draw can come in between.
        const uint32_t state = stateforrange(100, c.draw);
        stopallmusic();
        const std::vector<std::string> said = traced([&] {
            RandStreams[3] = state;
            EXPECT_EQ(playphrase(c.script, args), c.played ? PHRASE_PLAYED : PHRASE_NOTHING);
        });
        ASSERT_FALSE(said.empty()) << c.draw;
        EXPECT_EQ(said.back().find(" play clips=3000") != std::string::npos, c.played) << said.back();
        // The follow-on is traced ahead of the play line, so it is looked for in the first line.
        // The match stops after 196, which accepts the base clip 1960 and its variants up to 1969.
        const bool follows = !said.empty() && said.front().find("follow clips=196") != std::string::npos;
        EXPECT_EQ(follows, c.follows) << c.draw;
    }
}

TEST_F(PhraseScripts, APauseQueuesTwoSequencesWithTheSameDelay) {
    // The 7 is the delay that both sequences must carry, in the word after their CLIP_LISTSIZE
    // clips.
    PhraseArgs args{nullptr, nullptr, 0, 7};
    // PH_VARIANT takes a base clip and a group and adds the pick to the base. PH_PAUSE closes the
    // first sequence, and the words after it fill the second.
    const Words script = {PH_VARIANT, 5610, 308, PH_PAUSE, 2326, 309, PH_QUEUE};
    EXPECT_EQ(playphrase(script, args), PHRASE_QUEUED);
    const ClipQueue& q = clipqueueview();
    ASSERT_EQ(q.pendingcount, 2);
    for (int i = 0; i < 2; ++i) {
        // Each sequence holds one clip, so -1 ends the list at index 1.
        EXPECT_EQ(q.pending[i].words[1], -1);
        EXPECT_EQ(q.pending[i].words[CLIP_LISTSIZE], 7);
    }
    // The ranges allow six variants: picks 0 to 5 give 5610 to 5615 here and 2326 to 2331 below.
    EXPECT_GE(q.pending[0].words[0], 5610);
    EXPECT_LT(q.pending[0].words[0], 5616);
    EXPECT_GE(q.pending[1].words[0], 2326);
    EXPECT_LT(q.pending[1].words[0], 2332);
}

TEST_F(PhraseScripts, SpoiledScriptsSayNothing) {
    PhraseArgs none{};
    PhraseArgs withplayer{reinterpret_cast<PlayerRec*>(player(0, 1)), nullptr, 0, 1};
    // A script is played whole or not at all: nine clips fit, while a tenth, a missing operand or
    // a missing player drops the clips already gathered too. Only the words above the end code are
    // passed over, with the rest still played.
    struct Case {
        const char* what;
        Words script;
        const PhraseArgs* args;
        PhraseResult result;
    } cases[] = {
        {"no end word", {3000, 3001}, &none, PHRASE_NOTHING},
        {"operand past the end", {3000, PH_VARIANT, 5610}, &none, PHRASE_NOTHING},
        {"a tenth clip", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, PH_PLAY}, &none, PHRASE_NOTHING},
        {"nine clips", {1, 2, 3, 4, 5, 6, 7, 8, 9, PH_PLAY}, &none, PHRASE_PLAYED},
        {"name without a player", {PH_NAMEA, 3089, PH_PLAY}, &none, PHRASE_NOTHING},
        {"jersey without a player", {260, PH_JERSEY, PH_PLAY}, &none, PHRASE_NOTHING},
        {"name of a player", {PH_NAMEA, 3089, PH_PLAY}, &withplayer, PHRASE_PLAYED},
        {"words above the end skipped", {0x8015, 0xFFFF, 3000, PH_PLAY}, &none, PHRASE_PLAYED},
    };
    for (const Case& c : cases) {
        stopallmusic();
        const std::vector<std::string> said = traced([&] { EXPECT_EQ(playphrase(c.script, *c.args), c.result) << c.what; });
        const bool played = !said.empty() && said.back().find(" play ") != std::string::npos;
        EXPECT_EQ(played, c.result == PHRASE_PLAYED) << c.what;
        // Neither a dropped script nor a played one may leave clips in the list, or they would run
        // into the next phrase.
        EXPECT_EQ(clipqueueview().listcount, 0) << c.what;
    }
    // The player's name is speech id 2's clip.
    stopallmusic();
    // Speech ids start after clip 3819, so id 2 gives 3819 + 2 = 3821.
    EXPECT_EQ(clips(traced([&] { playphrase(Words{PH_NAMEA, 3089, PH_PLAY}, withplayer); })),
              (std::vector<int32_t>{3821, 3089}));
}

// The sink lambda captures nothing, so the lines it collects need a place outside the test.
std::vector<std::string> debuglines;

TEST_F(PhraseScripts, NamesByTheirSpeechIdsOrJerseys) {
    // Ids 1 to 900 give 3819 + id and 4710 + id, so 890 gives 4709 and 5600. Other ids fall back
    // to the jersey, 2833 + number and 2734 + number: jersey 12 gives 2845 and 2746. Id 0 falls
    // back silently, while an id above 900 also writes three debug lines.
    struct Case {
        uint16_t id;
        uint8_t jersey;
        int32_t name, second;
        size_t debug;
    } cases[] = {
        {1, 12, 3820, 4711, 0}, {890, 12, 4709, 5600, 0}, {900, 12, 4719, 5610, 0},
        {0, 12, 2845, 2746, 0}, {901, 12, 2845, 2746, 3}, {0xFFFF, 0, 2833, 2734, 3},
    };
    DBG_setsink([](const char* text) { debuglines.push_back(text); });
    // The record and the roster entry stand for the same player, so a change to the entry must
    // show in lookups through the record.
    PlayerRec* p = &recs[1][4];
    PlayerEntry& e = TEAM_data(1)->players[4];
    for (const Case& c : cases) {
        PLAYER_setspeech(e, c.id);
        e.jersey = c.jersey;
        debuglines.clear();
        EXPECT_EQ(_GetPlNameBOS(p), c.name) << c.id;
        // Counted before the other lookups run, so the lines are those of _GetPlNameBOS alone.
        EXPECT_EQ(debuglines.size(), c.debug) << c.id;
        EXPECT_EQ(GetPlNameBOSrec(e), c.name) << c.id;
        EXPECT_EQ(GetPlName2(p), c.second) << c.id;
        EXPECT_EQ(jerseyclip(p), 29 + c.jersey);
    }
    PLAYER_setspeech(e, 901);
    e.jersey = 12;
    debuglines.clear();
    _GetPlNameBOS(p);
    // The sink is taken out before the ASSERT below, which would leave the test at once and keep
    // it installed.
    DBG_setsink(nullptr);
    ASSERT_EQ(debuglines.size(), 3u);
    EXPECT_NE(debuglines[0].find("bad roster file cmt name 901"), std::string::npos);
    EXPECT_NE(debuglines[1].find("Team: 7, jersey: 12"), std::string::npos) << debuglines[1];
    EXPECT_EQ(_GetPlNameBOS(nullptr), -1);
    EXPECT_EQ(_GetPlNameBOS(&gamestate.officials[0]), -1);
}

TEST_F(PhraseScripts, TeamClipsByTheTables) {
    // Low ids are plain offsets: team 3 gives 2642 + 3, 2674 + 3 and 299 + 3. Further up the three
    // part ways: 150 has a city and a team clip but no nickname, 160 only a team clip (299 + 160),
    // and 224 none.
    struct Case {
        int32_t team;
        int32_t nick, city, clip;
    } cases[] = {
        {3, 2645, 2677, 302}, {0, 2642, 2674, 299}, {150, -1, 2705, 449}, {160, -1, -1, 459},
        {195, 2647, 2679, 427}, {221, -1, -1, 428}, {224, -1, -1, -1}, {-1, -1, -1, -1},
    };
    setteams(195, 7);
    for (const Case& c : cases) {
        EXPECT_EQ(teamnickclip(c.team, 0), c.nick) << c.team;
        EXPECT_EQ(teamcityclip(c.team, 0), c.city) << c.team;
        EXPECT_EQ(teamclip(c.team), c.clip) << c.team;
    }
    // A custom team has no name clips.
    const uint16_t saved = RosterState.teamcount;
    // With 100 teams, ids from 100 up count as custom. The count is global, so it is put back
    // afterwards; EXPECT rather than ASSERT makes sure that line is reached.
    RosterState.teamcount = 100;
    EXPECT_FALSE(teamhasnameclip(120));
    EXPECT_TRUE(teamhasnameclip(99));
    RosterState.teamcount = saved;
}

TEST_F(PhraseScripts, EntryZeroIsCheckedBeforeUse) {
    const std::vector<uint8_t> good = MKCOMMENT_table(TEST_commentary());
    ASSERT_TRUE(PHRASE_loadtables(good));
    EXPECT_EQ(factcount(), int32_t(TEST_commentary().facts.size()));
    // Valid facts run from 0 to factcount() - 1, so the count itself is the first index outside.
    EXPECT_EQ(factkind(factcount()), -1);
    EXPECT_EQ(factkind(-1), -1);
    for (int32_t g : {62, 97, 138, 139, 274}) EXPECT_EQ(commentvariantcount(g), 1) << g;
    const int32_t hits[8] = {3, 4, 2, 2, 2, 4, 2, 4};
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(commentvariantcount(174 + i), hits[i]);
    // The groups' sizes as a whole: how many groups have 1, 2, 3 ... variants.
    std::map<int32_t, int32_t> sizes;
    for (int32_t g = 0; g < VARIANT_GROUPS; ++g) ++sizes[commentvariantcount(g)];
    // The five groups of one are the five checked above, and the entries add up to 395 groups.
    const std::map<int32_t, int32_t> spread = {{1, 5},  {2, 111}, {3, 108}, {4, 49}, {5, 36},  {6, 30},
                                               {7, 13}, {8, 15},  {9, 7},   {10, 5}, {11, 3},  {12, 2},
                                               {13, 2}, {14, 1},  {15, 1},  {17, 3}, {18, 2},  {21, 2}};
    EXPECT_EQ(sizes, spread);
    // The four magic bytes are followed by one signed byte per group and an end byte. So 4 + 10 is
    // the count of group 10, where 0xFE reads as -2, and 4 + VARIANT_GROUPS is the end byte.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
    } cases[] = {
        {"cut short", [](std::vector<uint8_t>& b) { b.pop_back(); }},
        {"longer", [](std::vector<uint8_t>& b) { b.push_back(0); }},
        {"no header", [](std::vector<uint8_t>& b) { b.resize(100); }},
        {"fact count past the data", [](std::vector<uint8_t>& b) { b[PHRASE_tablesize(0) - 1] = 0xFF; }},
        {"a negative count", [](std::vector<uint8_t>& b) { b[4 + 10] = 0xFE; }},
        {"no end of the counts", [](std::vector<uint8_t>& b) { b[4 + VARIANT_GROUPS] = 3; }},
        {"another magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        c.spoil(bad);
        EXPECT_FALSE(PHRASE_loadtables(bad)) << c.what;
        // A refused table must not leave the good one in force: counts and facts drop to 0, and
        // team 3 gets the bare base clip 2642 instead of 2645.
        EXPECT_EQ(commentvariantcount(2), 0) << c.what;
        EXPECT_EQ(teamnickclip(3, 0), 2642) << c.what;
        EXPECT_EQ(factcount(), 0) << c.what;
    }
    // A group of one variant is never picked (its redraw would not end).
    std::vector<uint8_t> odd = good;
    odd[4 + 2] = 1;
    ASSERT_TRUE(PHRASE_loadtables(odd));
    PHRASE_initvariants();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pickcommentvariant(2), 0);
}

TEST_F(PhraseScripts, TheOpeningGroupGrowsWithTheHomeTeam) {
    // Teams 31 and 150 show the basic size of 45; other home teams add their own variants, from 2
    // for team 19 to 6 for team 6.
    struct Case {
        int32_t team, count;
    } cases[] = {{0, 48}, {6, 51}, {10, 51}, {19, 47}, {20, 51}, {30, 48}, {31, 45}, {150, 45}};
    for (const Case& c : cases) {
        setteams(c.team, 7);
        // The size of group 138 is worked out here from the teams, so this has to follow setteams;
        // the loaded table itself says 1.
        PHRASE_initvariants();
        EXPECT_EQ(commentvariantcount(138), c.count) << c.team;
    }
}

}  // namespace

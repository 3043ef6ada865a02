// The commentary events, game situations and set pieces, read from the trace of what was said.
#include "scene/commentary.h"

#include "commentary_fixture.h"
#include "assign/playbook_fixture.h"
#include "engine/objects.h"
#include "presentation/matchsounds.h"

#include <algorithm>
#include <set>

namespace {

// Sets up game state, sends events to the commentary and judges the trace lines that come back,
// not sound. A call wrapped in traced yields text such as "event=2.28 play clips=...";
// commentplayerevent shows its first two arguments there, commentgameevent shows 100 and its kind.
// The tests work on shared globals: ball, gamestate, PlayFlags, the random stream RandStreams[3]
// and the music queue. So a test calls stopallmusic where earlier speech could block the next
// line, sends game event 5 where it needs a new play, and seeds the stream where the outcome hangs
// on a draw.
constexpr int32_t YARD = 1 << 20;

class CommentaryEvents : public CommentaryTest {};

// Matches any part of a line, so a text ending in the middle of a clip list, such as
// "clips=248,42", also accepts longer numbers and further clips. An empty trace gives false.
bool has(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

TEST_F(CommentaryEvents, APenaltySkipsThePlaysNextLineOnce) {
    // A halfback's run: play event 28 speaks when the ball lies wide of the centre line.
    ball.spotx = 25 * YARD;
    // The events take their arguments as intptr_t, and a player travels as the address of his
    // record; player(0, 1) is side 0, slot 1.
    const intptr_t back = player(0, 1);
    const auto penalty = traced([&] { commentplayerevent(1, 9, player(1, 3)); });
    // The streamed fallback prints an empty string when nothing was traced, so a failure never
    // reads element 0 of an empty vector.
    ASSERT_TRUE(has(penalty, "event=1.9 play clips=248,42")) << (penalty.empty() ? "" : penalty[0]);
    EXPECT_TRUE(COMMENT_penaltysaid());
    // Ends the penalty's speech first, so that the silence checked next comes from the flag and
    // not from a line still playing.
    stopallmusic();
    // The skipped line uses the flag up: this call says nothing and clears it, and the same call
    // made again below speaks.
    EXPECT_TRUE(traced([&] { commentplayerevent(2, 28, back); }).empty());
    EXPECT_FALSE(COMMENT_penaltysaid());
    stopallmusic();
    // The range 669 to 673 is checked on the last clip alone; whatever the line says before it is
    // left open.
    const std::vector<int32_t> second = clips(traced([&] { commentplayerevent(2, 28, back); }));
    ASSERT_FALSE(second.empty());
    EXPECT_GE(second.back(), 669);
    EXPECT_LE(second.back(), 673);
    // The result banner's line stays silent while the flag is set, and does not clear it.
    commentplayerevent(1, 9, player(1, 3));
    stopallmusic();
    EXPECT_TRUE(traced([&] { commentplayerevent(2, 2, 30, player(0, 0), player(0, 3)); }).empty());
    EXPECT_TRUE(COMMENT_penaltysaid());
}

TEST_F(CommentaryEvents, PracticeSaysNothingAndDrawsNothing) {
    mode = 13;
    // A line whose chance fails is silent too, but its draw moves the stream. Comparing the stream
    // word shows that practice stops the events before any draw, so commentary cannot shift later
    // random results there.
    const uint32_t before = RandStreams[3];
    const auto said = traced([&] {
        // Sweeps the same event kinds as the archive test at the end of the file: 0 to 24, 1 to
        // 49, four downs and game events 1 to 37.
        for (int32_t kind = 0; kind <= 24; ++kind) commentplayerevent(1, kind, player(1, 2), 1, 0);
        for (int32_t kind = 1; kind <= 49; ++kind) commentplayerevent(2, kind, 30, player(0, 1), player(0, 3));
        for (int32_t down = 0; down < 4; ++down) commentplayerevent(0, down, 10, 35);
        for (int32_t kind = 1; kind <= 37; ++kind) commentgameevent(kind, player(0, 1), player(1, 2));
    });
    // The front line is read only when the check fails, and then the vector holds at least one
    // line.
    EXPECT_TRUE(said.empty()) << said.front();
    EXPECT_EQ(RandStreams[3], before);
}

TEST_F(CommentaryEvents, RefereeCallsStillPlayWithTheCommentarySwitchOff) {
    // The first argument is the commentary switch. The other two stay as they are in the call that
    // turns it on again, so the switch is the one thing that differs.
    setclipsettings(0, 127, 60);
    const auto music = traced([&] { commentplayerevent(1, 9, player(1, 3)); }, " music ");
    // Has to stop the test when it fails, because music[0] is read next. Either of the two
    // sequences is a valid call.
    ASSERT_EQ(music.size(), 1u);
    EXPECT_TRUE(music[0].find("sequence=303") != std::string::npos || music[0].find("sequence=305") != std::string::npos)
        << music[0];
    setclipsettings(1, 127, 60);
}

TEST_F(CommentaryEvents, TheSnapClearsThePerPlayFlags) {
    // After these two events at least one per-play flag is up, which is what makes the later clear
    // result mean something; without them the check after the snap would pass on an untouched
    // state.
    commentgameevent(33, 0, 0);
    commentgameevent(18, 3, 0);
    EXPECT_FALSE(COMMENT_perplayclear());
    // Game event 5 is the snap. Other tests send it for this effect, to start a case as a new
    // play.
    commentgameevent(5, 0, 0);
    EXPECT_TRUE(COMMENT_perplayclear());
}

TEST_F(CommentaryEvents, TheBallEventSilencesTheNextFirstDownLine) {
    // The first-down line follows a ball event of the play; game event 33 silences it.
    commentgameevent(18, 3, 0);
    const auto spoken = traced([&] { commentplayerevent(2, 11, 1, player(0, 3)); });
    EXPECT_TRUE(has(spoken, "event=2.11 play clips=2999")) << (spoken.empty() ? "" : spoken[0]);
    // Starts the second half from a clean play. It then repeats the first half with game event 33
    // added, so the lost line can be put down to that event alone.
    commentgameevent(5, 0, 0);
    stopallmusic();
    commentgameevent(18, 3, 0);
    commentgameevent(33, 0, 0);
    EXPECT_TRUE(traced([&] { commentplayerevent(2, 11, 1, player(0, 3)); }).empty());
}

// A kick reaching the posts is called for what it did: good, no good from each kicking spot, or off
// an upright, in both commentary styles (the lines once said "The kick is away." as a field goal
// went through, so no field goal was ever called good).
TEST_F(CommentaryEvents, AKickAtThePostsIsCalledGoodNoGoodOrOffThePost) {
    // One kick per row. The never text matters because "good" is also found inside "no good": the
    // arcade row for a good kick would pass on a miss without it. For a kick off the post,
    // forbidding "good" rules out both calls at once.
    struct Case {
        const char* what;
        int32_t a;        // 0 good, 1 missed, 2 off the post
        // Down 0 is the extra point; the field goals are tried on down 4.
        int16_t down;
        // Counted from midfield, with negative values in the kicker's own half: 48 is two yards
        // short of 50, and -40 is a kick from far out.
        int32_t spot;     // yards
        bool arcadestyle;
        std::vector<const char*> words;   // one of them is said
        const char* never;                // and this is not
    } cases[] = {
        {"field goal good", 0, 4, 20, false, {"is good"}, "no good"},
        {"extra point good", 0, 0, 48, false, {"is good"}, "no good"},
        {"missed from close in", 1, 4, 35, false, {"no good", "miss"}, nullptr},
        {"missed from their half", 1, 4, 15, false, {"no good", "miss"}, nullptr},
        {"missed from his own half", 1, 4, -5, false, {"no good", "miss"}, nullptr},
        {"off the post", 2, 4, 20, false, {"post", "upright"}, "good"},
        {"arcade good", 0, 4, 20, true, {"good"}, "no good"},
        {"arcade missed close in", 1, 4, 35, true, {"no good", "miss", "wide"}, nullptr},
        {"arcade missed far out", 1, 4, -40, true, {"short", "no good", "leg"}, nullptr},
        {"arcade off the post", 2, 4, 20, true, {"post", "doink", "upright"}, "good"},
    };
    // Goes from a clip number back to the words the builder voices for it, in lower case so that
    // the start of a sentence matches too. An unknown clip gives an empty string, which adds
    // nothing to the text and so cannot satisfy the words check.
    auto textof = [](int32_t clip) {
        for (const MkClipLine& line : TEST_commentary().clips)
            if (line.entry == clip) {
                std::string text = line.text;
                // The parameter is unsigned char because std::tolower is undefined for negative
                // values, which a plain char can hold.
                std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
                return text;
            }
        return std::string();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fixed start states make the drawn variants the same in each run, and all rows go through
        // the same six.
        for (uint32_t state = 1; state <= 6; ++state) {   // each variant of a group
            arcademode = uint8_t(c.arcadestyle);
            gamestate.down = c.down;
            ball.spoty = c.spot * YARD;
            RandStreams[3] = state;
            commentgameevent(5, 0, 0);   // a new play
            // Whatever the new play itself set off is stopped here, outside the trace, so the list
            // below holds the kick's call alone.
            stopallmusic();
            const std::vector<int32_t> said = clips(traced([&] { commentgameevent(18, c.a, 0); }));
            ASSERT_FALSE(said.empty());
            std::string text;
            // Joins the clips in the order they are said, so the wanted word may stand in any part
            // of the call.
            for (int32_t clip : said) text += textof(clip) + " ";
            EXPECT_TRUE(std::any_of(c.words.begin(), c.words.end(), [&](const char* w) { return text.find(w) != std::string::npos; }))
                << "said: " << text;
            if (c.never) {
                EXPECT_EQ(text.find(c.never), std::string::npos) << "said: " << text;
            }
        }
    }
    // Back to the normal style, as the loop ends on arcade rows.
    arcademode = 0;
}

TEST_F(CommentaryEvents, PassesIntoTheDeepBandTakeTheirOwnClip) {
    struct Case {
        int32_t y;  // sixteenths of a yard
        bool deep;
    } cases[] = {{783, false}, {784, true}, {900, true}, {960, true}, {961, false}, {200, false}};
    for (const Case& c : cases) {
        ball.targetx = 0;
        // A shift of 16 turns sixteenths of a yard into the ball's units, where a yard is 1 << 20.
        // So 784 is 49 yards and 960 is 60, and both ends belong to the deep band: 783 and 961
        // fall just outside.
        ball.targety = c.y << 16;
        flushmusiccues();
        const std::vector<int32_t> said = clips(traced([&] { commentgameevent(7, player(0, 0), player(0, 3)); }));
        ASSERT_EQ(said.size(), 1u) << c.y;
        // Compares two truth values, so it works both ways: a deep target must take a clip from
        // 3393 to 3395 and any other target must not.
        EXPECT_EQ(said[0] >= 3393 && said[0] <= 3395, c.deep) << c.y << " gave " << said[0];
    }
}

TEST_F(CommentaryEvents, DownAndDistanceCalls) {
    struct Case {
        // Downs count from 0, so {0, 10} is first and ten. Distances of 0 and below have lines of
        // their own: on down 3 a distance of 0 takes one of 998 to 1000, while -1 takes 1001.
        int32_t down, togo;
        std::set<int32_t> clips;
    } cases[] = {
        {2, 10, {979}}, {2, 15, {969}}, {3, -1, {1001}}, {0, 10, {946}}, {0, 5, {947}}, {0, 7, {1002}},
        {1, 0, {964, 965}}, {3, 0, {998, 999, 1000}}, {1, 4, {954}}, {2, 30, {980}}, {3, 12, {1005}},
    };
    for (const Case& c : cases) {
        stopallmusic();
        const std::vector<int32_t> said = clips(traced([&] { commentplayerevent(0, c.down, c.togo, 35); }));
        ASSERT_FALSE(said.empty()) << c.down << " and " << c.togo;
        // Only the first clip is the down and distance call; a yard line may follow it, depending
        // on the draw.
        EXPECT_TRUE(c.clips.count(said[0])) << c.down << " and " << c.togo << " gave " << said[0];
    }
    // The yard line follows on draws under 51, never for the 10.
    struct Spot {
        // The expected clip is the spot plus 2944: 11 gives 2955 and 50 gives 2994. A clip of -1
        // marks a spot that must get no yard line.
        int32_t spot, clip;
    } spots[] = {{11, 2955}, {35, 2979}, {50, 2994}, {1, 2945}, {10, -1}, {0, -1}};
    for (const Spot& s : spots) {
        stopallmusic();
        // Finds a stream state whose draw out of 100 comes to 30, which is under 51, so the yard
        // line is due and its absence for 10 and 0 is down to the spot.
        const uint32_t state = stateforrange(100, 30);
        const auto lines = traced([&] {
            // Seeded inside the traced call, directly before the event, so the event's own draw is
            // the first one taken from this state.
            RandStreams[3] = state;
            commentplayerevent(0, 1, 10, s.spot);
        });
        if (s.clip < 0) {
            // "clips=29" is a prefix that covers the whole run of yard line clips, 2945 to 2994,
            // so no neighbouring spot can slip in unnoticed.
            EXPECT_FALSE(has(lines, "queue 25 clips=29")) << s.spot;
        } else {
            EXPECT_TRUE(has(lines, "queue 25 clips=" + std::to_string(s.clip))) << s.spot;
        }
    }
}

TEST_F(CommentaryEvents, SpokenNumbers) {
    struct Case {
        int32_t n;
        // The flag selects another reading of the same number: 100 takes clip 3756 with it and
        // 3757 without.
        bool more;
        // A number past a hundred is split in two, hundreds first: 217 gives 3760 and then 3590.
        // An empty list means the number is outside 0 to 299 and nothing may be queued, as for 300
        // and -1.
        std::vector<int32_t> clips;
    } cases[] = {
        {217, true, {3760, 3590}}, {100, false, {3757}}, {100, true, {3756}}, {42, false, {3641}},
        {150, true, {3758, 3656}}, {0, true, {3556}}, {299, false, {3761, 3755}}, {300, true, {}}, {-1, true, {}},
    };
    for (const Case& c : cases) {
        // saynumber adds to the clip list being built, so the list is emptied first; otherwise the
        // clips of the case before would still stand in front.
        clearmusicqueue();
        saynumber(c.n, c.more);
        const ClipQueue& q = clipqueueview();
        // Copies just the first listcount entries, the part of the list in use.
        EXPECT_EQ(std::vector<int32_t>(q.list, q.list + q.listcount), c.clips) << c.n;
    }
    clearmusicqueue();
}

TEST_F(CommentaryEvents, TheOpeningIsSkippedForCustomAndUnnamedTeams) {
    struct Case {
        // Either side alone is enough to drop the opening, so the unfit id is tried in both
        // places. With teamcount at 100, id 120 is a custom team, while 58 lies below the limit
        // and is refused on other grounds.
        int32_t t0, t1;
        bool spoken;
    } cases[] = {{3, 7, true}, {58, 7, false}, {3, 170, false}, {120, 7, false}, {3, 120, false}, {30, 0, true}};
    const uint16_t saved = RosterState.teamcount;
    RosterState.teamcount = 100;  // ids from 100 are custom teams
    for (const Case& c : cases) {
        setteams(c.t0, c.t1);
        stopallmusic();
        const auto music = traced([&] { commentopening(1); }, " music ");
        EXPECT_EQ(!music.empty(), c.spoken) << c.t0 << " against " << c.t1;
        if (!music.empty()) {
            EXPECT_TRUE(music[0].find(",") != std::string::npos);
        }
    }
    // The roster is shared state, so its real team count goes back.
    RosterState.teamcount = saved;
}

TEST_F(CommentaryEvents, TheOpeningPlays90TicksAfterTheFirstMusicStop) {
    startcommentdelay();
    EXPECT_EQ(COMMENT_openingcountdown(), 90);
    // One step takes frameticks off the countdown: 90 less 4 leaves 86.
    frameticks = 4;
    commentdelaystep();
    // Starting again while the countdown runs must not put it back to 90, since the music can stop
    // more than once before the opening is due.
    startcommentdelay();
    EXPECT_EQ(COMMENT_openingcountdown(), 86);
    // Starts at 1 for the step already taken above. From 86, 21 steps of 4 leave 2 and the 22nd
    // reaches the end, which makes 23 in all.
    int32_t steps = 1;
    const auto music = traced([&] {
        // The limit of 100 steps turns a countdown that never ends into a failed check, not a
        // hanging test.
        while (COMMENT_openingcountdown() > 0 && steps < 100) {
            commentdelaystep();
            ++steps;
        }
    }, " music ");
    EXPECT_EQ(steps, 23);
    ASSERT_EQ(music.size(), 1u);
    EXPECT_NE(music[0].find("sequence=47"), std::string::npos) << music[0];
}

TEST_F(CommentaryEvents, PlayerArgumentsThatAreNoPlayersSayNothing) {
    // A penalty names its player; numbers and officials' records in its place say nothing.
    for (intptr_t value : {intptr_t(0), intptr_t(1), intptr_t(-1), reinterpret_cast<intptr_t>(&gamestate.officials[1])}) {
        stopallmusic();
        EXPECT_TRUE(traced([&] { commentplayerevent(1, 9, value); }).empty()) << value;
    }
    // Time-outs of a side outside 0..1 and coin tosses with a bad value say nothing.
    stopallmusic();
    EXPECT_TRUE(traced([&] {
                    commentplayerevent(1, 22, 2);
                    commentplayerevent(1, 20, 1, 7);
                }).empty());
}

// The read before the snap names the offence's formation by its play slot's kind, or the defence's
// by its coverage kind; every line it says is one the builder voices.
TEST_F(CommentaryEvents, ThePreSnapReadNamesTheFormations) {
    using namespace playfixture;
    auto named = [](uint8_t flags, const char* formation) {
        // The flags argument is the slot's kind. A slot's place in the list is its number, which
        // the cases below use: "EMPTY" is slot 4 with kind 3.
        MkSlot s = slot(flags);
        s.formation = formation;
        return s;
    };
    Bytes offence = MKPB_buildbook(book({named(0, "I FORM"), named(0, "PRO SET"), named(1, "ONE BACK"), named(2, "HEAVY"),
                                         named(3, "EMPTY"), named(4, "UNBALANCED")},
                                        {}));
    // All five slots share one formation name, so a difference between their lines can come only
    // from the kind. Kind 0 stands last, as slot 4, the one for which no defence line is expected.
    Bytes defence = MKPB_buildbook(book({named(1, "4-3"), named(2, "4-3"), named(3, "4-3"), named(4, "4-3"), named(0, "4-3")}, {}));
    hand(0, offence);
    hand(1, defence);
    recs[0][5].formationpos = 4;
    recs[0][6].formationpos = 4;  // with slot 4's player: three tight ends
    std::set<int32_t> voiced;
    for (const MkClipLine& line : TEST_commentary().clips) voiced.insert(line.entry);
    struct Case {
        // Slots index the two books above. An empty set means that side has no line for the slot,
        // so in the first row all remarks must be about the offence and in the second all about
        // the defence.
        int16_t offenceslot, defenceslot;
        std::set<int32_t> offencelines, defencelines;  // the closing clips each read may end with
    } cases[] = {
        {0, 4, {3262, 3263, 3264}, {}},
        {1, 0, {}, {3310, 3311, 3312, 3313, 3314}},
        {2, 1, {3238, 3239, 3246, 3247, 3248, 3249}, {3304, 3305, 3306, 3307, 3308, 3309}},
        {3, 2, {3231, 3232, 3233, 3234, 3235, 3236}, {3315, 3316, 3317}},
        {4, 3, {3230}, {3318, 3319, 3320, 3321}},
        {5, 3, {3237}, {3318, 3319, 3320, 3321}},
    };
    for (const Case& c : cases) {
        TEAM_data(0)->playslot = c.offenceslot;
        TEAM_data(1)->playslot = c.defenceslot;
        std::set<int32_t> last;
        // Each read says one of several lines by chance, so forty reads are made and their closing
        // clips are gathered before judging.
        for (int i = 0; i < 40; ++i) {
            const auto lines = traced([&] { commentgameevent(2, 0, 0); });
            for (const std::string& line : lines) {
                if (line.find("event=100.2 play") == std::string::npos) continue;
                const std::vector<int32_t> said = clips({line});
                ASSERT_FALSE(said.empty());
                for (int32_t clip : said) EXPECT_TRUE(voiced.count(clip)) << clip << " is not voiced";
                // Keeps the closing clip, since that is the one the case's sets list; the clips
                // before it are only checked for being voiced.
                last.insert(said.back());
            }
        }
        std::set<int32_t> allowed = c.offencelines;
        allowed.insert(c.defencelines.begin(), c.defencelines.end());
        // Nothing outside the two sets may close a read. The checks after it cover the other
        // direction, that a side with lines is really heard.
        for (int32_t clip : last) EXPECT_TRUE(allowed.count(clip)) << "slots " << c.offenceslot << "/" << c.defenceslot << " said " << clip;
        // Both halves speak over forty reads when both have a line.
        auto any = [&](const std::set<int32_t>& of) {
            return std::any_of(of.begin(), of.end(), [&](int32_t clip) { return last.count(clip) > 0; });
        };
        if (!c.offencelines.empty()) {
            EXPECT_TRUE(any(c.offencelines)) << c.offenceslot;
        }
        if (!c.defencelines.empty()) {
            EXPECT_TRUE(any(c.defencelines)) << c.defenceslot;
        }
    }
    // Takes the books away from both sides again, because they were made for this test.
    PLAYBK_setbuffer(nullptr, 0, 0, false, 0);
    PLAYBK_setbuffer(nullptr, 0, 1, false, 0);
}

// Both ends count as inside, one clip in the range is enough, and an empty list gives false.
bool within(const std::vector<int32_t>& said, int32_t low, int32_t high) {
    return std::any_of(said.begin(), said.end(), [&](int32_t c) { return c >= low && c <= high; });
}

TEST_F(CommentaryEvents, AKickersForcedHitOnTheCarrierIsAHardHitOncePerPlay) {
    ObjRecord body{};
    PlayFlags = PLAYFLAG_BALLLIVE;
    PlayerRec& carrier = recs[1][1];
    gamestate.ballcarrier = &carrier;
    // Makes slot 5 of side 0 the kicker. The hits below differ only in whether the attacker is
    // this player or slot 3, so the position is what decides the remark.
    TEAM_data(0)->players[5].position = uint8_t(POS_K);
    auto forcedhit = [&] {
        // Moves the clock on before each hit, so that no two hits fall on the same frame.
        framecounter += 100;
        return traced([&] { MSND_hit(&body, 30, 0, 1); });
    };
    carrier.attacker = &recs[0][3];
    EXPECT_TRUE(forcedhit().empty()) << "a hit by another player";
    carrier.attacker = &recs[0][5];
    const auto first = forcedhit();
    EXPECT_TRUE(within(clipsof(first, "event=100.27 play clips="), 3141, 3144)) << (first.empty() ? "" : first[0]);
    // With the first remark stopped, the silence that follows can come only from the once per play
    // rule.
    stopallmusic();
    EXPECT_TRUE(forcedhit().empty()) << "once per play";
    commentgameevent(5, 0, 0);
    stopallmusic();
    EXPECT_TRUE(within(clipsof(forcedhit(), "event=100.27 play clips="), 3141, 3144)) << "the next play";
    // Clears both links into the player records, so that nothing run later still sees a carrier or
    // an attacker.
    carrier.attacker = nullptr;
    gamestate.ballcarrier = nullptr;
}

TEST_F(CommentaryEvents, TheTackleLinesOfAFreshCarrierWaitForHisTime) {
    // Game event 14 after game event 8, at least 240 ticks on: variants 1 and 3 of its group speak of
    // a carrier who has had the ball a while, so they wait for 300 ticks of his carry.
    PlayerRec& carrier = recs[0][1];
    gamestate.ballcarrier = &carrier;
    carrier.prevy = 10 * YARD;
    // One value on each side of the 300 tick limit: the late lines must be missing at 100 and must
    // turn up at 400.
    for (int32_t ticks : {100, 400}) {
        gamestate.carrierticks = ticks;
        std::set<int32_t> said;
        // Sixty plays give the random choice room to reach each variant, as the checks look at
        // what was said over the whole run.
        for (int i = 0; i < 60; ++i) {
            commentgameevent(5, 0, 0);
            commentgameevent(8, player(0, 1), 0);
            stopallmusic();
            // Puts 300 ticks between game events 8 and 14, more than the 240 that the line needs.
            // This is the frame clock; the carrier's own time is carrierticks, set above.
            framecounter += 300;
            for (int32_t clip : clipsof(traced([&] { commentgameevent(14, player(0, 1), player(1, 4)); }), "event=100.14 "))
                said.insert(clip);
        }
        // Clips 3533 to 3536 are variants 0 to 3 of the group, so 3534 and 3536 are the two that
        // wait.
        const bool late = said.count(3534) || said.count(3536);
        EXPECT_EQ(late, ticks >= 300) << ticks;
        // The other two variants have no waiting time and must be heard in both runs; without this
        // check a silent event would pass at 100 ticks.
        EXPECT_TRUE(said.count(3533) || said.count(3535)) << ticks;
    }
    gamestate.carrierticks = 0;
    gamestate.ballcarrier = nullptr;
}

TEST_F(CommentaryEvents, TheSnapRemarkOnTheDefenceNeedsADefenderUpAtTheLine) {
    // The defence lines up 5 yards off the ball; a linebacker (depth kind 13) or a lineman (10-12)
    // walks up to the line.
    for (PlayerRec& d : recs[1]) d.prevy = 5 * YARD;
    struct Case {
        int32_t slot;  // the defender at the line, -1 none
        bool remark;
    } cases[] = {{-1, false}, {10, false}, {6, true}};
    // Gives slot 6 the linebacker's depth kind. Slot 10 gets no such kind here, so his walk up to
    // the line shows that distance alone does not bring the remark.
    recs[1][6].formationpos = 13;
    for (const Case& c : cases) {
        if (c.slot >= 0) recs[1][c.slot].prevy = YARD;
        bool remark = false;
        for (int i = 0; i < 2; ++i) {
            stopallmusic();
            // The same low draw, 5 out of 100, is forced for all cases, so the remark's chance
            // does not decide between them.
            const uint32_t state = stateforrange(100, 5);
            remark = remark || within(clipsof(traced([&] {
                                                   RandStreams[3] = state;
                                                   commentgameevent(5, 0, 0);
                                               }),
                                              "event=100.5 play"),
                                      3459, 3463);
        }
        EXPECT_EQ(remark, c.remark) << c.slot;
        // Sends the defender back to 5 yards, so the next case has just its own man at the line.
        if (c.slot >= 0) recs[1][c.slot].prevy = 5 * YARD;
    }
}

TEST_F(CommentaryEvents, AResultLineForAPassCaughtShortOfItsTarget) {
    // A deep throw 20 yards downfield, a gain of 12: caught 6 yards short of the target the receiver
    // came back for it; caught at the target the gain is a plain one; a ball that was tipped gets no
    // yardage line.
    struct Case {
        // Read against the target at 20 yards: 14 is 6 short and makes a comeback, while 17 is
        // only 3 short and still gets the plain line.
        int32_t caught;     // yards of the catch from the line of scrimmage
        uint32_t flags;
        bool comeback, plain;
    } cases[] = {{14, 0, true, false}, {20, 0, false, true}, {17, 0, false, true}, {14, PLAYFLAG_BALLTOUCHED, false, false}};
    for (const Case& c : cases) {
        bool comeback = false, plain = false;
        // Results are gathered over four plays, so one play without the line does not decide the
        // case.
        for (int i = 0; i < 4; ++i) {
            commentgameevent(5, 0, 0);
            stopallmusic();
            PlayFlags = c.flags;
            ball.targetx = 0;
            ball.targety = 20 * YARD;
            commentgameevent(7, player(0, 0), 0);
            // Follows the order of a real play: snap, throw with its target, catch, then the
            // result event that compares the two spots.
            ballcatchspot[1] = c.caught * YARD;
            flushmusiccues();
            const auto lines = traced([&] { commentplayerevent(2, 2, 12, player(0, 0), player(0, 3)); });
            // A comeback counts only when both parts come from the same result, the queued line
            // and the clip that follows it.
            comeback = comeback || (within(clipsof(lines, "event=2.2 queue 5 clips="), 677, 679) &&
                                    within(clipsof(lines, "event=2.2 follow clips="), 1067, 1069));
            plain = plain || within(clipsof(lines, "event=2.2 queue 5 clips="), 1910, 1913);
            PlayFlags = 0;
        }
        EXPECT_EQ(comeback, c.comeback) << c.caught;
        EXPECT_EQ(plain, c.plain) << c.caught;
    }
    ballcatchspot[1] = 0;
}

TEST_F(CommentaryEvents, TheRefereesCallWaitsForTheBallToStayWithTheOffence) {
    // A change of possession and a turnover are each set alone, so each must silence the call by
    // itself. The new series row shows that an outcome flag as such does not.
    struct Case {
        uint32_t playflags;
        int16_t outcome;
        bool called;
    } cases[] = {{0, 0, true}, {PLAYFLAG_POSSCHANGED, 0, false}, {0, OUTCOME_TURNOVER, false}, {0, OUTCOME_NEWSERIES, true}};
    for (const Case& c : cases) {
        PlayFlags = c.playflags;
        gamestate.outcome.flags = c.outcome;
        stopallmusic();
        const auto music = traced([&] { commentplayerevent(1, 9, player(1, 3)); }, " music ");
        // "sequence=30" is a prefix that fits both of the referee's sequences for this penalty,
        // 303 and 305.
        EXPECT_EQ(has(music, "sequence=30"), c.called) << c.playflags << "/" << c.outcome;
    }
    PlayFlags = 0;
    gamestate.outcome.flags = 0;
}

// The clock remark the sound cues' step sends, stepped as the match steps it.
class CommentaryClockRemark : public CommentaryTest {};

// Counts lines, not occurrences: each comparison adds 0 or 1, so a line holding the text twice
// still counts once.
int32_t count(const std::vector<std::string>& lines, const std::string& text) {
    int32_t n = 0;
    for (const std::string& line : lines) n += line.find(text) != std::string::npos;
    return n;
}

TEST_F(CommentaryClockRemark, TheClockRemarkComesOnceWhileTheOffenceSets) {
    PlayFlags = PLAYFLAG_PRESNAP | PLAYFLAG_GAMECLOCK | PLAYFLAG_PLAYCLOCK;
    gamestate.playclock = 20;
    const auto lines = traced([&] {
        COMMENT_clockremark();
        gamestate.playclock = 15;
        COMMENT_clockremark();
        // Frees the speech before the third step, so the count of one rests on the remark's own
        // rule and not on a line still in the way.
        stopallmusic();
        gamestate.playclock = 9;
        COMMENT_clockremark();
    });
    ASSERT_EQ(count(lines, "event=100.29 "), 1);
    const std::vector<int32_t> said = clips(lines);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0] == 3214 || said[0] == 3215) << said[0];
    // The next play may say it again; a stopped game clock never.
    PlayFlags = PLAYFLAG_BALLLIVE;
    // This step with the ball live stands for the play in between, after which the remark is
    // allowed again.
    COMMENT_clockremark();
    stopallmusic();
    PlayFlags = PLAYFLAG_PRESNAP | PLAYFLAG_PLAYCLOCK;
    EXPECT_EQ(count(traced([&] { COMMENT_clockremark(); }), "event=100.29"), 0);
    // The play clock is still 9 from above and only the game clock's flag is added, so that flag
    // explains the silence just before and the remark now.
    PlayFlags |= PLAYFLAG_GAMECLOCK;
    EXPECT_EQ(count(traced([&] { COMMENT_clockremark(); }), "event=100.29 play"), 1);
}

TEST_F(CommentaryClockRemark, PracticeSendsNothing) {
    mode = 13;
    gamestate.ballcarrier = &recs[0][1];
    const uint32_t before = RandStreams[3];
    EXPECT_TRUE(traced([&] {
                    // Tries two states: a live ball past the line with a carrier, then a set
                    // offence with 5 on the play clock, when a match would allow a remark. As
                    // above, an unchanged stream shows that no draw was made.
                    PlayFlags = PLAYFLAG_BALLLIVE | PLAYFLAG_CROSSEDLINE;
                    COMMENT_clockremark();
                    PlayFlags = PLAYFLAG_PRESNAP | PLAYFLAG_GAMECLOCK | PLAYFLAG_PLAYCLOCK;
                    gamestate.playclock = 5;
                    COMMENT_clockremark();
                }).empty());
    EXPECT_EQ(RandStreams[3], before);
}

// Lists the sequencer will not take are traced with the reason (over the builder's archive, so a
// sequence really plays).
class CommentaryDrops : public CommentaryTest {
    bool wholearchive() const override { return true; }
};

TEST_F(CommentaryDrops, DroppedListsSayWhy) {
    // A sequence playing: the next list at once is lost, and so is a follow-up.
    commentplayerevent(1, 9, player(1, 3));
    // The drops below are expected with the reason "playing", which holds only if the sequence has
    // really started.
    ASSERT_TRUE(SND_speechplaying());
    auto lines = traced([&] {
        commentplayerevent(1, 1, player(1, 3));
        commentsummaryline(4);
    });
    EXPECT_TRUE(has(lines, "event=1.1 dropped=playing clips=268,")) << (lines.empty() ? "" : lines[0]);
    EXPECT_TRUE(has(lines, "dropped=playing clips=2137"));
    // Three pending: the fourth is lost.
    stopallmusic();
    lines = traced([&] {
        for (int i = 0; i < 4; ++i) commentgameevent(35, 0, 0);
    });
    EXPECT_EQ(count(lines, " queue 1 clips="), 3);
    EXPECT_EQ(count(lines, " dropped=pending clips="), 1);
    // The switch off: play-by-play is neither played nor queued, the referee's microphone still is.
    stopallmusic();
    setclipsettings(0, 127, 60);
    lines = traced([&] {
        commentgameevent(35, 0, 0);
        commentplayerevent(1, 9, player(1, 3));
        // Stops the referee's call, so the two events after it are refused because of the switch
        // and not because something is playing.
        stopallmusic();
        commentgameevent(36, 0, 0);
        commentplayerevent(2, 9, 0);
    });
    setclipsettings(1, 127, 60);
    EXPECT_TRUE(has(lines, "event=100.35 dropped=switch"));
    EXPECT_TRUE(has(lines, "event=1.9 play clips=248,"));
    EXPECT_TRUE(has(lines, "event=100.36 dropped=switch"));
    EXPECT_TRUE(has(lines, "event=2.9 dropped=switch"));
    // A chance that fails.
    stopallmusic();
    // Game event 34 speaks by chance. A draw of 80 out of 100 is one that fails, and the trace
    // gives this as "abort".
    const uint32_t state = stateforrange(100, 80);
    lines = traced([&] {
        RandStreams[3] = state;
        commentgameevent(34, 0, 0);
    });
    EXPECT_TRUE(has(lines, "event=100.34 dropped=abort clips="));
}

// Every clip the commentary says, over every event with many draws and arguments, is a clip the
// builder's archive holds.
class CommentaryClips : public CommentaryTest {
    bool wholearchive() const override { return true; }
};

TEST_F(CommentaryClips, EveryClipSaidIsInTheArchive) {
    const uint16_t archive = ARC_open(name.c_str(), 94584);
    ASSERT_NE(archive, ARC_NONE);
    std::set<int32_t> said;
    for (int i = 0; i < MATCH_SIDEPLAYERS; ++i) {
        PlayerEntry& e = TEAM_data(0)->players[i];
        e.zero[0] = 0;
        e.zero[1] = uint8_t(3 * i);
        e.zero[2] = 3;
    }
    const intptr_t values[] = {0, 1, 2, 3, 5, 10, 12, 25, 45, 60, 210, 450, 850};
    // Game state is worked out from the round number alone, so the sweep is the same each time.
    // The differing remainders mix the settings: arcade style in 8 of 24 rounds, downs 0 to 4,
    // phases 1 to 5, spots on both halves and both sides of the field.
    for (int32_t round = 0; round < 24; ++round) {
        arcademode = uint8_t(round % 3 == 2);
        gamestate.down = int16_t(round % 5);
        gamestate.gamephase = int16_t(1 + round % 5);
        gamestate.secondsleft = int16_t(round * 37 % 900);
        TEAM_data(0)->score = int16_t(round * 3 % 41);
        TEAM_data(1)->score = int16_t(round * 7 % 38);
        ball.spoty = (round * 9 % 100 - 50) * YARD;
        ball.spotx = (round * 13 % 50 - 25) * YARD;
        ball.targety = ((round * 97) % 1000) << 16;
        PlayFlags = round % 4 == 1 ? PLAYFLAG_NAMEDRECEIVERS | PLAYFLAG_PLAYCLOCK : 0;
        gamestate.ballcarrier = &recs[0][round % 5];
        for (const std::string& line : traced([&] {
                 for (intptr_t v : values) {
                     const intptr_t p = player(round % 2, int(v % 11));
                     for (int32_t kind = 0; kind <= 24; ++kind) commentplayerevent(1, kind, p, v % 3, 0);
                     for (int32_t kind = 1; kind <= 49; ++kind) {
                         // The same kinds are sent once with a number first and once with a player
                         // first, because the kinds differ in what they take there.
                         commentplayerevent(2, kind, v, v % 6, p);
                         commentplayerevent(2, kind, p, player(0, 3), player(0, 4));
                     }
                     // The distance runs from -1, for values that are multiples of 25, so the
                     // lines for zero and below are reached too.
                     for (int32_t down = 0; down < 4; ++down) commentplayerevent(0, down, int32_t(v % 25) - 1, int32_t(v % 51));
                     for (int32_t kind = 1; kind <= 37; ++kind) {
                         commentgameevent(kind, v % 14, 0);
                         commentgameevent(kind, p, player(1 - round % 2, 2));
                     }
                     commentsituation();
                     commentteamstats();
                     for (int32_t k = 1; k <= 9; ++k) commentsummaryline(k);
                     for (int32_t f = 0; f < 40; ++f) commentplayerfact(round % 2, f % 11, f % 28);
                     // Empties the queue after each value, so that lists left pending do not keep
                     // the next value's lines out.
                     stopallmusic();
                 }
             }))
            for (int32_t clip : clips({line})) said.insert(clip);
    }
    // Guards the sweep itself: if the events fell nearly silent, no clip would be missing and the
    // test would pass without having checked much.
    EXPECT_GT(said.size(), 600u);
    std::vector<int32_t> missing;
    // The number's range is tested before the archive is asked, so ARC_entrysize sees only entries
    // from 1 to 7881. Missing clips are collected and printed together.
    for (int32_t clip : said)
        if (clip <= 0 || clip > 7881 || ARC_entrysize(archive, uint32_t(clip)) == 0) missing.push_back(clip);
    ARC_close(archive);
    std::string list;
    for (int32_t clip : missing) list += std::to_string(clip) + " ";
    EXPECT_TRUE(missing.empty()) << list;
}

}  // namespace

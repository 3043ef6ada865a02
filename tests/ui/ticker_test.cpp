/*
 * Follows the ticker as panes are entered, left and given texts. TICKER_init picks a mode from the
 * pane's flags and the owners in tickersets, TICKER_setmessages and TICKER_showtext replace the
 * current record, and the OVERLAY hooks end or restart it all. The tests read the shared
 * TICKER_state() and pull texts from the help source directly instead of scrolling the strip.
 * OVERLAY_init must have run first, because it creates that strip.
 */
#include "dressing_fixture.h"

#include "render/textslots.h"
#include "ui/ticker.h"

#include <string>
#include <vector>

namespace {

class Ticker : public DressingFrame {
protected:
    // Has the own-ticker flag and a help text but no message record, which leads TICKER_init to
    // the help set.
    ScreenDef helped{nullptr, nullptr, nullptr, "HELP", nullptr, 0, {255, 255}, 255, SCRF_OWNTICKER};
    ScreenDef plain{nullptr, nullptr, nullptr, "PLAIN", nullptr, 0, {255, 255}, 255, 0};
    ScreenDef weekscreen{nullptr, nullptr, nullptr, nullptr, nullptr, 0, {255, 255}, 255, SCRF_OWNTICKER};
    // Some tests make a fixture member the owner of a global set, so the sets are restored before
    // that member goes away.
    TickerSet savedsets[3];

    void SetUp() override {
        DressingFrame::SetUp();
        for (int i = 0; i < 3; i++) savedsets[i] = tickersets[i];
        // Set before OVERLAY_init, so the ticker finds the fixture's font from the start.
        TICKER_fontslot = font;
        OVERLAY_init();
        ASSERT_NE(TICKER_state()->strip, nullptr);
    }
    void TearDown() override {
        OVERLAY_onclose(SCR_active());
        for (int i = 0; i < 3; i++) tickersets[i] = savedsets[i];
        DressingFrame::TearDown();
    }
    // Asks the callback n times as a running strip would; each call moves the ticker on by one
    // text.
    static std::vector<std::string> pull(int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; i++) {
            StripText record{nullptr, nullptr};
            TICKER_helpsource(&record);
            out.push_back(record.text ? record.text : "(none)");
        }
        return out;
    }
    static bool stripshown() { return (TICKER_state()->strip->flags & OBJF_ACTIVE) != 0; }
};

TEST_F(Ticker, TheTickerStartsEndedAndHiddenWithItsOwnDeclaration) {
    const StripData* strip = STRIP_data(TICKER_state()->strip);
    EXPECT_EQ(TICKER_mode(), TICKER_ENDED);
    // The strip object exists from OVERLAY_init on; being hidden only means that it is not active.
    EXPECT_FALSE(stripshown());
    EXPECT_EQ(strip->width, 437);
    EXPECT_EQ(strip->colouroffset, 32);
    EXPECT_EQ(strip->layer, 6);
    EXPECT_EQ(TICKER_state()->strip->pos[0], 203);
    EXPECT_EQ(strip->period, 1);
    EXPECT_EQ(strip->step, 3);
}

TEST_F(Ticker, AHelpPaneShowsItsLinesThenTheRecordsFurtherTextsAndStartsAgain) {
    TICKER_init(&helped);
    EXPECT_EQ(TICKER_mode(), TICKER_SET0);
    EXPECT_TRUE(stripshown());
    ASSERT_NE(TICKER_state()->frame, nullptr);
    const char* const record[] = {"FIRST LINE", "SECOND", "THIRD", nullptr};
    TICKER_setmessages(record);
    // Two pulls more than there are texts show the wrap to the first. The pane's own "HELP" is
    // gone, since the record replaced it.
    EXPECT_EQ(pull(5), (std::vector<std::string>{"FIRST LINE", "SECOND", "THIRD", "FIRST LINE", "SECOND"}));
}

TEST_F(Ticker, ALongHelpTextKeepsAtMostThirtyFiveLines) {
    std::string words;
    // Makes 1000 characters without a line break, so the wrapping alone decides where lines end.
    for (int i = 0; i < 200; i++) words += "WORD ";
    const char* const record[] = {words.c_str(), nullptr};
    TICKER_init(&helped);
    TICKER_setmessages(record);
    EXPECT_GT(TICKER_state()->linecount, 0);
    EXPECT_LE(TICKER_state()->linecount, TICKER_LINES);
    size_t total = 0;
    for (int i = 0; i < TICKER_state()->linecount; i++) {
        EXPECT_LE(textwidth(font, TICKER_state()->lines[i]), TICKER_WRAPWIDTH);
        // The extra one is each line's terminator, which also takes room in the help buffer.
        total += std::string(TICKER_state()->lines[i]).size() + 1;
    }
    EXPECT_LE(total, size_t(TICKER_HELPBYTES));
}

TEST_F(Ticker, ShowTextActsOnlyUnderTheHelpSetOrSuspended) {
    weekscreen.ticker = nullptr;
    // Owning set 1 keeps weekscreen out of the help set, so the last case expects its record to
    // stay.
    tickersets[1].owner = &weekscreen;
    const char* const record[] = {"NEWS", nullptr};
    struct Case {
        ScreenDef* pane;
        int suspend;
        bool shown;
    };
    const Case cases[] = {{&helped, 0, true}, {&helped, 1, true}, {&weekscreen, 0, false}};
    for (const Case& c : cases) {
        TICKER_init(c.pane);
        if (c.suspend) TICKER_suspend(1);
        // Read after the suspend, so a change made by suspending is not blamed on TICKER_showtext.
        const TickerMessages before = TICKER_state()->current;
        TICKER_showtext(record);
        EXPECT_EQ(TICKER_state()->current == record, c.shown) << int(TICKER_mode());
        if (!c.shown) {
            EXPECT_EQ(TICKER_state()->current, before);
        }
        // Lifted before TICKER_end, so the next case does not start suspended.
        if (c.suspend) TICKER_suspend(0);
        TICKER_end();
    }
    weekscreen.flags = SCRF_OWNTICKER;
    tickersets[2].owner = &weekscreen;
    // Set 1 must give up the screen, or two sets would claim the same owner and the expected SET2
    // would be unclear.
    tickersets[1].owner = nullptr;
    TICKER_init(&weekscreen);
    EXPECT_EQ(TICKER_mode(), TICKER_SET2);
    TICKER_showtext(record);
    EXPECT_NE(TICKER_state()->current, record);
}

TEST_F(Ticker, EnteringAPaneWithoutOwnTextsEndsTheTickerAndOneWithThemShowsItAgain) {
    TICKER_init(&helped);
    ASSERT_TRUE(stripshown());
    OVERLAY_beforeenter(SCR_active());
    EXPECT_EQ(TICKER_mode(), TICKER_ENDED);
    EXPECT_FALSE(stripshown());
    EXPECT_EQ(TICKER_state()->frame, nullptr);
    // The entered set's current pane: without own texts nothing starts, with them the help set.
    PaneSet* set = SCR_active()->current;
    // The pane set belongs to the active screen and outlives this test, so the borrowed entry is
    // put back at the end.
    ScreenDef* kept = set->panes[set->current];
    set->panes[set->current] = &plain;
    OVERLAY_afterenter(SCR_active());
    EXPECT_EQ(TICKER_mode(), TICKER_ENDED);
    set->panes[set->current] = &helped;
    OVERLAY_afterenter(SCR_active());
    EXPECT_EQ(TICKER_mode(), TICKER_SET0);
    EXPECT_TRUE(stripshown());
    // Changing the set ends the ticker even though the current pane has the own-ticker flag.
    OVERLAY_onsetchange(SCR_active());
    EXPECT_EQ(TICKER_mode(), TICKER_ENDED);
    set->panes[set->current] = kept;
}

TEST_F(Ticker, APaneGivesItsTextsAndTheRememberedRecordComesBack) {
    TICKER_init(&helped);
    const char* const first[] = {"FIRST", nullptr};
    TICKER_setmessages(first);
    const char* const own[] = {"OWN", nullptr};
    ScreenDef pane{nullptr, nullptr, nullptr, "PANE HELP", nullptr, 0, {255, 255}, 255, SCRF_OWNTICKER, own};
    // Showing the pane's record also remembers the one it replaces, which GS_restoreticker then
    // brings back.
    GS_paneticker(&pane);
    EXPECT_EQ(TICKER_state()->current, own);
    GS_restoreticker();
    EXPECT_EQ(TICKER_state()->current, first);
    // Without texts of its own the pane's help page is shown.
    ScreenDef bare{nullptr, nullptr, nullptr, "PANE HELP", nullptr, 0, {255, 255}, 255, SCRF_OWNTICKER};
    GS_paneticker(&bare);
    // The help page of the pane takes over here, not the record shown before.
    EXPECT_EQ(pull(1), (std::vector<std::string>{"PANE HELP"}));
}

TEST_F(Ticker, OutsideTheFrontEndTheHooksDoNothing) {
    uiservices.frontend = [] { return false; };
    TICKER_init(&helped);
    OVERLAY_beforeenter(SCR_active());
    // The hook would have ended the ticker, as an earlier test shows, so the unchanged mode proves
    // that it returned early.
    EXPECT_EQ(TICKER_mode(), TICKER_SET0);
    // Switched back before TearDown, whose OVERLAY_onclose call then runs with the front end on
    // again.
    uiservices.frontend = [] { return true; };
}

}  // namespace

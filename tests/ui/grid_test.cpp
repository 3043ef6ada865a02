// The scrolling grid over a display object with text and picture slots: moves and their results,
// the queue, the margin, wrap, paging, fixed columns, counts that shrink, cell and header texts, and
// slot tables smaller than the grid.
#include "controls_fixture.h"

#include "ui/controls.h"
#include "ui/grid.h"

#include <cstdio>
#include <string>

namespace {

// "r<row>c<column>": the table cell a slot shows.
void cell(int32_t row, int32_t column, void* buffer, uint32_t size, void*) {
    // snprintf ends the text within the given size, so a narrow column gets a shortened text and
    // not an overrun.
    std::snprintf(static_cast<char*>(buffer), size, "r%dc%d", int(row), int(column));
}
// Writes far more than any cell holds: the grid gives the size and cuts the text.
void longcell(int32_t row, int32_t, void* buffer, uint32_t size, void*) {
    // For row 2 this builds ROW2 and 200 hash signs, 204 characters in all, well beyond the widths
    // used here.
    std::string text = "ROW" + std::to_string(row) + std::string(200, '#');
    std::snprintf(static_cast<char*>(buffer), size, "%s", text.c_str());
}
// Kept outside the fixture because onrow is a plain function that ignores its context argument;
// SetUp sets it back to zero so that a test counts its own calls.
int rowcalls;
void onrow(GObjItem*, int32_t, void*) { rowcalls++; }

// Fixture that owns what a grid works on. GridState holds raw pointers into the vectors below, so
// they must keep their size while the grid is on the chain. make() refills them, which is why a
// test that calls it again frees the chain first.
class Grid : public ControlFrame {
protected:
    Control* chain = nullptr;
    std::vector<const char*> slots;
    TextList texts{};
    GObj* display = nullptr;
    GridState grid{};
    std::vector<GridCellFn> routines;
    std::vector<uint8_t> widths, bases;

    void SetUp() override {
        ControlFrame::SetUp();
        ASSERT_NE(CTRL_init(20, &chain), nullptr);
        rowcalls = 0;
    }
    void TearDown() override {
        // The chain goes down while the grid state and its vectors, being members, are still
        // alive, and before the base fixture is torn down.
        CTRL_shutdown(&chain);
        ControlFrame::TearDown();
    }
    // A grid of rows x columns with a window of visible rows and columns; window column d's slots
    // start at 10 * d + 10; `slotcount` text slots.
    void make(uint16_t rows, uint16_t columns, uint8_t visiblerows, uint8_t visiblecolumns, uint8_t fixed, uint16_t flags,
              uint32_t slotcount = 100, uint8_t width = 8) {
        // Slots start as null, so text() can tell a slot that was not written, shown as (null),
        // from one cleared to an empty string.
        slots.assign(slotcount, nullptr);
        // Has to follow the assign, which may move the vector's storage and leave an older data
        // pointer stale.
        texts = TextList{slotcount, slots.data()};
        display = makeobject(commonimage(CTL_FILL), 0, 0, &texts);
        ASSERT_NE(display, nullptr);
        // Cell routines are counted per table column, while the widths and slot bases below are
        // counted per window column.
        routines.assign(columns, cell);
        widths.assign(visiblecolumns, width);
        bases.clear();
        // Gives 10, 20, 30 and so on, so columns of up to ten window rows do not share slots. The
        // cast to a byte holds up to window column 24, whose base is 250.
        for (uint8_t d = 0; d < visiblecolumns; d++) bases.push_back(uint8_t(10 * d + 10));
        GRID_init(&grid, visiblerows, visiblecolumns, rows);
        grid.columncount = columns;
        grid.fixedcolumns = fixed;
        grid.flags = flags;
        grid.cellroutines = routines.data();
        grid.widths = widths.data();
        grid.slotbases = bases.data();
        grid.display = display;
        grid.rowroutine = onrow;
        // A failed ASSERT returns from make() and not from the test that called it, so the test
        // body would still go on.
        ASSERT_NE(CTRL_add(CONTROLTYPE_GRID, &grid), nullptr);
    }
    std::string text(uint8_t d, uint8_t r) {
        // Bases count slots from 1, hence the minus one: window column 1, row 2 reads slots[20 + 2
        // - 1], that is slots[21]. There is no bounds check, so the caller must ask for a cell
        // that the table covers.
        const char* t = slots[size_t(bases[d]) + r - 1];
        return t ? t : "(null)";
    }
    // Each key through the control's message routine as the control manager sends it: the codes the
    // queue holds afterwards.
    std::string keys(const std::vector<int16_t>& codes) {
        // Each key adds its result and, if an event was put in front of the queue, a colon and
        // that event's code, then a space. A moving down key thus gives "23:23 " and a key that
        // pushes nothing gives "29 ".
        std::string out;
        for (int16_t code : codes) {
            ControlEvent* event = CTRL_queueevent(0, code, nullptr);
            const int16_t result = CTRL_message(chain, code);
            out += std::to_string(result);
            // The key's own event is still queued here, so a head that differs from it was pushed
            // while the message was handled. One such event is taken off per key; a second would
            // stay behind and fail the empty queue check in the moves test.
            if (ControlEvent* head = CTRL_events(); head && head != event) {
                out += ":" + std::to_string(head->code);
                CTRL_removeevent(head);
            }
            CTRL_removeevent(event);
            out += " ";
        }
        return out;
    }
};

constexpr int16_t U = UICODE_UP, D = UICODE_DOWN, L = UICODE_LEFT, R = UICODE_RIGHT, PU = UICODE_PAGEUP, PD = UICODE_PAGEDOWN;

TEST_F(Grid, MovesScrollTheWindowAndReportTheirResults) {
    // The result 29 comes back both for keys that move nothing and for page keys that do move, so
    // the position fields are needed to tell these apart.
    struct Case {
        const char* what;
        uint16_t rows, columns;
        uint8_t visiblerows, visiblecolumns, fixed;
        uint16_t flags;
        std::vector<int16_t> codes;
        std::string results;  // result[:code pushed at the head]
        // The table row under the cursor is top + cursor. With a margin, four downs on 10 rows in
        // a 4-row window move the cursor to 2 and then scroll twice: top 2, cursor 2, row 4. For a
        // scrolling column the sum is first + cursorcolumn, so 7 + 2 is column 9, the last of 10.
        int top, cursor, first, cursorcolumn;
    } cases[] = {
        {"3 rows in a 5-row window", 3, 1, 5, 1, 1, 0, {D, D, D}, "23:23 23:23 29 ", 0, 2, 0, 0},
        {"page down on 3 rows keeps the top", 3, 1, 5, 1, 1, 0, {PD}, "29 ", 0, 2, 0, 0},
        {"margin: the cursor stops one row short", 10, 1, 4, 1, 1, GRID_MARGIN, {D, D, D, D}, "23:23 23:23 23:23 23:23 ", 2, 2, 0, 0},
        {"margin: the last row is reached at the end", 10, 1, 4, 1, 1, GRID_MARGIN, {D, D, D, D, D, D, D, D, D, D},
         "23:23 23:23 23:23 23:23 23:23 23:23 23:23 23:23 23:23 29 ", 6, 3, 0, 0},
        {"margin: back up to row 0 at the top", 10, 1, 4, 1, 1, GRID_MARGIN, {D, D, D, D, U, U, U, U, U},
         "23:23 23:23 23:23 23:23 22:22 22:22 22:22 22:22 29 ", 0, 0, 0, 0},
        {"wrap up from row 0", 10, 1, 4, 1, 1, GRID_WRAP, {U}, "22:22 ", 6, 3, 0, 0},
        {"wrap down from the last row", 10, 1, 4, 1, 1, GRID_WRAP, {U, D}, "22:22 23:23 ", 0, 0, 0, 0},
        {"no wrap: up at row 0", 10, 1, 4, 1, 1, 0, {U}, "29 ", 0, 0, 0, 0},
        {"rows scroll only", 10, 1, 4, 1, 1, GRID_ROWSCROLL, {D, D, U}, "23:23 23:23 22:22 ", 1, 0, 0, 0},
        {"wrap left jumps to the last page", 4, 10, 4, 3, 2, GRID_WRAP, {L}, "24:24 ", 0, 0, 7, 2},
        {"wrap right back to the first page", 4, 10, 4, 3, 2, GRID_WRAP, {L, R}, "24:24 25:25 ", 0, 0, 0, 2},
        {"left at the start without wrap", 4, 10, 4, 3, 2, 0, {L}, "29 ", 0, 0, 0, 0},
        {"fixed columns: right scrolls the third column to the end", 4, 10, 4, 3, 2, 0,
         {R, R, R, R, R, R, R, R, R, R}, "25:25 25:25 25:25 25:25 25:25 25:25 25:25 25:25 25:25 29 ", 0, 0, 7, 2},
        {"no scrolling columns: left and right are not moves", 4, 2, 4, 2, 2, 0, {L, R}, "29 29 ", 0, 0, 0, 0},
        {"page down then page up", 20, 1, 5, 1, 1, 0, {PD, PD, PU}, "29 29 29 ", 4, 0, 0, 0},
        {"page down stops with the window at the end", 6, 1, 5, 1, 1, 0, {PD, PD}, "29 29 ", 1, 0, 0, 0},
        {"page up at the top moves the cursor to row 0", 20, 1, 5, 1, 1, 0, {D, D, PU}, "23:23 23:23 29 ", 0, 0, 0, 0},
        {"one-row window pages by one", 5, 1, 1, 1, 1, 0, {PD, PD, PU}, "29 29 29 ", 1, 0, 0, 0},
        {"focus and unknown codes", 5, 1, 3, 1, 1, GRID_FOCUS, {UICODE_GAINFOCUS, UICODE_CONFIRM}, "29 27 ", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Names the case in any failure message, since the checks below do not stop the loop.
        SCOPED_TRACE(c.what);
        make(c.rows, c.columns, c.visiblerows, c.visiblecolumns, c.fixed, c.flags);
        EXPECT_EQ(keys(c.codes), c.results);
        EXPECT_EQ(grid.toprow, c.top);
        EXPECT_EQ(grid.cursorrow, c.cursor);
        EXPECT_EQ(grid.firstcolumn, c.first);
        EXPECT_EQ(grid.cursorcolumn, c.cursorcolumn);
        EXPECT_EQ(CTRL_events(), nullptr);
        // Every visible slot shows its table cell.
        for (uint8_t d = 0; d < c.visiblecolumns; d++)
            for (uint8_t r = 0; r < c.visiblerows; r++) {
                // Used in the failure message alone. The expected text ends in c0 for any column
                // because these cases leave out GRID_COLUMNARG, without which the cell routine is
                // given column 0.
                const int column = d < c.fixed ? d : c.first + d;
                // Rows past the end must hold an empty string: with 3 rows in a 5-row window,
                // window rows 3 and 4 are blank, and a null slot would fail as (null).
                const std::string expected = r + c.top < c.rows ? "r" + std::to_string(r + c.top) + "c0" : "";
                EXPECT_EQ(text(d, r), expected) << "cell " << int(d) << "," << int(r) << " column " << column;
            }
        // Needed before the next make(), which refills the same grid state and the vectors it
        // points into.
        CTRL_freechain(&chain);
    }
}

TEST_F(Grid, ColumnScrollMovesCellsAndFillsTheNewColumn) {
    make(4, 10, 4, 3, 2, GRID_COLUMNARG);
    // Starts the cursor on the last window column, so the first GRID_right scrolls at once and
    // does not just move the cursor.
    grid.cursorcolumn = 2;
    for (int step = 0; step < 3; step++) EXPECT_EQ(GRID_right(&grid), UICODE_GRIDRIGHT);
    EXPECT_EQ(grid.firstcolumn, 3);
    EXPECT_EQ(text(0, 1), "r1c0");
    EXPECT_EQ(text(1, 1), "r1c1");
    // Window column 2 shows table column firstcolumn + 2, here 3 + 2 = 5, while fixed columns 0
    // and 1 stay put. One step left makes it column 4.
    EXPECT_EQ(text(2, 1), "r1c5");
    EXPECT_EQ(GRID_left(&grid), UICODE_GRIDLEFT);
    EXPECT_EQ(text(2, 3), "r3c4");
    EXPECT_EQ(text(0, 3), "r3c0");
    // A wider window: the scrolling columns move over by one.
    CTRL_freechain(&chain);
    make(2, 12, 2, 5, 2, GRID_COLUMNARG | GRID_COLUMNSCROLL);
    // With GRID_COLUMNSCROLL a single step already shifts the columns: window columns 2, 3 and 4
    // go from table columns 2, 3, 4 to 3, 4, 5.
    EXPECT_EQ(GRID_right(&grid), UICODE_GRIDRIGHT);
    EXPECT_EQ(text(2, 0), "r0c3");
    EXPECT_EQ(text(3, 0), "r0c4");
    EXPECT_EQ(text(4, 0), "r0c5");
    EXPECT_EQ(GRID_left(&grid), UICODE_GRIDLEFT);
    EXPECT_EQ(text(2, 0), "r0c2");
    EXPECT_EQ(text(4, 1), "r1c4");
}

TEST_F(Grid, CountsThatShrinkMoveTheWindowAndTheCursor) {
    struct Case {
        const char* what;
        int32_t downs, rows;
        int top, cursor, count;
    } cases[] = {
        {"below the cursor, more rows than the window", 9, 5, 1, 3, 5},
        {"below the cursor, fewer rows than the window", 9, 3, 0, 2, 3},
        {"above the window's end: only the count", 0, 7, 0, 0, 7},
        {"zero is one row", 9, 0, 0, 0, 1},
        {"a negative count changes nothing", 9, -1, 6, 3, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make(10, 1, 4, 1, 1, 0);
        // Nine downs end on row 9 with top 6 and cursor 3. Shrinking to 5 rows pulls the top back
        // to 5 - 4 = 1 and keeps the cursor at 3, on the new last row; with 3 rows the top is 0
        // and the cursor drops to 2.
        for (int n = 0; n < c.downs; n++) GRID_down(&grid);
        LIST_setcount(&grid, c.rows, -1);
        EXPECT_EQ(grid.rowcount, c.count);
        EXPECT_EQ(grid.toprow, c.top);
        EXPECT_EQ(grid.cursorrow, c.cursor);
        // Rows beyond the count are cleared.
        for (uint8_t r = 0; r < 4; r++) EXPECT_EQ(text(0, r), r + c.top < c.count ? "r" + std::to_string(r + c.top) + "c0" : "");
        CTRL_freechain(&chain);
    }
    make(4, 10, 4, 3, 2, 0);
    // Column 9 is the last of 10, so the first column stops at 10 - 3 = 7. Cutting the table to 4
    // columns brings it back to 4 - 3 = 1.
    LIST_scrollto(&grid, 0, 9);
    EXPECT_EQ(grid.firstcolumn, 7);
    LIST_setcount(&grid, -1, 4);
    EXPECT_EQ(grid.firstcolumn, 1);
    EXPECT_EQ(grid.columncount, 4);
}

TEST_F(Grid, ScrollToAndQueries) {
    make(30, 1, 5, 1, 1, 0);
    struct Case {
        int row, top, cursor;
    } cases[] = {{12, 12, 0}, {14, 12, 2}, {3, 3, 0}, {29, 25, 4}, {27, 25, 2}, {40, 25, 4}, {-4, 0, 0}};
    // The cases share one grid and depend on their order: row 14 keeps top 12 because the case
    // before it left rows 12 to 16 in view. The top stops at 30 - 5 = 25, so row 29 gives cursor
    // 4, and 40 is treated as 29.
    for (const Case& c : cases) {
        LIST_scrollto(&grid, c.row, 0);
        EXPECT_EQ(grid.toprow, c.top) << c.row;
        EXPECT_EQ(grid.cursorrow, c.cursor) << c.row;
    }
    LIST_scrollto(&grid, 17, 0);
    // The outputs start at -1, a value no valid answer has, so one left unwritten shows up. The
    // two calls below pass null for the outputs they do not want.
    int32_t offset = -1, row = -1, column = -1;
    LIST_getcursor(&grid, &offset, &row, nullptr);
    LIST_getcursor(&grid, nullptr, nullptr, &column);
    EXPECT_EQ(row, 17);
    EXPECT_EQ(column, 0);
    // The offset itself is not pinned to a number; what matters is that the two conversions undo
    // each other for the cursor's row.
    EXPECT_EQ(LIST_windowtorow(&grid, offset), 17);
    EXPECT_EQ(LIST_rowtowindow(&grid, 17), offset);
    // The window stood at row 17, so the range lies above it and its first row becomes the top.
    LIST_showrange(&grid, 2, 4);
    EXPECT_EQ(grid.toprow, 2);
    EXPECT_EQ(grid.cursorrow, 0);
    EXPECT_GT(rowcalls, 0);
}

TEST_F(Grid, CellsAreCutHeadersPageAndShortTablesAreSkipped) {
    // Texts longer than the column are cut to its width.
    make(3, 1, 3, 1, 1, 0, 100, 5);
    // The grid reads its routines through a pointer to this vector, so swapping the element is
    // enough, but the slots keep their old texts until the redraw.
    routines[0] = longcell;
    LIST_drawall(&grid);
    EXPECT_EQ(text(0, 2), "ROW2#");

    // Headers: one per scrolling column, the table shorter than the columns gives blanks.
    CTRL_freechain(&chain);
    const char* const headers[] = {"H2", "H3", "H4", "H5"};
    make(2, 10, 2, 4, 1, 0);
    grid.headers = headers;
    grid.headercount = 4;
    grid.headerslot = 91;  // entries 91.. are slots[90..]
    LIST_setheaders(&grid);
    EXPECT_STREQ(slots[90], "H2");
    EXPECT_STREQ(slots[92], "H4");
    for (int n = 0; n < 3; n++) GRID_right(&grid);  // cursor to the last window column
    for (int n = 0; n < 3; n++) GRID_right(&grid);  // three columns scrolled
    // Header texts follow the scroll: the first scrolling column now takes entry 3, H5, and the
    // next two would need entries 4 and 5, past the count of 4, so they become blank.
    EXPECT_EQ(grid.firstcolumn, 3);
    EXPECT_STREQ(slots[90], "H5");
    EXPECT_STREQ(slots[91], "");
    EXPECT_STREQ(slots[92], "");
    grid.headers = nullptr;
    LIST_setheaders(&grid);
    EXPECT_STREQ(slots[90], "");

    // Two entries per column.
    const char* const pairs[] = {"A1", "A2", "B1", "B2"};
    // Each scrolling column now takes two neighbouring slots, so three columns span slots[90] to
    // slots[95]. The four entries serve the first two columns and the third is blank from
    // slots[94] on.
    grid.flags |= GRID_TWOHEADERS;
    grid.headers = pairs;
    // Set directly to undo the earlier scrolling, so that the pairs are taken from the start of
    // the table.
    grid.firstcolumn = 0;
    LIST_setheaders(&grid);
    EXPECT_STREQ(slots[90], "A1");
    EXPECT_STREQ(slots[93], "B2");
    EXPECT_STREQ(slots[94], "");

    // A slot table that ends inside the grid: the slots beyond it are never written.
    CTRL_freechain(&chain);
    // With 20 slots, column 0 fits in slots[9] to slots[11], column 1 has room for its row 0
    // alone, in slots[19], and column 2 would start at slots[29], wholly outside. The text() calls
    // below keep to cells that have a slot.
    make(3, 3, 3, 3, 1, 0, 20);
    EXPECT_EQ(text(0, 2), "r2c0");
    EXPECT_EQ(text(1, 0), "r0c0");
    LIST_drawall(&grid);
    GRID_down(&grid);
}

}  // namespace

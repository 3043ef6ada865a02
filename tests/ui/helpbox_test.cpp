// The help box and the help line's item: the box's two objects and wrapped lines made and taken
// down, the wait state it leaves when it has no text, and an attached item whose slot shows the line
// and is drawn again when the line changes.
#include "kit_fixture.h"

#include "engine/archive.h"
#include "engine/inputdevices.h"
#include "mkdata/screenkit.h"
#include "ui/graphicobjects.h"
#include "ui/helpline.h"
#include "ui/imagelib.h"
#include "ui/screens.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class HelpBox : public KitFrame {
protected:
    ScreenRec screen{};

    void addtypes(ObjTypeTable& types) override {
        types.rows[OBJTYPE_GOBJ] = ObjTypeRow{40, sizeof(GObj), GOBJ_create, GOBJ_destroy, nullptr, GOBJ_draw};
    }
    void SetUp() override {
        KitFrame::SetUp();
        screen.objects = scene;
    }
    void TearDown() override {
        HELP_detach();
        HELP_hidebox(&screen);
        while (scene && scene->first) OBJ_destroy(scene, scene->first);
        KitFrame::TearDown();
    }
    int objects() {
        int n = 0;
        for (ObjRecord* o = scene->first; o; o = o->next) n++;
        return n;
    }
};

TEST_F(HelpBox, ShowsWrappedLinesAndTakesThemDown) {
    const std::string word = "WORD ";
    std::string longtext;
    for (int i = 0; i < 400; i++) longtext += word;  // far more than 17 lines
    struct Case {
        std::string text;
        uint32_t lines;
    } cases[] = {{"FIRST|SECOND", 2}, {"", 0}, {longtext, HELP_BOXLINES}};
    for (const Case& c : cases) {
        HELP_showbox(&screen, c.text.c_str());
        ASSERT_NE(screen.helpbox, nullptr);
        EXPECT_EQ(screen.helpcount, c.lines);
        EXPECT_EQ(objects(), 2);  // frame and text
        HELP_hidebox(&screen);
        EXPECT_EQ(screen.helpbox, nullptr);
        EXPECT_EQ(screen.helpcount, 0u);
        EXPECT_EQ(objects(), 0);
    }
    // A box shown twice replaces the first.
    HELP_showbox(&screen, "ONE");
    HELP_showbox(&screen, "TWO");
    EXPECT_EQ(objects(), 2);
    // Hiding with no box out of the wait state returns to running.
    HELP_hidebox(&screen);
    screen.state = SCRSTATE_HELP;
    screen.previousstate = SCRSTATE_WAIT;
    HELP_hidebox(&screen);
    EXPECT_EQ(screen.state, SCRSTATE_RUN);
    EXPECT_EQ(screen.previousstate, SCRSTATE_RUN);
}

TEST_F(HelpBox, AnAttachedSlotShowsTheLine) {
    const char* strings[] = {"TITLE", "A", "B", "C"};
    const TextList texts{4, strings};
    GObjDecl decl{KIT_MENUPANELID, &texts, nullptr, 0, 10};
    ObjRecord* panel = OBJ_create(scene, OBJTYPE_GOBJ, &decl);
    ASSERT_NE(panel, nullptr);
    GObj* root = GOBJ_data(panel);
    HELP_attach(&root->item, 9);  // past the list: refused
    EXPECT_EQ(HELP_attacheditem(), nullptr);
    HELP_attach(&root->item, 0);
    EXPECT_EQ(HELP_attacheditem(), &root->item);
    EXPECT_EQ(strings[0], HELP_getstring());
    HELP_set(0, HELPLINE_DEFAULT);
    EXPECT_STREQ(strings[0], "TOLVAR PGX 2000");
    HELP_detach();
    EXPECT_EQ(HELP_attacheditem(), nullptr);
}

}  // namespace

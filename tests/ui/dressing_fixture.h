// A screen open over the builder's data (BoxFrame) with the scrolling strip among the object types,
// "pix01.dat" as the picture archive and the front end said to be running, as the front end's
// dressing (ticker and backgrounds) needs it.
#pragma once
#include "box_fixture.h"

#include "engine/archive.h"
#include "render/imageobjects.h"
#include "ui/screenkit.h"
#include "ui/textstrip.h"

class DressingFrame : public BoxFrame {
protected:
    int16_t font = -1;
    UIServices savedservices{};

    void addtypes(ObjTypeTable& types) override {
        BoxFrame::addtypes(types);
        types.rows[OBJTYPE_STRIP] = ObjTypeRow{4, sizeof(StripData), STRIP_create, STRIP_destroy, nullptr, STRIP_draw};
    }
    void SetUp() override {
        BoxFrame::SetUp();
        font = int16_t(alloctextslot(0));
        ASSERT_GE(font, 0);
        ASSERT_NE(openpicturearchive(0, "pix01.dat", 6408), ARC_NONE);
        savedservices = uiservices;
        uiservices.frontend = [] { return true; };
    }
    void TearDown() override {
        uiservices = savedservices;
        BoxFrame::TearDown();
    }
};

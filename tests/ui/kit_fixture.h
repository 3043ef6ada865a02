// A headless frame with the screen kit: the builder's picture library and holding archive on the
// test's disc, the menu font in every graphic-object slot, and the front end's image sets selected.
#pragma once
#include "render/image_fixture.h"

#include "engine/archive.h"
#include "engine/inputdevices.h"
#include "mkdata/screenkit.h"
#include "ui/graphicobjects.h"
#include "ui/imagelib.h"

#include <gtest/gtest.h>

#include <filesystem>

class KitFrame : public ImageFrame {
protected:
    uint16_t holding = ARC_NONE;

    void SetUp() override {
        ImageFrame::SetUp();
        for (const char* name : {"pixlib.dat", "holding.dat"})
            std::filesystem::create_symlink(std::filesystem::path(TOLVAR_BUILD_DIR) / name, teams() / name);
        inittext("fonts01.dat", 180);
        const int32_t font = alloctextslot(0);
        ASSERT_GE(font, 0);
        GOBJ_setfonts(uint16_t(font), uint16_t(font), uint16_t(font), uint16_t(font));
        PIX_init(200);
        holding = ARC_open("holding.dat", HOLDINGTABLESIZE);
        ASSERT_NE(holding, ARC_NONE);
        PIX_selectimageset(holding, KIT_FRONTENDSET, KIT_COMMONSET);
    }
    void TearDown() override {
        PIX_shutdown();
        if (holding != ARC_NONE) ARC_close(holding);
        ImageFrame::TearDown();
    }
};

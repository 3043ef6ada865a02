// Controllers without devices for the match's input tests: an unmapped pad or keyboard reads its
// latched word, and a mouse reads the pointer services the test sets. The controller table, count,
// pointer services and button mask are put back afterwards, the match's lists emptied.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/controllers.h"
#include "match/humancontrol.h"
#include "match/matchinput.h"
#include "match/state.h"

class FakeControllers {
protected:
    void savecontrollers()
    {
        std::memcpy(static_cast<void*>(savedrecs), controllers, sizeof controllers);
        savedcount = controllercount;
        savedpointer = pointerservices;
        savedmask = controllermask;
        controllermask = 0;
        std::memset(static_cast<void*>(controllers), 0, sizeof controllers);
        controllercount = 0;
        pointerservices = PointerServices{};
        std::fill(std::begin(ctrlactive), std::end(ctrlactive), CTRLLIST_END);
        std::fill(std::begin(ctrlsetaside), std::end(ctrlsetaside), CTRLLIST_END);
        std::memset(ctrlside, 0, sizeof ctrlside);
        kickmeter = KickMeter{KICKMETER_STOPPED, false, 0, 0, {0, 0}, 255, 0};
    }
    void restorecontrollers()
    {
        std::memcpy(static_cast<void*>(controllers), savedrecs, sizeof controllers);
        controllercount = savedcount;
        pointerservices = savedpointer;
        controllermask = savedmask;
        std::fill(std::begin(ctrlactive), std::end(ctrlactive), CTRLLIST_END);
        std::fill(std::begin(ctrlsetaside), std::end(ctrlsetaside), CTRLLIST_END);
        kickmeter = KickMeter{KICKMETER_STOPPED, false, 0, 0, {0, 0}, 255, 0};
    }
    // Controller n of the type with the word it reads.
    static void fake(int n, uint8_t type, uint32_t word = 0, uint32_t flags = 0)
    {
        controllers[n].type = type;
        controllers[n].flags = flags;
        controllers[n].latched = word;
        controllercount = std::max(controllercount, int32_t(n + 1));
    }
    // The active list of these controllers, all on one side unless sides are given.
    static void play(std::initializer_list<uint8_t> numbers, std::initializer_list<uint8_t> sides = {})
    {
        JOY_setctrllist(std::data(numbers), sides.size() ? std::data(sides) : nullptr, int(numbers.size()));
    }

    ControllerRec savedrecs[MAXCONTROLLERS];
    int32_t savedcount = 0;
    PointerServices savedpointer{};
    uint32_t savedmask = 0;
};

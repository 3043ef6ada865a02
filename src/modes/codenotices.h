// Notices of secret codes newly unlocked by challenge points, one message box after another, shown
// when the user returns to a menu after games.
#pragma once
#include <cstdint>

#include "modes/codes.h"

constexpr int NOTICE_TEXTSIZE = 80;
constexpr int NOTICE_WORDKEY = 9;       // "textlib.dat" entry 16: the code words
constexpr int NOTICE_NAMEKEY = 10;      // entry 17: each code's name and effect
constexpr uint32_t NOTICE_WORDENTRY = 16, NOTICE_NAMEENTRY = 17;

struct CodeNotice {
    int32_t next;                        // the next code to look at
    char word[NOTICE_TEXTSIZE];
    char name[NOTICE_TEXTSIZE];
    uint8_t saved[CODE_ITEMSIZE];        // the "CODE" item as saved before the check
};

// Saves the code sets, unlocks what the challenge points have earned and, when anything was
// unlocked, shows the first notice (unless a series is still being shown: it goes on to the codes
// after its current one). Result 1 when a code was unlocked.
int CODE_checkunlocks();
// Shows the notice of the next code unlocked since the saved copy; the OK callback of each box.
// After the last one the texts are unregistered and the record freed.
void CODE_unlocknotice(void* record, int result);

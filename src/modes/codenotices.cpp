/*
 * Compares the code sets before and after an unlock check and announces each difference in its own
 * message box. CODE_checkunlocks builds one heap record holding the saved sets, and
 * CODE_unlocknotice then serves as the callback of every box, moving the record's position on each
 * time. The record and the two registered text tables live until the last box is answered.
 */
#include "modes/codenotices.h"

#include "engine/archive.h"
#include "engine/memory.h"
#include "engine/savestore.h"
#include "engine/texttables.h"
#include "modes/challenges.h"
#include "ui/msgbox.h"
#include "ui/textlib.h"

#include <cstring>

static uint16_t textarchive = ARC_NONE;
static int textopened;
static bool textsregistered;
// The series being shown; a check meanwhile starts no second one (it would register the texts twice).
static CodeNotice* series;

// Both tables are registered or neither: if the names fail, the words are taken out again. An
// archive already open elsewhere is borrowed; one opened here is closed at once on failure, else
// when the series ends.
static void registertexts()
{
    int opened = 0;
    uint16_t archive = TEXTLIB_handle();
    if (archive == ARC_NONE)
        archive = ARC_openshared("textlib.dat", TEXTLIB_ENTRIES * 12, &opened);
    if (archive == ARC_NONE)
        return;
    textsregistered = TEXT_register(archive, NOTICE_WORDENTRY, NOTICE_WORDKEY) == 1;
    if (textsregistered && TEXT_register(archive, NOTICE_NAMEENTRY, NOTICE_NAMEKEY) != 1) {
        TEXT_unregister(NOTICE_WORDKEY, 1);
        textsregistered = false;
    }
    if (!textsregistered && opened) {
        ARC_close(archive);
        return;
    }
    textarchive = archive;
    textopened = opened;
}

static void unregistertexts()
{
    if (textsregistered) {
        TEXT_unregister(NOTICE_WORDKEY, 1);
        TEXT_unregister(NOTICE_NAMEKEY, 1);
    }
    if (textopened && textarchive != ARC_NONE)
        ARC_close(textarchive);
    textsregistered = false;
    textarchive = ARC_NONE;
    textopened = 0;
}

int CODE_checkunlocks()
{
    // Must come first: the stored item is read back below as the "before" state, so codes unlocked
    // only in memory would otherwise be announced as new.
    CODE_save();
    if (!CHAL_checkunlocks())
        return 0;
    if (series)
        return 1;
    // If memory runs out the unlock still counts and the result stays 1; just the boxes are
    // skipped.
    auto* notice = static_cast<CodeNotice*>(MEM_alloc(0, sizeof(CodeNotice)));
    if (!notice)
        return 1;
    registertexts();
    std::memset(notice, 0, sizeof *notice);
    // Without a readable item every unlocked code is new.
    if (SAVE_settingsslot < 0 || !SAVE_readblock(notice->saved, SAVE_settingsslot, "CODE"))
        std::memset(notice->saved, 0, sizeof notice->saved);
    notice->next = 0;
    series = notice;
    CODE_unlocknotice(notice, 0);
    return 1;
}

void CODE_unlocknotice(void* record, int)
{
    auto* notice = static_cast<CodeNotice*>(record);
    if (!notice)
        return;
    CodeSets before;
    CODE_frombytes(notice->saved, before);
    for (int code = notice->next < 0 ? 0 : notice->next; code < CODE_COUNT; code++) {
        if ((before.unlocked[code / 32] >> (code % 32) & 1) || !CODE_isunlocked(code))
            continue;
        notice->word[0] = notice->name[0] = 0;
        if (textsregistered) {
            TEXT_getcopy(notice->word, TEXT_ref(NOTICE_WORDKEY, uint32_t(code + 1)), NOTICE_TEXTSIZE);
            TEXT_getcopy(notice->name, TEXT_ref(NOTICE_NAMEKEY, uint32_t(code + 1)), NOTICE_TEXTSIZE);
        }
        // Set before the box is shown, so its callback resumes after this code.
        notice->next = code + 1;
        MsgBoxDesc desc;
        MSGBOX_init(&desc);
        desc.lines[0] = "TOLVAR CHALLENGE CODE UNLOCKED:";
        desc.lines[1] = notice->word;
        desc.lines[2] = notice->name;
        desc.buttons[0] = "OK";
        desc.callback = CODE_unlocknotice;
        desc.context = notice;
        MSGBOX_show(&desc);
        return;
    }
    if (notice == series) {
        unregistertexts();
        series = nullptr;
    }
    MEM_free(0, notice);
}

// The playbook archive ("playbook.dat"): an offensive book for every playbook index, the two
// defensive books (both in the ordinary and the arcade layout), the computer's play-calling
// scripts and the three symbol sheets of the play diagrams.
//
// Conventions of our books:
// - field frame: the offence moves toward +y; x is across the field, −x the offence's left;
//   lengths in sixteenths of a yard in placement words, quarter yards in route legs;
// - route directions in 128ths of a turn: 0 down the field, 32 toward +x, 64 back, 96 toward −x;
// - offence places: 0 QB, 1 HB, 2 FB / slot, 3 left WR, 4 right WR, 5 TE / slot, 6..10 LT LG C RG RT;
// - defence places: 0 FS, 1 LCB, 2 SS, 3 LOLB, 4 MLB, 5 RCB, 6 ROLB, 7 LE, 8 DT, 9 DT, 10 RE;
// - play words in the formation list: the play's index in the play table, kind in bits 13-14.
#include "playbookcontent.h"

#include "archivewriter.h"
#include "mkdata.h"

#include "league/playbook.h"

void MK_playbooks(const MkContext& context) {
    std::vector<MkEntry> entries(PLAYBK_ARCHIVEENTRIES);
    const MkBook defence = MKPB_defencebook();
    std::vector<uint8_t> defencebytes = MKPB_buildbook(defence);
    if (defencebytes.empty() || defencebytes.size() > PLAYBK_DEFENCESIZE) MK_fail("the defensive book does not fit");
    for (uint32_t index = 0; index < PLAYBK_BOOKS; ++index) {
        std::vector<uint8_t> book = MKPB_buildbook(MKPB_offencebook(index));
        if (book.empty() || book.size() > PLAYBK_OFFENCESIZE) MK_fail("an offensive book does not fit");
        entries[PLAYBK_OFFENCEBASE + index] = {book, true};
        entries[PLAYBK_ARCADEOFFENCEBASE + index] = {book, true};
    }
    for (uint32_t index = 0; index < 2; ++index) {
        entries[PLAYBK_DEFENCEBASE + index] = {defencebytes, true};
        entries[PLAYBK_ARCADEDEFENCEBASE + index] = {defencebytes, true};
    }
    entries[PLAYBK_SCRIPTENTRY] = {MKPC_buildblock(MKPB_callscripts()), false};
    for (int sheet = 0; sheet < PLAYBK_SHEETS; ++sheet)
        entries[PLAYBK_SHEETENTRY + sheet] = {MKPB_buildsheet(MKPB_sheet(sheet)), true};
    MK_writefile(context.programdir + PLAYBK_ARCHIVE, MKARC_build(entries, PLAYBK_ARCHIVEENTRIES));
}

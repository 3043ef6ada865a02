// The playbook archive ("playbook.dat"): an offensive book for every playbook index in the style
// that fits its team's roster, the two defensive books (both in the ordinary and the arcade
// layout), the computer's play-calling scripts and the three symbol sheets of the play diagrams.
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
#include "rosterwriter.h"

#include <algorithm>

#include "league/playbook.h"

namespace {

// The best `n` values of a rating among the team's players at a position, averaged.
int best(const MkRoster& roster, const TeamEntry& team, std::initializer_list<int> positions, int rating, int n) {
    std::vector<int> values;
    for (uint16_t id : team.ids) {
        if (id >= roster.players.size()) continue;
        const PlayerEntry& p = roster.players[id];
        for (int position : positions)
            if (PLAYER_poscode(p) == position) values.push_back(p.ratings[rating]);
    }
    std::sort(values.rbegin(), values.rend());
    int sum = 0, count = 0;
    for (int v : values)
        if (count < n) sum += v, ++count;
    return count ? sum / count : 0;
}

// The style that fits each league team's roster (the book of playbook index i is team i's): the run
// from its backs and run blockers, the short game from its passer's accuracy and its hands, the deep
// game from its passer's arm and its receivers' speed. Each strength is ranked across the league; a
// team ranked in one a tenth of the league above its others plays that style, the others play
// balanced (of our league: 9 power run, 4 short passing, 3 vertical, 16 balanced with index 31, the
// league-wide book).
std::array<int, PLAYBK_BOOKS> rosterstyles() {
    const MkRoster roster = MKROST_league();
    const int teams = std::min<int>(LEAGUE_SLOTS, int(roster.teams.size()));
    std::vector<std::array<int, 3>> score(static_cast<size_t>(teams));
    for (int i = 0; i < teams; ++i) {
        const TeamEntry& team = roster.teams[size_t(i)];
        score[size_t(i)][STYLE_POWERRUN] = best(roster, team, {POS_HB, POS_FB}, RATING_BREAKTACKLE, 2) +
                                           best(roster, team, {POS_HB}, RATING_CARRYING, 1) +
                                           best(roster, team, {POS_LT, POS_LG, POS_C, POS_RG, POS_RT}, RATING_RUNBLOCK, 5);
        score[size_t(i)][STYLE_SHORTPASS] = 2 * best(roster, team, {POS_QB}, RATING_THROWACCURACY, 1) +
                                            best(roster, team, {POS_WR, POS_TE, POS_HB}, RATING_CATCHING, 4);
        score[size_t(i)][STYLE_VERTICAL] = 2 * best(roster, team, {POS_QB}, RATING_THROWPOWER, 1) +
                                           best(roster, team, {POS_WR}, RATING_TOPSPEED, 2);
    }
    std::array<int, PLAYBK_BOOKS> styles;
    styles.fill(STYLE_BALANCED);
    for (int i = 0; i < teams; ++i) {
        int rank[3];
        for (int k = 0; k < 3; ++k) {
            rank[k] = 0;
            for (int j = 0; j < teams; ++j)
                rank[k] += score[size_t(j)][size_t(k)] < score[size_t(i)][size_t(k)] ||
                           (score[size_t(j)][size_t(k)] == score[size_t(i)][size_t(k)] && j < i);
        }
        int top = int(std::max_element(rank, rank + 3) - rank);
        int second = 0;
        for (int k = 0; k < 3; ++k)
            if (k != top) second = std::max(second, rank[k]);
        if (rank[top] - second >= teams / 10) styles[size_t(i)] = top;
    }
    return styles;
}

}  // namespace

void MK_playbooks(const MkContext& context) {
    std::vector<MkEntry> entries(PLAYBK_ARCHIVEENTRIES);
    const MkBook defence = MKPB_defencebook();
    std::vector<uint8_t> defencebytes = MKPB_buildbook(defence);
    if (defencebytes.empty() || defencebytes.size() > PLAYBK_DEFENCESIZE) MK_fail("the defensive book does not fit");
    const std::array<int, PLAYBK_BOOKS> styles = rosterstyles();
    for (uint32_t index = 0; index < PLAYBK_BOOKS; ++index) {
        std::vector<uint8_t> book = MKPB_buildbook(MKPB_offencebook(index, styles[index]));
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

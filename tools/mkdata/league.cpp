// "rosters/ROSTDATA.DAT": the shipped roster file of our fictional league, in the program folder's
// roster folder, where the roster database finds it.
#include "mkdata.h"
#include "rosterwriter.h"

void MK_rosters(const MkContext& context) {
    std::vector<uint8_t> bytes = MKROST_build(MKROST_league());
    if (bytes.empty()) MK_fail("the league's roster file breaks the format's limits");
    MK_writefile(context.programdir + "rosters/ROSTDATA.DAT", bytes);
}

// The commentary archive "COMNTARY.DAT": entry 0 the commentary's tables, then every clip the
// commentary can reach, spoken by eSpeak NG (commentaryvoice.cpp) from the lines of
// commentarytablewriter.cpp for the shipped league.
#include "archivewriter.h"
#include "commentarytablewriter.h"
#include "commentaryvoice.h"
#include "mkdata.h"
#include "rosterwriter.h"

namespace {
constexpr uint32_t COMMENTENTRIES = 94584 / 12;
}

void MK_commentary(const MkContext& context) {
    const MkCommentary content = MKCOMMENT_build(MKROST_league());
    std::vector<MkEntry> entries(COMMENTENTRIES);
    entries[0] = {MKCOMMENT_table(content), false};
    for (const MkClipLine& line : content.clips)
        if (line.entry > 0 && uint32_t(line.entry) < COMMENTENTRIES) entries[size_t(line.entry)] = {MKVOICE_clip(line), false};
    MK_writefile(context.programdir + "COMNTARY.DAT", MKARC_build(entries, COMMENTENTRIES));
}

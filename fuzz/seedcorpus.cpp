// seedcorpus PROGRAMDIR DISCDIR FUZZDIR OUTDIR: the seed corpus of every fuzz target, cut from the
// data set the builder wrote (PROGRAMDIR: the files beside the program; DISCDIR: the data disc) into
// OUTDIR/<target>/. Each seed is framed exactly as its target reads its input (see the target's
// source) and kept within the -max_len of FUZZDIR/<target>.args, so that a run starts inside the
// formats instead of having to find them. Seeds are checked with the game's own readers before they
// are written: a data set the readers refuse stops the tool.
#include "archivewriter.h"
#include "commentarytablewriter.h"
#include "picturewriter.h"
#include "audiosource_input.h"
#include "chunkwriter.h"
#include "soundchunkwriter.h"
#include "modelwriter.h"
#include "playerartwriter.h"
#include "posewriter.h"
#include "skywriter.h"
#include "customteams_input.h"
#include "pixconvert_input.h"
#include "rasterizer_input.h"
#include "saveimage_input.h"
#include "savedgame_input.h"
#include "../tests/audio/audiofixtures.h"

#include "assign/compiler.h"
#include "engine/animids.h"
#include "engine/animstate.h"
#include "engine/archive.h"
#include "engine/devices.h"
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "engine/random.h"
#include "frontend/frontend.h"
#include "engine/savestore.h"
#include "engine/streams.h"
#include "engine/texttables.h"
#include "league/customteams.h"
#include "league/depthchart.h"
#include "league/gameteams.h"
#include "league/playbook.h"
#include "league/rosterdb.h"
#include "league/profiles.h"
#include "league/rosterfile.h"
#include "league/savedgame.h"
#include "league/savefiles.h"
#include "league/stadiums.h"
#include "menus/fantasy.h"
#include "modes/franchise.h"
#include "modes/franchisephases.h"
#include "modes/news.h"
#include "modes/rosterrules.h"
#include "../tests/modes/seasondriver.h"
#include "modes/leaguedata.h"
#include "modes/seasonrec.h"
#include "modes/situation.h"
#include "modes/tournament.h"
#include "net/exchange.h"
#include "net/net.h"
#include "net/relayhub.h"
#include "net/serialtransport.h"
#include "netfeed.h"
#include "presentation/replay.h"
#include "presentation/pcalmsg.h"
#include "presentation/trivia.h"
#include "presentation/replayfile.h"
#include "render/flic.h"
#include "net/addressbook.h"
#include "net/lanbrowser.h"
#include "netcapture.h"
#include "netfuzz_input.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The archive of text tables (the coaching hints).
constexpr const char* TEXTARCHIVE = "hintlib.dat";
constexpr uint32_t PACKEDMASK = 0x7FFFFFFFu;

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "seedcorpus: %s\n", message.c_str());
    std::exit(1);
}

Bytes readfile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writefile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) fail("cannot write " + path.string());
}

Bytes concat(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// One target's corpus folder. A seed over the target's -max_len is left out with a note (libFuzzer
// would cut it); the same bytes are written once.
struct Corpus {
    std::string target;
    fs::path folder;
    size_t maxlen;
    std::set<Bytes> seen;
    uint32_t count;

    void add(const std::string& name, const Bytes& seed) {
        if (seed.size() > maxlen) {
            std::fprintf(stderr, "seedcorpus: %s: %s left out, %zu bytes is over -max_len=%zu\n", target.c_str(),
                         name.c_str(), seed.size(), maxlen);
            return;
        }
        if (!seen.insert(seed).second) return;
        std::string file = name;
        std::replace(file.begin(), file.end(), '/', '_');
        writefile(folder / file, seed);
        ++count;
    }
};

// The -max_len of a target's options file; libFuzzer's default without one.
size_t maxlength(const fs::path& argsfile) {
    std::ifstream in(argsfile);
    std::string option;
    const std::string key = "-max_len=";
    while (in >> option) {
        size_t value = 0;
        if (option.starts_with(key) &&
            std::from_chars(option.data() + key.size(), option.data() + option.size(), value).ec == std::errc())
            return value;
    }
    return 4096;
}

// ---- archives ----

struct Archive {
    std::string name;  // below its folder
    Bytes bytes;
    uint32_t count;    // entries
};

// A file is an archive when its first entry starts right after a whole table (as every archive of
// the builder is written) and every entry lies inside the file. The entry count, or 0.
uint32_t archiveentries(const Bytes& bytes) {
    if (bytes.size() < 12 || bytes.size() > UINT32_MAX) return 0;
    uint32_t tablesize = ARC_tableentry(bytes.data(), 0).offset;
    if (tablesize == 0 || tablesize % 12 != 0 || tablesize > bytes.size()) return 0;
    for (uint32_t i = 0; i < tablesize / 12; ++i)
        if (!ARC_checkentry(ARC_tableentry(bytes.data(), i), bytes.size())) return 0;
    return tablesize / 12;
}

// Entry i as the game gets it (unpacked); false when it does not unpack.
bool entrydata(const Archive& archive, uint32_t i, Bytes* out) {
    ArchiveEntry entry = ARC_tableentry(archive.bytes.data(), i);
    const uint8_t* stored = archive.bytes.data() + entry.offset;
    if (!ARC_ispacked(entry)) {
        out->assign(stored, stored + entry.size);
        return true;
    }
    out->assign(entry.size, 0);
    return ARC_unpackmemory(out->data(), entry.size, stored, entry.packedsize & PACKEDMASK);
}

Bytes mustread(const Archive& archive, uint32_t i) {
    Bytes data;
    if (!entrydata(archive, i, &data)) fail(archive.name + " entry " + std::to_string(i) + " does not unpack");
    return data;
}

std::string seedname(const Archive& archive, uint32_t entry) { return archive.name + "-" + std::to_string(entry); }

// The "*.dat" files beside the program and in its "rosters" folder, and every file of the data
// disc, that are archives.
std::vector<Archive> findarchives(const fs::path& programdir, const fs::path& discdir) {
    std::vector<std::pair<fs::path, fs::path>> files;  // the file and the folder it is named from
    std::error_code error;
    for (const fs::path& folder : {programdir, programdir / "rosters"})
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
            std::string extension = entry.path().extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
            if (entry.is_regular_file() && extension == ".dat") files.emplace_back(entry.path(), programdir);
        }
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(discdir, error))
        if (entry.is_regular_file()) files.emplace_back(entry.path(), discdir);
    std::sort(files.begin(), files.end());

    std::vector<Archive> archives;
    for (const auto& [path, folder] : files) {
        Bytes bytes = readfile(path);
        // Named from the folder lexically: the data set may be links to another build's files.
        if (uint32_t count = archiveentries(bytes))
            archives.push_back({path.lexically_relative(folder).generic_string(), std::move(bytes), count});
    }
    return archives;
}

const Archive& findarchive(const std::vector<Archive>& archives, const char* name) {
    for (const Archive& archive : archives)
        if (archive.name == name) return archive;
    fail(std::string("the data set has no archive ") + name);
}

// The data set as the seed writers see it.
struct DataSet {
    fs::path programdir;
    fs::path discdir;
    fs::path scratch;  // a folder of the tool's own, for the save folder
    std::vector<Archive> archives;
};

// archive_fuzz, byte 0 even: an archive file from byte 1, its table holding byte 1 % 16 + 1
// entries. Each archive gives its first entries with data (up to 16, as many as fit), written again
// by the builder's archive writer with their packing; an archive without data gives its first
// empty entries. Byte 0 odd: bytes 1-2 the output position / 3, bytes 3-4 the output size, then one
// block for the decompressor: the first block of the first packed entries.
void archiveseeds(const DataSet& data, Corpus& corpus) {
    constexpr uint32_t MAXTABLE = 16;
    constexpr uint32_t BLOCKSEEDS = 4;  // per archive
    for (const Archive& archive : data.archives) {
        std::vector<MkEntry> kept;
        size_t length = 2;
        uint32_t blocks = 0;
        for (uint32_t i = 0; i < archive.count && kept.size() < MAXTABLE; ++i) {
            ArchiveEntry entry = ARC_tableentry(archive.bytes.data(), i);
            if (entry.size == 0) continue;
            bool packed = ARC_ispacked(entry);
            uint32_t stored = packed ? entry.packedsize & PACKEDMASK : entry.size;
            if (packed && blocks < BLOCKSEEDS) {
                const uint8_t* first = archive.bytes.data() + entry.offset;
                uint32_t outsize = std::min<uint32_t>(entry.size, 0xFFFF);
                Bytes seed = {1, 0, 0, uint8_t(outsize), uint8_t(outsize >> 8)};
                seed.insert(seed.end(), first, first + std::min(stored, ARC_BLOCKSIZE));
                corpus.add(seedname(archive, i) + "-block", seed);
                ++blocks;
            }
            size_t grown = length + 12 + (stored + 3) / 4 * 4;
            if (grown > corpus.maxlen) continue;
            kept.push_back({mustread(archive, i), packed});
            length = grown;
        }
        if (kept.empty()) kept.resize(std::min(archive.count, MAXTABLE));

        const uint32_t count = static_cast<uint32_t>(kept.size());
        const Archive rebuilt{archive.name, MKARC_build(kept, count), count};
        Bytes again;
        for (uint32_t i = 0; i < count; ++i)
            if (!entrydata(rebuilt, i, &again) || again != kept[i].data)
                fail(archive.name + ": a rebuilt entry does not read back");
        corpus.add(archive.name, concat({0, uint8_t(count - 1)}, rebuilt.bytes));
    }
}

// animentry_fuzz: the bytes are an animation file: every entry of any archive that the animation
// reader accepts.
void animationseeds(const DataSet& data, Corpus& corpus) {
    Bytes entry;
    for (const Archive& archive : data.archives)
        for (uint32_t i = 0; i < archive.count; ++i)
            if (entrydata(archive, i, &entry) && !entry.empty() &&
                ANIMFILE_check(entry.data(), static_cast<uint32_t>(entry.size())))
                corpus.add(seedname(archive, i), entry);
}

// playbook_fuzz: the bytes are one book: the books of the playbook archive (the entries before the
// play-calling scripts), each one the book reader takes with formations and plays.
void bookseeds(const DataSet& data, Corpus& corpus) {
    const Archive& archive = findarchive(data.archives, PLAYBK_ARCHIVE);
    for (uint32_t i = PLAYBK_OFFENCEBASE; i < PLAYBK_SCRIPTENTRY && i < archive.count; ++i) {
        Bytes book = mustread(archive, i);
        if (book.empty()) continue;
        PLAYBK_setbuffer(book.data(), static_cast<uint32_t>(book.size()), 0, false, 0);
        bool good = PLAYBK_slotcount(0) > 0 && PLAYBK_playcount(0) > 0;
        PLAYBK_setbuffer(nullptr, 0, 0, false, 0);
        if (!good) fail(seedname(archive, i) + " is not a book the reader takes");
        corpus.add(seedname(archive, i), book);
    }
}

// playscripts_fuzz: the bytes are one play: every play of the playbook archive's books, cut to the
// bytes a play can take.
void playseeds(const DataSet& data, Corpus& corpus) {
    const Archive& archive = findarchive(data.archives, PLAYBK_ARCHIVE);
    for (uint32_t i = PLAYBK_OFFENCEBASE; i < PLAYBK_SCRIPTENTRY && i < archive.count; i += 8) {
        Bytes book = mustread(archive, i);
        if (book.empty()) continue;
        PLAYBK_setbuffer(book.data(), static_cast<uint32_t>(book.size()), 0, false, 0);
        for (uint32_t k = 0; k < PLAYBK_playcount(0); k += 5) {
            const uint8_t* header = PLAYBK_playhdr(0, k);
            if (!header) continue;
            uint32_t size = std::min<uint32_t>(PLAYBK_playhdrsize(0, k), PLAY_MAXSIZE);
            corpus.add(seedname(archive, i) + "-play" + std::to_string(k), Bytes(header, header + size));
        }
        PLAYBK_setbuffer(nullptr, 0, 0, false, 0);
    }
}

// playart_fuzz: a flags byte, a spot count, 11 packed spots, then one play: plays of the playbook
// archive's books with their slot's formation spots, for both sides, flipped and not, mirrored and not.
void playartseeds(const DataSet& data, Corpus& corpus) {
    const Archive& archive = findarchive(data.archives, PLAYBK_ARCHIVE);
    for (uint32_t i = PLAYBK_OFFENCEBASE; i < PLAYBK_SCRIPTENTRY && i < archive.count; i += 16) {
        Bytes book = mustread(archive, i);
        if (book.empty()) continue;
        PLAYBK_setbuffer(book.data(), static_cast<uint32_t>(book.size()), 0, false, 0);
        for (uint32_t k = 0; k < PLAYBK_playcount(0); k += 9) {
            const uint8_t* header = PLAYBK_playhdr(0, k);
            if (!header) continue;
            uint32_t size = std::min<uint32_t>(PLAYBK_playhdrsize(0, k), PLAY_MAXSIZE);
            const uint8_t* slot = size >= 4 ? PLAYBK_slot(0, (header[2] | header[3] << 8) & PLAYW_SLOT) : nullptr;
            uint8_t flags = static_cast<uint8_t>((k * 37 + i) & 0x7F);
            Bytes seed{flags, 11};
            for (int n = 0; n < 44; ++n) seed.push_back(slot ? slot[SLOT_PLACEMENT + n] : 0);
            seed.insert(seed.end(), header, header + size);
            corpus.add(seedname(archive, i) + "-art" + std::to_string(k), seed);
        }
        PLAYBK_setbuffer(nullptr, 0, 0, false, 0);
    }
}

// pcallscripts_fuzz: 8 bytes of match state, the 29 situation variables, then the script block: the
// playbook archive's play-calling scripts in a few situations (kickoff, try, each down, late in the
// game, the penalty question).
void pcallseeds(const DataSet& data, Corpus& corpus) {
    const Archive& archive = findarchive(data.archives, PLAYBK_ARCHIVE);
    const Bytes block = mustread(archive, PLAYBK_SCRIPTENTRY);
    struct Situation {
        const char* name;
        int8_t down;
        uint8_t period;
        int16_t togo, togoal, score, seconds;
    };
    const Situation situations[] = {
        {"kickoff", -1, 1, 10, 70, 0, 180},   {"try", 0, 2, 3, 3, 6, 90},
        {"first", 1, 1, 10, 75, 0, 150},      {"third-long", 3, 3, 14, 50, -3, 100},
        {"fourth-short", 4, 2, 1, 30, 0, 20}, {"late-lead", 2, 4, 6, 40, 7, 30},
        {"late-behind", 3, 4, 9, 60, -10, 100},
    };
    for (const Situation& s : situations) {
        int16_t vars[29] = {};
        vars[0] = vars[1] = 2;
        vars[2] = s.score;
        vars[3] = s.down < 1 ? (s.down == 0 ? 4 : 1) : s.down;
        vars[4] = s.togo;
        vars[5] = s.togoal;
        vars[6] = s.period;
        vars[7] = vars[8] = vars[9] = s.seconds;
        vars[10] = 40;
        vars[11] = 70;
        vars[15] = 1;
        vars[16] = s.down == -1;
        vars[17] = s.down == 0;
        vars[20] = 1;
        vars[22] = -1;
        vars[27] = 1;
        Bytes seed = {uint8_t(s.down), s.period, 0, 0x02, uint8_t(s.score & 0x3F), 0x12, 0xFF, 0xFF};
        for (int16_t v : vars) seed.insert(seed.end(), {uint8_t(v), uint8_t(uint16_t(v) >> 8)});
        corpus.add(std::string("pcall-") + s.name, concat(seed, block));
    }
}

// customplay_fuzz: a custom play of 38 bytes, then the assignment library (entry 95 of
// "holding.dat"): plays of every formation with the first alternatives and variants.
void customseeds(const DataSet& data, Corpus& corpus) {
    const Archive& archive = findarchive(data.archives, "holding.dat");
    Bytes library = mustread(archive, 95);
    if (!PANEL_setlibrary(library.data(), static_cast<uint32_t>(library.size())))
        fail("the assignment library is not one the compiler takes");
    uint32_t formations = PANEL_library()->formationcount;
    PANEL_setlibrary(nullptr, 0);
    for (uint32_t f = 0; f < formations && f < 8; ++f)
        for (int8_t carrier : {int8_t(-1), int8_t(0)}) {
            Bytes custom(CUSTOMPLAY_RECORDSIZE, 0);
            custom[CUSTOM_CARRIER] = uint8_t(carrier);
            std::memcpy(&custom[CUSTOM_NAME], "SEED", 4);
            custom[CUSTOM_FORMATION] = uint8_t(f);
            corpus.add("formation" + std::to_string(f) + (carrier < 0 ? "-nocarrier" : "-qb"), concat(custom, library));
        }
}

// texttable_fuzz: byte 0 the key (low 4 bits), bytes 1-2 the output capacity of the byte-run
// decompressor, then a text table: the entries of the hint and help-text archives, each decoding its first
// string.
void textseeds(const DataSet& data, Corpus& corpus) {
    constexpr uint32_t CAPACITY = 4096;
    for (const char* name : {TEXTARCHIVE, "textlib.dat"}) {
        const Archive& archive = findarchive(data.archives, name);
        for (uint32_t i = 0; i < archive.count; ++i) {
            Bytes table = mustread(archive, i);
            if (table.empty()) continue;
            const uint8_t key = static_cast<uint8_t>(i % TEXT_KEYS);
            bool good = TEXT_registermemory(table.data(), static_cast<uint32_t>(table.size()), key) == 1 &&
                        std::strcmp(TEXT_decode(TEXT_ref(key, 1), 1), TEXT_FALLBACK) != 0;
            TEXT_unregister(key, 0);
            if (!good) fail(seedname(archive, i) + " is not a text table the decoder reads");
            corpus.add(seedname(archive, i), concat({key, uint8_t(CAPACITY), uint8_t(CAPACITY >> 8)}, table));
        }
    }
    // The challenge texts of "holding.dat".
    constexpr uint32_t CHALLENGES = 103, KEY = 8;
    const Archive& holding = findarchive(data.archives, "holding.dat");
    Bytes table = mustread(holding, CHALLENGES);
    bool good = !table.empty() && TEXT_registermemory(table.data(), static_cast<uint32_t>(table.size()), KEY) == 1 &&
                std::strcmp(TEXT_decode(TEXT_ref(KEY, 100), 1), TEXT_FALLBACK) != 0;
    TEXT_unregister(KEY, 0);
    if (!good) fail(seedname(holding, CHALLENGES) + " is not the challenge texts' table");
    corpus.add(seedname(holding, CHALLENGES), concat({KEY, uint8_t(CAPACITY), uint8_t(CAPACITY >> 8)}, table));
}

// codes_fuzz: a "CODE" item, the profile's bonus count and its challenge levels: nothing earned,
// every code unlocked and switched on, bits above the last code, and levels that reach every
// unlock threshold.
void codeseeds(const DataSet&, Corpus& corpus) {
    Bytes empty(24, 0), all(24, 0xFF), high(24, 0);
    high[10] = high[11] = high[22] = high[23] = 0xFF;
    corpus.add("nothing", concat(empty, {0}));
    corpus.add("everything", concat(all, {255}));
    corpus.add("past-the-last", concat(high, {20}));
    corpus.add("bonus-70", concat(empty, {70}));
    Bytes levels(40, 0x92);   // 3-bit fields of 4
    corpus.add("all-level-four", concat(concat(empty, {255}), levels));
}

// helptext_fuzz: alternative, width, mode and slot, line count, then a template: every string of
// the text library's global texts, in each mode and alternative.
void helptextseeds(const DataSet& data, Corpus& corpus) {
    const Archive& archive = findarchive(data.archives, "textlib.dat");
    Bytes table = mustread(archive, 0);
    constexpr uint8_t key = 1;
    if (TEXT_registermemory(table.data(), static_cast<uint32_t>(table.size()), key) != 1)
        fail("textlib.dat entry 0 is not a text table the decoder reads");
    for (uint32_t n = 1;; ++n) {
        std::string text = TEXT_decode(TEXT_ref(key, n), 1);
        if (text == TEXT_FALLBACK) break;
        for (uint8_t variant = 0; variant < 3; ++variant) {
            Bytes seed{variant, uint8_t(40 + 20 * variant), uint8_t(variant == 1 ? 0x80 : 0), 17};
            seed.insert(seed.end(), text.begin(), text.end());
            corpus.add("global" + std::to_string(n) + "-" + std::to_string(variant), seed);
        }
    }
    TEXT_unregister(key, 0);
}

// ---- roster files ----

// A roster file cut down to its first teams, their first players and its first extra players
// (every team lists its own players, renumbered), keeping the header and the stored charts.
struct RosterCut {
    const char* name;
    uint16_t teams;           // team entries, at least the league's
    uint16_t teamswithplayers;
    uint16_t players;         // per team that keeps players
    uint32_t extras;
};
const RosterCut rostercuts[] = {
    {"league", LEAGUE_SLOTS, LEAGUE_SLOTS, 1, 1},  // every league team with one player
    {"deep", LEAGUE_SLOTS + 2, 4, 6, 4},            // more players on a few teams, teams beyond the league
};

Bytes cutroster(const RosterFileView& view, const RosterCut& cut) {
    uint16_t teamcount = std::min(cut.teams, view.teamcount);
    std::vector<TeamEntry> teams(teamcount);
    std::vector<PlayerEntry> players;
    std::vector<PlayerStatsRec> stats;
    auto take = [&](const uint8_t* element) {
        players.emplace_back();
        PLAYER_frombytes(std::span<const uint8_t, PLAYER_ENTRYSIZE>(element, PLAYER_ENTRYSIZE), players.back());
        stats.emplace_back();
        std::memcpy(stats.back().bytes, element + PLAYER_ENTRYSIZE, ROSTF_STATSSIZE);
    };
    for (uint16_t t = 0; t < teamcount; ++t) {
        const uint8_t* entry = view.bytes + view.offset[0] + t * TEAM_ENTRYSIZE;
        TEAM_entryfrombytes(std::span<const uint8_t, TEAM_ENTRYSIZE>(entry, TEAM_ENTRYSIZE), teams[t]);
        uint16_t keep = t < cut.teamswithplayers ? std::min(cut.players, view.playercount[t]) : 0;
        uint16_t first = static_cast<uint16_t>(players.size());
        for (uint16_t k = 0; k < ROSTER_SLOTS; ++k) teams[t].ids[k] = k < keep ? uint16_t(first + k) : PLAYERID_NONE;
        for (uint16_t k = 0; k < keep; ++k) take(view.bytes + view.offset[t + 1] + k * ROSTF_ELEMENTSIZE);
    }
    uint32_t extras = std::min<uint32_t>(cut.extras, view.extracount);
    for (uint32_t k = 0; k < extras; ++k) take(view.bytes + view.offset[ROSTF_EXTRAENTRY] + k * ROSTF_ELEMENTSIZE);
    DepthChart charts[ROSTF_CHARTCOUNT] = {};
    if (view.haschartsentry) std::memcpy(charts, view.bytes + view.offset[ROSTF_CHARTSENTRY], ROSTF_CHARTSSIZE);
    RosterFileParts parts{teams.data(), teamcount, players.data(), stats.data(), extras, view.header, charts};
    return ROSTF_encode(parts);
}

// rosterfile_fuzz: with byte 0 even the bytes are a roster file (a table's first offset is even).
// Each roster file the roster database takes gives its cuts.
void rosterseeds(const DataSet& data, Corpus& corpus) {
    uint32_t files = 0;
    for (const Archive& archive : data.archives) {
        RosterFileView view;
        char error[256];
        if (!ROSTF_check(archive.bytes.data(), archive.bytes.size(), archive.name.c_str(), &view, error, sizeof error))
            continue;
        ++files;
        for (const RosterCut& cut : rostercuts) {
            Bytes file = cutroster(view, cut);
            if (file.empty() || (file[0] & 1) ||
                !ROSTF_check(file.data(), file.size(), cut.name, nullptr, error, sizeof error))
                fail(archive.name + ": the cut \"" + cut.name + "\" is no roster file");
            corpus.add(archive.name + "-" + cut.name, file);
        }
    }
    if (files == 0) fail("the data set has no roster file");
}

// ---- save images ----

// The image of a slot as the store writes it to its file (SAVE_pack, in the scratch save folder).
Bytes packedimage(const fs::path& savefolder, const char* name, int slot, const SaveLayout* layout) {
    SaveFileHeader header;
    initsaveheader(&header, name, static_cast<uint16_t>(slot));
    if (SAVE_pack(&header, layout) != 0) fail(std::string("the save store did not write ") + name);
    return readfile(savefolder / name);
}

// ---- custom teams ----

// A valid custom team made by the store's own routines from the shipped roster file's team 0: its
// header, players and a depth chart built from them.
CustomTeam seedcustomteam(const DataSet& data) {
    ROST_setdatafolder(data.programdir.c_str());
    for (int slot = 0; slot < LEAGUE_SLOTS; ++slot) TEAM_setleagueteam(slot, uint16_t(slot));
    ROST_setleaguecount(LEAGUE_SLOTS);
    if (!ROST_open("ROSTDATA.DAT")) fail("the roster database refuses ROSTDATA.DAT");
    ROST_refresh();
    CustomTeam team;
    initdefaultcustomteam(&team);
    const PlayerEntry* league = ROST_leaguearray();
    uint16_t ids[ROSTER_SLOTS];
    for (int i = 0; i < ROSTER_SLOTS; ++i)
        ids[i] = league && !PLAYER_isempty(league[i]) ? uint16_t(i) : PLAYERID_NONE;
    setcustomteamplayers(&team, ids);
    if (const TeamEntry* entry = TEAM_headerptr(0)) team.header = entry->header;
    std::snprintf(team.header.name, sizeof team.header.name, "SEED CUSTOMS");
    team.uniformteam = 0;
    buildcustomteamdepth(&team);
    ROST_close();
    ROST_setdatafolder(nullptr);
    if (!checkcustomteam(&team, false)) fail("the roster's team 0 makes no valid custom team");
    return team;
}

Bytes recordbytes(const CustomTeam& team) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&team);
    return Bytes(bytes, bytes + sizeof team);
}

// customteams_fuzz: one valid team, two of them, and a new team without players (read and skipped).
void customteamseeds(const DataSet& data, Corpus& corpus) {
    const Bytes valid = recordbytes(seedcustomteam(data));
    CustomTeam empty;
    initdefaultcustomteam(&empty);
    corpus.add("valid", valid);
    corpus.add("two-valid", concat(valid, valid));
    corpus.add("new-and-valid", concat(recordbytes(empty), valid));
}

// custmsg_fuzz: the messages the store sends for a list holding the valid team, received by a
// joining and a hosting machine with no, one and seven teams of their own.
std::vector<Bytes> sentmessages;
void custmsgseeds(const DataSet& data, Corpus& corpus) {
    const CustomTeam valid = seedcustomteam(data);
    customteamservices = CustomTeamServices{};
    customteamservices.send = [](const uint8_t* message, uint32_t length) {
        sentmessages.emplace_back(message, message + length);
        return true;
    };
    alloccustomteams(2);
    *newcustomteamslot() = valid;
    *newcustomteamslot() = valid;
    sentmessages.clear();
    sendcustomteams();
    freecustomteamarray();
    customteamservices = CustomTeamServices{};
    if (sentmessages.size() != 4) fail("the store sent no whole exchange");
    for (int session : {1, 2})   // joining, hosting
        for (int locals : {0, 1, 7}) {
            Bytes seed{FUZZCUST_selector(session, locals)};
            for (const Bytes& message : sentmessages) FUZZCUST_frame(seed, message.data(), message.size());
            corpus.add("exchange-" + std::to_string(session) + "-" + std::to_string(locals), seed);
        }
}

// saveimage_fuzz: byte 0 picks the layout and the check flags (saveimage_input.h), then the image.
// The settings image is the file the game writes at exit, holding the league's "ROST", "CREA" and
// "DATE" blocks from the shipped roster file; the tiny image is written by the same store from the
// settings' blocks, the custom-team image holds a valid team made from the roster file. Each is
// checked by the store's reader with every check.
void saveseeds(const DataSet& data, Corpus& corpus) {
    const CustomTeam customteam = seedcustomteam(data);
    const fs::path savefolder = data.scratch / "save";
    std::error_code error;
    fs::remove_all(savefolder, error);
    SAVEDIR_setpath(savefolder.c_str());
    SAVE_init(FUZZSAVE_startup);
    SAVE_settingsslot = SAVE_format(&savelayout_settings);
    const int customslot = SAVE_format(&savelayout_customteam);
    const int tinyslot = SAVE_format(&FUZZSAVE_tinylayout);
    if (SAVE_settingsslot < 0 || customslot < 0 || tinyslot < 0) fail("the save store has no free slot");

    SAVE_loadsettings();  // no settings file yet: the defaults
    ROST_setdatafolder(data.programdir.c_str());
    for (int slot = 0; slot < LEAGUE_SLOTS; ++slot) TEAM_setleagueteam(slot, uint16_t(slot));
    ROST_setleaguecount(LEAGUE_SLOTS);
    if (!ROST_open("ROSTDATA.DAT")) fail("the roster database refuses ROSTDATA.DAT");
    ROST_load(SAVE_settingsslot, 1);
    DATE_store(SAVE_settingsslot, ROST_header());
    SAVE_savesettings();
    std::vector<fs::path> written;
    for (const fs::directory_entry& entry : fs::directory_iterator(savefolder, error)) written.push_back(entry.path());
    if (written.size() != 1) fail("the game wrote no settings file");
    const Bytes settings = readfile(written[0]);

    uint8_t version[6], codes[24];
    if (!SAVE_readblock(version, SAVE_settingsslot, "VERS") || !SAVE_readblock(codes, SAVE_settingsslot, "CODE"))
        fail("the settings have no version or codes");
    const uint8_t one = 1;
    SAVE_writeblock(version, tinyslot, "VERS");
    SAVE_writeblock(codes, tinyslot, "CODE");
    SAVE_writeblock(&one, tinyslot, "ONE_");
    SAVE_writeblock(&customteam, customslot, "CTEM");

    struct Image {
        const char* name;
        size_t layout;  // index in FUZZSAVE_layouts
        Bytes bytes;
    };
    const Image images[] = {
        {"tiny", 0, packedimage(savefolder, "TINY", tinyslot, &FUZZSAVE_tinylayout)},
        {"customteam", 1, packedimage(savefolder, "CUSTOM", customslot, &savelayout_customteam)},
        {"settings", 2, settings},
    };
    for (const Image& image : images) {
        const SaveLayout* layout = FUZZSAVE_layouts[image.layout];
        const int slot = SAVE_format(layout);
        const bool good = slot >= 0 && SAVE_readbuffer(layout, image.bytes.data(), uint32_t(image.bytes.size()),
                                                       slot, 0) == 0;
        SAVE_free(slot);
        if (!good) fail(std::string("the save store refuses its own ") + image.name + " image");
        corpus.add(image.name, concat({FUZZSAVE_selector(image.layout, 0)}, image.bytes));
    }

    ROST_close();
    ROST_setdatafolder(nullptr);
    SAVE_shutdown();
    SAVE_settingsslot = -1;
    SAVEDIR_setpath(nullptr);
    fs::remove_all(savefolder, error);
}

// ---- profiles and saved games ----

// profile_fuzz: a stored profile ("USPR", 5007 bytes) made by the profile routines, then a book: each
// of the first offence books with a plain profile and with one holding custom plays of both sides
// and the saved-order flag.
void profileseeds(const DataSet& data, Corpus& corpus) {
    const fs::path savefolder = data.scratch / "profiles";
    std::error_code error;
    fs::remove_all(savefolder, error);
    fs::create_directories(savefolder, error);
    SAVEDIR_setpath((savefolder.string() + "/").c_str());
    SAVE_init(FUZZSAVE_startup);
    PROF_init();
    if (PROF_create() != 0) fail("the profile table takes no profile");
    PROF_setname("SEED COACH");
    const Bytes plain(PROF_record(0)->bytes, PROF_record(0)->bytes + PROF_SIZE);
    uint8_t play[PROF_CUSTOMPLAYSIZE] = {};
    play[CUSTOM_CARRIER] = 0xFF;
    std::memcpy(play + CUSTOM_NAME, "SEED PASS", 9);
    PROF_setcustomplay(0, 0, play);
    PROF_setcustomplay(0, 5, play);
    std::memcpy(play + CUSTOM_NAME, "SEED BLITZ", 10);
    PROF_setcustomplay(1, 3, play);
    PROF_setbookflag(1);
    const Bytes custom(PROF_record(0)->bytes, PROF_record(0)->bytes + PROF_SIZE);
    PROF_shutdown();
    SAVE_shutdown();
    SAVEDIR_setpath(nullptr);
    fs::remove_all(savefolder, error);

    const Archive& archive = findarchive(data.archives, PLAYBK_ARCHIVE);
    for (uint32_t i = PLAYBK_OFFENCEBASE; i < PLAYBK_OFFENCEBASE + 3 && i < archive.count; ++i) {
        Bytes book = mustread(archive, i);
        PLAYBK_setbuffer(book.data(), static_cast<uint32_t>(book.size()), 0, false, 0);
        bool good = PLAYBK_namecount(0) >= PROF_CUSTOMPLAYS && PLAYBK_playcount(0) >= PROF_CUSTOMPLAYS;
        PLAYBK_setbuffer(nullptr, 0, 0, false, 0);
        if (!good) fail(seedname(archive, i) + " has no room for custom plays");
        corpus.add(seedname(archive, i) + "-plain", concat(plain, book));
        corpus.add(seedname(archive, i) + "-custom", concat(custom, book));
    }
}

// A league team from the roster file as the game-team set-up fills it.
void leagueteam(uint16_t id, TeamRecord& team) {
    team = TeamRecord{};
    TEAM_loadheader(id, team);
    TEAM_loadroster(id, team.ids);
    TEAM_loadplayers(id, team.ids, team.players);
    DEPTH_build(team.depth, team.ids, team.players);
    team.chosenbook = -1;
    team.timeouts = 3;
}

// savedgame_fuzz: saved games built by the saved game's own routines from two league teams of the
// shipped roster file in the middle of a game, and one whose away team is the custom team made from
// the roster's team 0, with that team's file after the record.
void savedgameseeds(const DataSet& data, Corpus& corpus) {
    const CustomTeam customteam = seedcustomteam(data);
    ROST_setdatafolder(data.programdir.c_str());
    for (int slot = 0; slot < LEAGUE_SLOTS; ++slot) TEAM_setleagueteam(slot, uint16_t(slot));
    ROST_setleaguecount(LEAGUE_SLOTS);
    if (!ROST_open("ROSTDATA.DAT")) fail("the roster database refuses ROSTDATA.DAT");
    ROST_refresh();
    leagueteam(3, *TEAM_data(0));
    leagueteam(13, *TEAM_data(1));
    TEAM_data(0)->score = 14;
    TEAM_data(1)->score = 10;
    TEAM_data(1)->stats[2][1] = 87;
    savedgameservices = SavedGameServices{};
    savedgameservices.getmatch = [](SavedGame& r) {
        r.period = 3;
        r.secondsleft = 212;
        r.clockticks = 40;
        r.periodlength = 300;
        r.down = 2;
        r.linetogain = 8 << 20;
        r.ballspot[1] = 3 << 20;
        r.playflags = 0x10000;
        const uint8_t list[SAVEDGAME_CONTROLLERS] = {0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        std::memcpy(r.controllers, list, sizeof list);
        r.sides[1] = 1;
    };
    offenceside = 1;
    defenceside = 0;
    STAD_id = 3;
    ENV_weather = WEATHER_RAINY;
    auto built = [] {
        SavedGame record;
        SVGM_build(record);
        Bytes bytes(SAVEDGAME_SIZE);
        SVGM_tobytes(record, std::span<uint8_t, SAVEDGAME_SIZE>(bytes.data(), SAVEDGAME_SIZE));
        if (!SVGM_acceptable(record)) fail("the saved game refuses its own record");
        return bytes;
    };
    corpus.add("league-teams", built());

    // The custom team as the target's store numbers it: the first id after the file's teams.
    TeamRecord& away = *TEAM_data(1);
    away = TeamRecord{};
    away.header = customteam.header;
    away.header.teamid = uint8_t(FUZZSVGM_FILETEAMS + 1);
    const int used = countteamplayers(&customteam);
    for (int i = 0; i < ROSTER_SLOTS; ++i) {
        int16_t order = customteam.order[i];
        away.ids[i] = i < used && order >= 0 && order < used ? uint16_t(order) : PLAYERID_NONE;
        if (i < used)
            away.players[i] = customteam.players[i];
        else
            clearplayerentry(&away.players[i]);
    }
    away.depth = customteam.chart;
    away.chosenbook = -1;
    corpus.add("custom-away", concat(built(), recordbytes(customteam)));

    savedgameservices = SavedGameServices{};
    for (int t = 0; t < 2; ++t) *TEAM_data(t) = TeamRecord{};
    ROST_close();
    ROST_setdatafolder(nullptr);
}

// ---- chunk lists ----

// Whether the bytes are one whole chunk list; the end of its whole chunks that fit in limit.
bool chunklist(const Bytes& bytes, size_t limit, size_t* fits) {
    size_t position = 0;
    *fits = 0;
    while (bytes.size() - position >= sizeof(ChunkHeader)) {
        ChunkHeader header;
        std::memcpy(&header, bytes.data() + position, sizeof header);
        if (header.size < sizeof header || header.size > CHUNK_MAXSIZE || header.size > bytes.size() - position)
            return false;
        position += header.size;
        if (position <= limit) *fits = position;
    }
    return position == bytes.size() && position != 0;
}

// chunkstream_fuzz: byte 0 the filters (tap 1 takes tags whose first character is 'A' + (byte & 7),
// tags whose second character is 'A' + (byte >> 4 & 3) are dropped, reported with bit 6, tap 2
// takes the rest; bit 7: "ENDS" ends a request), bytes 1-2 where the second request starts, then the chunks. Every chunk
// file of the data disc gives its first chunks as two requests split near the middle. The builder's
// chunk writer also makes two lists of the first entries of the animation and text archives whose
// tags take every way through the filters.
void chunkseeds(const DataSet& data, Corpus& corpus) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(data.discdir, error)) {
        if (!entry.is_regular_file()) continue;
        Bytes bytes = readfile(entry.path());
        size_t fits = 0;
        if (!chunklist(bytes, std::min<size_t>(corpus.maxlen - 3, 0xFFFF), &fits) || fits == 0) continue;
        bytes.resize(fits);
        size_t middle = 0;
        for (size_t position = 0; position < fits;) {
            if (position <= fits / 2) middle = position;
            uint32_t size;
            std::memcpy(&size, bytes.data() + position + 4, 4);
            position += size;
        }
        corpus.add(entry.path().lexically_relative(data.discdir).generic_string(),
                   concat({0x00, uint8_t(middle), uint8_t(middle >> 8)}, bytes));
    }

    constexpr size_t PAYLOAD = 2048;  // well below the target's largest chunk
    auto payload = [&](const char* name) {
        const Archive& archive = findarchive(data.archives, name);
        for (uint32_t i = 0; i < archive.count; ++i) {
            Bytes bytes = mustread(archive, i);
            if (bytes.empty()) continue;
            bytes.resize(std::min(bytes.size(), PAYLOAD));
            return bytes;
        }
        fail(std::string(name) + " has no data");
    };
    const Bytes animation = payload(ANIM_ARCHIVE), text = payload(TEXTARCHIVE);
    const Bytes first = MKCHUNK_build({{"ANIM", animation}, {"PACK", text}, {"TEXT", text}, {"ENDS", {}}});
    const Bytes second = MKCHUNK_build({{"TEXT", text}, {"ANIM", animation}, {"ENDS", {}}});
    if (first.empty() || second.empty()) fail("the chunk writer refused a chunk");
    const uint16_t split = static_cast<uint16_t>(first.size());
    const Bytes lists = concat(first, second);
    corpus.add("requests", concat({0x80, uint8_t(split), uint8_t(split >> 8)}, lists));
    corpus.add("one-request", concat({0x00, 0, 0}, lists));
}

// pixconvert_fuzz (pixconvert_input.h): every pair of preset formats, with and without a colour key,
// converting an 8x8 sample image with a 16-entry grey palette; and the frame-rate meter's bitmap
// with its two-entry palette into the 8-bit indexed and the 1555 formats.
void pixconvertseeds(const DataSet&, Corpus& corpus) {
    initpixformats(RENDERKIND_GLIDE);
    const PixFormat* presets[] = {&pixformat8, &pixformat32, &pixformat1555, &pixformat565, &pixformat4444};
    const char* names[] = {"i8", "a8r8g8b8", "a1r5g5b5", "r5g6b5", "a4r4g4b4"};
    std::vector<uint32_t> greys(16);
    for (uint32_t i = 0; i < 16; i++) greys[i] = 0xFF000000u | i * 0x111111u;
    const PaletteDesc grey{0xFF0000, 0xFF00, 0xFF, 0xFF000000, 16, 32, greys.data()};
    for (size_t a = 0; a < std::size(presets); a++)
        for (size_t b = 0; b < std::size(presets); b++)
            for (int keyed = 0; keyed < 2; keyed++) {
                PixFormat source = *presets[a], destination = *presets[b];
                if (keyed) {
                    source.flags |= PIXF_KEYED;
                    destination.flags |= PIXF_KEYED;
                    destination.colourkey = source.colourkey = 0;
                }
                const uint32_t bytes = source.bits / 8;
                Bytes pixels(8 * 8 * bytes);
                for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint8_t(source.bits == 8 ? i % 16 : i * 37);
                const FuzzPixImageSize from{8, 8, uint16_t(8 * bytes)};
                const FuzzPixImageSize to{8, 8, uint16_t(8 * (destination.bits / 8))};
                corpus.add(std::string(names[a]) + "-" + names[b] + (keyed ? "-keyed" : ""),
                           FUZZPIX_input(source, FUZZPIX_OWNPALETTE, destination, FUZZPIX_OWNPALETTE, grey, from, to,
                                         names[b], pixels.data(), pixels.size()));
            }
    uint32_t meterentries[2] = {0x00000000, 0xFFFFFFFF};
    const PaletteDesc meter{0xFF0000, 0xFF00, 0xFF, 0xFF000000, 2, 32, meterentries};
    const FuzzPixImageSize bitmap{METERWIDTH, METERHEIGHT, METERWIDTH};
    for (const PixFormat* page : {&pixformat8, &pixformat1555}) {
        const FuzzPixImageSize to{128, 16, uint16_t(128 * page->bits / 8)};
        corpus.add(std::string("meter-") + std::to_string(page->bits),
                   FUZZPIX_input(pixformat8, FUZZPIX_OWNPALETTE, *page, FUZZPIX_OWNPALETTE, meter, bitmap, to, "r5 g6 b5",
                                 meterbitmap(), METERWIDTH * METERHEIGHT));
    }
}

// model_fuzz: every model the builder's model writer makes (the stadium, the field surface and its
// layer, the goalpost, the pylon, the ball and the small version 1 model).
void modelseeds(const DataSet&, Corpus& corpus) {
    corpus.add("stadium", MKMODEL_build(MKMODEL_stadium()));
    corpus.add("surface", MKMODEL_build(MKMODEL_fieldsurface()));
    corpus.add("layer", MKMODEL_build(MKMODEL_fieldlayer()));
    corpus.add("goalpost", MKMODEL_build(MKMODEL_goalpost()));
    corpus.add("pylon", MKMODEL_build(MKMODEL_pylon()));
    corpus.add("ball", MKMODEL_build(MKMODEL_ball()));
    corpus.add("small", MKMODEL_build(MKMODEL_small()));
}

// playermesh_fuzz: the builder's body meshes, every build and level. teamimage_fuzz: the uniform
// images. animframe_fuzz: the skeleton's tree record with frames of several poses, framed as the
// target reads them (u16 tree length, tree, frame).
void playermeshseeds(const DataSet&, Corpus& corpus) {
    for (int build = 0; build <= 3; ++build)
        for (int level : {0, 2, 3, 4})
            corpus.add("mesh" + std::to_string(build) + std::to_string(level), MKART_mesh(build, level));
}

void teamimageseeds(const DataSet&, Corpus& corpus) {
    for (int kind = ARTIMG_HELMET; kind <= ARTIMG_OFFICIALARM; ++kind) corpus.add("image" + std::to_string(kind), MKART_image(kind, 4));
}

void animframeseeds(const DataSet&, Corpus& corpus) {
    const Bytes tree = MKPOSE_tree();
    const struct {
        const char* name;
        MkPoseKind kind;
    } poses[] = {{"stand", POSE_STAND}, {"run", POSE_RUN}, {"throw", POSE_THROW}, {"stance", POSE_STANCE}, {"fall", POSE_FALLFORWARD}};
    for (const auto& pose : poses) {
        Bytes seed = {uint8_t(tree.size()), uint8_t(tree.size() >> 8)};
        seed.insert(seed.end(), tree.begin(), tree.end());
        const Bytes frame = MKPOSE_frame(pose.kind, 2, 7, false, 4);
        seed.insert(seed.end(), frame.begin(), frame.end());
        corpus.add(pose.name, seed);
    }
}

// bmp8_fuzz: the sponsor boards beside the program, and the default board as a bitmap.
void bmpseeds(const DataSet& data, Corpus& corpus) {
    for (const char* name : {"orbital.bmp", "kestrel.bmp", "halvard.bmp"}) {
        std::ifstream in(data.programdir / "sponsors" / "stadium" / name, std::ios::binary);
        corpus.add(name, Bytes(std::istreambuf_iterator<char>(in), {}));
    }
    std::vector<uint8_t> pixels;
    std::vector<uint32_t> palette;
    MKMODEL_defaultboard(&pixels, &palette);
    corpus.add("default", MKMODEL_bmp8(128, 80, pixels, palette));
}

// audiosource_fuzz: the audio tests' sample fixtures (16-bit, 8-bit and ADPCM data, loops, steps,
// low-pass, a stretch table, queue blocks) framed as audiosource_input.h describes.
// soundbank_fuzz: the bytes are a sample bank: every bank of "snddata.dat"; a bank over the target's
// length is cut there with its size field set to the cut, so the definitions whose samples lie
// behind it are the ones the loader drops.
void soundbankseeds(const DataSet& data, Corpus& corpus) {
    const Archive& archive = findarchive(data.archives, "snddata.dat");
    for (uint32_t i = 0; i < archive.count; ++i) {
        Bytes bank = mustread(archive, i);
        if (bank.size() < 12) continue;
        if (bank.size() > corpus.maxlen) {
            bank.resize(corpus.maxlen);
            for (int b = 0; b < 4; ++b) bank[8 + b] = static_cast<uint8_t>(bank.size() >> (8 * b));
        }
        corpus.add(seedname(archive, i), bank);
    }
}

// ambience_fuzz: the bytes are an ambience record: entry 10 of "snddata.dat".
void ambienceseeds(const DataSet& data, Corpus& corpus) {
    const Archive& archive = findarchive(data.archives, "snddata.dat");
    corpus.add(seedname(archive, 10), mustread(archive, 10));
}

// speech_fuzz: three bytes (sample count / 8, pull size, block size), then speech data: the first
// blocks of the builder's 432-format test clip, its frames in the 160 format.
void speechseeds(const DataSet& data, Corpus& corpus) {
    for (const char* name : {"speech432.sch", "speech160.sch"}) {
        std::ifstream in(data.programdir / "testclips" / name, std::ios::binary);
        const Bytes file((std::istreambuf_iterator<char>(in)), {});
        if (file.empty()) fail(std::string("no test clip ") + name);
        Bytes seed = {0xFF, 0x0F, 0x40};
        for (size_t at = 0; at + 8 <= file.size() && seed.size() < corpus.maxlen / 2;) {
            const uint32_t size = file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16 | uint32_t(file[at + 7]) << 24;
            if (size < 8 || at + size > file.size()) break;
            const size_t skip = name[6] == '4' ? 4 : 8;
            if (std::memcmp(file.data() + at, "SCDl", 4) == 0 && size >= 8 + skip)
                seed.insert(seed.end(), file.begin() + static_cast<ptrdiff_t>(at + 8 + skip), file.begin() + static_cast<ptrdiff_t>(at + size));
            at += size;
        }
        if (name[6] == '1') seed[2] = 0;  // 13-byte blocks
        corpus.add(name, seed);
    }
}

// soundchunks_fuzz: the bytes are a sound chunk file: the test clip's speech files, and files the
// builder's chunk writer makes of 16-bit, 8-bit and ADPCM sound in both revisions.
void soundchunkseeds(const DataSet& data, Corpus& corpus) {
    for (const char* name : {"speech432.sch", "speech160.sch"}) {
        std::ifstream in(data.programdir / "testclips" / name, std::ios::binary);
        Bytes file((std::istreambuf_iterator<char>(in)), {});
        if (file.empty()) fail(std::string("no test clip ") + name);
        if (file.size() > corpus.maxlen) file.resize(corpus.maxlen);
        corpus.add(name, file);
    }
    // The music's streamed cues and a menu track, cut to the length the target takes.
    const Archive& music = findarchive(data.archives, "music.dat");
    for (uint32_t i : {0u, 24u, 28u, 25u}) {
        Bytes cue = mustread(music, i);
        if (cue.size() > corpus.maxlen) cue.resize(corpus.maxlen);
        corpus.add(seedname(music, i), cue);
    }
    {
        std::ifstream in(data.discdir / "TOLVAR00" / "sound" / "MENU1.ASF", std::ios::binary);
        Bytes track((std::istreambuf_iterator<char>(in)), {});
        if (track.empty()) fail("no menu track MENU1.ASF");
        track.resize(std::min(track.size(), corpus.maxlen));
        corpus.add("MENU1.ASF", track);
    }
    const Bytes sine = audiofixture::sine16(600, 37.0, 9000.0), tri = audiofixture::triangle8(600, 40);
    const Bytes adpcm = audiofixture::adpcm(22, 5);
    struct Seed {
        const char* name;
        int32_t format, channels, revision;
        const Bytes* data;
    } seeds[] = {{"pcm16-stereo-r0", MKSCH_PCM16, 2, 0, &sine}, {"pcm16-quad-r1", MKSCH_PCM16, 4, 1, &sine},
                 {"pcm8-mono-r0", MKSCH_PCM8, 1, 0, &tri},     {"adpcm-stereo-r0", MKSCH_ADPCM, 2, 0, &adpcm},
                 {"adpcm-mono-r1", MKSCH_ADPCM, 1, 1, &adpcm}};
    for (const Seed& s : seeds) {
        MkStreamHeader h;
        h.format = s.format;
        h.channels = s.channels;
        h.revision = s.revision;
        const Bytes file = MKSCH_part(h, std::vector<Bytes>(static_cast<size_t>(s.channels), *s.data), 600, 150);
        if (file.empty()) fail(std::string("the chunk writer refused ") + s.name);
        corpus.add(s.name, file);
    }
}

// songdata_fuzz: the bytes are song data: the fight song and the menu compositions of "songs.dat".
void songdataseeds(const DataSet& data, Corpus& corpus) {
    const Archive& archive = findarchive(data.archives, "songs.dat");
    for (uint32_t i = 2; i < archive.count; ++i) corpus.add(seedname(archive, i), mustread(archive, i));
}

// camshot_fuzz: the intro's fly-over shot records, entries 84-92 of "holding.dat".
void camshotseeds(const DataSet& data, Corpus& corpus) {
    const Archive& archive = findarchive(data.archives, "holding.dat");
    for (uint32_t i = 84; i <= 92 && i < archive.count; ++i) {
        Bytes shot = mustread(archive, i);
        if (!shot.empty() && shot.size() <= corpus.maxlen) corpus.add(seedname(archive, i), shot);
    }
}

// spritebank_fuzz: the bytes are a sprite bank: every bank of the sprite library's archive that fits.
void spritebankseeds(const DataSet& data, Corpus& corpus) {
    const Archive& archive = findarchive(data.archives, SPRITE_ARCHIVE);
    for (uint32_t i = 0; i < archive.count; ++i) {
        Bytes bank = mustread(archive, i);
        if (!bank.empty() && bank.size() <= corpus.maxlen) corpus.add(seedname(archive, i), bank);
    }
}

void audiosourceseeds(const DataSet&, Corpus& corpus) {
    using audiofixture::Bytes;
    const Bytes sine = audiofixture::sine16(600, 37.0, 9000.0), tri = audiofixture::triangle8(900, 40);
    const Bytes adpcm = audiofixture::adpcm(24, 5);
    Bytes first(15, 0);
    first[0] = 0x12;
    first[1] = 0x70;
    const Bytes stretch = audiofixture::stretchtable(16, 600, Bytes(40, 16));
    const auto step = [](double s) { return static_cast<int32_t>(s * 65536.0); };
    // kind index, flags, count, loop start, loop end, step, low-pass, pull, time scale, stretch, data
    corpus.add("pcm16", FUZZAUDIO_frame(0, 0, 600, 0, 0, 0, 0, 63, 4096, {}, sine));
    corpus.add("pcm16-loop", FUZZAUDIO_frame(0, FUZZAUDIO_LOOPED | FUZZAUDIO_RESAMPLE, 600, 100, 199, step(0.5), 0, 20,
                                             4096, {}, sine));
    corpus.add("pcm8-lowpass", FUZZAUDIO_frame(1, FUZZAUDIO_LOWPASS | FUZZAUDIO_RESAMPLE | FUZZAUDIO_VECTOR, 900, 0, 0,
                                               step(1.5), 128, 40, 4096, {}, tri));
    corpus.add("adpcm-first", FUZZAUDIO_frame(2, 0, 28, 0, 0, 0, 0, 6, 4096, {}, first));
    corpus.add("adpcm-loop", FUZZAUDIO_frame(2, FUZZAUDIO_LOOPED | FUZZAUDIO_REVERB, 24 * 28, 40, 150, 0, 0, 24, 4096,
                                             {}, adpcm));
    corpus.add("adpcm-queue", FUZZAUDIO_frame(2, FUZZAUDIO_QUEUE | FUZZAUDIO_RESAMPLE | FUZZAUDIO_VECTOR, 56, 0, 0,
                                              step(8.5), 0, 2, 4096, {}, concat({0xE8, 0x03, 0xF4, 0x01}, adpcm)));
    corpus.add("pcm16-queue", FUZZAUDIO_frame(0, FUZZAUDIO_QUEUE, 100, 0, 0, 0, 0, 16, 4096, {}, sine));
    corpus.add("stretch-fast", FUZZAUDIO_frame(0, FUZZAUDIO_STRETCH, 600, 0, 0, 0, 0, 63, 8192, stretch, sine));
    corpus.add("stretch-slow", FUZZAUDIO_frame(1, FUZZAUDIO_STRETCH | FUZZAUDIO_RESAMPLE | FUZZAUDIO_REVERB, 900, 0, 0,
                                               step(0.8), 0, 30, 2048, stretch, tri));
}

// rasterizer_fuzz: byte 0 picks the board (even: the standard one), then calls: the scene tests'
// call lists, whole and each part after the set-up; the whole scene again on the small board.
void rasterseeds(const DataSet&, Corpus& corpus) {
    corpus.add("scene", concat({0}, RASTCALLS_scene()));
    corpus.add("scene-small-board", concat({1}, RASTCALLS_scene()));
    for (uint32_t part = 0; part < RASTSCENE_PARTS; part++) {
        RastCalls calls;
        RASTCALLS_setup(calls);
        RASTCALLS_part(calls, part);
        corpus.add("scene-part" + std::to_string(part), concat({0}, calls.bytes));
    }
}

// Draw-command records (type, flags, key, depth, payload length, payload) of the commands the
// executor tests draw, and the frame-rate meter's glyph quads.
struct DrawRecord {
    Bytes bytes;
    DrawRecord& put(uint32_t value, int size) {
        for (int i = 0; i < size; i++) bytes.push_back(uint8_t(value >> (8 * i)));
        return *this;
    }
    DrawRecord& point(int32_t x, int32_t y, int32_t z) { return put(uint32_t(x) << 16, 4).put(uint32_t(y) << 16, 4).put(uint32_t(z), 4); }
    DrawRecord& texpoint(int32_t x, int32_t y, int u, int v, int32_t z) {
        return put(uint32_t(x) << 16, 4).put(uint32_t(y) << 16, 4).put(uint32_t(u), 2).put(uint32_t(v), 2).put(uint32_t(z), 4);
    }
};
Bytes drawrecord(uint8_t type, uint32_t flags, uint16_t key, int16_t depth, const DrawRecord& payload) {
    DrawRecord head;
    head.put(type, 1).put(flags, 4).put(key, 2).put(uint16_t(depth), 2).put(uint32_t(payload.bytes.size()), 1);
    return concat(head.bytes, payload.bytes);
}

void drawcmdseeds(const DataSet&, Corpus& corpus) {
    const int32_t z = 0x20000;
    DrawRecord corners, texcorners, sprite;
    corners.point(10, 20, z).point(50, 20, z).point(50, 60, z).point(10, 60, z).put(0x44332211, 4).put(0x88776655, 4)
        .put(0xCCBBAA99, 4).put(0x01FFEEDD, 4);
    texcorners.put(7, 2).put(0, 2).texpoint(10, 20, 0, 0, z).texpoint(50, 20, 40, 0, z).texpoint(50, 60, 40, 40, z)
        .texpoint(10, 60, 0, 40, z);
    sprite.put(7, 2).put(0, 2).put(100u << 16, 4).put(50u << 16, 4).put(32, 2).put(8, 2).put(uint32_t(z), 4).put(8, 4).put(4, 4)
        .put(0, 4).put(2, 4).put(1, 4).put(0, 4).put(512, 4).put(512, 4).put(0, 4);
    DrawRecord list;
    list.put(1, 2).point(1, 2, z).point(3, 4, z).point(5, 6, z).put(0x44332211, 4).put(0x88776655, 4).put(0xCCBBAA99, 4);
    Bytes all;
    for (uint8_t type : {9, 10, 11, 12, 14, 15, 16, 8}) {
        Bytes one = drawrecord(type, 0, 0, 3, corners);
        corpus.add("quad-" + std::to_string(type), one);
        all = concat(all, one);
    }
    for (uint8_t type : {17, 19}) {
        Bytes one = drawrecord(type, type == 17 ? 0x1000 : 0x4000, 2, 5000, texcorners);
        corpus.add("texquad-" + std::to_string(type), one);
        all = concat(all, one);
    }
    for (uint32_t flags : {0u, 0x100u, 0x200u, 0x80000300u}) {
        all = concat(all, drawrecord(24, flags, 1, 0, sprite));
        corpus.add("sprite-" + std::to_string(flags), drawrecord(23, flags, 0, 7, sprite));
    }
    corpus.add("list-29", drawrecord(29, 0, 0, -1, list));
    corpus.add("all", all);
    // The meter's "1000": four glyph quads at depth 0, drawn at once from layer 0.
    Bytes meter;
    for (int glyph = 0; glyph < 4; glyph++) {
        int x = 10 + 8 * glyph, u = glyph == 0 ? 8 : 0;
        DrawRecord quad;
        quad.put(0, 2).put(0, 2).texpoint(x, 444, u, 0, 600 << 16).texpoint(x + 7, 444, u + 7, 0, 600 << 16)
            .texpoint(x + 7, 455, u + 7, 11, 600 << 16).texpoint(x, 455, u, 11, 600 << 16);
        meter = concat(meter, drawrecord(17, 0x80000000u, 0, 0, quad));
    }
    corpus.add("meter", meter);
}

uint32_t get32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// font_fuzz: flags, text length, text, then a font entry: every entry of the font archive with a
// few texts and slot flags.
void fontseeds(const DataSet& data, Corpus& corpus) {
    const Archive& archive = findarchive(data.archives, "fonts01.dat");
    const char* texts[] = {"KICKOFF ~G~I WAVE 1,234567", "Quarterback\nSacks", ""};
    const uint8_t flags[] = {0x00, 0x48, 0xB4};
    for (uint32_t i = 0; i < archive.count; ++i) {
        Bytes entry = mustread(archive, i);
        for (int k = 0; k < 3; k++) {
            Bytes seed{flags[k], uint8_t(std::strlen(texts[k]))};
            seed.insert(seed.end(), texts[k], texts[k] + std::strlen(texts[k]));
            seed.insert(seed.end(), entry.begin(), entry.end());
            corpus.add(seedname(archive, i) + "-" + std::to_string(k), seed);
        }
    }
}

// The coin toss's pictures of "ctpix.dat" as picture_fuzz reads them: a flags byte, then the record.
void ctpixseeds(const DataSet& data, Corpus& corpus) {
    const Archive& archive = findarchive(data.archives, "ctpix.dat");
    for (uint32_t i : {0u, 1u, 3u, 9u, 25u}) {
        if (i >= archive.count) continue;
        Bytes record = mustread(archive, i);
        Bytes seed{0};
        seed.insert(seed.end(), record.begin(), record.end());
        corpus.add(seedname(archive, i), seed);
    }
}

// picture_fuzz: a flags byte, then a picture record: the start-up picture's records as stored and
// packed, and a packed one again with unpacking forbidden; the coin toss's pictures and the mouse
// pointer's 4-bit pictures.
void pictureseeds(const DataSet& data, Corpus& corpus) {
    ctpixseeds(data, corpus);
    const Archive& pointers = findarchive(data.archives, "mouse1.dat");
    for (uint32_t i = 0; i < pointers.count; ++i) corpus.add(seedname(pointers, i), concat({0}, mustread(pointers, i)));
    const Archive& archive = findarchive(data.archives, "pix01.dat");
    for (uint32_t i = 262; i < 270 && i < archive.count; ++i) {
        Bytes record = mustread(archive, i);
        Bytes stored{0};
        stored.insert(stored.end(), record.begin(), record.end());
        corpus.add(seedname(archive, i), stored);
        Bytes packed = MKPIC_packrecord(record);
        for (uint8_t flags : {uint8_t(0), uint8_t(1), uint8_t(6)}) {
            Bytes seed{flags};
            seed.insert(seed.end(), packed.begin(), packed.end());
            corpus.add(seedname(archive, i) + "-packed" + std::to_string(flags), seed);
        }
    }
}

// loadimage_fuzz: image entries of "loaddata.dat": a tile of each picture, the bar, strip frames.
void loadimageseeds(const DataSet& data, Corpus& corpus) {
    const Archive& archive = findarchive(data.archives, "loaddata.dat");
    for (uint32_t i : {0u, 8u, 16u, 59u, 62u, 70u, 85u, 142u})
        if (i < archive.count) corpus.add(seedname(archive, i), mustread(archive, i));
}

// glyph_fuzz: glyph number, pen, x, y, then a strip font or a 1-bit glyph: the playbook's symbol
// sheets and a small strip font.
void glyphseeds(const DataSet& data, Corpus& corpus) {
    const Archive& archive = findarchive(data.archives, PLAYBK_ARCHIVE);
    for (uint32_t i = PLAYBK_SHEETENTRY; i < uint32_t(PLAYBK_SHEETENTRY) + uint32_t(PLAYBK_SHEETS) && i < archive.count; ++i) {
        Bytes sheet = mustread(archive, i);
        // Each glyph record of the sheet's first row, framed as a 1-bit glyph.
        if (sheet.size() < 8) continue;
        uint32_t row = get32(sheet.data() + 4);
        if (row + 4 > sheet.size()) continue;
        uint32_t count = get32(sheet.data() + row);
        for (uint32_t g = 0; g < count && g < 8 && row + 8 + 4 * g <= sheet.size(); ++g) {
            uint32_t at = get32(sheet.data() + row + 4 + 4 * g);
            if (at + 4 > sheet.size()) continue;
            Bytes seed{0, 2, 3, 4};
            seed.insert(seed.end(), sheet.begin() + at, sheet.end());
            if (seed.size() > 512) seed.resize(512);
            corpus.add(seedname(archive, i) + "-glyph" + std::to_string(g), seed);
        }
    }
    // A strip font of three glyphs: 2x2, 3x1 with a negative x offset, 1x3.
    Bytes strip{3, 0, 0, 0, 8, 0, 15, 0, 1, 1, 2, 2, 1, 0, 2, 3, 0xFF, 0, 3, 1, 1, 1, 1, 0, 0, 1, 3, 4, 5, 6};
    for (uint8_t n : {uint8_t(0), uint8_t(1), uint8_t(2)}) {
        Bytes seed{n, 7, 10, 10};
        seed.insert(seed.end(), strip.begin(), strip.end());
        corpus.add("strip-" + std::to_string(n), seed);
    }
}

// flic_fuzz: byte 0 the play mode and step count, then a FLIC file: every entry of any archive that
// starts as one (the picture archive's animations), and the continuation entry that follows a file
// marked to load it, given the header of the file before it.
void flicseeds(const DataSet& data, Corpus& corpus) {
    Bytes entry, next;
    for (const Archive& archive : data.archives)
        for (uint32_t i = 0; i < archive.count; ++i) {
            if (!entrydata(archive, i, &entry) || !isflicfile(entry.data(), uint32_t(entry.size()))) continue;
            corpus.add(seedname(archive, i), concat({0x00}, entry));
            corpus.add(seedname(archive, i) + "-loop", concat({0x1F}, entry));
            corpus.add(seedname(archive, i) + "-pingpong", concat({0x21}, entry));
            if (i + 1 < archive.count && entrydata(archive, i + 1, &next) && !next.empty() &&
                !isflicfile(next.data(), uint32_t(next.size()))) {
                Bytes file(entry.begin(), entry.begin() + FLIC_HEADERSIZE);
                file[80] = FLIC_HEADERSIZE, file[81] = file[82] = file[83] = 0;
                corpus.add(seedname(archive, i + 1) + "-continued", concat(concat({0x00}, file), next));
            }
        }
}

// bgimage_fuzz: byte 0 the colour key (bit 0) and texture flags, then a background image: the
// builder's skies, rain and snow sheets, and a 16-bit image.
void bgimageseeds(const DataSet&, Corpus& corpus) {
    corpus.add("sky-128", concat({0x06}, MKSKY_sky(128, 128, 7, 110)));
    corpus.add("sky-64", concat({0x00}, MKSKY_sky(64, 32, 3, 200)));
    corpus.add("rain", concat({0x01}, MKSKY_rainsheet()));
    corpus.add("snow", concat({0x01}, MKSKY_snowsheet()));
    corpus.add("deep", concat({0x00}, MKSKY_image16(8, 4, std::vector<uint16_t>(32, 0x801F))));
}

// gobj_fuzz: a 32-bit length, a current set of that length, then the common set: the screen kit's
// sets of "holding.dat" (entries 73 and 74 with the common set 76).
void gobjseeds(const DataSet& data, Corpus& corpus) {
    const Archive& archive = findarchive(data.archives, "holding.dat");
    Bytes common = mustread(archive, 76);
    for (uint32_t entry : {73u, 74u}) {
        Bytes current = mustread(archive, entry);
        uint32_t length = uint32_t(current.size());
        Bytes seed = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
        corpus.add(seedname(archive, entry), concat(concat(seed, current), common));
    }
}

// controlimages_fuzz: one image-set entry (used as both sets): the screen kit's sets of "holding.dat",
// entries 73, 74 and the common set 76 with the controls' pictures.
void controlimagesseeds(const DataSet& data, Corpus& corpus) {
    const Archive& archive = findarchive(data.archives, "holding.dat");
    for (uint32_t entry : {73u, 74u, 76u}) corpus.add(seedname(archive, entry), mustread(archive, entry));
}

// The chunks of a chunk file up to a byte budget (whole chunks only).
Bytes firstchunks(const Bytes& file, size_t budget) {
    size_t at = 0;
    while (at + 8 <= file.size()) {
        uint32_t size = uint32_t(file[at + 4]) | uint32_t(file[at + 5]) << 8 | uint32_t(file[at + 6]) << 16 |
                        uint32_t(file[at + 7]) << 24;
        if (size < 8 || at + size > file.size() || at + size > budget) break;
        at += size;
    }
    return Bytes(file.begin(), file.begin() + long(at));
}

// movie_fuzz: byte 0 the drop flag, then a movie file: the one-frame movie and the start of the
// title sequence (key, predicted and disposable frames).
void movieseeds(const DataSet& data, Corpus& corpus) {
    const Bytes one = readfile(data.programdir / "testclips" / "onekey.wve");
    const Bytes intro = readfile(data.discdir / "TOLVAR00" / "cinema" / "intro.wve");
    corpus.add("onekey", concat({0x00}, one));
    corpus.add("intro-start", concat({0x00}, firstchunks(intro, 160000)));
    corpus.add("intro-start-drop", concat({0x01}, firstchunks(intro, 160000)));
}

// videoframe_fuzz: byte 0 predicted (bit 0) and the 320x240 size, byte 1 the scale, then the bit
// stream of each of the title sequence's first frames.
void videoframeseeds(const DataSet& data, Corpus& corpus) {
    const Bytes intro = readfile(data.discdir / "TOLVAR00" / "cinema" / "intro.wve");
    size_t at = 0;
    for (int frame = 0; frame < 8 && at + 8 <= intro.size();) {
        uint32_t size = uint32_t(intro[at + 4]) | uint32_t(intro[at + 5]) << 8 | uint32_t(intro[at + 6]) << 16;
        if (size < 8 || at + size > intro.size()) break;
        if (intro[at] == 'V' && size > 24) {
            Bytes seed = {uint8_t(intro[at + 3] == 'k' ? 0 : 1), intro[at + 21]};
            seed.insert(seed.end(), intro.begin() + long(at) + 24, intro.begin() + long(at + size));
            corpus.add("intro-" + std::to_string(frame++), seed);
        }
        at += size;
    }
}

// gridart_fuzz: byte 0 the mirror flags, then the lengths and bytes of a cell map and an image and
// the palette: the end zones, logos and bowl art of "igt.dat", and a copy of one without palette.
void gridartseeds(const DataSet& data, Corpus& corpus) {
    const Archive& archive = findarchive(data.archives, "igt.dat");
    auto length = [](const Bytes& b) {
        const uint32_t n = uint32_t(b.size());
        return Bytes{uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    };
    for (uint32_t image : {1574u, 1574u + 3 * 13, 2237u, 2267u, 2930u}) {
        const Bytes map = mustread(archive, image + 1), pixels = mustread(archive, image);
        const Bytes framed = concat(concat(length(map), map), concat(length(pixels), pixels));
        corpus.add(seedname(archive, image), concat(concat({0x03}, framed), mustread(archive, image + 2)));
        if (image == 2267u) corpus.add(seedname(archive, image) + "-screen", concat({0x04}, framed));
    }
}

// wearkind_fuzz: the turf-wear kinds of "holding.dat" (entries 45-52).
void wearkindseeds(const DataSet& data, Corpus& corpus) {
    const Archive& archive = findarchive(data.archives, "holding.dat");
    for (uint32_t entry = 45; entry <= 52; entry++) corpus.add(seedname(archive, entry), mustread(archive, entry));
}

// effectart_fuzz: the effects' pictures behind their reading byte: the breath (model01.dat 585) and
// the footprint (holding.dat 102) as alpha pictures, the arrows (model01.dat 6) as a colour picture,
// the net's weaves (holding.dat 99-101) converted to 16 bits.
void effectartseeds(const DataSet& data, Corpus& corpus) {
    const Archive& models = findarchive(data.archives, "model01.dat");
    const Archive& holding = findarchive(data.archives, "holding.dat");
    corpus.add(seedname(models, 585), concat({0x00}, mustread(models, 585)));
    corpus.add(seedname(models, 6), concat({0x01}, mustread(models, 6)));
    corpus.add(seedname(holding, 102), concat({0x00}, mustread(holding, 102)));
    for (uint32_t entry = 99; entry <= 101; entry++) corpus.add(seedname(holding, entry), concat({0x03}, mustread(holding, entry)));
}

// pcal_fuzz: the users byte, then records of a control byte (length, bit 7 a screen step) and a
// 'pcal' message: for each side a formation pick, a play pick at each place (the offence's flipped
// too) and "back", alone and in a row.
void pcalseeds(const DataSet&, Corpus& corpus) {
    auto record = [](const PcalMsg& msg) {
        Bytes bytes(1 + PCALMSG_SIZE);
        bytes[0] = uint8_t(0x80 | PCALMSG_SIZE);
        PCALMSG_write(msg, bytes.data() + 1);
        return bytes;
    };
    for (uint8_t users = 0; users < 8; ++users) {
        for (uint16_t side = 0; side < 2; ++side) {
            Bytes formation = record({side, 0, 0, -1, -1});
            Bytes back = record({side, -1, -1, PCALMSG_BACK, -1});
            std::string name = "users" + std::to_string(users) + "-side" + std::to_string(side);
            corpus.add(name + "-formation", concat({users}, formation));
            corpus.add(name + "-back", concat({users}, concat(formation, back)));
            for (int32_t place = 0; place < 3; ++place) {
                Bytes play = record({side, -1, -1, place, side ? 1 : -1});
                corpus.add(name + "-play" + std::to_string(place), concat({users}, concat(formation, play)));
                if (side)
                    corpus.add(name + "-flipped" + std::to_string(place),
                               concat({users}, concat(formation, record({side, -1, -1, place, 0x2001}))));
            }
        }
    }
}

// portrait_fuzz: a portrait entry's bytes: the first portraits of "portrait.dat".
void portraitseeds(const DataSet& data, Corpus& corpus) {
    const Archive& archive = findarchive(data.archives, "portrait.dat");
    for (uint32_t i = 1; i < 9 && i < archive.count; ++i) corpus.add(seedname(archive, i), mustread(archive, i));
}

// statuspix_fuzz: the whole of "stpix.dat", and the file cut short inside its nested archive.
void statuspixseeds(const DataSet& data, Corpus& corpus) {
    const Archive& archive = findarchive(data.archives, "stpix.dat");
    corpus.add("stpix", archive.bytes);
    corpus.add("stpix-cut", Bytes(archive.bytes.begin(), archive.bytes.begin() + std::ptrdiff_t(archive.bytes.size() / 2)));
}

// commentary_fuzz: the builder's entry 0 of the commentary archive (its length first) with a few
// phrase scripts of the commentary, and a cut-short table.
void commentaryseeds(const DataSet&, Corpus& corpus) {
    const Bytes table = MKCOMMENT_table(MKCOMMENT_build(MKROST_league()));
    const std::vector<std::vector<uint16_t>> scripts = {
        {0x8006, 5610, 308, 0x800B, 2326, 309, 0x8013},
        {0x8008, 20, 0x8006, 720, 52, 0x8007, 25, 1116, 53, 0x8014},
        {260, 0x800E, 0x800F, 0x8010, 0x8011, 0x8012, 0x8000, 0x8003, 0x8009, 1012, 0x8014},
        {0x8004, 3089, 0x800A, 1960, 55, 0x8014},
    };
    for (size_t k = 0; k < scripts.size(); ++k) {
        Bytes seed{uint8_t(table.size() & 0xFF), uint8_t(table.size() >> 8)};
        seed.insert(seed.end(), table.begin(), table.end());
        for (uint16_t w : scripts[k]) {
            seed.push_back(uint8_t(w & 0xFF));
            seed.push_back(uint8_t(w >> 8));
        }
        corpus.add("script-" + std::to_string(k), seed);
    }
    Bytes cut{0x40, 0x00};
    cut.insert(cut.end(), table.begin(), table.begin() + 0x40);
    corpus.add("cut-table", cut);
}

// hints_fuzz: byte 0 the controller kind and switches, bytes 1-2 the defence entry's size, then the
// hint archive's defence and offence entries, once for each controller kind and switch.
void hintseeds(const DataSet& data, Corpus& corpus) {
    const Archive& archive = findarchive(data.archives, TEXTARCHIVE);
    if (archive.count < 2) fail(std::string(TEXTARCHIVE) + " has fewer than two entries");
    const Bytes defence = mustread(archive, 0), offence = mustread(archive, 1);
    if (defence.size() > 0xFFFF) fail(seedname(archive, 0) + " is too large for its size field");
    for (uint8_t kind = 0; kind < 16; kind++) {
        Bytes seed = {kind, uint8_t(defence.size()), uint8_t(defence.size() >> 8)};
        corpus.add("hints-kind" + std::to_string(kind), concat(concat(seed, defence), offence));
    }
}

// Each target's seed writer.
using SeedWriter = void (*)(const DataSet& data, Corpus& corpus);
// replaybuf_fuzz: buffers the recorder writes for plays of moving figures (a short play, one that runs
// round the ring, a mirrored one), each followed by clocks before, inside and past the recording.
// The saved replay items the replay seeds make, for replayitem_fuzz.
std::vector<std::pair<std::string, Bytes>> itemseeds;

void replayseeds(const DataSet&, Corpus& corpus) {
    REPLAY_init();
    struct Play {
        const char* name;
        int frames;
        bool mirrored;
    };
    for (const Play& play : {Play{"short", 60, false}, Play{"ring", 700, false}, Play{"mirrored", 120, true}}) {
        ReplayStartInfo info{};
        info.offence = 1;
        info.mirrored = play.mirrored;
        info.los = 20 << 20;
        info.firstdown = 30 << 20;
        for (int i = 0; i < REPLAY_PLAYERS; i++) info.slotmap[i] = int16_t(i);
        REPLAY_startwith(info);
        ReplaySample s{};
        s.mirrored = play.mirrored;
        for (int f = 0; f < play.frames; f++) {
            for (int i = 0; i < REPLAY_BODIES; i++) {
                ReplayBody& b = s.bodies[i];
                b.pos[0] = ((i % 11) - 5) * (3 << 20) + f * (i - 13) * 4096;
                b.pos[1] = (20 << 20) + (i < 11 ? -1 : 1) * (1 << 20) + f * (i % 7) * 8192;
                b.pos[2] = (f % 30) * 2048;
                b.facing = uint16_t((f * 37 + i * 300) & 4095);
                b.frame = uint32_t(3 + i % 4) << 16 | uint32_t((f / 3 + i) & 0x3FF);
                b.idle = (f / 5 + i) % 3 == 0;
                b.lookat = uint8_t(i < REPLAY_PLAYERS ? (f / 20 + i) % 24 : REPLAY_NOMARK);
                if (b.lookat == 23) b.lookat = REPLAY_NOMARK;
            }
            s.ballpos[0] = f * 9000;
            s.ballpos[1] = (20 << 20) + f * 30000;
            s.ballpos[2] = (f % 40) * 20000;
            s.ballactive = true;
            for (int m = 0; m < 9; m++) s.marks[m] = uint8_t(m < 2 ? (f + m) % 22 : 255);
            s.carrierside = uint8_t(f < 10 ? 3 : f / 50 % 2);
            s.carrierslot = uint8_t(f % 11);
            REPLAY_recordsample(s, 2 + f % 3);
        }
        REPLAY_stoprecord();
        Bytes seed(REPLAY_buffer(), REPLAY_buffer() + REPLAY_BUFSIZE);
        const uint32_t end = uint32_t(replay_endtick(REPLAY_buffer()));
        for (uint32_t clock : {0u, end * 128u, end * 256u - 300u, end * 256u + 5000u, 0x80000000u})
            for (int k = 0; k < 4; k++) seed.push_back(uint8_t(clock >> (8 * k)));
        corpus.add(std::string("replay_") + play.name, seed);
        // replayitem_fuzz: the same play as a saved replay item, behind a saved game of the match.
        SavedGame record;
        SVGM_build(record);
        Bytes item(REPLAYITEM_SIZE);
        SVGM_tobytes(record, std::span<uint8_t, SAVEDGAME_SIZE>(item.data(), SAVEDGAME_SIZE));
        std::memcpy(item.data() + REPLAYITEM_BUFFER, REPLAY_buffer(), REPLAY_BUFSIZE);
        itemseeds.push_back({std::string("item_") + play.name, item});
    }
    REPLAY_free();
}

void replayitemseeds(const DataSet&, Corpus& corpus) {
    for (const auto& [name, item] : itemseeds) corpus.add(name, item);
}

// questions_fuzz: entry 0 of "questions.dat" whole, and cut after its first questions.
void questionseeds(const DataSet& data, Corpus& corpus) {
    const Archive& archive = findarchive(data.archives, "questions.dat");
    Bytes entry = mustread(archive, 0);
    for (int32_t n = 0; n < TRIVIA_QUESTIONS; n++) {
        TriviaQuestion q;
        if (!TRIVIA_parse(entry.data(), uint32_t(entry.size()), n, &q)) fail("questions.dat: question " + std::to_string(n) + " is refused");
        TRIVIA_freequestion(&q);
    }
    corpus.add("questions", entry);
    corpus.add("questions-cut", Bytes(entry.begin(), entry.begin() + std::min<size_t>(entry.size(), 2048)));
}

// ---- network ----

// udpdatagram_fuzz: what a UDP transport sends (netcapture.h), each datagram alone and all of them
// in order, framed for the up link from its peer; the control datagrams also for the connecting and
// listening links.
void udpdatagramseeds(const DataSet&, Corpus& corpus) {
    const std::vector<Bytes> sent = netcapture::udpdatagrams();
    if (sent.size() < 8) fail("the UDP transport sent too few datagrams");
    Bytes all;
    for (size_t i = 0; i < sent.size(); i++) {
        Bytes one;
        netfuzz::frame(one, 0, sent[i].data(), sent[i].size());
        if (sent[i].size() == 8)
            for (uint8_t selector : {1, 2, 4}) netfuzz::frame(one, selector, sent[i].data(), sent[i].size());
        corpus.add("datagram-" + std::to_string(i), one);
        netfuzz::frame(all, 0, sent[i].data(), sent[i].size());
    }
    corpus.add("all", all);
}

// tcpstream_fuzz: a stream of frames and keep-alives from a TCP transport, cut in several ways.
void tcpstreamseeds(const DataSet&, Corpus& corpus) {
    const Bytes stream = netcapture::tcpstream();
    if (stream.size() < 400) fail("the TCP transport sent too little");
    const uint8_t cuts[][8] = {{255, 255, 255, 255, 255, 255, 255, 255}, {0, 1, 2, 3, 4, 5, 6, 7}, {1, 0, 63, 2, 200, 9, 0, 30}};
    for (size_t i = 0; i < std::size(cuts); i++)
        corpus.add("stream-" + std::to_string(i), concat(Bytes(cuts[i], cuts[i] + 8), stream));
}

// lanadvert_fuzz: this program's advert, its withdrawal and a query, over each family.
void lanadvertseeds(const DataSet&, Corpus& corpus) {
    Bytes advert(LAN_ADVERTSIZE), farewell(LAN_ADVERTSIZE), query(LAN_ADVERTSIZE);
    LAN_makeadvert(advert.data(), "TOLVAR2000", "Player's Game", "", "UDP:~1:1791\tIPX:~2:1791", 30);
    LAN_makeadvert(farewell.data(), "TOLVAR2000", "Player's Game", "", "", 30);
    LAN_makeadvert(query.data(), nullptr, nullptr, nullptr, nullptr, 0);
    Bytes all;
    for (uint8_t family : {0, 1}) {
        for (const auto& [name, d] : {std::pair{"advert", &advert}, std::pair{"farewell", &farewell}, std::pair{"query", &query}}) {
            Bytes one;
            netfuzz::frame(one, family, d->data(), d->size());
            corpus.add(std::string(name) + "-" + std::to_string(family), one);
        }
        netfuzz::frame(all, family, advert.data(), advert.size());
    }
    netfuzz::frame(all, 2, query.data(), query.size());
    netfuzz::frame(all, 0, farewell.data(), farewell.size());
    corpus.add("heard-both", all);
}

// The session layer's real send paths on a fed transport: player tables, control texts, data with
// and without trailer, input messages of one to four local players with sparse records, an echo
// sent back, a timing message and a disconnect order.
std::vector<Bytes> sessionpackets() {
    netfeed::FeedTransport* feed = netfeed::create();
    SessionObj* s = SESS_create(feed, true);
    const auto table = [&](int locals) {
        for (int k = 0; k < 4; k++) {
            SessionPlayer p;
            std::snprintf(p.name, sizeof p.name, "Default");
            p.index = k;
            p.kind = k + 1;
            p.localref = k < locals ? uint32_t(k + 1) : 0;
            Bytes packet(SESS_PLAYERSIZE + 1);
            SESS_writeplayer(p, packet.data());
            packet.back() = SESS_PLAYER;
            netfeed::push(feed, packet.data(), packet.size());
        }
        std::lock_guard<std::recursive_mutex> hold(s->lock);
        while (SESS_pumpone(s)) {
        }
    };
    SessionPlayer players[4];
    for (int k = 0; k < 4; k++) {
        std::snprintf(players[k].name, sizeof players[k].name, "Default");
        players[k].kind = k + 1;
        players[k].localref = uint32_t(k + 1);
    }
    SESS_sendplayers(s, 4, players);
    SESS_sendtext(s, NETTAG("name"), "Alice");
    SESS_sendtext(s, NETTAG("sync"), "Alice\tpw\t77\tV0.22\t1");
    SESS_sendtext(s, NETTAG("chat"), "Bob\thello");
    const uint8_t one = 1;
    SESS_senddata(s, NETTAG("busy"), 1, &one);
    SessionMsg m;
    m.type = SESS_DATA | SESS_TRAILERBIT;
    m.length = 8;
    std::memcpy(m.payload, "llamdata", 8);
    SESS_sendraw(s, m);
    for (int locals = 1; locals <= 4; locals++) {
        table(locals);
        SESS_resetwindow(s);
        uint8_t records[32] = {};
        records[0] = 0x80;
        records[4] = 3;
        if (locals > 2) records[2 * 8 + 7] = 9;
        SESS_sendinput(s, locals, 8, records);
    }
    const uint8_t echo[] = {2, 0, 'p', 'i', 'n', 'g', SESS_ECHO};
    netfeed::push(feed, echo, sizeof echo);
    {
        std::lock_guard<std::recursive_mutex> hold(s->lock);
        while (SESS_pumpone(s)) {
        }
    }
    m = SessionMsg{};
    m.type = SESS_TIMING | SESS_TRAILERBIT;
    SESS_sendraw(s, m);
    m.type = SESS_DISCONNECT;
    SESS_sendraw(s, m);
    std::vector<Bytes> out;
    {
        std::lock_guard<std::mutex> hold(feed->lock);
        out = feed->sent;
    }
    SESS_destroy(s);
    return out;
}

// What the hub sends its link 0 when two machines log in: the merged table and the combined text.
std::vector<Bytes> hublogin() {
    netfeed::FeedTransport* feeds[2] = {netfeed::create(), netfeed::create()};
    Transport* links[] = {feeds[0], feeds[1], nullptr};
    HubObj* hub = HUB_create(links);
    for (int m = 0; m < 2; m++) {
        for (int k = 0; k < 2; k++) {
            SessionPlayer p;
            std::snprintf(p.name, sizeof p.name, "Default");
            p.index = k;
            p.kind = 2 * k + m + 1;
            p.localref = uint32_t(k + 1);
            Bytes packet(SESS_PLAYERSIZE + 1);
            SESS_writeplayer(p, packet.data());
            packet.back() = SESS_PLAYER;
            netfeed::push(feeds[m], packet.data(), packet.size());
        }
        const std::string login = std::string(m ? "Bob" : "Alice") + "\tpw\t77\tV0.22\t1";
        Bytes text = {'c', 'n', 'y', 's'};
        text.insert(text.end(), login.begin(), login.end());
        text.push_back(0);
        text.push_back(SESS_CONTROL);
        netfeed::push(feeds[m], text.data(), text.size());
    }
    HUB_pump(hub);
    std::vector<Bytes> out = feeds[0]->sent;
    HUB_destroy(hub);
    return out;
}

// sessionmsg_fuzz: each packet alone, and all of them in order with input sent between.
void sessionmsgseeds(const DataSet&, Corpus& corpus) {
    const std::vector<Bytes> sent = sessionpackets();
    if (sent.size() < 12) fail("the session sent too few packets");
    Bytes all;
    for (size_t i = 0; i < sent.size(); i++) {
        Bytes one;
        netfuzz::frame(one, 0, sent[i].data(), sent[i].size());
        corpus.add("packet-" + std::to_string(i), one);
        netfuzz::frame(all, uint8_t(i & 1), sent[i].data(), sent[i].size());
    }
    corpus.add("all", all);
}

// hubmsg_fuzz: the session's packets on each link, and a login of two machines.
void hubmsgseeds(const DataSet&, Corpus& corpus) {
    const std::vector<Bytes> sent = sessionpackets();
    Bytes all, login;
    for (size_t i = 0; i < sent.size(); i++) {
        Bytes one;
        netfuzz::frame(one, uint8_t(i & 1), sent[i].data(), sent[i].size());
        corpus.add("packet-" + std::to_string(i), one);
        netfuzz::frame(all, uint8_t(2 | (i & 1)), sent[i].data(), sent[i].size());
        if (sent[i].back() == SESS_PLAYER || (sent[i].back() & 0x3F) == SESS_CONTROL)
            for (uint8_t link : {0, 1}) netfuzz::frame(login, link, sent[i].data(), sent[i].size());
    }
    corpus.add("all", all);
    corpus.add("login", login);
}

// netlogin_fuzz: the hub's merged table and combined text of two machines.
void netloginseeds(const DataSet&, Corpus& corpus) {
    const std::vector<Bytes> sent = hublogin();
    if (sent.size() < 5) fail("the hub sent too little for a login");
    Bytes all;
    for (const Bytes& p : sent) netfuzz::frame(all, 0, p.data(), p.size());
    corpus.add("login", all);
}

// netdata_fuzz: a 'smal' message and a 5,000-byte one as 'bigh' and 'bigd' chunks, as NET_send
// sends them (tag and bytes, trailer and type byte removed).
void netdataseeds(const DataSet&, Corpus& corpus) {
    netfeed::FeedTransport* feed = netfeed::create();
    NET_testsession(SESS_create(feed, true), 4, true);
    Bytes message(5000);
    for (size_t i = 0; i < message.size(); i++) message[i] = uint8_t(i * 7);
    NET_send(message.data(), 100);
    NET_send(message.data(), 5000);
    std::vector<Bytes> sent;
    {
        std::lock_guard<std::mutex> hold(feed->lock);
        sent = feed->sent;
    }
    NET_reset();
    Bytes all;
    for (Bytes p : sent) {
        if ((p.back() & 0x3F) != SESS_DATA) continue;
        p.resize(p.size() - ((p.back() & SESS_TRAILERBIT) ? 11 : 1));
        netfuzz::frame(all, 7 | 16, p.data(), p.size());
    }
    corpus.add("smal-big", all);
}

// keyedmsg_fuzz: on each channel a peer's stamped message, the answer to one of this machine's own,
// an unstamped message and the relay's own copy, with the frames that deliver them; then a play call
// sent and answered through the session.
void keyedmsgseeds(const DataSet&, Corpus& corpus) {
    auto payload = [](uint32_t stamp, uint32_t agreed, const Bytes& data) {
        Bytes b;
        for (uint32_t v : {stamp, agreed})
            for (int i = 0; i < 4; i++) b.push_back(uint8_t(v >> (8 * i)));
        b.insert(b.end(), data.begin(), data.end());
        return b;
    };
    auto frame = [](Bytes& all, uint32_t n) {
        const uint8_t bytes[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
        netfuzz::frame(all, 0x80, bytes, 4);
    };
    uint8_t call[PCALMSG_SIZE];
    PCALMSG_write(PcalMsg{1, 0, 0, 2, -1}, call);
    const Bytes channels[4] = {Bytes{1}, Bytes{'C', 'T', 0, 1, 2, 3}, Bytes(call, call + PCALMSG_SIZE), Bytes{1}};
    for (uint8_t channel = 0; channel < 4; channel++) {
        const Bytes& data = channels[channel];
        Bytes all;
        frame(all, 100);
        const Bytes stamped = payload(95, 0, data), unstamped = payload(0, 0, data);
        netfuzz::frame(all, channel, stamped.data(), stamped.size());
        netfuzz::frame(all, uint8_t(channel | 16), unstamped.data(), unstamped.size());
        netfuzz::frame(all, uint8_t(channel | 8 | 16), unstamped.data(), unstamped.size());
        netfuzz::frame(all, uint8_t(channel | 32 | 8), data.data(), data.size());
        const Bytes answer = payload(101, 103, data);
        netfuzz::frame(all, uint8_t(channel | 16), answer.data(), answer.size());
        frame(all, 101);
        frame(all, 103);
        corpus.add(std::string("channel-") + char('0' + channel), all);
    }
}

// exchangemsg_fuzz: the 'sync' exchange's message of each side as sendexchange builds it, framed
// one message a record (the first record's selector bit 0: the receiver hosts). The home team is a
// custom team of this machine (the fuzzer's receiver knows it by its header), the away side has a
// uniform choice; one more seed carries a profile for the away side.
void exchangemsgseeds(const DataSet&, Corpus& corpus) {
    RAND_init(10);
    const RosterTables savedroster = RosterState;
    RosterState.teamcount = 199;
    alloccustomteams(1);
    CustomTeam* own = newcustomteamslot();
    numbercustomteams();
    own->uniformteam = 12;
    own->header.stadium = 20;
    std::memcpy(own->header.name, "SEEDERS", 8);
    for (int k = 0; k < ROSTER_SLOTS; k++) own->order[k] = int16_t(k < 24 ? k : -1);
    awayteam = 3;
    hometeam = int16_t(own->header.teamid);
    uniformvariant[1] = 1;
    matchstadium = 12;
    matchweather = 2;
    nightgame = 1;
    matchstyle = 1;
    RandStreams[0] = 0x5EED5EED;
    rosterchecksums[0][0] = 0x11111111;
    rosterchecksums[0][1] = 0x22222222;
    rosterchecksums[1][0] = 0x11111111;
    rosterchecksums[1][1] = 0x22222222;
    for (int host = 1; host >= 0; host--) {
        netfeed::FeedTransport* feed = netfeed::create();
        NET_testsession(SESS_create(feed, true), 4, true);
        ExchangeObj* sync = buildsyncexchange();
        if (!sync) fail("no room for the sync exchange");
        sync->host = host != 0;
        sync->sequence = host ? 1 : 0;
        if (sendexchange(sync) != 1) fail("the sync exchange sent nothing");
        MEM_free(0, sync);
        std::vector<Bytes> sent;
        {
            std::lock_guard<std::mutex> hold(feed->lock);
            sent = feed->sent;
        }
        NET_reset();
        // Whole messages: a small one in its packet, a larger one announced, then in pieces.
        Bytes big;
        uint32_t total = 0;
        for (Bytes p : sent) {
            if ((p.back() & 0x3F) != SESS_DATA) continue;
            p.resize(p.size() - ((p.back() & SESS_TRAILERBIT) ? 11 : 1));
            const uint32_t tag = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
            Bytes message;
            if (tag == NETTAG("smal")) {
                message.assign(p.begin() + 4, p.end());
            } else if (tag == NETTAG("bigh") && p.size() >= 8) {
                total = uint32_t(p[4]) | uint32_t(p[5]) << 8 | uint32_t(p[6]) << 16 | uint32_t(p[7]) << 24;
                big.clear();
                continue;
            } else if (tag == NETTAG("bigd")) {
                big.insert(big.end(), p.begin() + 4, p.end());
                if (big.size() != total) continue;
                message = big;
            } else {
                continue;
            }
            Bytes all;
            netfuzz::frame(all, uint8_t(host ? 0 : 1), message.data(), message.size());
            corpus.add(host ? "from-host" : "from-joiner", all);
        }
    }
    // The host's profile of the away side's player (controller 1).
    Bytes profile;
    for (uint32_t v : {NETTAG("sync"), 0u, NETTAG("pro1"), 2u})
        for (int i = 0; i < 4; i++) profile.push_back(uint8_t(v >> (8 * i)));
    profile.push_back(1);
    profile.resize(profile.size() + PROF_SIZE, 0);
    std::memcpy(profile.data() + 17, "ANN", 4);
    Bytes all;
    netfuzz::frame(all, 0, profile.data(), profile.size());
    corpus.add("profile-from-host", all);
    freecustomteams();
    RosterState = savedroster;
    uniformvariant[1] = UNIFORM_AUTOMATIC;
    RAND_shutdown();
}

// lobbysettings_fuzz: a settings file with all 24 keys, as a lobby writes it for the joining side.
// addressbook_fuzz: the "ADDR" block of a settings slot the address book saved a book of each
// connection type into (with a record left unused between), then a few operations.
void addressbookseeds(const DataSet&, Corpus& corpus) {
    SAVE_init(FUZZSAVE_startup);
    SAVE_settingsslot = SAVE_format(&savelayout_settings);
    if (SAVE_settingsslot < 0) fail("the save store has no free slot");
    const char* const books[][4] = {{"CLUB", "ANN's Game", "ANN", " "},
                                    {"WORK", "192.168.1.20", "ANN", "SECRET"},
                                    {"GRANDPA", "5551234", "ANN", "PW"}};
    AddressList list = nullptr;
    for (int i = 0; i < 3; ++i) {
        AddressNode* node = ADDR_new(uint8_t(i), uint8_t(i == 2));
        for (int t = 0; t < 4; ++t) ADDR_settext(node, books[i][t], t);
        ADDR_insert(&list, node, i);
    }
    saveaddressbook(list);
    ADDR_free(&list);
    Bytes block(ADDR_BLOCKSIZE);
    if (!SAVE_readblock(block.data(), SAVE_settingsslot, "ADDR")) fail("the settings have no address book");
    corpus.add("book", block);
    Bytes gap = block;
    std::copy(gap.begin() + ADDR_RECORDSIZE, gap.begin() + 3 * ADDR_RECORDSIZE, gap.begin() + 2 * ADDR_RECORDSIZE);
    gap[ADDR_RECORDSIZE] = ADDR_UNUSED;
    corpus.add("book-gap", gap);
    const Bytes ops = {0, 1, 5, 'H', 'O', 'U', 'S', 'E', 1, 2, 3, 'N', 'E', 'W', 2, 0, 0, 3, 0, 0};
    corpus.add("book-ops", concat(block, ops));
    SAVE_shutdown();
    SAVE_settingsslot = -1;
}

// netchat_fuzz: chat messages as the session hands them on ("name\ttext") and the merged texts of
// waiting dialogs, NUL-separated.
void netchatseeds(const DataSet&, Corpus& corpus) {
    const std::vector<std::vector<std::string>> traffic = {
        {"Ann\thello there", "Bob\tREADY WHEN YOU ARE"},
        {"0\f2\n0\n", "1\f1\n1\n", "Ann\tGOOD GAME"},
        {"Bob\t" + std::string(120, 'W'), "Ann\t "},
    };
    int n = 0;
    for (const auto& pieces : traffic) {
        Bytes seed;
        for (const std::string& piece : pieces) {
            seed.insert(seed.end(), piece.begin(), piece.end());
            seed.push_back(0);
        }
        corpus.add("chat-" + std::to_string(n++), seed);
    }
}

void lobbysettingsseeds(const DataSet&, Corpus& corpus) {
    const std::string text =
        "SESSION_ID 5150\nPLAYER_NAME Ann\nHOME_TEAM 4\nAWAY_TEAM 12\nSTADIUM_NUM 37\nHOME_CONTROL -1\n"
        "AWAY_CONTROL 0\nHOST_GAME 0\nIP_ADDRESS 127.0.0.1\nCOMMENTARY 1\nPASSING_MODE 1\nPLAYER_DISP 2\n"
        "PLAYER_LOCK 1\nANY_PLAYER 1\nFIRSTDOWN 1\nQUARTER_LEN 0\nINJURIES 1\nOUTPUT_STATS 1\nCOACH_MODE 0\n"
        "USER_PROFILE coach\nSKILL_LEVEL 2\nGAME_STYLE 1\nTIME_OF_DAY 1\nWEATHER -5\n";
    corpus.add("all-keys", Bytes(text.begin(), text.end()));
}

// leaguedata_fuzz: the builder's "league.dat" whole (schedule and prospects), and cut short.
void leaguedataseeds(const DataSet& data, Corpus& corpus) {
    Bytes file = readfile(data.programdir / "league.dat");
    FixedSchedule schedule;
    const char* why = nullptr;
    if (!LDAT_parsefile(file.data(), uint32_t(file.size()), schedule, &why)) fail(std::string("league.dat is refused: ") + why);
    static ProspectData prospects;
    if (!LDAT_parseprospectsfile(file.data(), uint32_t(file.size()), prospects, &why))
        fail(std::string("league.dat's prospects are refused: ") + why);
    corpus.add("league", file);
    corpus.add("league-cut", Bytes(file.begin(), file.begin() + long(file.size() / 2)));
}

// franchise_fuzz: the items the franchise driver saves in each off-season phase (8..19) of a
// franchise of the built league, every team computer-run, each followed by its team 0's first player
// and a team and slot byte. Phases 11, 13, 17 and 18 are among them, the phases whose blocks (signing
// records, trade state, draft state) are rebuilt when the item is opened.
void franchiseoffseasonseeds(const DataSet& data, Corpus& corpus) {
    SAVE_init(FUZZSAVE_startup);
    SAVE_settingsslot = SAVE_format(&savelayout_settings);
    SAVE_seasonslot = SAVE_format(&savelayout_season);
    ROST_setdatafolder(data.programdir.c_str());
    for (int slot = 0; slot < LEAGUE_SLOTS; ++slot) TEAM_setleagueteam(slot, uint16_t(slot));
    ROST_setleaguecount(LEAGUE_SLOTS);
    if (!ROST_open("ROSTDATA.DAT")) fail("the roster database refuses ROSTDATA.DAT");
    RAND_fixseed(true, 5);
    RAND_init(2);
    FRANDRV_start(nullptr, 0);
    FRANDRV_beginseason();
    NEWS_create(320);
    FRAN_endseason();
    for (int guard = 0; guard < 12 && FRAN_phase() >= FRANPHASE_PROGRESSION && FRAN_phase() <= FRANPHASE_DEPTHCHART; ++guard) {
        int phase = FRAN_phase();
        FRAN_save();
        const uint8_t* item = SAVE_findchunk("FRAN", SAVE_seasonslot);
        if (!item) fail("the franchise driver saved no item");
        Bytes seed(item, item + FRANREC_SIZE);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(ROST_player(FROST_ids(0)[0]));
        seed.insert(seed.end(), p, p + PLAYER_ENTRYSIZE);
        seed.push_back(0);
        seed.push_back(0);
        corpus.add("phase" + std::to_string(phase), seed);
        if (phase == FRANPHASE_DEPTHCHART) break;
        FRANDRV_phasework();
        FRAN_advancephase();
    }
    NEWS_free();
    FRANDRV_stop();
    RAND_shutdown();
    RAND_fixseed(false, 0);
    ROST_close();
    ROST_setdatafolder(nullptr);
    SAVE_shutdown();
    SAVE_settingsslot = SAVE_seasonslot = -1;
}

// franchise_fuzz: franchise items laid out as a new franchise stores them (phase 7, no coach,
// growth, seeds, contracts and codes filled) and as one in mid-season (phase 5, season 3, two
// coaches with records, picks traded), each followed by a player record and a team and slot byte.
void franchiseseeds(const DataSet& data, Corpus& corpus) {
    for (int mid : {0, 1}) {
        FranchiseRec rec{};
        rec.phase = uint8_t(mid ? FRANPHASE_SEASON : FRANPHASE_HUB);
        rec.prevphase = uint8_t(mid ? FRANPHASE_HUB : 0);
        rec.season = int8_t(mid ? 3 : 0);
        rec.curcoach = uint8_t(mid ? 1 : FRAN_NOCOACH);
        rec.coachcount = uint8_t(mid ? 2 : 0);
        for (int k = 0; k < FRAN_DRAFTCLASSES; k++) {
            rec.growth[k] = uint8_t(5 + (k * 7) % 6);
            int adjust = 1 + k % 5;
            rec.draftseeds[k] = 1u << (k % 5) | 1u << (5 + k % 9) | 1u << (14 + (k + 4) % 9) | uint32_t(k % 2 ? 32 - adjust : adjust) << 23;
        }
        for (int t = 0; t < FRAN_TEAMS; t++) {
            rec.security[t] = uint8_t(20 + t);
            rec.rating[t] = uint8_t(2 + t * 3);
            rec.teamwords[t] = uint16_t(t % 32 | (30 - t) << 5);
            for (int s = 0; s < 50; s++)
                rec.contracts[t][s] = uint32_t((t + s) % 64) | uint32_t(5 + (t * s) % 200) << 6 | uint32_t((s % 7)) << 16;
        }
        for (int c = 0; c < FRAN_COACHES; c++) {
            CoachEntry& e = rec.coaches[c];
            e.name[0] = ' ';
            e.team = FRAN_NOCOACH;
        }
        if (mid) {
            std::memcpy(rec.coaches[0].name, "T. BRANDVOLD", 12);
            std::memcpy(rec.coaches[1].name, "K. MARSDEN", 10);
            rec.coaches[0].team = 3;
            rec.coaches[1].team = 9;
            rec.coaches[0].seasonwins = 2;
            rec.coaches[1].careerwins = 30;
        }
        for (int p = 0; p < FRAN_PICKS; p++) {
            rec.picks[p][0] = uint8_t(p % 31);
            rec.picks[p][1] = uint8_t(mid && p % 13 == 0 ? (p + 5) % 31 : p % 31);
        }
        for (int n = 0; n < FREEAGENT_COUNT; n++)
            rec.fawords[n] = uint16_t(16 + n % 16 | (5 + n) << 6);
        for (int i = 0; i < FRAN_PLAYERBYTES; i++)
            rec.devcodes[i] = uint8_t(i % 64);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&rec);
        Bytes seed(bytes, bytes + FRANREC_SIZE);
        PlayerEntry player{};
        std::memcpy(player.name, "A.SEED", 6);
        player.jersey = 12;
        player.position = uint8_t(mid ? POS_WR : POS_QB);
        for (int r = 2; r <= 18; r++)
            player.ratings[r] = uint8_t(90 + r * 5);
        player.ratings[RATING_YEARSPRO] = uint8_t(mid ? 4 : 0);
        player.age = uint8_t(mid ? 27 : 22);
        player.unnamed40 = 100;
        player.careercurve = uint8_t(mid ? 9 : 2);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&player);
        seed.insert(seed.end(), p, p + PLAYER_ENTRYSIZE);
        seed.push_back(uint8_t(mid ? 3 : 0));
        seed.push_back(uint8_t(mid ? 7 : 0));
        corpus.add(mid ? "midseason" : "new", seed);
    }
    franchiseoffseasonseeds(data, corpus);
}

// seasonrecord_fuzz: season records as a season saves them, over the builder's fixed schedule: at
// week 9 with the earlier weeks counted and one game half shown, and at week 21 with the play-offs
// and the all-star game; each followed by the start of a player block.
void seasonrecordseeds(const DataSet& data, Corpus& corpus) {
    Bytes file = readfile(data.programdir / "league.dat");
    FixedSchedule fixed;
    const char* why = nullptr;
    if (!LDAT_parsefile(file.data(), uint32_t(file.size()), fixed, &why)) fail(std::string("league.dat is refused: ") + why);
    for (int week : {9, 21}) {
        SeasonRec record{};
        record.magic = SEASON_MAGIC;
        record.quarterlength = 300;
        record.week = uint8_t(week);
        record.kind = 0;
        for (int n = 0; n < SEASON_SLOTS; n++) record.slots[n] = uint8_t(n);
        for (auto& week_ : record.schedule)
            for (ScheduleEntry& e : week_) e = {SLOT_NONE, SLOT_NONE, 0, 0, 0, 0};
        for (int w = 0; w < SEASON_REGULARWEEKS; w++)
            for (int g = 0; g < WEEK_GAMESLOTS; g++) {
                const FixedGame& f = fixed.games[w][g];
                if (f.home == 255) continue;
                ScheduleEntry& e = record.schedule[w][g];
                e = {f.home, f.visitors, 0, 0, uint8_t(f.slot << 4), 0};
                if (w < week) {
                    e.score1 = uint8_t((w * 7 + g * 3) % 38);
                    e.score2 = uint8_t((w * 5 + g * 11) % 35);
                    e.status = uint8_t(e.status | GAME_COUNTED);
                }
            }
        record.schedule[9][0].status = uint8_t(record.schedule[9][0].status | 4);
        for (int n = 0; n < 12; n++) record.seeds[n] = {uint8_t(n * 2), uint8_t(20 - n), uint8_t(n)};
        for (StandingRec& s : record.standings) s.created = 255;
        if (week == 21) {
            for (int w = WEEK_WILDCARD; w <= WEEK_FINAL; w++) record.schedule[w][0] = {0, 2, 24, 17, GAME_COUNTED, 0};
            record.schedule[WEEK_ALLSTARS][0] = {ALLSTAR_TEAM1, ALLSTAR_TEAM0, 0, 0, 0x10, 0};
        }
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&record);
        Bytes seed(bytes, bytes + sizeof record);
        seed.resize(seed.size() + 53 * 4, 0x41);
        corpus.add("season-week" + std::to_string(week), seed);
    }
    // Tournaments as the driver saves them: 8 teams after three games, 16 after the first round
    // with a forfeit decided by its override and a mercy margin.
    for (int count : {8, 16}) {
        TournamentRec record{};
        record.magic = TOURNAMENT_MAGIC;
        record.teamcount = uint8_t(count);
        record.quarterlength = 300;
        record.mercy = count == 16 ? 21 : 0;
        for (int i = 0; i < TOURN_MAXTEAMS; i++) {
            std::snprintf(record.participants[i].name, TOURN_NAMESIZE, "PLR %d", i + 1);
            record.participants[i].team = uint8_t((i * 7 + 3) % SEASON_SLOTS);
        }
        for (ScheduleEntry& e : record.games) e = {SLOT_NONE, SLOT_NONE, 0, 0, 0, 1};
        for (int k = 0; k < count / 2; k++) record.games[k] = {uint8_t(2 * k), uint8_t(2 * k + 1), 0, 0, 0, 1};
        const int decided = count == 8 ? 3 : count / 2;
        for (int g = 0; g < decided; g++) {
            ScheduleEntry& e = record.games[g];
            e.score1 = uint8_t((g * 9 + 10) % 38);
            e.score2 = uint8_t((g * 13 + 7) % 35);
            e.status = TOURN_DECIDED;
        }
        record.current = uint8_t(decided);
        if (count == 16) {
            record.override[3] = TOURN_SECONDWINS;
            record.games[3].score1 = record.games[3].score2 = 0;
            for (int g = 0; g < count / 2; g += 2) {
                auto winner = [&](int n) {
                    const ScheduleEntry& e = record.games[n];
                    if (record.override[n] == TOURN_SECONDWINS) return e.team2;
                    return e.score1 > e.score2 ? e.team1 : e.team2;
                };
                record.games[count / 2 + g / 2] = {winner(g), winner(g + 1), 0, 0, 0, 1};
            }
        }
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&record);
        Bytes seed(bytes, bytes + sizeof record);
        seed.resize(SEASREC_SIZE, 0);
        corpus.add("tournament-" + std::to_string(count), seed);
    }
    // Fantasy leagues of 8 teams in a regular week and 16 in their semi-finals.
    for (int count : {8, 16}) {
        Bytes seed(SEASREC_SIZE, 0);
        seed[0] = uint8_t(FANTASY_MAGIC), seed[1] = uint8_t(FANTASY_MAGIC >> 8);
        seed[FANREC_TEAMCOUNT] = uint8_t(count);
        seed[FANREC_WEEK] = uint8_t(count == 8 ? 3 : 11);
        for (int n = 0; n < count; n++) {
            std::snprintf(reinterpret_cast<char*>(&seed[FANREC_NAMES + 12 * n]), 12, "PLAYER %d", n + 1);
            seed[FANREC_HUMAN + n] = n == 0;
            seed[FANREC_TEAMIDS + 2 * n] = uint8_t(161 + n);
        }
        corpus.add("fantasy-" + std::to_string(count), seed);
    }
}

// schedule_fuzz: year index, stream-1 seed, then the built league's conference, division and
// place bytes of the 31 slots (places in slot order), for a few year indexes.
void scheduleseeds(const DataSet&, Corpus& corpus) {
    Bytes league;
    for (int t = 0; t < LEAGUE_SLOTS; t++) league.push_back(LEAGUE_slotconference(t));
    for (int t = 0; t < LEAGUE_SLOTS; t++) league.push_back(LEAGUE_slotdivision(t));
    int next[256] = {};
    for (int t = 0; t < LEAGUE_SLOTS; t++)
        league.push_back(uint8_t(++next[LEAGUE_slotconference(t) * 3 + LEAGUE_slotdivision(t)]));
    for (int year : {1, 2, 3, 17, 29})
        corpus.add("league-year" + std::to_string(year), concat({uint8_t(year), 7, 0, 0, 0}, league));
}

// situation_fuzz: the "SITU" items of the ten historic games of "league.dat" and of the default
// situation, as a situation save file holds them.
void situationseeds(const DataSet& data, Corpus& corpus) {
    Bytes file = readfile(data.programdir / "league.dat");
    if (file.size() < 12 * LEAGUEDAT_ENTRIES) fail("league.dat is too short");
    ArchiveEntry entry = ARC_tableentry(file.data(), LEAGUEDAT_PRESETENTRY);
    if (!ARC_checkentry(entry, file.size()) || ARC_ispacked(entry)) fail("league.dat's presets are not stored");
    SituationPreset presets[SITU_PRESETS];
    const char* why = nullptr;
    if (!SITU_parsepresets(file.data() + entry.offset, entry.size, 0, presets, &why))
        fail(std::string("league.dat's presets are refused: ") + why);
    auto item = [](const SituationRec& r) {
        Bytes seed(SITUATION_ITEMSIZE, 0);
        std::memcpy(seed.data(), &r, sizeof r);
        return seed;
    };
    for (int n = 0; n < SITU_PRESETS; n++) corpus.add("preset-" + std::to_string(n), item(presets[n].situation));
    SituationRec standard{};
    standard.first = 3;
    standard.second = 13;
    standard.timeouts[0] = standard.timeouts[1] = 3;
    standard.phase = 1;
    standard.secondsleft = standard.periodlength = 300;
    standard.down = -1;
    standard.distance = 10 * SITU_YARD;
    standard.preset = -1;
    corpus.add("default", item(standard));
}

// serialframe_fuzz: frames from the serial frame writer (connect, accept, disconnect and resend
// requests, data of 0, 1, 100 and 247 bytes), back to back and with noise between them, for each
// state of the receiver and cut in several ways.
void serialframeseeds(const DataSet&, Corpus& corpus) {
    auto make = [](uint32_t word0, uint32_t word1, size_t length) {
        Bytes data(length), out(SERIAL_MAXFRAME);
        for (size_t i = 0; i < length; i++) data[i] = static_cast<uint8_t>(i * 7 + word0);
        out.resize(static_cast<size_t>(SERIAL_makeframe(out.data(), word0, word1, data.data(), static_cast<int32_t>(length))));
        return out;
    };
    const Bytes control = concat(concat(make(1, 0x1234, 0), make(2, 0x1234, 0)), concat(make(4, 102, 0), make(3, 0x1234, 0)));
    Bytes data;
    uint32_t sequence = 101;
    for (size_t length : {0, 1, 100, 247}) data = concat(data, make(sequence++, 100, length));
    Bytes noisy;
    const Bytes noise = {0, 'G', 'S', 20, 234, '\r', '\n', 'G'};
    for (size_t length : {1, 100, 247, 1}) noisy = concat(concat(noisy, noise), make(sequence++, 100, length));
    const uint8_t cuts[][8] = {{255, 255, 255, 255, 255, 255, 255, 255}, {0, 1, 2, 3, 4, 5, 6, 7}, {1, 0, 63, 2, 200, 9, 0, 30}};
    for (uint8_t state = 0; state < 3; state++) {
        for (size_t i = 0; i < std::size(cuts); i++) {
            const Bytes head = concat({state}, Bytes(cuts[i], cuts[i] + 8));
            const std::string name = std::to_string(state) + "-" + std::to_string(i);
            corpus.add("control-" + name, concat(head, control));
            corpus.add("data-" + name, concat(head, concat(make(1, 0x1234, 0), data)));
            corpus.add("noisy-" + name, concat(head, noisy));
        }
    }
}

struct TargetSeeds {
    const char* target;
    SeedWriter write;
};
const TargetSeeds targets[] = {
    {"animentry_fuzz", animationseeds}, {"archive_fuzz", archiveseeds}, {"chunkstream_fuzz", chunkseeds},
    {"playbook_fuzz", bookseeds},       {"rosterfile_fuzz", rosterseeds}, {"saveimage_fuzz", saveseeds},
    {"texttable_fuzz", textseeds},      {"hints_fuzz", hintseeds},        {"playscripts_fuzz", playseeds}, {"customplay_fuzz", customseeds}, {"playpanel_fuzz", customseeds},
    {"playart_fuzz", playartseeds},
    {"wrapup_fuzz", animationseeds},    {"customteams_fuzz", customteamseeds}, {"custmsg_fuzz", custmsgseeds},
    {"pcallscripts_fuzz", pcallseeds}, {"pcal_fuzz", pcalseeds}, {"profile_fuzz", profileseeds}, {"savedgame_fuzz", savedgameseeds},
    {"pixconvert_fuzz", pixconvertseeds}, {"audiosource_fuzz", audiosourceseeds},
    {"soundbank_fuzz", soundbankseeds}, {"ambience_fuzz", ambienceseeds}, {"speech_fuzz", speechseeds},
    {"soundchunks_fuzz", soundchunkseeds}, {"songdata_fuzz", songdataseeds},
    {"soundbank_fuzz", soundbankseeds}, {"spritebank_fuzz", spritebankseeds},
    {"rasterizer_fuzz", rasterseeds},
    {"drawcmd_fuzz", drawcmdseeds},
    {"font_fuzz", fontseeds},
    {"picture_fuzz", pictureseeds},
    {"loadimage_fuzz", loadimageseeds},
    {"glyph_fuzz", glyphseeds},
    {"model_fuzz", modelseeds},
    {"bmp8_fuzz", bmpseeds},
    {"flic_fuzz", flicseeds},
    {"bgimage_fuzz", bgimageseeds},
    {"gobj_fuzz", gobjseeds},
    {"controlimages_fuzz", controlimagesseeds},
    {"movie_fuzz", movieseeds},
    {"videoframe_fuzz", videoframeseeds},
    {"camshot_fuzz", camshotseeds},
    {"gridart_fuzz", gridartseeds},
    {"wearkind_fuzz", wearkindseeds},
    {"effectart_fuzz", effectartseeds},
    {"portrait_fuzz", portraitseeds},
    {"statuspix_fuzz", statuspixseeds},
    {"playermesh_fuzz", playermeshseeds},
    {"teamimage_fuzz", teamimageseeds},
    {"animframe_fuzz", animframeseeds},
    {"helptext_fuzz", helptextseeds},
    {"commentary_fuzz", commentaryseeds},
    {"replaybuf_fuzz", replayseeds},
    {"questions_fuzz", questionseeds},
    {"codes_fuzz", codeseeds},
    {"replayitem_fuzz", replayitemseeds},
    {"udpdatagram_fuzz", udpdatagramseeds},
    {"tcpstream_fuzz", tcpstreamseeds},
    {"lanadvert_fuzz", lanadvertseeds},
    {"sessionmsg_fuzz", sessionmsgseeds},
    {"hubmsg_fuzz", hubmsgseeds},
    {"netlogin_fuzz", netloginseeds},
    {"netdata_fuzz", netdataseeds},
    {"keyedmsg_fuzz", keyedmsgseeds},
    {"exchangemsg_fuzz", exchangemsgseeds},
    {"lobbysettings_fuzz", lobbysettingsseeds},
    {"addressbook_fuzz", addressbookseeds},
    {"netchat_fuzz", netchatseeds},
    {"leaguedata_fuzz", leaguedataseeds},
    {"seasonrecord_fuzz", seasonrecordseeds},
    {"franchise_fuzz", franchiseseeds},
    {"situation_fuzz", situationseeds},
    {"serialframe_fuzz", serialframeseeds},
    {"schedule_fuzz", scheduleseeds},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: seedcorpus PROGRAMDIR DISCDIR FUZZDIR OUTDIR\n");
        return 2;
    }
    const fs::path fuzzdir = argv[3], outdir = argv[4];
    static const MemStartup startup = {0, 32u << 20, 1024, 8};
    MEM_init(&startup);
    TEXT_init();
    DataSet data{argv[1], argv[2], outdir / ".scratch", {}};
    data.archives = findarchives(data.programdir, data.discdir);
    for (const TargetSeeds& seeds : targets) {
        Corpus corpus{seeds.target, outdir / seeds.target, maxlength(fuzzdir / (std::string(seeds.target) + ".args")),
                      {}, 0};
        std::error_code error;
        fs::remove_all(corpus.folder, error);
        if (!fs::create_directories(corpus.folder, error)) fail("cannot make " + corpus.folder.string());
        seeds.write(data, corpus);
        std::printf("seedcorpus: %s: %u seeds\n", seeds.target, corpus.count);
    }
    std::error_code error;
    fs::remove_all(data.scratch, error);
    TEXT_shutdown();
    MEM_shutdown();
    return 0;
}

// The playbooks, play-calling scripts and assignment library the data builder wrote, read back and
// checked play by play.
#include "engine/archive.h"
#include "engine/memory.h"
#include "league/assigncodes.h"
#include "league/playbook.h"
#include "match/cpuscripts.h"
#include "match/state.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

namespace {

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Player k's place in a formation slot, in yards from the ball (x across, y toward the goal).
std::pair<double, double> placeyards(const uint8_t* shape, int k) {
    uint32_t word = get32(shape + SLOT_PLACEMENT + 4 * k);
    return {(static_cast<int32_t>(word << 20) >> 20) / 16.0, (static_cast<int32_t>(word << 8) >> 20) / 16.0};
}

// Every entry of an archive file the build wrote, unpacked.
std::vector<Bytes> readarchive(const std::string& path, uint32_t count) {
    std::ifstream in(path, std::ios::binary);
    Bytes file((std::istreambuf_iterator<char>(in)), {});
    std::vector<Bytes> entries;
    if (file.size() < count * 12) return entries;
    for (uint32_t i = 0; i < count; ++i) {
        ArchiveEntry e = ARC_tableentry(file.data(), i);
        if (!ARC_checkentry(e, file.size())) return {};
        Bytes data(e.size);
        if (ARC_ispacked(e)) {
            if (!ARC_unpackmemory(data.data(), e.size, file.data() + e.offset, e.packedsize & 0x7FFFFFFF)) return {};
        } else if (e.size) {
            std::copy_n(file.data() + e.offset, e.size, data.data());
        }
        entries.push_back(std::move(data));
    }
    return entries;
}

struct Cmd {
    uint8_t code, p[3];
    bool last;
};

// One player's script in the packed form, checked against the rules every script keeps.
std::vector<Cmd> script(const uint8_t*& at, const std::string& where) {
    std::vector<Cmd> commands;
    for (;;) {
        Cmd c = {static_cast<uint8_t>(at[0] & 0x7F), {0, 0, 0}, (at[0] & 0x80) != 0};
        int params = c.code < ASSIGN_CODES ? ASSIGN_codeinfo[c.code].params : 0;
        for (int p = 0; p < params; ++p) c.p[p] = at[1 + p];
        at += 1 + params;
        commands.push_back(c);
        EXPECT_LT(c.code, ASSIGN_CODES) << where;
        if (c.code < ASSIGN_CODES) {
            for (int p = ASSIGN_codeinfo[c.code].params; p < 3; ++p)
                EXPECT_EQ(c.p[p], 0) << where << ": code " << int(c.code) << " takes " << int(ASSIGN_codeinfo[c.code].params);
        }
        EXPECT_NE(c.code, 62) << where;  // never parked off the field
        EXPECT_NE(c.code, 0) << where;
        if (c.last || commands.size() > ASSIGN_MAXSCRIPT) break;
    }
    EXPECT_LE(commands.size(), static_cast<size_t>(ASSIGN_MAXSCRIPT)) << where;
    return commands;
}

bool has(const std::vector<Cmd>& s, uint8_t code, int p1 = -1) {
    return std::any_of(s.begin(), s.end(), [&](const Cmd& c) { return c.code == code && (p1 < 0 || c.p[0] == p1); });
}

struct Play {
    std::string name;
    uint16_t word;
    uint8_t reads[5];
    std::vector<Cmd> scripts[11];
    uint16_t slot() const { return word & 0x1FFF; }
    int kind() const { return (word >> 13) & 3; }
};

class PlaybookData : public ::testing::Test {
protected:
    void SetUp() override {
        static const MemStartup startup = {0, 4u << 20, 1024, 8};
        MEM_init(&startup);
        TEST_collectmessages();
        TEST_clearmessages();
        entries = readarchive(TOLVAR_BUILD_DIR + "/playbook.dat", PLAYBK_ARCHIVEENTRIES);
        ASSERT_EQ(entries.size(), static_cast<size_t>(PLAYBK_ARCHIVEENTRIES));
    }
    void TearDown() override {
        PLAYBK_close();
        DBG_setsink(nullptr);
        MEM_shutdown();
    }
    // Hands an entry to book n and reads all its plays.
    std::vector<Play> readbook(int n, uint32_t entry) {
        books[n] = entries[entry];
        Bytes& book = books[n];
        PLAYBK_setbuffer(book.data(), static_cast<uint32_t>(book.size()), n, false, 0);
        std::vector<Play> plays;
        EXPECT_NE(PLAYBK_book(n), nullptr) << "entry " << entry;
        uint32_t count = PLAYBK_playcount(n);
        EXPECT_GT(count, static_cast<uint32_t>(PLAYBK_CUSTOM));
        for (uint32_t i = 0; i + PLAYBK_CUSTOM < count; ++i) {
            const uint8_t* h = PLAYBK_playhdr(n, i);
            EXPECT_NE(h, nullptr);
            if (!h) continue;
            Play play;
            play.name = PLAYBK_safename(PLAYBK_name(n, get16(h)));
            play.word = get16(h + 2);
            std::copy_n(h + 4, 5, play.reads);
            const uint8_t* at = h + PLAYHDR_SCRIPTS;
            for (int k = 0; k < 11; ++k) play.scripts[k] = script(at, "entry " + std::to_string(entry) + " " + play.name +
                                                                           " player " + std::to_string(k));
            plays.push_back(std::move(play));
        }
        for (uint32_t i = count - PLAYBK_CUSTOM; i < count; ++i) EXPECT_EQ(PLAYBK_playhdr(n, i), nullptr);
        uint32_t names = PLAYBK_namecount(n);
        for (uint32_t i = names - PLAYBK_CUSTOM; i < names; ++i) EXPECT_EQ(PLAYBK_name(n, i), nullptr);
        return plays;
    }
    std::vector<Bytes> entries;
    Bytes books[2];  // what buffers 0 and 1 hold
};

void checkslots(int n, uint32_t limit, bool offence) {
    uint32_t slots = PLAYBK_slotcount(n);
    EXPECT_GT(slots, 0u);
    EXPECT_LE(slots, limit);
    for (uint32_t s = 0; s < slots; ++s) {
        SCOPED_TRACE(PLAYBK_formationname(n, s) + std::string(" ") + PLAYBK_slotsetname(n, s));
        const uint8_t* slot = PLAYBK_slot(n, s);
        EXPECT_STRNE(PLAYBK_formationname(n, s), "BAD NAME");
        EXPECT_STRNE(PLAYBK_slotsetname(n, s), "BAD NAME");
        std::set<std::pair<int, int>> places;
        // A flipped offence hands its first and second wide receivers each other's scripts, and its
        // tackles and guards theirs, so each of them lines up on his partner's mirrored spot; the
        // others on their own.
        int partner[11];
        for (int k = 0; k < 11; ++k) partner[k] = k;
        if (offence) {
            int first = -1, second = -1;
            for (int k = 0; k < 11; ++k) {
                if (slot[SLOT_PERSONNEL + 2 * k] != POS_WR) continue;
                if (slot[SLOT_PERSONNEL + 2 * k + 1] == 0 && first < 0) first = k;
                else if (slot[SLOT_PERSONNEL + 2 * k + 1] == 1 && second < 0) second = k;
            }
            if (first >= 0 && second >= 0) std::swap(partner[first], partner[second]);
            for (int k : {6, 7})
                if (slot[SLOT_PERSONNEL + 2 * k] >= POS_LT && slot[SLOT_PERSONNEL + 2 * k] <= POS_RT)
                    std::swap(partner[k], partner[16 - k]);
        }
        auto spot = [&](int offset, int k) {
            uint32_t word = get32(slot + offset + 4 * k);
            return std::pair<int, int>{static_cast<int32_t>(word << 20) >> 20, static_cast<int32_t>(word << 8) >> 20};
        };
        for (int k = 0; k < 11; ++k) {
            uint32_t word = get32(slot + SLOT_PLACEMENT + 4 * k);
            auto [x, y] = spot(SLOT_PLACEMENT, k);
            auto [mx, my] = spot(SLOT_MIRRORED, k);
            auto [px, py] = spot(SLOT_PLACEMENT, partner[k]);
            EXPECT_EQ(mx, -px) << k;
            EXPECT_EQ(my, py) << k;
            EXPECT_LT((word >> 24) & 0x1F, 8u) << k;
            EXPECT_TRUE(offence ? y < 0 : y > 0) << k << " lines up on the wrong side";
            EXPECT_TRUE(places.insert({x, y}).second) << k << " shares a spot";
            EXPECT_LT(slot[SLOT_PERSONNEL + 2 * k], 25) << k;
        }
        // A scrimmage or kicking formation of the offence: at least seven on the line (within a yard of
        // the ball), and a wing a yard back stands outside the end man on his side.
        if (offence && std::string(PLAYBK_formationname(n, s)) != "KICK RETURN") {
            std::vector<std::pair<int, int>> spotsxy;
            for (int k = 0; k < 11; ++k) {
                uint32_t word = get32(slot + SLOT_PLACEMENT + 4 * k);
                spotsxy.push_back({static_cast<int32_t>(word << 20) >> 20, static_cast<int32_t>(word << 8) >> 20});
            }
            int online = 0, end[2] = {0, 0};
            for (const auto& p : spotsxy) {
                if (p.second <= -16) continue;
                ++online;
                int& e = end[p.first > 0];
                if (std::abs(p.first) > std::abs(e)) e = p.first;
            }
            EXPECT_GE(online, 7);
            for (const auto& p : spotsxy) {
                int e = end[p.first > 0];
                if (p.second > -16 || p.second < -24 || p.first == 0 || std::abs(std::abs(p.first) - std::abs(e)) > 32) continue;
                EXPECT_GT(std::abs(p.first), std::abs(e)) << "a wing at x " << p.first << " inside the end at " << e;
            }
        }
        const uint8_t* spots = PLAYBK_slotdata(n, s);
        ASSERT_NE(spots, nullptr);
        EXPECT_NE(spots[24], 255);
    }
}

}  // namespace

TEST_F(PlaybookData, OffensiveBooksHoldRealPlaysForEverySituation) {
    for (uint32_t entry : {uint32_t{PLAYBK_OFFENCEBASE}, PLAYBK_OFFENCEBASE + 31u, PLAYBK_ARCADEOFFENCEBASE + 7u}) {
        SCOPED_TRACE(entry);
        ASSERT_LE(entries[entry].size(), static_cast<size_t>(PLAYBK_OFFENCESIZE));
        std::vector<Play> plays = readbook(0, entry);
        checkslots(0, 53, true);
        std::map<std::string, int> found;
        for (const Play& play : plays) {
            SCOPED_TRACE(play.name);
            ASSERT_LT(play.slot(), PLAYBK_slotcount(0));
            EXPECT_NE(play.word & PLAYW_PACKED, 0);  // written packed
            const std::vector<Cmd>& qb = play.scripts[0];
            switch (play.kind()) {
            case PLAYKIND_PASS: {
                std::set<int> readers;
                int previous = 16;
                for (uint8_t read : play.reads) {
                    int player = read & 15, weight = read >> 4;
                    EXPECT_GE(player, 1);
                    EXPECT_LE(player, 10);
                    EXPECT_NE(player, 7);
                    EXPECT_LE(weight, previous);  // the reads go from the first choice down
                    previous = weight;
                    readers.insert(player);
                }
                EXPECT_EQ(readers.size(), 5u);
                // Pass protection never ends by itself: nothing may be queued behind it on a pass play.
                for (int k = 1; k <= 10; ++k)
                    if (has(play.scripts[k], 27)) {
                        EXPECT_EQ(play.scripts[k].back().code, 27) << "player " << k;
                    }
                if (has(qb, 42, 2)) {
                    ++found["spike"];
                    break;
                }
                // A player who only blocks is never a weighted read; every receiver out on a route is,
                // the check-down last in the order too (a weight of 0 never rises during the play, so
                // the quarterback never came down to him).
                for (uint8_t read : play.reads) {
                    const std::vector<Cmd>& s = play.scripts[read & 15];
                    bool route = has(s, 29) || has(s, 10);
                    if (!route) {
                        EXPECT_EQ(read >> 4, 0) << "player " << (read & 15) << " blocks but is read";
                    } else {
                        EXPECT_GT(read >> 4, 0) << "player " << (read & 15) << " runs a route but is never read";
                    }
                }
                EXPECT_TRUE(has(qb, 19)) << "a pass play needs the quarterback's pass step";
                EXPECT_GT(play.reads[0] >> 4, play.reads[4] >> 4);
                // Every receiver with a route is on the read list.
                for (int k = 1; k <= 10; ++k) {
                    if (has(play.scripts[k], 29) || (has(play.scripts[k], 10) && !has(play.scripts[k], 27))) {
                        EXPECT_TRUE(readers.count(k)) << "player " << k << " runs a route nobody reads";
                    }
                }
                // No back is left with run blocking the loader would turn into pass protection.
                for (int k = 1; k <= 10; ++k) EXPECT_FALSE(has(play.scripts[k], 17)) << k;
                // Play action is written as a stance step naming the back faked to, before the drop.
                if (has(qb, 4)) {
                    ++found["play action"];
                    EXPECT_EQ(qb[0].code, 4);
                    EXPECT_GE(qb[0].p[0], 1);
                    EXPECT_LE(qb[0].p[0], 2);
                }
                int drop = qb[has(qb, 4) ? 1 : 0].p[0];
                // Where player k's script ends: his place plus his legs (a cut leg runs straight up).
                const uint8_t* shape = PLAYBK_slot(0, play.slot());
                ASSERT_NE(shape, nullptr);
                auto end = [&](int k) {
                    auto [x, y] = placeyards(shape, k);
                    for (const Cmd& c : play.scripts[k])
                        if (c.code == 10 || c.code == 29) {
                            int direction = c.code == 29 ? 0 : c.p[1];
                            x += c.p[0] / 4.0 * std::sin(direction * M_PI / 64);
                            y += c.p[0] / 4.0 * std::cos(direction * M_PI / 64);
                        }
                    return std::pair<double, double>{x, y};
                };
                if (has(play.scripts[play.reads[0] & 15], 1)) {
                    ++found["screen"];
                    // The screen back's release ends short of the line and more than 8 yd from where the
                    // quarterback's drop ends: a receiver nearer the quarterback is never thrown to.
                    auto [qx, qy] = end(0);
                    auto [bx, by] = end(play.reads[0] & 15);
                    EXPECT_LT(by, 0) << "the screen is caught behind the line";
                    EXPECT_GT(std::hypot(bx - qx, by - qy), 8.5) << "the screen back ends " << std::hypot(bx - qx, by - qy)
                                                                 << " yd from the quarterback";
                } else {
                    if (drop <= 12) ++found["short pass"];
                    else if (drop <= 20) ++found["medium pass"];
                    else ++found["deep pass"];
                    // Off a screen, every release ends beyond the line, the check-down's after its wait
                    // too: a back's flat run straight out left him 3 to 4 yd behind it, and a check-down
                    // 6 yd up and out from a deep back 1 to 2 yd behind it, where a catch gained little.
                    for (uint8_t read : play.reads) {
                        int k = read & 15;
                        const std::vector<Cmd>& s = play.scripts[k];
                        if (s.empty() || !(has(s, 10) || has(s, 29))) continue;
                        EXPECT_GT(end(k).second, 0) << "player " << k << "'s route ends behind the line";
                    }
                    // A route that ends running straight across (an out, a drag) stops well inside the
                    // sideline, 25 yd out, with the ball spotted on a hash mark 2.375 yd off the middle
                    // too: an out run to the sideline was caught stepping out of bounds.
                    for (int k = 1; k <= 5; ++k) {
                        const std::vector<Cmd>& s = play.scripts[k];
                        if (s.empty() || s.back().code != 10 || (s.back().p[1] != 32 && s.back().p[1] != 96)) continue;
                        EXPECT_LE(std::abs(end(k).first) + 2.375, 25 - 4.5) << "player " << k << "'s route runs to the sideline";
                    }
                }
                break;
            }
            case PLAYKIND_RUN: {
                int hole = play.reads[0];
                EXPECT_LE(hole, 10);
                if (has(qb, 42, 1)) {
                    ++found["kneel"];
                    EXPECT_EQ(hole, 10);
                    break;
                }
                // The hand-off names a back who carries the ball to the hole.
                ASSERT_TRUE(has(qb, 11));
                const Cmd& handoff = *std::find_if(qb.begin(), qb.end(), [](const Cmd& c) { return c.code == 11; });
                int carrier = handoff.p[0] & 0x7F;
                EXPECT_GE(carrier, 1);
                EXPECT_LE(carrier, 5);
                EXPECT_TRUE(has(play.scripts[carrier], 9)) << "the carrier runs with the ball";
                EXPECT_TRUE(has(play.scripts[carrier], 10)) << "the carrier runs to the hole";
                EXPECT_FALSE(has(qb, 4));
                // An option (a hand-off the quarterback makes only on some plays): when he keeps the ball his
                // legs take him from his spot up to the line, on the side away from the back's hole, before
                // he runs free; a keeper left yards behind the line is run down for a loss.
                if (handoff.p[1] > 0) {
                    ++found["option"];
                    auto [x, y] = placeyards(PLAYBK_slot(0, play.slot()), 0);
                    for (auto c = qb.begin(); c != qb.end() && c->code != 9; ++c) {
                        if (c->code != 10) continue;
                        double a = (c->p[1] & 127) * M_PI / 64;
                        x += c->p[0] / 4.0 * std::sin(a);
                        y += c->p[0] / 4.0 * std::cos(a);
                        if (y >= -1) break;
                    }
                    EXPECT_GE(y, -1.0) << "the keeper never reaches the line";
                    EXPECT_EQ(x > 0, hole % 2 == 1) << "the keeper runs to the hole's side, at x " << x;
                }
                // Once the ball is handed off the quarterback carries out his fake, back and away from the
                // hole's side: one left standing at the mesh stands in the path of the backs crossing behind
                // him (a lead back from the far side of the backfield ran into him and stayed there).
                if (handoff.p[1] == 0) {
                    auto after = std::find_if(qb.begin(), qb.end(), [](const Cmd& c) { return c.code == 11; }) + 1;
                    ASSERT_TRUE(after != qb.end()) << "the quarterback stays at the mesh on hole " << hole;
                    EXPECT_EQ(after->code, 10);
                    int fake = after->p[1] & 127;
                    EXPECT_GT(fake, 32) << "the fake runs back from the line";
                    EXPECT_LT(fake, 96) << "the fake runs back from the line";
                    EXPECT_EQ(fake < 64, hole % 2 == 1) << "the fake runs toward hole " << hole;
                }
                // A handed-off run is blocked as a run: pass protection only mirrors its man and lets the
                // defence into the backfield the back has to cross.
                for (int k = 1; k <= 10; ++k) EXPECT_FALSE(has(play.scripts[k], 27)) << "player " << k << " pass-protects";
                // The back meets the quarterback: he sets off no later than the quarterback does, and when the
                // quarterback's drop ends (both accelerating alike) the back is within a hand-off's reach of the
                // mesh, not left behind to take a pitch deep in the backfield. (A designed pitch sends the back
                // straight for the hole: two legs, no mesh.)
                auto lead = [](const std::vector<Cmd>& s) {
                    int wait = 0;
                    for (const Cmd& c : s) {
                        if (c.code == 1) wait += c.p[0];
                        if (c.code == 10) return std::pair<int, int>{wait, c.p[0]};
                    }
                    return std::pair<int, int>{wait, -1};
                };
                auto [qbwait, qbdrop] = lead(qb);
                auto [backwait, meshleg] = lead(play.scripts[carrier]);
                int legs = int(std::count_if(play.scripts[carrier].begin(), play.scripts[carrier].end(),
                                             [](const Cmd& c) { return c.code == 10; }));
                if (qbdrop >= 0 && meshleg >= 0 && qb.front().code == 10 && legs >= 3) {
                    EXPECT_LE(backwait, qbwait) << "the back waits while the quarterback drops";
                    EXPECT_LE(meshleg - qbdrop, 10) << "the back is more than 2.5 yd short of the mesh";
                    // The quarterback opens to the hole: his drop's x goes the hole's way (odd holes lie
                    // toward -x, even ones and hole 0 toward +x; direction 0..63 of 128 turns toward +x).
                    // On an inside run whose lead back runs straight up beside him (a lead leg within 8
                    // of 128 of straight upfield: the I-formation fullback) he opens away from the lane.
                    int dropdir = qb.front().p[1] & 127;
                    bool holeplus = hole % 2 == 0;
                    bool lanelead = false;
                    for (int k = 1; k <= 10; ++k)
                        for (const Cmd& c : play.scripts[k])
                            if (k != carrier && c.code == 16)
                                lanelead |= std::min(c.p[1] & 127, 128 - (c.p[1] & 127)) <= 8 && hole >= 1 && hole <= 2;
                    if (dropdir != 0 && dropdir != 64) {
                        EXPECT_EQ(dropdir < 64, holeplus != lanelead) << "the quarterback drops the wrong way for hole " << hole;
                    }
                }
                // A run off tackle or wider from a set with one tight end goes to his side, where he
                // blocks the end or the outside linebacker: on the side without him nobody but a lineman
                // from the far side of the ball is left for that linebacker, and he never gets there.
                if (hole >= 5 && hole <= 9) {
                    const uint8_t* shape = PLAYBK_slot(0, play.slot());
                    ASSERT_NE(shape, nullptr);
                    int ends = 0;
                    double endx = 0;
                    for (int k = 1; k <= 10; ++k)
                        if (shape[SLOT_PERSONNEL + 2 * k] == POS_TE) {
                            ++ends;
                            endx = placeyards(shape, k).first;
                        }
                    if (ends == 1) {
                        EXPECT_EQ(endx > 0, hole % 2 == 0) << "hole " << hole << " is away from the tight end";
                    }
                }
                ++found[(hole >= 1 && hole <= 4) ? "inside run" : "outside run"];
                break;
            }
            case PLAYKIND_KICK: {
                // The kicking team of a kickoff is the defence: the offence receives it.
                EXPECT_FALSE(has(qb, 35)) << "the offence never kicks off";
                std::string kind = has(qb, 32) ? "punt" : has(qb, 49) ? "kick return" : "";
                bool hands = false;
                for (int k = 1; k <= 10; ++k) hands |= has(play.scripts[k], 13);
                if (kind == "kick return" && hands) kind = "hands team";
                bool kick = false;
                for (const auto& s : play.scripts) kick |= has(s, 33);
                bool holder = false;
                for (const auto& s : play.scripts) holder |= has(s, 34);
                if (kick) {
                    EXPECT_TRUE(holder);
                    kind = std::string(PLAYBK_slotsetname(0, play.slot())) == "EXTRA POINT" ? "extra point" : "field goal";
                }
                EXPECT_FALSE(kind.empty());
                ++found[kind];
                EXPECT_FALSE(PLAYBK_slotusable(0, play.slot())) << "kicking plays are never flipped";
                break;
            }
            default:
                ADD_FAILURE() << "play kind " << play.kind();
            }
        }
        for (const char* kind : {"inside run", "outside run", "play action", "short pass", "medium pass", "deep pass",
                                 "screen", "kneel", "spike", "kick return", "hands team", "punt", "field goal",
                                 "extra point"})
            EXPECT_GT(found[kind], 0) << kind;
        std::set<std::string> formations;
        for (uint32_t s = 0; s < PLAYBK_slotcount(0); ++s) formations.insert(PLAYBK_formationname(0, s));
        for (const char* name : {"PRO SET", "I FORM", "SHOTGUN", "SPREAD", "GOAL LINE"}) EXPECT_TRUE(formations.count(name)) << name;

        // The default calls: the kick return (at a kickoff and a free kick the offence receives), the base
        // set of a no-huddle call, the kick return of the kickoff set-up.
        const uint8_t* defaults = books[0].data() + get32(books[0].data() + 24);
        ASSERT_EQ(get32(defaults), 3u);
        EXPECT_STREQ(PLAYBK_formationname(0, get16(defaults + 4)), "KICK RETURN");
        EXPECT_STREQ(PLAYBK_formationname(0, get16(defaults + 8)), "PRO SET");
        EXPECT_STREQ(PLAYBK_formationname(0, get16(defaults + 12)), "KICK RETURN");
        EXPECT_TRUE(has(plays[PLAYBK_findplay(0, get16(defaults + 12))].scripts[0], 49));
        // Options: play words whose slot byte is the play's slot.
        PlaybookTree tree = PLAYBK_info(0);
        for (uint32_t i = 0; i < 18; ++i) {
            const uint8_t* option = PLAYBK_treeoption(tree, i);
            ASSERT_NE(option, nullptr);
            ASSERT_LT(get16(option) & 0x1FFFu, plays.size());
            EXPECT_EQ(plays[get16(option) & 0x1FFF].slot(), option[2]);
        }
    }
}

TEST_F(PlaybookData, DefensiveBooksCoverFrontsCoveragesAndReturns) {
    for (uint32_t entry : {uint32_t{PLAYBK_DEFENCEBASE}, PLAYBK_DEFENCEBASE + 1u, uint32_t{PLAYBK_ARCADEDEFENCEBASE}}) {
        SCOPED_TRACE(entry);
        ASSERT_LE(entries[entry].size(), static_cast<size_t>(PLAYBK_DEFENCESIZE));
        std::vector<Play> plays = readbook(1, entry);
        checkslots(1, 25, false);
        std::map<std::string, int> found;
        for (const Play& play : plays) {
            SCOPED_TRACE(play.name);
            std::set<uint8_t> codes;
            for (const auto& s : play.scripts)
                for (const Cmd& c : s) codes.insert(c.code);
            std::string formation = PLAYBK_formationname(1, play.slot());
            ++found[formation];
            if (codes.count(25)) ++found["man"];
            if (codes.count(43) || codes.count(44) || codes.count(45) || codes.count(46)) ++found["zone"];
            if (codes.count(55)) ++found["blitz"];
            // Returners hold their place until the kick (the match gives them their returner step then).
            if (codes.count(49)) {
                EXPECT_EQ(play.kind(), PLAYKIND_KICK);
                EXPECT_EQ(formation, "PUNT RETURN") << "the defence receives punts only";
                ++found["punt return"];
            }
            if (codes.count(23)) ++found["kick block"];
            // A shed (48) carries no heading of its own: opening a play with it turns the rusher
            // straight away from the line at the snap. Rushers go for the ball (18) from the start.
            for (int k = 0; k < 11; ++k)
                if (!play.scripts[k].empty()) {
                    EXPECT_NE(play.scripts[k][0].code, 48) << "player " << k << " opens with a shed";
                }
            // The kicking team at a kickoff or a free kick: its cover men run down the field, toward -y.
            const std::vector<Cmd>& kicker = play.scripts[0];
            if (has(kicker, 35) || has(kicker, 32)) {
                ++found[has(kicker, 35, 0) ? "kickoff" : has(kicker, 35, 1) ? "onside" : "free kick"];
                for (int k = 1; k <= 10; ++k)
                    for (const Cmd& c : play.scripts[k])
                        if (c.code == 10) {
                            EXPECT_EQ(c.p[1], 64) << k;
                        }
            }
            // Coverage names receivers by man-coverage entry: man steps that align on their man (bit 3)
            // number the three receivers 2..4 by x, largest first; zone steps all five, largest first.
            // Each defender takes a receiver on his own side, and no two men take the same one.
            const uint8_t* slot = PLAYBK_slot(1, play.slot());
            auto xof = [&](int k) { return static_cast<int32_t>(get32(slot + SLOT_PLACEMENT + 4 * k) << 20) >> 20; };
            std::map<int, int> men;  // entry -> x of its man defender
            for (int k = 0; k < 11; ++k) {
                for (const Cmd& c : play.scripts[k]) {
                    int x = xof(k);
                    if (c.code == 25) {
                        EXPECT_TRUE(c.p[0] >= 1 && c.p[0] <= 5);
                        EXPECT_EQ(c.p[1] & 0x08, 0x08) << k;
                        EXPECT_TRUE(men.emplace(c.p[0], x).second) << k << " doubles entry " << int(c.p[0]);
                    }
                    if (c.code >= 44 && c.code <= 46) {
                        int side = x > 32 ? 1 : x < -32 ? -1 : 0;  // more than 2 yards off the middle
                        EXPECT_EQ(side > 0 ? c.p[0] < 3 : side < 0 ? c.p[0] > 3 : c.p[0] == 3, true)
                            << k << " code " << int(c.code) << " watches entry " << int(c.p[0]);
                    }
                    if (c.code == 64) {
                        EXPECT_EQ(c.p[0], x < 0 ? 3 : 4) << "jams the punt gunner split out over him";
                    }
                    if (c.code == 44 && x != 0) {
                        // The hook drops outward: the x part of its direction has the defender's sign.
                        int direction = c.p[1] & 127;
                        EXPECT_TRUE(x < 0 ? direction > 64 : direction > 0 && direction < 64) << k << " " << direction;
                    }
                }
            }
            for (const auto& a : men)
                for (const auto& b : men)
                    if (a.first >= 2 && a.first <= 4 && b.first >= 2 && b.first <= 4 && a.first < b.first) {
                        EXPECT_GT(a.second, b.second) << "entries " << a.first << " and " << b.first;
                    }
        }
        for (const char* kind : {"4-3", "NICKEL", "DIME", "GOAL LINE", "man", "zone", "blitz", "punt return", "kick block",
                                 "FIELD GOAL", "kickoff", "onside", "free kick"})
            EXPECT_GT(found[kind], 0) << kind;
        // The default calls: the free kick after a safety, the base set, the kickoff.
        const uint8_t* defaults = books[1].data() + get32(books[1].data() + 24);
        ASSERT_EQ(get32(defaults), 3u);
        EXPECT_STREQ(PLAYBK_formationname(1, get16(defaults + 4)), "SAFETY KICK");
        EXPECT_TRUE(has(plays[PLAYBK_findplay(1, get16(defaults + 4))].scripts[0], 32));
        EXPECT_STREQ(PLAYBK_formationname(1, get16(defaults + 12)), "KICKOFF");
        EXPECT_TRUE(has(plays[PLAYBK_findplay(1, get16(defaults + 12))].scripts[0], 35, 0));
    }
}

// Every book, offence and defence, arcade or not, carries the "CUSTOM" formation hidden just past node
// 1's counted entries: its set node names a slot of the book, and its play node, empty, has room for
// the 24 custom plays before the next node or table begins.
TEST_F(PlaybookData, EveryBookHidesACustomFormationPastNodeOne) {
    std::vector<uint32_t> books;
    for (uint32_t i = 0; i < PLAYBK_BOOKS; ++i) books.push_back(PLAYBK_OFFENCEBASE + i);
    for (uint32_t i = 0; i < 2; ++i) books.push_back(PLAYBK_DEFENCEBASE + i);
    for (uint32_t i = 0; i < 2; ++i) books.push_back(PLAYBK_ARCADEDEFENCEBASE + i);
    for (uint32_t i = 0; i < PLAYBK_BOOKS; ++i) books.push_back(PLAYBK_ARCADEOFFENCEBASE + i);
    int found = 0;
    for (uint32_t entry : books) {
        SCOPED_TRACE(entry);
        int n = entry == PLAYBK_DEFENCEBASE || entry == PLAYBK_DEFENCEBASE + 1 || entry >= PLAYBK_ARCADEDEFENCEBASE ? 1 : 0;
        readbook(n, entry);
        EXPECT_FALSE(PLAYBK_iscustom(n)) << "hidden until a profile installs a play";
        PlaybookTree tree = PLAYBK_info(n);
        const uint8_t* formations = PLAYBK_treenode(tree, 1);
        ASSERT_NE(formations, nullptr);
        const uint8_t* hidden = formations + 4 + 4 * get16(formations);
        EXPECT_STREQ(PLAYBK_name(n, hidden[1]), "CUSTOM");
        const uint8_t* set = PLAYBK_treenode(tree, get16(hidden + 2));
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(get16(set), 1);
        EXPECT_LT(set[5], PLAYBK_slotcount(n));
        EXPECT_STREQ(PLAYBK_formationname(n, set[5]), "CUSTOM");
        const uint8_t* plays = PLAYBK_treenode(tree, get16(set + 6));
        ASSERT_NE(plays, nullptr);
        EXPECT_EQ(get16(plays), 0);
        // Nothing else of the book starts inside the 24 entries.
        const uint8_t* end = plays + 4 + 4 * PLAYBK_CUSTOM;
        EXPECT_LE(end, tree.base + tree.size);
        for (int k = 0; k < PLAYBK_treenodecount(tree); ++k) {
            const uint8_t* other = PLAYBK_treenode(tree, k);
            EXPECT_FALSE(other > plays && other < end) << "node " << k;
        }
        for (uint32_t w = 1; w < 7; ++w) {
            const uint8_t* table = tree.base + get32(tree.base + 4 * w);
            EXPECT_FALSE(table > plays && table < end) << "book word " << w;
        }
        ++found;
    }
    EXPECT_EQ(found, 2 * PLAYBK_BOOKS + 4);
}

TEST_F(PlaybookData, EveryTreeEntryNamesAPlayOfItsSlot) {
    for (uint32_t entry : {uint32_t{PLAYBK_OFFENCEBASE}, uint32_t{PLAYBK_DEFENCEBASE}}) {
        int n = entry == PLAYBK_DEFENCEBASE ? 1 : 0;
        std::vector<Play> plays = readbook(n, entry);
        std::set<uint32_t> reached;
        for (int16_t root = 0; root < 3; ++root) {
            PlaybookCursor cursor;
            PLAYBK_cursorinit(&cursor, root, n);
            ASSERT_GT(PLAYBK_cursorcount(&cursor, 0), 0) << root;
            for (int16_t f = 0; f < PLAYBK_cursorcount(&cursor, 0); ++f) {
                PLAYBK_cursorset(&cursor, 0, f);
                EXPECT_STRNE(PLAYBK_cursorname(&cursor, 0), "BAD NAME");
                for (int16_t s = 0; s < PLAYBK_cursorcount(&cursor, 1); ++s) {
                    PLAYBK_cursorset(&cursor, 1, s);
                    int32_t slot = PLAYBK_cursorget(&cursor, 1);
                    EXPECT_STREQ(PLAYBK_formationname(n, slot), PLAYBK_cursorname(&cursor, 0));
                    ASSERT_GT(PLAYBK_cursorcount(&cursor, 2), 0);
                    for (int16_t p = 0; p < PLAYBK_cursorcount(&cursor, 2); ++p) {
                        PLAYBK_cursorset(&cursor, 2, p);
                        uint32_t index = static_cast<uint32_t>(PLAYBK_cursorget(&cursor, 2));
                        ASSERT_LT(index, plays.size());
                        EXPECT_EQ(plays[index].slot(), slot);
                        EXPECT_STREQ(PLAYBK_cursorname(&cursor, 2), plays[index].name.c_str());
                        reached.insert(index);
                    }
                }
            }
        }
        EXPECT_EQ(reached.size(), plays.size()) << "every play can be called";
        // The computer's groups name real plays with weights.
        for (uint32_t g = 0; g < PLAYBK_formationcount(n); ++g) {
            const uint8_t* formation = PLAYBK_formation(n, g);
            ASSERT_GT(get16(formation), 0) << g;
            for (int e = 0; e < get16(formation); ++e) {
                uint16_t word = get16(formation + 4 + 4 * e);
                ASSERT_LT(word & 0x1FFFu, plays.size());
                EXPECT_EQ(plays[word & 0x1FFF].kind(), word >> 13);
                EXPECT_GT(formation[4 + 4 * e + 2], 0);
            }
        }
    }
}

// Each situation's root holds the formations whose plays it can run: the kickoff's (root 2) those
// whose kicker kicks off or that return a kick, the free kick's after a safety (root 0) the kicking
// team's free kick, the scrimmage's (root 1) every other one, punts and field goals among them. A
// punt called at a kickoff would wait for a snap that never comes.
TEST_F(PlaybookData, EachSituationRootHoldsTheFormationsItCanRun) {
    struct Case {
        int n;
        int16_t root;
        std::set<std::string> formations;
    } cases[] = {
        {0, 1, {"PRO SET", "I FORM", "SHOTGUN", "SPREAD", "GOAL LINE", "PUNT", "FIELD GOAL"}},
        {0, 2, {"KICK RETURN"}},
        {1, 2, {"KICKOFF"}},
        {1, 0, {"SAFETY KICK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("book " + std::to_string(c.n) + " root " + std::to_string(c.root));
        const uint32_t entry = c.n ? uint32_t{PLAYBK_DEFENCEBASE} : uint32_t{PLAYBK_OFFENCEBASE};
        std::vector<Play> plays = readbook(c.n, entry);
        PlaybookCursor cursor;
        PLAYBK_cursorinit(&cursor, c.root, c.n);
        std::set<std::string> got;
        for (int16_t f = 0; f < PLAYBK_cursorcount(&cursor, 0); ++f) {
            PLAYBK_cursorset(&cursor, 0, f);
            got.insert(PLAYBK_cursorname(&cursor, 0));
            for (int16_t s = 0; s < PLAYBK_cursorcount(&cursor, 1); ++s) {
                PLAYBK_cursorset(&cursor, 1, s);
                for (int16_t p = 0; p < PLAYBK_cursorcount(&cursor, 2); ++p) {
                    PLAYBK_cursorset(&cursor, 2, p);
                    const Play& play = plays.at(static_cast<uint32_t>(PLAYBK_cursorget(&cursor, 2)));
                    const bool kicksoff = has(play.scripts[0], 35);
                    if (c.n == 1 && c.root == 2) {
                        EXPECT_TRUE(kicksoff) << play.name;
                    }
                    if (c.root == 1) {
                        EXPECT_FALSE(kicksoff) << play.name;
                    }
                }
            }
        }
        EXPECT_EQ(got, c.formations);
    }
}

// ---- the computer's play calling ----

namespace {

// A script of the block run by the computer coach's interpreter with the given variables.
struct Verdict {
    int kind;   // 1 formation, 2 value, 3 none
    int value;
};

Verdict interpret(const Bytes& block, uint32_t script, const int16_t vars[29]) {
    PCALL_setscripts(block.data(), static_cast<uint32_t>(block.size()));
    std::copy_n(vars, SITUATION_VARS, gamestate.situation);
    int kind = PCALL_interpret(get32(block.data() + 4 * script));
    PCALL_setscripts(nullptr, 0);
    if (kind == VERDICT_NONE) ADD_FAILURE() << "script " << script << " was cut short";
    return {kind, kind == VERDICT_RESULT ? gamestate.scriptresult : static_cast<uint16_t>(gamestate.scriptverdict)};
}

enum { DOWN = 3, TOGO = 4, TOGOAL = 5, SCORE = 2, PERIOD = 6, HALFLEFT = 8, GAMELEFT = 9, RAND = 10, CLOCKRUNS = 15,
       KICKOFFVAR = 16, TRYVAR = 17 };

}  // namespace

TEST_F(PlaybookData, ComputerCallsFitTheSituation) {
    const Bytes& block = entries[PLAYBK_SCRIPTENTRY];
    ASSERT_GE(block.size(), 56u);
    for (int i = 0; i < 14; ++i) ASSERT_LT(get32(block.data() + 4 * i), block.size());
    std::vector<Play> offence = readbook(0, PLAYBK_OFFENCEBASE);
    std::vector<Play> defence = readbook(1, PLAYBK_DEFENCEBASE);

    // What the plays of a group have in common.
    auto groupplays = [&](int n, int group) {
        std::vector<const Play*> out;
        const uint8_t* formation = PLAYBK_formation(n, static_cast<uint32_t>(group));
        EXPECT_NE(formation, nullptr) << group;
        if (!formation) return out;
        for (int e = 0; e < get16(formation); ++e) out.push_back(&(n ? defence : offence)[get16(formation + 4 + 4 * e) & 0x1FFF]);
        return out;
    };
    auto all = [](const std::vector<const Play*>& plays, auto test) { return std::all_of(plays.begin(), plays.end(), test); };
    auto anyscript = [](const Play* p, uint8_t code, int p1 = -1) {
        return std::any_of(std::begin(p->scripts), std::end(p->scripts), [&](const auto& s) { return has(s, code, p1); });
    };
    auto punt = [&](const Play* p) { return anyscript(p, 32); };
    auto fieldgoal = [&](const Play* p) { return anyscript(p, 33); };
    auto kneel = [&](const Play* p) { return has(p->scripts[0], 42, 1); };
    auto kickoff = [&](const Play* p) { return has(p->scripts[0], 35, 0); };
    auto onside = [&](const Play* p) { return has(p->scripts[0], 35, 1); };
    auto kickreturn = [&](const Play* p) { return anyscript(p, 49) && !anyscript(p, 13); };
    auto handsteam = [&](const Play* p) { return anyscript(p, 49) && anyscript(p, 13); };
    auto passing = [&](const Play* p) { return p->kind() == PLAYKIND_PASS; };
    auto running = [&](const Play* p) { return p->kind() == PLAYKIND_RUN && !has(p->scripts[0], 42); };
    auto returns = [&](const Play* p) { return anyscript(p, 49); };
    auto blocks = [&](const Play* p) { return anyscript(p, 23); };

    struct Case {
        const char* what;
        std::map<int, int> set;  // variables over the base situation
        std::function<bool(const Play*)> offencecheck, defencecheck;
    };
    auto none = std::function<bool(const Play*)>();
    const std::vector<Case> cases = {
        {"4th and 12 at own 30: punt", {{DOWN, 4}, {TOGO, 12}, {TOGOAL, 70}}, punt, returns},
        {"4th and 6 at their 20: field goal", {{DOWN, 4}, {TOGO, 6}, {TOGOAL, 20}}, fieldgoal, blocks},
        {"4th and 8 down 10 late: go for it", {{DOWN, 4}, {TOGO, 8}, {TOGOAL, 60}, {SCORE, -10}, {PERIOD, 4}, {GAMELEFT, 90}},
         passing, none},
        {"leading with 30 s left: kneel", {{SCORE, 7}, {PERIOD, 4}, {GAMELEFT, 30}, {HALFLEFT, 30}}, kneel, none},
        {"trailing with 100 s left: pass", {{SCORE, -4}, {PERIOD, 4}, {GAMELEFT, 100}, {HALFLEFT, 100}}, passing, none},
        // At a kickoff the offence receives and the defence kicks.
        {"kickoff", {{KICKOFFVAR, 1}, {DOWN, 1}}, kickreturn, kickoff},
        {"kickoff, kicking team trailing late: onside", {{KICKOFFVAR, 1}, {DOWN, 1}, {SCORE, 7}, {PERIOD, 4}, {GAMELEFT, 100}},
         handsteam, onside},
        {"kickoff, kicking team leading late: deep", {{KICKOFFVAR, 1}, {DOWN, 1}, {SCORE, -7}, {PERIOD, 4}, {GAMELEFT, 100}},
         kickreturn, kickoff},
        {"3 s left in the half at their 20: field goal", {{PERIOD, 2}, {HALFLEFT, 3}, {TOGOAL, 20}}, fieldgoal, none},
        {"3 s left, down 3 at their 25: field goal", {{PERIOD, 4}, {HALFLEFT, 3}, {GAMELEFT, 3}, {SCORE, -3}, {TOGOAL, 25}},
         fieldgoal, none},
        {"3rd and 15: pass", {{DOWN, 3}, {TOGO, 15}}, passing, [](const Play* p) { return p->kind() == 0; }},
        // A play-action fake (code 4 in the quarterback's script) takes too long to convert a yard.
        {"3rd and 1: a run or a quick throw", {{DOWN, 3}, {TOGO, 1}},
         [&](const Play* p) { return running(p) || (passing(p) && !has(p->scripts[0], 4)); }, none},
        // A screen back waits 15 ticks (code 1) before he releases; a draw is a run.
        {"3rd and 4: a throw, no screen or draw", {{DOWN, 3}, {TOGO, 4}},
         [&](const Play* p) { return passing(p) && !anyscript(p, 1, 15); }, none},
        {"leading late on 1st and 10: run", {{SCORE, 10}, {PERIOD, 4}, {GAMELEFT, 250}, {HALFLEFT, 250}}, running, none},
    };
    std::map<int, int> base = {{0, 3}, {1, 3}, {SCORE, 0}, {DOWN, 1}, {TOGO, 10}, {TOGOAL, 65}, {PERIOD, 2},
                               {7, 600}, {HALFLEFT, 600}, {GAMELEFT, 2400}, {12, 25}, {CLOCKRUNS, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::set<int> offencegroups;
        for (int r = 0; r < 100; r += 3) {
            int16_t vars[29] = {};
            for (const auto& v : base) vars[v.first] = static_cast<int16_t>(v.second);
            for (const auto& v : c.set) vars[v.first] = static_cast<int16_t>(v.second);
            vars[RAND] = vars[11] = static_cast<int16_t>(r);
            Verdict o = interpret(block, 0, vars);
            ASSERT_EQ(o.kind, 1) << "r " << r;
            offencegroups.insert(o.value);
            EXPECT_TRUE(all(groupplays(0, o.value), c.offencecheck)) << "r " << r << " group " << o.value;
            Verdict d = interpret(block, 5, vars);
            ASSERT_EQ(d.kind, 1) << "r " << r;
            if (c.defencecheck) {
                EXPECT_TRUE(all(groupplays(1, d.value), c.defencecheck)) << "r " << r << " group " << d.value;
            }
        }
    }
    // An ordinary first down is not one fixed call.
    std::set<int> groups;
    for (int r = 0; r < 100; ++r) {
        int16_t vars[29] = {};
        for (const auto& v : base) vars[v.first] = static_cast<int16_t>(v.second);
        vars[RAND] = vars[11] = static_cast<int16_t>(r);
        groups.insert(interpret(block, 0, vars).value);
    }
    EXPECT_GE(groups.size(), 5u);
    // Time-outs: the trailing offence stops a running clock late; otherwise none.
    int16_t vars[29] = {};
    for (const auto& v : base) vars[v.first] = static_cast<int16_t>(v.second);
    EXPECT_EQ(interpret(block, 3, vars).kind, 3);
    vars[PERIOD] = 4, vars[GAMELEFT] = 80, vars[SCORE] = -3;
    Verdict timeout = interpret(block, 3, vars);
    EXPECT_EQ(timeout.kind, 2);
    EXPECT_EQ(timeout.value, 255);
    // Without time-outs the trailing offence snaps quickly (254); a leading one late runs the play clock
    // down (253).
    vars[0] = 0;
    EXPECT_EQ(interpret(block, 3, vars).value, 254);
    vars[SCORE] = 7, vars[GAMELEFT] = 250;
    EXPECT_EQ(interpret(block, 3, vars).value, 253);
    // Tied in the last two minutes the offence plays to win in regulation: it snaps quickly too.
    vars[SCORE] = 0, vars[GAMELEFT] = 100;
    EXPECT_EQ(interpret(block, 3, vars).value, 254);
    vars[GAMELEFT] = 170;
    EXPECT_NE(interpret(block, 3, vars).kind, 2);
}

// ---- the assignment library of custom plays (entry 95 of "holding.dat") ----

TEST_F(PlaybookData, AssignmentLibraryHoldsPackedScriptsOfValidParts) {
    std::vector<Bytes> holding = readarchive(TOLVAR_BUILD_DIR + "/holding.dat", 1404 / 12);
    ASSERT_EQ(holding.size(), 117u);
    EXPECT_FALSE(holding[98].empty()) << "the force-feedback project stays";
    const Bytes& lib = holding[95];
    ASSERT_GE(lib.size(), 28u);
    auto table = [&](uint32_t field, uint32_t& count) {
        uint32_t off = get32(lib.data() + field);
        EXPECT_LE(off + 4, lib.size());
        count = get16(lib.data() + off);
        EXPECT_LE(off + 4 + 4 * count, lib.size());
        return off + 4;
    };
    uint32_t scripts, lists, groups, names;
    uint32_t scripttable = table(8, scripts), listtable = table(12, lists), grouptable = table(16, groups);
    uint32_t nametable = table(24, names);
    ASSERT_GT(scripts, 0u);
    for (uint32_t i = 0; i < scripts; ++i) {
        const uint8_t* s = lib.data() + get32(lib.data() + scripttable + 4 * i);
        uint16_t length = get16(s);
        EXPECT_LT(length, 256);
        EXPECT_LT(s[3], names);
        // Packed commands: code byte and exactly the code's parameter count; the last has bit 7.
        size_t at = 4, commands = 0;
        bool last = false;
        while (at < 4u + length) {
            uint8_t code = s[at] & 0x7F;
            ASSERT_LT(code, ASSIGN_CODES);
            EXPECT_FALSE(last) << "a command after the last";
            last = s[at] & 0x80;
            at += 1 + ASSIGN_codeinfo[code].params;
            ++commands;
        }
        EXPECT_EQ(at, 4u + length) << "script " << i;
        EXPECT_TRUE(last) << "script " << i;
        EXPECT_LE(commands, static_cast<size_t>(ASSIGN_MAXSCRIPT));
    }
    for (uint32_t i = 0; i < lists; ++i) {
        const uint8_t* l = lib.data() + get32(lib.data() + listtable + 4 * i);
        ASSERT_GT(l[0], 0);
        for (int e = 0; e < l[0]; ++e) EXPECT_LT(get16(l + 4 + 2 * e), scripts);
    }
    for (uint32_t i = 0; i < groups; ++i) {
        const uint8_t* g = lib.data() + get32(lib.data() + grouptable + 4 * i);
        ASSERT_GT(get16(g), 0);
        for (int a = 0; a < get16(g); ++a) {
            int16_t list = static_cast<int16_t>(get16(g + 2 + 4 * a)), carrier = static_cast<int16_t>(get16(g + 4 + 4 * a));
            EXPECT_GE(list, 0);
            EXPECT_LT(list, static_cast<int>(lists));
            EXPECT_LT(carrier, static_cast<int>(lists));
        }
    }
    const uint8_t* formations = lib.data() + get32(lib.data() + 20);
    for (int f = 0; f < 3; ++f)
        for (int k = 0; k < 11; ++k) EXPECT_LT(formations[12 * f + k], groups);
    EXPECT_LE(nametable + 4 * names, lib.size());
}

namespace {

// A glyph of the builder's symbol sheet 0: row r, glyph i; its bytes from the offsets byte on.
const uint8_t* sheetglyph(const Bytes& sheet, int row, uint32_t i, uint32_t* count) {
    uint32_t off = get32(sheet.data() + 4 + 4 * row);
    *count = get32(sheet.data() + off);
    return i < *count ? sheet.data() + get32(sheet.data() + off + 4 + 4 * i) : nullptr;
}

// How far a glyph reaches from the middle of the player's 5 x 5 shape at (0, 0): left, right, up
// and down (pixels, the sheet's first two bytes placing its top left).
struct Reach {
    int left, right, up, down;
};
Reach reach(const uint8_t* g) {
    int x0 = static_cast<int8_t>(g[0]), y0 = static_cast<int8_t>(g[1]);
    return {2 - x0, x0 + g[2] - 1 - 2, 2 - y0, y0 + g[3] - 1 - 2};
}

}  // namespace

// The diagrams show what each player runs: a route as its own line (toward the middle, the
// sideline or straight up as the script's legs go), a pass blocker as a block above him; the
// defences' rush, zone and man marks stand beside the players' shapes, not under them.
TEST_F(PlaybookData, DiagramSymbolsFollowTheScripts) {
    const Bytes& sheet = entries[PLAYBK_SHEETENTRY];
    ASSERT_GT(sheet.size(), 32u);
    for (uint32_t entry : {uint32_t{PLAYBK_OFFENCEBASE}, PLAYBK_OFFENCEBASE + 31u, PLAYBK_ARCADEOFFENCEBASE + 7u}) {
        SCOPED_TRACE(entry);
        std::vector<Play> plays = readbook(0, entry);
        int lines = 0;
        for (uint32_t i = 0; i < plays.size(); ++i) {
            const Play& play = plays[i];
            if (play.kind() != PLAYKIND_PASS) continue;
            SCOPED_TRACE(play.name);
            const uint8_t* data = PLAYBK_playdata(0, i);
            ASSERT_NE(data, nullptr);
            for (int k = 1; k <= 5; ++k) {
                SCOPED_TRACE(k);
                const std::vector<Cmd>& s = play.scripts[k];
                uint32_t count = 0;
                const uint8_t* g = sheetglyph(sheet, 6, data[k], &count);
                ASSERT_NE(g, nullptr) << "symbol " << int(data[k]) << " of " << count;
                const Reach r = reach(g);
                if (has(s, 27)) {
                    EXPECT_EQ(data[k], 0) << "a pass blocker is drawn as a block";
                    EXPECT_GE(r.up, 3) << "above the player, not under his shape";
                    continue;
                }
                // The route's legs: 29 straight up, 10 a leg in 128ths of a turn (0 up, 32 toward +x).
                double x = 0, y = 0;
                bool moves = false;
                for (const Cmd& c : s) {
                    moves = moves || c.code == 29 || c.code == 10;
                    if (c.code == 1) continue;
                    if (c.code == 29) y += c.p[0] / 4.0;
                    else if (c.code == 10) {
                        double a = c.p[1] * 2 * M_PI / 128;
                        x += std::sin(a) * c.p[0] / 4.0;
                        y += std::cos(a) * c.p[0] / 4.0;
                    } else break;
                }
                if (!moves) continue;  // stays where he stands (a spike, a kneel)
                ASSERT_GE(data[k], 8) << "a route is drawn as its own line";
                ++lines;
                if (x > 3) {
                    EXPECT_GT(r.right, r.left + 1) << "a route to the right drawn as one";
                }
                if (x < -3) {
                    EXPECT_GT(r.left, r.right + 1) << "a route to the left drawn as one";
                }
                if (y > 4) {
                    EXPECT_GE(r.up, 4) << "a route up the field drawn as one";
                }
                if (std::abs(x) < 1 && y > 4) {
                    EXPECT_LE(r.left + r.right, 8) << "straight up stays narrow";
                }
            }
        }
        EXPECT_GT(lines, 50);
    }
    uint32_t count = 0;
    for (uint32_t symbol : {5u, 6u, 7u}) {
        const uint8_t* g = sheetglyph(sheet, 4, symbol, &count);
        ASSERT_NE(g, nullptr);
        const Reach r = reach(g);
        EXPECT_TRUE(r.up >= 4 || r.down >= 4) << "defence mark " << symbol << " hidden under the shape";
    }
    std::vector<Play> defence = readbook(1, PLAYBK_DEFENCEBASE);
    std::set<uint8_t> marks;
    for (uint32_t i = 0; i < defence.size(); ++i) {
        const uint8_t* data = PLAYBK_playdata(1, i);
        ASSERT_NE(data, nullptr);
        for (int k = 0; k < 11; ++k) marks.insert(data[k]);
    }
    for (uint8_t symbol : {5, 6, 7}) EXPECT_TRUE(marks.count(symbol)) << "the defences use mark " << int(symbol);
}

// A run's diagram shows the carrier's path (to the hole's side and up the field) instead of a mark,
// and its blockers' bars are narrower than a player's shape, so a line's neighbours stay apart.
TEST_F(PlaybookData, RunDiagramsDrawTheCarriersPathAndSeparateBlocks) {
    const Bytes& sheet = entries[PLAYBK_SHEETENTRY];
    ASSERT_GT(sheet.size(), 32u);
    uint32_t count = 0;
    const uint8_t* bar = sheetglyph(sheet, 6, 0, &count);
    ASSERT_NE(bar, nullptr);
    // Linemen 1.5 yd apart stand 3 pixels apart in a diagram.
    EXPECT_LT(bar[2], 3) << "a block bar as wide as the linemen's spacing runs into the next one's";
    constexpr uint32_t PATHS = 8 + 16 * 4;   // the glyphs before the carrier paths: marks and route lines
    for (uint32_t entry : {uint32_t{PLAYBK_OFFENCEBASE}, PLAYBK_ARCADEOFFENCEBASE + 7u}) {
        SCOPED_TRACE(entry);
        std::vector<Play> plays = readbook(0, entry);
        int runs = 0, left = 0, right = 0;
        for (uint32_t i = 0; i < plays.size(); ++i) {
            const Play& play = plays[i];
            if (play.kind() != PLAYKIND_RUN) continue;
            SCOPED_TRACE(play.name);
            const uint8_t* data = PLAYBK_playdata(0, i);
            ASSERT_NE(data, nullptr);
            for (int k = 1; k <= 10; ++k) {
                const std::vector<Cmd>& s = play.scripts[k];
                if (has(s, 17)) {
                    EXPECT_EQ(data[k], 0) << "run blocker " << k << " drawn as a block";
                }
                if (!has(s, 9)) continue;
                SCOPED_TRACE(k);
                double x = 0;   // how far across the field the path runs
                for (const Cmd& c : s) {
                    if (c.code == 1) continue;
                    if (c.code != 10) break;
                    double a = c.p[1] * 2 * M_PI / 128;
                    x += std::sin(a) * c.p[0] / 4.0;
                }
                ASSERT_GE(data[k], PATHS) << "the carrier is drawn as his path, not a mark";
                const uint8_t* g = sheetglyph(sheet, 6, data[k], &count);
                ASSERT_NE(g, nullptr) << "symbol " << int(data[k]) << " of " << count;
                const Reach r = reach(g);
                ++runs;
                EXPECT_GE(r.up, 4) << "the path ends up the field";
                if (x > 3) {
                    ++right;
                    EXPECT_GT(r.right, r.left + 1) << "a run to the right drawn as one";
                }
                if (x < -3) {
                    ++left;
                    EXPECT_GT(r.left, r.right + 1) << "a run to the left drawn as one";
                }
            }
        }
        EXPECT_GE(runs, 10);
        EXPECT_GT(left, 0);
        EXPECT_GT(right, 0);
    }
}

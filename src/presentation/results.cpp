/*
 * Holds one pending play result and turns it into a sentence in the message box. DISP_setresultmsg
 * may be called repeatedly before the show, and its rules decide which report survives.
 * DISP_showresult then consumes the survivor: it takes the old boxes down, sends commentary and
 * crowd calls through the replaceable dispresultservices table, has DISP_formatlines fill and wrap
 * the chosen sentence, and hands the lines to DISP_msgbox. The pending result, the prefix and the
 * text buffers are shared by the whole file, so a second show without a new report finds nothing.
 */
#include "presentation/results.h"

#include <cstdio>
#include <cstring>

#include "audio/sound.h"
#include "engine/texttables.h"
#include "frontend/frontend.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "league/teamart.h"
#include "match/state.h"
#include "presentation/display.h"
#include "presentation/resultcues.h"
#include "engine/debug.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "render/textslots.h"
#include "scene/commentary.h"
#include "ui/gobjrecords.h"

namespace {

// In pixels. At the nominal 8 pixels a character, 22 characters fit (176) and 23 do not (184).
constexpr int32_t BOXWIDTH = 180;
constexpr int32_t MAXLINES = 8;
constexpr uint16_t ENTRYMODE_EDITOR = 13;
constexpr int MSGFONT = 0;

ResultMsg result;
// Only the pointer is kept, so the text given to DISP_setbigmsg must stay valid until it is
// replaced or cleared.
const char* bigmsg;
uint8_t passportrait = 1;       // alternates the pass result's portrait between passer and receiver
// Static because DISP_showresult hands the box pointers into it; the next formatted result
// overwrites these lines.
char lines[MAXLINES][128];
char resulttext[512];

void playerevent(int32_t type, int32_t kind, intptr_t a, intptr_t b, intptr_t c)
{
    if (dispresultservices.playerevent)
        dispresultservices.playerevent(type, kind, a, b, c);
}

void crowd(int32_t n)
{
    if (dispresultservices.crowdevent)
        dispresultservices.crowdevent(n);
}

void realplayerevent(int32_t type, int32_t kind, intptr_t a, intptr_t b, intptr_t c) { commentplayerevent(type, kind, a, b, c); }

// Event values are integers, so a record travels as its address; the receiver sees the live
// record, not a copy.
intptr_t asvalue(const PlayerRec* player) { return reinterpret_cast<intptr_t>(player); }

// Gives -1 for a null player as well as for a side other than 0 and 1, so callers need no null
// test of their own.
int32_t sideof(const PlayerRec* player)
{
    return player && (player->side == 0 || player->side == 1) ? player->side : -1;
}

// The player's name, read within its 13-byte field.
void nameof(const PlayerRec* player, char* out)
{
    out[0] = 0;
    const PlayerEntry* entry = DISP_playerentry(player);
    if (!entry)
        return;
    // A name that fills the whole field has no terminator, hence the bounded length. With the
    // added zero it can take 14 bytes, so `out` must be larger than the field.
    size_t length = strnlen(entry->name, sizeof entry->name);
    std::memcpy(out, entry->name, length);
    out[length] = 0;
}

int32_t measure(const char* text)
{
    int32_t width = textwidth(MSGFONT, text);
    // Without the message font the box still breaks its lines, at a nominal 8 pixels a character.
    return width > 0 ? width : int32_t(std::strlen(text)) * 8;
}

}  // namespace

// The on-field slot leads to a roster slot, and that to the entry. A null player gives side -1 and
// so no team, which ends the test before player->slot is read. The result points into the team's
// own record.
const PlayerEntry* DISP_playerentry(const PlayerRec* player)
{
    int32_t side = sideof(player);
    const TeamRecord* team = side < 0 ? nullptr : TEAM_data(side);
    if (!team || player->slot >= 11)
        return nullptr;
    int16_t rosterslot = team->onfield[player->slot];
    if (rosterslot < 0 || rosterslot >= ROSTER_SLOTS)
        return nullptr;
    return &team->players[rosterslot];
}

// Keep these entries the same as in DISP_defaultresultservices, which rebuilds the table after a
// caller has replaced it.
DispResultServices dispresultservices = {realplayerevent, SND_crowdevent, playresultcue, playresultcue16};

void DISP_defaultresultservices()
{
    dispresultservices = DispResultServices{realplayerevent, SND_crowdevent, playresultcue, playresultcue16};
}

// ---------------------------------------------------------------------------------------------
// The pending result

void DISP_setresultmsg(int32_t kind, int32_t value, PlayerRec* player, PlayerRec* player2)
{
    int32_t current = result.kind;
    // Every replacement carries returnvalue over; only the kick cases below and DISP_clearresult
    // write it.
    auto replace = [&] { result = ResultMsg{kind, value, player, player2, result.returnvalue}; };
    switch (kind) {
    case 0:
        bigmsg = nullptr;
        replace();
        return;
    case 6:
        // A missed extra point does not overwrite a block (19) or an extra point already decided
        // (5 or 6), so a blocked try keeps its own sentence.
        if (current == 19 || current == 5 || current == 6)
            return;
        bigmsg = nullptr;
        replace();
        return;
    case 11:
    case 12:
    case 19:
        if (current == 5 || current == 6)
            return;
        bigmsg = nullptr;
        replace();
        return;
    case 13:
    case 14:
        // A kick is reported in two steps. The first call stores the kick with 0x7FFE, which reads
        // as out of bounds if nothing follows. A second call of the same kind changes only the
        // return and the returner: (13, 42) and then (13, 192) leaves value 42 and returnvalue
        // 192, a punt of 42 yards returned for 12.
        if (current == kind) {
            result.returnvalue = value;
            result.player2 = player2;
            return;
        }
        replace();
        result.returnvalue = 0x7FFE;
        return;
    case 15:
        // The whole text must match, trailing blank included. Another prefix stays set but is not
        // seen, as the sentence of kind 15 has no ~F.
        if (bigmsg && (std::strcmp(bigmsg, "TOUCHBACK! ") == 0 || std::strcmp(bigmsg, "TOUCHDOWN! ") == 0))
            bigmsg = nullptr;
        replace();
        return;
    default:
        // A run reported after a sack, interception or fumble only updates the yardage. With kind
        // 3 pending, (1, -96) keeps the sack and its players and makes it a loss of 6 yards.
        if (kind == 1 && (current == 3 || current == 4 || current == 18)) {
            result.value = value;
            return;
        }
        // A plain incompletion must not replace one that names the defender who broke up the pass.
        if (kind == 9 && current == 10)
            return;
        replace();
    }
}

const ResultMsg* DISP_resultmsg() { return &result; }
void DISP_setbigmsg(const char* text) { bigmsg = text; }
const char* DISP_bigmsg() { return bigmsg; }

void DISP_clearresult()
{
    // Goes further than a report of kind 0, which leaves returnvalue and the portrait alternation
    // as they were.
    result = ResultMsg{};
    bigmsg = nullptr;
    passportrait = 1;
}

void DISP_resetpassportrait() { passportrait = 1; }

// ---------------------------------------------------------------------------------------------
// Texts

void DISP_gaintext(char* text, int32_t value)
{
    // Sixteen units make a yard. The bands are 1 to 15 a short gain, 16 and up a gain in yards, 0
    // to -8 no gain, -9 to -16 a short loss, and below that a loss in yards. So -8 reads "NO GAIN"
    // and -9 "A SHORT LOSS".
    if (value >= 1 && value <= 15) {
        std::strcpy(text, "A SHORT GAIN");
    } else if (value >= 16) {
        int32_t yards = DISP_yards(value);
        std::snprintf(text, 32, "A GAIN OF %d %s", yards, yards == 1 ? "YARD" : "YARDS");
    } else if (value >= -8) {
        std::strcpy(text, "NO GAIN");
    } else if (value >= -16) {
        std::strcpy(text, "A SHORT LOSS");
    } else {
        int32_t yards = -DISP_yards(value);
        std::snprintf(text, 32, "A LOSS OF %d %s", yards, yards == 1 ? "YARD" : "YARDS");
    }
}

uint16_t DISP_boxpicture(int32_t count)
{
    // An empty or one-line text uses the two-line picture too, and anything above four lines the
    // last one.
    if (count <= 2)
        return DISPPIC_BOX2;
    if (count == 3)
        return DISPPIC_BOX3;
    if (count == 4)
        return DISPPIC_BOX4;
    return DISPPIC_BOX5;
}

int32_t DISP_formatlines(const char* format, const char* const* args, int32_t count, int32_t width,
                         char (*out)[128], int32_t maxlines)
{
    // A text may come as a reference into a registered table (a challenge's text does).
    char resolved[TEXT_BUFFERSIZE];
    if (format && TEXT_isref(format)) {
        TEXT_copy(resolved, format, sizeof resolved);
        format = resolved;
    }
    if (!format)
        format = "";
    // Fill the arguments.
    char filled[512];
    size_t used = 0;
    // Argument text is copied as it is and not scanned again, so a ~ inside a name is not
    // expanded. A ~ without a capital letter after it stays in the text. Whatever passes 511
    // characters is dropped.
    for (const char* p = format; *p && used + 1 < sizeof filled; p++) {
        if (p[0] == '~' && p[1] >= 'A' && p[1] <= 'Z') {
            int32_t n = p[1] - 'A';
            const char* arg = n < count && args[n] ? args[n] : "";
            for (; *arg && used + 1 < sizeof filled; arg++)
                filled[used++] = *arg;
            p++;
            continue;
        }
        filled[used++] = *p;
    }
    filled[used] = 0;
    // Wrap at blanks; a word wider than the box stands alone on its line.
    int32_t linecount = 0;
    const char* cursor = filled;
    // Each pass builds one line by extending it a word at a time from cursor; text left over after
    // maxlines lines is dropped.
    while (*cursor && linecount < maxlines) {
        while (*cursor == ' ')
            cursor++;
        if (!*cursor)
            break;
        char line[128] = {};
        size_t length = 0;
        const char* end = cursor;
        while (*end) {
            const char* wordend = end;
            while (*wordend == ' ')
                wordend++;
            while (*wordend && *wordend != ' ' && *wordend != '|')
                wordend++;
            // The candidate runs from the start of the line, so the blanks between its words are
            // measured along with them.
            size_t candidate = size_t(wordend - cursor);
            if (candidate >= sizeof line)
                break;
            char trial[128];
            std::memcpy(trial, cursor, candidate);
            trial[candidate] = 0;
            // The first word is taken whatever its width, otherwise the loop would never advance.
            // At 8 pixels a character and width 180, "THE EXTRA POINT IS NO" (168) fits and adding
            // " GOOD!" (216) does not, so "GOOD!" starts the second line.
            if (length > 0 && measure(trial) > width)
                break;
            std::memcpy(line, trial, candidate + 1);
            length = candidate;
            end = wordend;
            if (*end == '|' || length == 0)
                break;
        }
        if (length == 0) {
            // One word longer than a line: cut it.
            length = std::min(std::strlen(cursor), sizeof line - 1);
            std::memcpy(line, cursor, length);
            line[length] = 0;
            end = cursor + length;
        }
        std::snprintf(out[linecount++], 128, "%s", line);
        // A '|' forces a break and is swallowed here. After a break at a blank the cursor stays on
        // it, and the next pass skips it.
        cursor = *end == '|' ? end + 1 : end;
    }
    return linecount;
}

// ---------------------------------------------------------------------------------------------
// The result in the message box

const char* DISP_resulttext() { return resulttext; }

int16_t DISP_showresult()
{
    resulttext[0] = 0;
    // A copy, because the shared result is cleared before the function is done with the kind and
    // the players.
    const ResultMsg pending = result;
    // With a nonzero celebration side the result is dropped, not postponed, and the boxes already
    // on screen stay.
    if (CELEB_teamside() != 0) {
        DISP_setresultmsg(0, 0, nullptr, nullptr);
        return -1;
    }
    if (pending.kind < 1 || pending.kind > 23 || pending.kind == 16) {
        DISP_setresultmsg(0, 0, nullptr, nullptr);
        return -1;
    }
    // The old display goes first: DISP_clearmsgbox also ends the portrait and clears the active
    // flag, so running it later would undo the new box.
    DISP_clearbanner();
    DISP_clearmsg2();
    DISP_clearmsgbox();
    DISP_hidetimer();

    char a[16], b[16], c[32], d[16], e[16];
    // Holds the prefix's own pointer, so it outlasts the clearing of bigmsg further down.
    const char* f = EntryModeWord == ENTRYMODE_EDITOR || !bigmsg ? "" : bigmsg;
    nameof(pending.player, a);
    nameof(pending.player2, d);
    b[0] = c[0] = e[0] = 0;
    int32_t team = sideof(pending.player);
    ObjRecord* portrait = DISP_playerportrait(pending.player);
    const char* format = nullptr;
    PlayerRec* player = pending.player;
    PlayerRec* player2 = pending.player2;
    int32_t value = pending.value;
    std::snprintf(b, sizeof b, "%d", value);
    DISP_gaintext(c, value);

    switch (pending.kind) {
    case 1:
        // The tackler is named only when the run gained nothing and player2 has a name; a gain
        // leaves him out.
        format = value > 0 || !*d ? "~F~A RUNS FOR ~C." : "~F~A IS STOPPED BY ~D FOR ~C.";
        playerevent(2, 1, value, asvalue(player), asvalue(player2));
        // Extra remarks depend on the distance: any loss, a gain under two yards (1 to 31), or
        // five yards and more (80) by a player whose masked position is 0. From ten yards (160)
        // event 29 is sent a second time. Values 0 and 32 to 79 add nothing.
        if ((gamestate.outcome.flags & 0xC) != OUTCOME_NEWSERIES) {
            if (value < 0)
                playerevent(2, 33, value, asvalue(player), 0);
            else if (value >= 1 && value <= 31)
                playerevent(2, 28, value, asvalue(player), 0);
            else if (value >= 80 && player && (player->ratings.position & 0x3F) == 0) {
                playerevent(2, 29, value, asvalue(player), 0);
                if (value >= 160)
                    playerevent(2, 29, value, asvalue(player), 0);
            }
        }
        break;
    case 2:
        format = "~F~A PASSES TO ~D FOR ~C.";
        playerevent(2, 2, value, asvalue(player), asvalue(player2));
        // Flipped before use, so after a reset the first completed pass shows the passer, the next
        // one the receiver.
        passportrait ^= 1;
        portrait = passportrait ? DISP_playerportrait(player2) : DISP_playerportrait(player);
        if (value > 9 && offenceside == 0 && !(PlayFlags & 0x1)) {
            if (dispresultservices.resultcue16)
                dispresultservices.resultcue16();
            crowd(1);
        }
        break;
    case 3:
        // The roles are swapped here: player is the one who made the sack, player2 the one who was
        // sacked.
        format = "~F~D IS SACKED BY ~A FOR ~C.";
        playerevent(2, 6, value, asvalue(player), asvalue(player2));
        break;
    case 4:
        format = "~FINTERCEPTION BY ~A.";
        break;
    case 5:
        format = "THE EXTRA POINT IS GOOD!";
        playerevent(2, 5, 0, 0, 0);
        break;
    case 6:
        format = "THE EXTRA POINT IS NO GOOD!";
        playerevent(2, 5, 1, 0, 0);
        break;
    case 7:
    case 8:
        // ~B prints the value undivided, so kicks report whole yards, unlike the sixteenths behind
        // ~C.
        format = "A FIELD GOAL ATTEMPT OF ~B YARDS BY ~A IS ~E";
        std::strcpy(e, pending.kind == 7 ? "GOOD!" : "NO GOOD!");
        playerevent(2, 10, value, pending.kind == 7 ? 0 : 1, 0);
        break;
    case 9:
        format = *d ? "PASS BY ~A INTENDED FOR ~D IS INCOMPLETE." : "~FINCOMPLETE PASS BY ~A.";
        playerevent(2, 3, 5, asvalue(player2), 0);
        // The box takes the intended receiver's team; without a receiver it takes the side on
        // offence.
        team = player2 ? sideof(player2) : int32_t(offenceside);
        break;
    case 10:
        format = "PASS INCOMPLETE! PLAY BROKEN UP BY ~A.";
        playerevent(2, 8, asvalue(player), asvalue(player2), 0);
        if (!*a && *d) {
            // No defender to name: the incomplete pass of the passer.
            format = "~FINCOMPLETE PASS BY ~A.";
            std::memcpy(a, d, sizeof a);
            team = sideof(player2);
        }
        break;
    case 11:
    case 12:
        format = "THE TWO POINT CONVERSION IS ~E";
        std::strcpy(e, pending.kind == 11 ? "GOOD!" : "NO GOOD!");
        // For the conversion, value carries a side and not a distance; anything but 0 or 1 gives a
        // box without a team. Kind 19 does the same.
        team = value == 0 || value == 1 ? value : -1;
        playerevent(2, 4, pending.kind == 11 ? 0 : 1, 0, 0);
        break;
    case 13:
        // Two values are marks and not distances: 0x7FFE is out of bounds, and 0x7FFF a fair catch
        // or a downed ball, depending on the play flag. Anything else is a return in sixteenths.
        if (pending.returnvalue == 0x7FFF || pending.returnvalue == 0x7FFE) {
            format = "~FA PUNT OF ~B YARDS BY ~A. ~E.";
            if (pending.returnvalue == 0x7FFE) {
                std::strcpy(e, "OUT OF BOUNDS");
            } else if (PlayFlags & PLAYFLAG_FAIRCATCH) {
                std::strcpy(e, "FAIR CATCH");
                playerevent(2, 12, 0, 0, 0);
            } else {
                std::strcpy(e, "DOWNED");
            }
        } else {
            format = "~FA PUNT OF ~B YARDS BY ~A, RETURNED BY ~D FOR ~C.";
            DISP_gaintext(c, pending.returnvalue);
            playerevent(2, 38, value, pending.returnvalue, 0);
        }
        break;
    case 14:
        // Unlike for a punt, the fair catch flag is tested before the marks, so it wins even over
        // 0x7FFE.
        if (PlayFlags & PLAYFLAG_FAIRCATCH) {
            format = "~FKICKOFF BY ~A. ~E.";
            std::strcpy(e, "FAIR CATCH");
            playerevent(2, 12, 0, 0, 0);
        } else if (pending.returnvalue == 0x7FFF || pending.returnvalue == 0x7FFE) {
            format = "~FKICKOFF BY ~A. ~E.";
            std::strcpy(e, pending.returnvalue == 0x7FFF ? "DOWNED" : "OUT OF BOUNDS");
        } else {
            format = "~FKICKOFF RETURNED BY ~D FOR ~C.";
            DISP_gaintext(c, pending.returnvalue);
            team = sideof(player2);
            playerevent(2, 37, pending.returnvalue, asvalue(player2), 0);
        }
        break;
    case 15:
        format = "THE PENALTY WAS ACCEPTED NULLIFYING THE RESULT OF THE PLAY.";
        break;
    case 17:
        format = "~F~A DOWNS THE BALL.";
        break;
    case 18:
        format = player2 ? "~FFUMBLE BY ~A RECOVERED BY ~D." : "~FFUMBLE BY ~A. OUT OF BOUNDS.";
        if (player2) {
            // The recovering player decides the team and the portrait, even though the sentence
            // begins with the one who fumbled.
            team = sideof(player2);
            portrait = DISP_playerportrait(player2);
        }
        playerevent(2, 11, player2 && sideof(player) == sideof(player2) ? 1 : 0, asvalue(player), 0);
        break;
    case 19:
        format = "THE EXTRA POINT IS BLOCKED!";
        team = value == 0 || value == 1 ? value : -1;
        playerevent(2, 9, 0, 0, 0);
        break;
    case 20:
        format = "~FONSIDE KICK RECOVERED BY ~A.";
        break;
    case 21:
        format = "~FFREE KICK RECOVERED BY ~A.";
        break;
    case 22:
        format = *a ? "~FPUNT BLOCKED! RECOVERED BY ~A." : "~FPUNT BLOCKED!";
        crowd(offenceside == 1 ? 1 : 5);
        break;
    case 23:
        format = *a ? "~FFIELD GOAL BLOCKED! RECOVERED BY ~A." : "~FFIELD GOAL BLOCKED!";
        if (dispresultservices.resultcue)
            dispresultservices.resultcue();
        break;
    default:
        break;
    }
    // Cleared before the remaining exits, so a result that cannot be shown does not come back at
    // the next call.
    DISP_setresultmsg(0, 0, nullptr, nullptr);
    if (!format)
        return -1;
    // A sentence never shows a gap where a name belongs: without the name it is not shown.
    if ((!*a && std::strstr(format, "~A")) || (!*d && std::strstr(format, "~D"))) {
        // The events are already sent and the old boxes gone by now; only the sentence is
        // withheld. An interception with a null player ends here.
        format_message("DISP_showresult - NO NAME FOR RESULT %d\n", int(pending.kind));
        return -1;
    }
    // The order fixes the letters: ~A player, ~B the plain number, ~C the gain text, ~D player2,
    // ~E the outcome word, ~F the prefix.
    const char* args[6] = {a, b, c, d, e, f};
    int32_t count = DISP_formatlines(format, args, 6, BOXWIDTH, lines, MAXLINES);
    const char* shown[MAXLINES];
    size_t used = 0;
    for (int32_t i = 0; i < count; i++) {
        shown[i] = lines[i];
        // snprintf returns the length it wanted, not what it wrote, so `used` is pulled back
        // inside the buffer before the next line is added.
        used += size_t(std::snprintf(resulttext + used, sizeof resulttext - used, "%s%s", i ? " " : "", lines[i]));
        if (used >= sizeof resulttext)
            used = sizeof resulttext - 1;
    }
    int16_t item = DISP_msgbox(-1, team, shown, count, nullptr, portrait);
    DISP_setmsgboxitem(item);
    DISP_setmsgactive(1);
    return item;
}

// ---------------------------------------------------------------------------------------------
// The message box

int16_t DISP_msgbox(int32_t picture, int32_t team, const char* const* texts, int32_t count, ObjRecord* logo,
                    ObjRecord* portrait)
{
    DISP_hidetimer();
    DISP_clearsideobjects();
    // Without a team of 0 or 1 there is no fallback image or logo and no team colour; only the
    // objects passed in are set.
    const TeamRecord* record = team == 0 || team == 1 ? TEAM_data(team) : nullptr;
    ObjRecord* second = record ? TEAM_artobject(record->art[TEAMART_IMAGE]) : nullptr;
    ObjRecord* teamlogo = record ? TEAM_artobject(record->art[TEAMART_LOGO]) : nullptr;
    DISP_setsideobject(DISPPLACE_PORTRAIT, portrait ? portrait : second);
    DISP_setsideobject(DISPPLACE_LOGO, logo ? logo : teamlogo);
    DISP_markside();
    // A negative picture means one chosen by line count.
    uint16_t image = picture < 0 ? DISP_boxpicture(count) : uint16_t(picture);
    int16_t item = DISP_makeboxitem(image, texts, count, DISP_gettextstyle(), 3);
    if (record)
        DISP_colourchildren(item, 102, 104, TEAM_colour(record->header.teamid));
    // Offsets a 640 by 480 layout: centred across and held to the bottom edge. A screen of 800 by
    // 600 moves the box by 80 and 120.
    DISP_moveitem(item, (screenwidth() - 640) / 2, screenheight() - 480);
    return item;
}

bool DISP_hasmsgbox() { return DISP_msgboxitem() != -1; }

// Takes back everything a shown result set up, the active flag included.
void DISP_clearmsgbox()
{
    DISP_removemsgbox();
    DISP_endportrait();
    DISP_setmsgactive(0);
    DISP_destroycard();
}

// The network test driver: small commands that run one side of a network test in a process of its
// own, printing what it sees with wall-clock times in milliseconds so a script can compare processes.
//   nettool advertise NAME SECONDS      announce NAME for SECONDS, then withdraw it
//   nettool browse SECONDS KINDS MAX    list the games heard, printing the list whenever it changes
//   nettool session host|join KIND ADDRESS [PEER] [--name N] [--password P] [--pads N]
//           [--clockrate R] [--script FILE] [--version V] [--roster W]
//                                       one machine of a network game: N scripted pads, NET_connect,
//                                       then the frame step's pumps and NET_service each pass, with
//                                       the script's steps (see sessionstep below); prints each state
//                                       change, end reason, message, sync text and the controller
//                                       records once linked. --version and --roster change the login.
//   nettool connect TYPE [--name N] [--password P] [--entry E] [--script FILE]
//                                       the connect screen's link part for TYPE (lan, inet, serl): the
//                                       script's steps (see connectstep) host, join, browse the LAN
//                                       games, chat and agree in the waiting dialog; prints STATUS
//                                       <text> for each status change and CHAT <line> for each new
//                                       history line.
#include "engine/controllers.h"
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "engine/tasks.h"
#include "frontend/frontend.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "net/exchange.h"
#include "engine/random.h"
#include "match/matchinput.h"
#include "net/lanbrowser.h"
#include "net/connectscreen.h"
#include "net/net.h"
#include "platform/clock.h"

#include <fstream>
#include <sstream>
#include <vector>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

long long wallms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int usage() {
    std::fprintf(stderr, "usage: nettool advertise NAME SECONDS | browse SECONDS KINDS MAX |\n"
                         "       session host|join KIND ADDRESS [PEER] [--name N] [--password P] [--pads N]\n"
                         "               [--clockrate R] [--script FILE] [--version V] [--roster W] |\n"
                         "       connect lan|inet|serl [--name N] [--password P] [--entry E] [--selected A] --script FILE\n");
    return 2;
}

// KINDS is given with "\t" written as two characters, as a shell passes it.
std::string unescape(const char* text) {
    std::string out;
    for (const char* p = text; *p; p++) {
        if (p[0] == '\\' && p[1] == 't') {
            out += '\t';
            p++;
        } else {
            out += *p;
        }
    }
    return out;
}

LanBrowser* openbrowser() {
    LanBrowser* b = startbrowser();
    if (!b) return nullptr;
    const bool udp = openbrowseudp(b);
    const bool ipx = openbrowseipx(b);
    if (!udp && !ipx) {
        stopbrowser(b);
        return nullptr;
    }
    return b;
}

int advertise(const char* name, int seconds) {
    LanBrowser* b = openbrowser();
    if (!b) return 1;
    advertisegame(b, "TOLVAR2000", name, "", "UDP:~1:1791\tIPX:~2:1791", 0);
    std::printf("@%lld advertised\n", wallms());
    std::fflush(stdout);
    PLAT_sleep(static_cast<uint32_t>(seconds) * 1000u);
    stopbrowser(b);
    std::printf("@%lld withdrawn\n", wallms());
    return 0;
}

int browse(int seconds, const std::string& kinds, int max) {
    LanBrowser* b = openbrowser();
    if (!b) return 1;
    std::printf("@%lld started\n", wallms());
    std::fflush(stdout);
    std::string last = "\x01";
    const long long end = wallms() + seconds * 1000LL;
    char out[1024];
    while (wallms() < end) {
        const int lines = querygames(b, "TOLVAR2000", kinds.c_str(), out, sizeof out, 0, max);
        if (out != last) {
            last = out;
            std::printf("@%lld %d\n%s", wallms(), lines, out);
            std::fflush(stdout);
        }
        PLAT_sleep(50);
    }
    stopbrowser(b);
    return 0;
}

// ---- session ----

std::string tagtext(uint32_t tag) {
    std::string out;
    for (int i = 3; i >= 0; i--) out += static_cast<char>(tag >> (8 * i));
    return out;
}

// Control characters as \n, \f, \t, \xNN, so a line stays one line.
std::string printable(const char* text) {
    std::string out;
    for (const char* p = text; *p; p++) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == 12) out += "\\f";
        else if (c < 32) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

struct SessionRun {
    uint32_t laststate = 0;
    bool shown = false;
};

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// One pass: the frame step's two pumps and NET_service; prints what changed.
void sessionpass(SessionRun& run) {
    NET_pump();
    NET_pump();
    NET_service();
    const uint32_t state = NET_statetag();
    if (state != run.laststate) {
        run.laststate = state;
        say("state " + tagtext(state));
        if (state == NETSTATE_FAIL || state == NETSTATE_TERM) say("reason " + tagtext(uint32_t(NET_event(NETEVENT_TERM))));
        if (state == NETSTATE_PLAY && !run.shown) {
            run.shown = true;
            say("linked after " + std::to_string(NET_elapsed()) + " ms");
            for (int k = 0; k < controllercount; k++) {
                char line[96];
                std::snprintf(line, sizeof line, "ctrl %d type %u flags 0x%x", k, controllers[k].type, controllers[k].flags);
                say(line);
            }
            char line[64];
            std::snprintf(line, sizeof line, "isstate %d%d%d%d%d%d%d", NET_isstate(0), NET_isstate(1), NET_isstate(2),
                          NET_isstate(3), NET_isstate(4), NET_isstate(5), NET_isstate(6));
            say(line);
        }
    }
    PLAT_sleep(5);
}

// Runs passes until done answers true or the state ends (failed or ended), at most ms of platform time.
bool passuntil(SessionRun& run, uint32_t ms, const std::function<bool()>& done) {
    const uint32_t start = PLAT_millis();
    for (;;) {
        if (done()) return true;
        if (PLAT_elapsed(PLAT_millis(), start) > ms) return false;
        sessionpass(run);
    }
}

uint8_t patternbyte(uint32_t n, uint32_t i) { return static_cast<uint8_t>(i * 13 + n * 7 + 1); }

uint32_t checksum(const uint8_t* data, uint32_t n) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < n; i++) sum = sum * 31 + data[i];
    return sum;
}

// Script steps, one a line:
//   wait STATE [MS]      passes until NET_statetag is STATE (4 letters); "timeout" otherwise
//   send N               NET_send of N pattern bytes; prints the answer
//   expect [MS]          passes until a message arrives: "message LENGTH CHECKSUM"
//   small SIZE           NET_receive into a SIZE-byte buffer at once: "receive ANSWER"
//   syncbegin TEXT       NET_syncbegin(0, TEXT): "syncbegin ANSWER"
//   syncwait [MS]        NET_syncwait until it answers: "syncwait ANSWER TEXT"
//   point N WORD [MS]    stream 0's state word becomes WORD; agreement point N: "point ANSWER"
//   chat TEXT            NET_chathandler
//   busy V               NET_setbusy(V): "busy ANSWER"
//   disconnect           NET_disconnect
//   pass MS              passes for MS of platform time
//   sync STADIUM WEATHER NIGHT STYLE WORD CHKAWAY CHKHOME AWAY HOME [MS [UNIFORM0 UNIFORM1]]
//                        sets the match words, stream 0's word, this machine's roster checksums, the
//                        two teams (ids from 200 on are custom) and the sides' uniform choices (-1
//                        automatic; this machine's first controller plays side 0 on the host, side 1
//                        on the joining side), runs the 'sync' exchange to its end: "synced stadium S weather W night N style Y word X
//                        uniforms U0 U1 rosters R"
bool sessionstep(SessionRun& run, const std::string& line) {
    std::istringstream in(line);
    std::string op;
    in >> op;
    if (op.empty() || op[0] == '#') return true;
    std::string rest;
    std::getline(in >> std::ws, rest);
    std::istringstream args(rest);
    if (op == "wait") {
        std::string state;
        uint32_t ms = 20000;
        args >> state >> ms;
        uint32_t want = 0;
        for (char c : state.substr(0, 4)) want = want << 8 | static_cast<uint8_t>(c);
        // An ended game ends the wait too.
        const auto ended = [] { return NET_statetag() == NETSTATE_FAIL || NET_statetag() == NETSTATE_TERM; };
        if (!passuntil(run, ms, [&] { return NET_statetag() == want || ended(); }) || NET_statetag() != want) {
            say("timeout " + state);
            return false;
        }
        return true;
    }
    if (op == "send") {
        uint32_t n = 0;
        args >> n;
        std::vector<uint8_t> data(n);
        for (uint32_t i = 0; i < n; i++) data[i] = patternbyte(n, i);
        say("send " + std::to_string(NET_send(data.data(), n)) + " " + std::to_string(checksum(data.data(), n)));
        return true;
    }
    if (op == "expect") {
        uint32_t ms = 10000;
        args >> ms;
        std::vector<uint8_t> buf(70000);
        int32_t got = 0;
        passuntil(run, ms, [&] {
            got = NET_receive(buf.data(), static_cast<uint32_t>(buf.size()));
            return got != 0;
        });
        say("message " + std::to_string(got) + " " + std::to_string(got > 0 ? checksum(buf.data(), uint32_t(got)) : 0));
        return got > 0;
    }
    if (op == "small") {
        uint32_t size = 0;
        args >> size;
        std::vector<uint8_t> buf(size + 1);
        passuntil(run, 10000, [&] { return NET_receive(nullptr, 0) > 0; });
        say("receive " + std::to_string(NET_receive(buf.data(), size)));
        return true;
    }
    if (op == "syncbegin") {
        say("syncbegin " + std::to_string(NET_syncbegin(0, rest.c_str())));
        return true;
    }
    if (op == "syncwait") {
        uint32_t ms = 10000;
        args >> ms;
        char text[256] = {};
        int32_t got = 0;
        passuntil(run, ms, [&] {
            got = NET_syncwait(text, sizeof text);
            return got != 0;
        });
        say("syncwait " + std::to_string(got) + " " + printable(text));
        return true;
    }
    if (op == "point") {
        int32_t n = 0;
        uint32_t word = 0, ms = 10000;
        args >> n >> word >> ms;
        if (RandStreams) RandStreams[0] = word;
        NET_syncpoint("POINT", n);
        int32_t got = 0;
        passuntil(run, ms, [&] {
            got = NET_syncpointstep();
            return got != 0 || NET_statetag() != NETSTATE_PLAY;
        });
        say("point " + std::to_string(got));
        return true;
    }
    if (op == "chat") {
        NET_chathandler(rest.c_str());
        return true;
    }
    if (op == "busy") {
        int32_t v = 0;
        args >> v;
        say("busy " + std::to_string(NET_setbusy(v)));
        return true;
    }
    if (op == "disconnect") {
        NET_disconnect();
        return true;
    }
    if (op == "sync") {
        uint32_t stadium = 0, weather = 0, night = 0, style = 0, word = 0, away = 0, home = 0, ms = 10000;
        uint32_t checks[2] = {};
        int32_t uniforms[2] = {-1, -1};
        args >> stadium >> weather >> night >> style >> word >> checks[0] >> checks[1] >> away >> home >> ms >> uniforms[0] >>
            uniforms[1];
        if (!MEM_active()) {
            static const MemStartup startup = {0, 1u << 20, 512, 8};
            MEM_init(&startup);
            TASK_init(16);
        }
        RosterState.teamcount = 199;   // ids 0..199 are league teams
        matchstadium = uint16_t(stadium);
        matchweather = uint16_t(weather);
        nightgame = uint16_t(night);
        matchstyle = uint8_t(style);
        RandStreams[0] = word;
        awayteam = int16_t(away);
        hometeam = int16_t(home);
        uniformvariant[0] = int16_t(uniforms[0]);
        uniformvariant[1] = int16_t(uniforms[1]);
        const int side = NET_isstate(3) ? 0 : 1;
        uint8_t number = 0;
        while (int32_t(number) + 1 < controllercount && controllerisremote(number)) number++;
        const uint8_t ownside = uint8_t(side);
        JOY_setctrllist(&number, &ownside, 1);
        rosterchecksums[side][0] = checks[0];
        rosterchecksums[side][1] = checks[1];
        ExchangeObj* exchange = buildsyncexchange();
        if (!exchange || startexchange(exchange, nullptr, syncexchangedone) != 0) {
            say("sync not started");
            return false;
        }
        const bool done = passuntil(run, ms, [] {
            frameticks = 6;
            TASK_tick();
            TASK_run();
            return isnetsynctaskdone();
        });
        if (!done) {
            say("timeout sync");
            return false;
        }
        say("synced stadium " + std::to_string(matchstadium) + " weather " + std::to_string(matchweather) + " night " +
            std::to_string(nightgame) + " style " + std::to_string(matchstyle) + " word " + std::to_string(RandStreams[0]) +
            " uniforms " + std::to_string(uniformvariant[0]) + " " + std::to_string(uniformvariant[1]) + " rosters " +
            std::to_string(rostersyncdone()));
        return true;
    }
    if (op == "pass") {
        uint32_t ms = 0;
        args >> ms;
        passuntil(run, ms, [] { return false; });
        return true;
    }
    say("unknown step " + op);
    return false;
}

int session(int argc, char** argv) {
    if (argc < 5) return usage();
    const bool host = std::strcmp(argv[2], "host") == 0;
    if (!host && std::strcmp(argv[2], "join") != 0) return usage();
    uint32_t kind = 0;
    for (char c : std::string(argv[3]).substr(0, 4)) kind = kind << 8 | static_cast<uint8_t>(c);
    const char* address = argv[4];
    const char* peer = "";
    std::string name = host ? "HOST" : "GUEST", password, script, version;
    int pads = 1;
    bool roster = false;
    uint32_t rosterword = 0;
    int i = 5;
    if (i < argc && std::strncmp(argv[i], "--", 2) != 0) peer = argv[i++];
    for (; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--name") name = value;
        else if (option == "--password") password = value;
        else if (option == "--pads") pads = std::atoi(value);
        else if (option == "--clockrate") PLAT_setclockrate(static_cast<uint32_t>(std::atoi(value)));
        else if (option == "--script") script = value;
        else if (option == "--version") version = value;
        else if (option == "--roster") {
            roster = true;
            rosterword = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
        } else return usage();
    }
    if (i != argc) return usage();
    // Stream 0's state word, which the agreement points read (no arena here for RAND_init).
    static uint32_t streams[10];
    RandStreams = streams;
    // The scripted pads: pad k plays for side k % 2.
    if (pads < 0) pads = 0;
    if (pads > MAXCONTROLLERS) pads = MAXCONTROLLERS;
    controllercount = pads;
    uint8_t numbers[MAXCONTROLLERS], sides[MAXCONTROLLERS];
    for (int k = 0; k < pads; k++) {
        controllers[k] = ControllerRec{};
        controllers[k].type = CTRL_PAD;
        controllers[k].subtype = CTRLSUB_GENERIC;
        controllers[k].flags = CTRLF_MAPPED | CTRLF_ASSIGNED;
        controllers[k].mapset = static_cast<uint32_t>(k);
        numbers[k] = static_cast<uint8_t>(k);
        sides[k] = static_cast<uint8_t>((k + (host ? 0 : 1)) % 2);
    }
    JOY_setctrllist(numbers, sides, pads < 8 ? pads : 8);
    NET_init();
    if (!version.empty() || roster) NET_testlogin(version.empty() ? nullptr : version.c_str(), roster, rosterword);
    const int32_t started = NET_connect(host, kind, address, peer, name.c_str(), "GAME", password.c_str());
    say("connect " + std::to_string(started));
    SessionRun run;
    run.laststate = NET_statetag();
    say("state " + tagtext(run.laststate));
    if (started == 1) {
        std::vector<std::string> steps;
        if (!script.empty()) {
            std::ifstream file(script);
            if (!file) {
                std::fprintf(stderr, "nettool: cannot read %s\n", script.c_str());
                return 2;
            }
            for (std::string line; std::getline(file, line);) steps.push_back(line);
        }
        for (const std::string& step : steps)
            if (!sessionstep(run, step)) break;
        sessionpass(run);   // the last step's state change
    }
    NET_shutdown();
    say("end");
    return 0;
}


// ---- connect ----

struct ConnectRun {
    SessionRun session;
    ConnectLink link;
    LanBrowser* browser = nullptr;
    std::string lastchat;
};

void connectpass(ConnectRun& run) {
    sessionpass(run.session);
    if (CONN_follow(&run.link)) say(std::string("STATUS ") + connectstatustexts[run.link.status]);
    if (chatunread()) {
        CHAT_clearunread();
        say(std::string("CHAT ") + chathistoryline(0));
    }
}

bool connectuntil(ConnectRun& run, uint32_t ms, const std::function<bool()>& done) {
    const uint32_t start = PLAT_millis();
    for (;;) {
        if (done()) return true;
        if (PLAT_elapsed(PLAT_millis(), start) > ms) return false;
        connectpass(run);
    }
}

int32_t agreed = -1;
void waitdone(int32_t choice) {
    agreed = choice;
    say("WAIT " + std::to_string(choice));
}

// Steps: entry TEXT (the type's entry text) | host | join | games NAME [MS] (waits for the LAN game NAME and chooses it) | status TEXT
// [MS] (waits for the status text) | chat TEXT | chatline LINE [MS] | netwait N [MS] [back] | pass MS.
bool connectstep(ConnectRun& run, const std::string& line) {
    std::istringstream in(line);
    std::string op;
    in >> op;
    if (op.empty() || op[0] == '#') return true;
    std::string rest;
    std::getline(in >> std::ws, rest);
    // A trailing number is the step's time limit.
    uint32_t ms = 10000;
    const size_t blank = rest.rfind(' ');
    if (blank != std::string::npos && rest.find_first_not_of("0123456789", blank + 1) == std::string::npos) {
        ms = uint32_t(std::strtoul(rest.c_str() + blank + 1, nullptr, 10));
        rest.resize(blank);
    }
    if (op == "entry") {
        std::snprintf(run.link.entries[run.link.type], sizeof run.link.entries[0], "%s", rest.c_str());
        return true;
    }
    if (op == "host" || op == "join") {
        CONN_hostjoin(&run.link, op == "host" ? CONNECT_HOST : CONNECT_JOIN);
        say(std::string("STATUS ") + connectstatustexts[run.link.status]);
        return true;
    }
    if (op == "games") {
        char text[CONNECT_TEXTSIZE] = {};
        int32_t found = -1;
        connectuntil(run, ms, [&] {
            if (!run.browser) return false;
            querygames(run.browser, CONNECT_GAMEID, CONNECT_GAMEKINDS, text, sizeof text, 0, 0);
            char names[CONNECT_TEXTSIZE];
            const int32_t count = listnames(text, false, names, sizeof names);
            const char* n = names;
            for (int32_t i = 0; i < count; i++, n += std::strlen(n) + 1)
                if (rest == n) {
                    found = i;
                    return true;
                }
            return false;
        });
        if (found < 0) {
            say("timeout games " + rest);
            return false;
        }
        say("GAMES " + rest);
        listfield(text, found, 2, run.link.selected, sizeof run.link.selected);
        return true;
    }
    if (op == "status") {
        if (!connectuntil(run, ms, [&] { return rest == connectstatustexts[run.link.status]; })) {
            say("timeout status " + rest);
            return false;
        }
        return true;
    }
    if (op == "chat") {
        if (ChatHook hook = chathook()) hook(rest.c_str());
        else addchatline("Player", rest.c_str());
        return true;
    }
    if (op == "chatline") {
        if (!connectuntil(run, ms, [&] { return rest == chathistoryline(0); })) {
            say("timeout chatline " + rest);
            return false;
        }
        return true;
    }
    if (op == "netwait") {
        std::istringstream args(rest);
        int32_t choice = 0;
        std::string back;
        args >> choice >> back;
        ChatWait wait;
        agreed = -1;
        CHAT_waitbegin(&wait, choice, waitdone);
        if (back == "back") netchatstep(&wait, 20);
        connectuntil(run, ms, [&] {
            netchatstep(&wait, 0);
            return wait.state == CHATWAIT_FINISHED;
        });
        CHAT_waitend(&wait);
        if (agreed < 0) say("WAIT none");
        return true;
    }
    if (op == "pass") {
        connectuntil(run, ms, [] { return false; });
        return true;
    }
    say("unknown step " + op);
    return false;
}

int connectcommand(int argc, char** argv) {
    ConnectRun run;
    static uint32_t streams[10];
    RandStreams = streams;
    NET_init();
    // As the connect screen does: the LAN browser with both query sockets while it is open (its
    // sockets also carry a hosted game's adverts).
    run.browser = openbrowser();
    CONN_init(&run.link);
    const std::string type = argv[2];
    run.link.type = type == "lan" ? CONNTYPE_LAN : type == "inet" ? CONNTYPE_INTERNET : CONNTYPE_SERIAL;
    std::string script, entry;
    std::snprintf(run.link.name, sizeof run.link.name, "PLAYER");
    int i = 3;
    for (; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--name") std::snprintf(run.link.name, sizeof run.link.name, "%s", value);
        else if (option == "--password") std::snprintf(run.link.password, sizeof run.link.password, "%s", value);
        else if (option == "--entry") entry = value;
        else if (option == "--selected") std::snprintf(run.link.selected, sizeof run.link.selected, "%s", value);
        else if (option == "--script") script = value;
        else return usage();
    }
    if (i != argc) return usage();
    std::snprintf(run.link.entries[run.link.type], sizeof run.link.entries[0], "%s", entry.c_str());
    say(std::string("STATUS ") + connectstatustexts[run.link.status]);
    std::ifstream file(script);
    if (!file) {
        std::fprintf(stderr, "nettool: cannot read %s\n", script.c_str());
        return 2;
    }
    for (std::string line; std::getline(file, line);)
        if (!connectstep(run, line)) break;
    if (run.browser) stopbrowser(run.browser);
    NET_shutdown();
    say("end");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], "session") == 0) return session(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "connect") == 0) return connectcommand(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "advertise") == 0) return advertise(argv[2], std::atoi(argv[3]));
    if (argc == 5 && std::strcmp(argv[1], "browse") == 0) return browse(std::atoi(argv[2]), unescape(argv[3]), std::atoi(argv[4]));
    return usage();
}

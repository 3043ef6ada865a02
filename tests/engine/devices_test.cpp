/*
 * Tests the device layer against real files: name handling, the disc search, retry prompts, search
 * lists, open files and the save folder. The first group calls functions that need no set-up; the
 * tests on the fixture each get a fresh temporary folder and call DEV_init themselves, after
 * adjusting launchoptions where a case needs it. Failures are steered through promptaction for the
 * on-screen prompt or a preset answer for the system box, and then read back from the recorded
 * prompts, boxes and debug texts. Those records are globals, so the fixture resets the shared ones
 * and detaches the hooks around each test.
 */
#include "engine/devices.h"

#include "engine/app.h"
#include "engine/debug.h"
#include "engine/launch.h"
#include "engine/mainloop.h"
#include "engine/memory.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/window.h"
#include "engine/arena_fixture.h"

#include "testfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> debugtexts;
void collect(const char* text) { debugtexts.emplace_back(text); }

// What the installed on-screen prompt saw, and what it does.
std::vector<std::string> prompts;
// Left empty, the prompt answers 0. A test's lambda may look at prompts.size() to tell which
// prompt it is answering, because the message is stored before the action runs.
std::function<int()> promptaction;
int screenprompt(const char* message) {
    prompts.emplace_back(message);
    return promptaction ? promptaction() : 0;
}

// A device manager over a fresh temporary folder: "disc/" stands in for the data disc and "save/"
// is the save folder.
class Devices : public ArenaTest {
protected:
    // The arena comes up before anything else here and goes down last in TearDown, so DEV_shutdown
    // still runs with it in place. DEV_init is left to the tests because they choose table sizes
    // and may change the data folder first.
    void SetUp() override {
        ArenaTest::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The random suffix keeps two runs of the same test at the same time out of each other's
        // folder.
        root = fs::temp_directory_path() /
               (std::string("tolvar_devices_") + info->name() + "_" + std::to_string(std::random_device{}()));
        fs::remove_all(root);
        fs::create_directories(root / "disc");
        base = root.string() + "/";
        savedlaunch = launchoptions;
        savedservices = mainservices;
        launchoptions.data = base + "disc";
        SAVEDIR_setpath((base + "save").c_str());
        debugtexts.clear();
        prompts.clear();
        promptaction = nullptr;
        DBG_setsink(collect);
        PLAT_setmessageboxanswer(0);
        // The platform's box count keeps running across tests, so boxes() reports the difference
        // from this starting value.
        boxesbefore = PLAT_lastmessagebox().count;
    }
    // The hooks and settings are process-wide. Leaving the sink, the prompt or the save path in
    // place would carry them into the next test.
    void TearDown() override {
        DEV_shutdown();
        DEV_setscreenprompt(nullptr);
        SAVEDIR_setpath(nullptr);
        PLAT_setmessageboxanswer(0);
        DBG_setsink(nullptr);
        launchoptions = savedlaunch;
        mainservices = savedservices;
        // A fatal error off the game thread posts the window's destroy message: leave no trace.
        PlatMessage message;
        // The loop has no body: each call takes one message off the queue until none is left.
        while (PLAT_peekmessage(&message)) {
        }
        fs::remove_all(root);
        ArenaTest::TearDown();
    }

    void put(const std::string& relative, const std::string& content) { TEST_putfile(root, relative, content); }
    std::string get(const std::string& relative) { return TEST_getfile(root, relative); }
    uint32_t boxes() { return PLAT_lastmessagebox().count - boxesbefore; }

    // A path under the temporary folder, in the game's spelling.
    int addpath(const char* relative) { return DEV_addpath((base + relative).c_str()); }

    fs::path root;
    // Ends in a separator, so relative names can be appended directly.
    std::string base;
    LaunchOptions savedlaunch;
    MainServices savedservices;
    uint32_t boxesbefore = 0;
};

TEST(DeviceNames, CommandFolderIsTheProgramPathUpToItsLastSeparator) {
    struct Row {
        const char* commandline;
        const char* folder;
    };
    // A quoted path runs to its closing quote, blanks included, and an unquoted one to the first
    // blank after any leading blanks. The folder keeps its last separator. A first word that is an
    // option gives an empty folder even when it contains separators, as "--data=/srv/data" does.
    const Row rows[] = {
        {"\"C:\\Games\\Tolvar\\TOLVAR.EXE\" -window", "C:\\Games\\Tolvar\\"},
        {"\"/opt/my games/tolvar\" --headless", "/opt/my games/"},
        {"C:\\TOLVAR\\TOLVAR.EXE", "C:\\TOLVAR\\"},
        {"/usr/games/tolvar --data /srv/tolvar/data", "/usr/games/"},  // the argument's folder is not it
        {"./tolvar", "./"},
        {"  build/tolvar --verbose", "build/"},
        {"tolvar --data /srv/data", ""},
        {"--headless", ""},
        {"--data=/srv/data", ""},
        {"\"tolvar\"", ""},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.commandline);
        EXPECT_EQ(DEV_commandfolder(row.commandline), row.folder);
    }
    EXPECT_EQ(DEV_commandfolder(nullptr), "");
}

TEST(DeviceNames, Blocks8k) {
    struct Row {
        uint32_t size;
        uint32_t blocks;
    };
    // From 8192 bytes up, the rows are the whole 8192-byte blocks plus one: 22186 holds 2 whole
    // blocks and gives 3, 73728 holds 9 and gives 10. Sizes below 8192 give 0, and 65536 stands
    // apart with exactly its 8 whole blocks.
    const Row rows[] = {
        {0, 0},      {1, 0},      {8191, 0},   {8192, 2},   {8193, 2},      {16383, 2},
        {16384, 3},  {65535, 8},  {65536, 8},  {73728, 10}, {22186, 3},     {1438937, 176},
    };
    for (const Row& row : rows) EXPECT_EQ(blocks8k(row.size), row.blocks) << row.size;
}

TEST(DeviceNames, SaveFolderChoice) {
    struct Row {
        const char* name;
        const char* program;
        bool writable;
        const char* xdg;
        const char* home;
        const char* folder;
    };
    // The order of choice is a writable program folder, then an absolute data home, then the home
    // folder, then beside the program after all. An empty data home counts as none. A separator is
    // added only where it is lacking, so "/d/" gives "/d/tolvar/save/" and not a doubled one.
    const Row rows[] = {
        {"beside the program", "/opt/tolvar/", true, "/x", "/home/p", "/opt/tolvar/save/"},
        {"no trailing separator", "/opt/tolvar", true, nullptr, nullptr, "/opt/tolvar/save/"},
        {"data home", "/usr/games/", false, "/home/p/.data", "/home/p", "/home/p/.data/tolvar/save/"},
        {"data home with separator", "/usr/games/", false, "/d/", "/home/p", "/d/tolvar/save/"},
        {"home when no data home", "/usr/games/", false, "", "/home/p", "/home/p/.local/share/tolvar/save/"},
        {"a relative data home is ignored", "/usr/games/", false, "rel", "/home/p",
         "/home/p/.local/share/tolvar/save/"},
        {"nothing else: beside the program", "/usr/games/", false, nullptr, nullptr, "/usr/games/save/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SAVEDIR_choosefolder(row.program, row.writable, row.xdg, row.home), row.folder);
    }
}

TEST(DeviceNames, SaveFolderOverrideAndDefault) {
    SAVEDIR_setpath(nullptr);
    const char* old = std::getenv("TOLVAR_SAVEDIR");
    // Copied because setenv may invalidate the text getenv returned. After this, old only tells
    // whether the variable was set at all.
    std::string kept = old ? old : "";
    setenv("TOLVAR_SAVEDIR", "/tmp/tolvar_override_saves", 1);
    EXPECT_STREQ(SAVEDIR_path(), "/tmp/tolvar_override_saves/");
    unsetenv("TOLVAR_SAVEDIR");
    // Dropping the stored path makes the next SAVEDIR_path call choose again, now without the
    // variable.
    SAVEDIR_setpath(nullptr);
    // Computed once: beside the program (the test binary's folder is writable here), or the
    // per-user folder.
    std::string chosen = SAVEDIR_path();
    std::string program = PLAT_programfolder();
    if (!program.empty() && program.back() != '/') program += '/';
    EXPECT_TRUE(chosen == program + "save/" || chosen.ends_with("/tolvar/save/")) << chosen;
    // This compares pointers, not text: repeated calls must hand back the same stored string.
    EXPECT_EQ(SAVEDIR_path(), SAVEDIR_path());
    if (old) setenv("TOLVAR_SAVEDIR", kept.c_str(), 1);
    // Forgets the folder chosen above, so that later tests start without it.
    SAVEDIR_setpath(nullptr);
}

TEST_F(Devices, ProgramFolderAndDataDisc) {
    ASSERT_EQ(DEV_init(30, 1, 12, 12), 0);
    std::string program = getdatapath();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.front(), '/');  // absolute: nothing depends on the current folder
    EXPECT_EQ(program.back(), '/');

    char* disc = getdiscpath();
    ASSERT_NE(disc, nullptr);
    EXPECT_EQ(std::string(disc), base + "disc/");
    // The caller owns the string getdiscpath returns and must free it, the empty one further down
    // included.
    MEM_free(0, disc);

    // With the switch off, a volume that is not found comes back as DEV_NOMEDIA at once. With it
    // on, the search would ask the user.
    DEV_setretryswitch(false);
    EXPECT_EQ(DEV_findvolume("tolvar00"), 0);
    EXPECT_EQ(DEV_findvolume("OTHERDSC"), DEV_NOMEDIA);
    EXPECT_EQ(boxes(), 0u);

    // A relative data folder means the folder it named at launch.
    DEV_shutdown();
    // The folder was created as "disc" and is named here as "DISC". The root reported below must
    // have the spelling found on disk, not the one given.
    launchoptions.data = fs::relative(root / "DISC", fs::current_path()).string();
    ASSERT_EQ(DEV_init(30, 1, 12, 12), 0);
    disc = getdiscpath();
    EXPECT_EQ(std::string(disc), base + "disc/");
    MEM_free(0, disc);

    // No disc folder: start-up goes on without a disc root and without asking.
    DEV_shutdown();
    launchoptions.data = base + "nodisc";
    ASSERT_EQ(DEV_init(30, 1, 12, 12), 0);
    disc = getdiscpath();
    EXPECT_STREQ(disc, "");
    MEM_free(0, disc);
    EXPECT_EQ(boxes(), 0u);
    EXPECT_TRUE(prompts.empty());
}

TEST_F(Devices, DiscSearchRetriesUntilTheDiscIsThere) {
    launchoptions.data = base + "later";
    ASSERT_EQ(DEV_init(30, 1, 12, 12), 0);
    DEV_setscreenprompt(screenprompt);
    // The first prompt finds one message recorded and changes nothing, so its retry fails. The
    // second creates the folder before answering, so the next retry succeeds and no third prompt
    // appears.
    promptaction = [&] {
        // The user inserts the disc on the second prompt.
        if (prompts.size() == 2) fs::create_directories(root / "later");
        return int(DEV_RETRY);
    };
    EXPECT_EQ(DEV_findvolume("TOLVAR00"), 0);
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0], "UNABLE TO ACCESS THE TOLVAR FOOTBALL CD!");
    char* disc = getdiscpath();
    EXPECT_EQ(std::string(disc), base + "later/");
    MEM_free(0, disc);
    EXPECT_EQ(boxes(), 0u);
}

TEST_F(Devices, RetryPromptMessages) {
    ASSERT_EQ(DEV_init(30, 1, 12, 12), 0);
    DEV_setscreenprompt(screenprompt);
    promptaction = [] { return int(DEV_CANCEL); };
    struct Row {
        int kind;
        int error;
        const char* message;
    };
    // Memory errors are sorted out first and read the same for both kinds. After that the disc has
    // one message whatever the error, while the fixed kind has one for each known code and a
    // general one for the rest, tried here with -99.
    const Row rows[] = {
        {DEVKIND_CDROM, DEV_ERR_MEMORY, "INSUFFICIENT MEMORY TO RUN TOLVAR FOOTBALL!"},
        {DEVKIND_FIXED, DEV_ERR_MEMORY, "INSUFFICIENT MEMORY TO RUN TOLVAR FOOTBALL!"},
        {DEVKIND_CDROM, DEV_ERR_OPEN, "UNABLE TO ACCESS THE TOLVAR FOOTBALL CD!"},
        {DEVKIND_CDROM, -99, "UNABLE TO ACCESS THE TOLVAR FOOTBALL CD!"},
        {DEVKIND_FIXED, DEV_ERR_MEDIA, "MEDIA NOT FOUND IN IO DEVICE!"},
        {DEVKIND_FIXED, DEV_ERR_OPEN, "UNABLE TO OPEN FILE!"},
        {DEVKIND_FIXED, DEV_ERR_CLOSE, "UNABLE TO CLOSE FILE!"},
        {DEVKIND_FIXED, DEV_ERR_DELETE, "UNABLE TO DELETE FILE!"},
        {DEVKIND_FIXED, DEV_ERR_READ, "UNABLE TO READ FROM DEVICE!"},
        {DEVKIND_FIXED, DEV_ERR_WRITE, "UNABLE TO WRITE TO DEVICE!"},
        {DEVKIND_FIXED, DEV_ERR_SEEK, "UNABLE TO SEEK ON DEVICE!"},
        {DEVKIND_FIXED, -99, "AN IO ERROR HAS OCCURED!"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        prompts.clear();
        // The answer is passed straight back. Cancelling here shows no fatal error box; that stop
        // belongs to the open call that asked.
        EXPECT_EQ(DEV_retryprompt(row.kind, row.error), DEV_CANCEL);
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_EQ(prompts[0], row.message);
    }
    EXPECT_EQ(boxes(), 0u);
}

// Records the main services the system box suspends and resumes.
std::vector<std::string> servicecalls;
// Runs inside the suspend call, which comes before the box is answered, so a test can change the
// disk between the failed attempt and the retry.
std::function<void()> onsuspend;
int suspendrender() {
    servicecalls.emplace_back("suspend");
    if (onsuspend) onsuspend();
    return 0;
}
int resumerender() {
    servicecalls.emplace_back("resume");
    return 0;
}
int pauseloading(int resume) {
    servicecalls.emplace_back(resume ? "loading on" : "loading off");
    return 0;
}

TEST_F(Devices, SystemBoxAnsweringRetryThenTheOpenSucceeds) {
    ASSERT_EQ(DEV_init(30, 1, 12, 12), 0);
    int path = addpath("work\\");
    // The fixture does not clear this list, so the test that uses it has to.
    servicecalls.clear();
    mainservices.suspendrender = suspendrender;
    mainservices.resumerender = resumerender;
    mainservices.pauseloadingthread = pauseloading;
    // While the box is up the user fixes the problem.
    onsuspend = [&] { put("work/Later.DAT", "xyz"); };
    // The first open fails because the file does not exist yet. Suspending the renderer creates
    // it, the box answers Retry, and the second attempt finds it under its other spelling.
    PLAT_setmessageboxanswer(PLAT_IDRETRY);

    int file = DEV_openfile(path, "LATER.DAT", DEV_ACCESS_READ, DEV_OPEN_EXISTING);
    // The lambda refers to this fixture while the variable outlives it, so it is dropped before an
    // assertion can end the test early.
    onsuspend = nullptr;
    ASSERT_GE(file, 0);
    EXPECT_EQ(DEV_filesize(file), 3u);
    EXPECT_EQ(boxes(), 1u);
    PlatBoxRecord box = PLAT_lastmessagebox();
    // The system box shows the message in mixed case, where the on-screen prompt gets the same
    // words in capitals.
    EXPECT_STREQ(box.text, "Unable To Open File!");
    EXPECT_STREQ(box.caption, "Tolvar Football Error");
    EXPECT_EQ(box.flags, PLAT_MB_RETRYCANCEL | PLAT_MB_ICONSTOP | PLAT_MB_TOPMOST | PLAT_MB_SETFOREGROUND);
    // Loading stops before the renderer and starts again after it, so the two services are undone
    // in reverse order.
    EXPECT_EQ(servicecalls, (std::vector<std::string>{"loading off", "suspend", "resume", "loading on"}));
    EXPECT_EQ(DEV_close(file), 0);
}

TEST_F(Devices, CancelStopsThroughTheFatalErrorPath) {
    ASSERT_EQ(DEV_init(30, 1, 12, 12), 0);
    int path = addpath("work\\");
    PLAT_setmessageboxanswer(PLAT_IDCANCEL);
    // Keeps whatever the fatal error path writes to stderr out of the test's own output.
    testing::internal::CaptureStderr();
    int file = DEV_openfile(path, "MISSING.DAT", DEV_ACCESS_READ, DEV_OPEN_EXISTING);
    testing::internal::GetCapturedStderr();
    // Off the game thread the fatal error shows its box and returns; the open stays refused.
    EXPECT_EQ(file, DEV_ERR_OPEN);
    EXPECT_EQ(boxes(), 2u);  // the retry box, then the fatal error's own
    PlatBoxRecord box = PLAT_lastmessagebox();
    EXPECT_STREQ(box.caption, "Fatal Error");
    EXPECT_STREQ(box.text, "");
    PlatMessage message;
    // The fatal error asks for the end of the program by posting this message, so it must already
    // be in the queue when the open returns.
    ASSERT_TRUE(PLAT_peekmessage(&message));
    EXPECT_EQ(message.kind, PLAT_MSG_DESTROY);

    // With the retry switch off a failure comes back without any prompt.
    uint32_t before = boxes();
    DEV_setretryswitch(false);
    EXPECT_EQ(DEV_openfile(path, "MISSING.DAT", DEV_ACCESS_READ, DEV_OPEN_EXISTING), DEV_ERR_OPEN);
    EXPECT_EQ(boxes(), before);
}

TEST_F(Devices, PromptInsideAPromptStopsWithItsMessage) {
    ASSERT_EQ(DEV_init(30, 1, 12, 12), 0);
    DEV_setscreenprompt(screenprompt);
    PlatBoxRecord inner{};
    promptaction = [&] {
        // Only the prompt recorded first makes a nested call. The inner call must go to the fatal
        // error box with its own message and return, after which the outer prompt still delivers
        // its answer.
        if (prompts.size() == 1) {
            testing::internal::CaptureStderr();
            DEV_retryprompt(DEVKIND_FIXED, DEV_ERR_WRITE);
            testing::internal::GetCapturedStderr();
            inner = PLAT_lastmessagebox();
        }
        return int(DEV_RETRY);
    };
    EXPECT_EQ(DEV_retryprompt(DEVKIND_FIXED, DEV_ERR_READ), DEV_RETRY);
    EXPECT_EQ(prompts.size(), 1u);  // the inner call never asks
    EXPECT_STREQ(inner.caption, "Fatal Error");
    EXPECT_STREQ(inner.text, "Unable To Write To Device!");
    // The outer prompt's end frees the prompt again.
    prompts.clear();
    // With the list cleared, this prompt counts as the first again, so the nested call runs once
    // more. A busy mark left over from the first round would keep the outer prompt from being
    // recorded.
    EXPECT_EQ(DEV_retryprompt(DEVKIND_FIXED, DEV_ERR_READ), DEV_RETRY);
    EXPECT_EQ(prompts.size(), 1u);
}

TEST_F(Devices, MixedCaseNamesAreFoundThroughPathsAndSearchLists) {
    // The files are stored with one mix of capitals and asked for with others, in folder names as
    // well as file names, so plain opens on a case-sensitive file system would miss them.
    put("ROSTERS/RostData.DAT", "roster");
    put("Sponsors/Stadium/AD01.dat", "ad");
    put("disc/TOLVAR00/Music/Theme.WAV", "music");
    ASSERT_EQ(DEV_init(30, 1, 12, 12), 0);
    int list = DEV_newsearchlist(4);
    ASSERT_EQ(list, 0);
    int rosters = addpath("rosters\\");
    int sponsors = addpath("sponsors\\stadium\\");
    DEV_addtolist(list, rosters);
    DEV_addtolist(list, sponsors);

    struct Row {
        const char* name;
        const char* content;
    };
    const Row rows[] = {{"rostdata.dat", "roster"}, {"ROSTDATA.DAT", "roster"}, {"ad01.DAT", "ad"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int file = DEV_opensearch(list, row.name, DEV_ACCESS_READ, DEV_OPEN_EXISTING);
        ASSERT_GE(file, 0);
        EXPECT_EQ(DEV_filesize(file), std::strlen(row.content));
        EXPECT_EQ(DEV_close(file), 0);
        // No list is passed here, yet the file must still be found through the paths registered
        // above.
        file = DEV_openany(row.name, DEV_ACCESS_READ, DEV_OPEN_EXISTING);
        ASSERT_GE(file, 0);
        EXPECT_EQ(DEV_close(file), 0);
    }

    // Root and name join with one separator; the name is kept as it was asked for.
    int file = DEV_openfile(rosters, "\\RostData.dat", DEV_ACCESS_READ, DEV_OPEN_EXISTING);
    ASSERT_GE(file, 0);
    char* name = DEV_filename(file);
    EXPECT_EQ(std::string(name), base + "rosters\\RostData.dat");
    MEM_free(0, name);
    DEV_close(file);

    // On the disc, through its root.
    char* disc = getdiscpath();
    // The string is freed before the path is used, so DEV_addpath must not hold on to the caller's
    // pointer.
    int music = DEV_addpath(disc);
    MEM_free(0, disc);
    file = DEV_openfile(music, "tolvar00\\music\\THEME.wav", DEV_ACCESS_READ, DEV_OPEN_EXISTING);
    ASSERT_GE(file, 0);
    EXPECT_EQ(DEV_filesize(file), 5u);
    DEV_close(file);

    // A file missing from the disc is reported as the disc's failure.
    DEV_setscreenprompt(screenprompt);
    // Cancel leads the failed open into the fatal error path, hence the captured stderr and the
    // single box counted below.
    promptaction = [] { return int(DEV_CANCEL); };
    testing::internal::CaptureStderr();
    EXPECT_LT(DEV_openfile(music, "tolvar00\\music\\gone.wav", DEV_ACCESS_READ, DEV_OPEN_EXISTING), 0);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], "UNABLE TO ACCESS THE TOLVAR FOOTBALL CD!");
    EXPECT_EQ(boxes(), 1u);  // the fatal error only
}

TEST_F(Devices, WritesAdvanceThePositionAndGrowTheFile) {
    ASSERT_EQ(DEV_init(30, 1, 12, 12), 0);
    int list = DEV_newsearchlist(2);
    int path = addpath("Rosters\\");
    DEV_addtolist(list, path);
    // The folder is made after its path was registered, and in other capitals, so the path has to
    // be resolved when a file is opened.
    fs::create_directories(root / "ROSTERS");
    put("ROSTERS/OLD.DAT", "a longer old content");

    int file = DEV_openany("old.dat", DEV_ACCESS_READ | DEV_ACCESS_WRITE, DEV_CREATE_ALWAYS);
    ASSERT_GE(file, 0);
    EXPECT_EQ(DEV_filesize(file), 0u);  // emptied
    EXPECT_EQ(DEV_write(file, "0123456789", 10), 10);
    // The second write carries on where the first ended: 10 bytes and then 5 make the 15 checked
    // below.
    EXPECT_EQ(DEV_write(file, "abcde", 5), 5);
    // A write of zero bytes succeeds even with a null buffer.
    EXPECT_EQ(DEV_write(file, nullptr, 0), 0);
    EXPECT_EQ(DEV_filesize(file), 15u);
    EXPECT_EQ(DEV_close(file), 0);
    // Reading under the old spelling shows that the existing file was reused, rather than a second
    // one made as "old.dat".
    EXPECT_EQ(get("ROSTERS/OLD.DAT"), "0123456789abcde");

    // Creation modes: a new file must not exist; an existing one is opened as it is.
    DEV_setretryswitch(false);
    // The switch is off around this call because the refusal would otherwise prompt.
    EXPECT_LT(DEV_openfile(path, "OLD.DAT", DEV_ACCESS_WRITE, DEV_CREATE_NEW), 0);
    DEV_setretryswitch(true);
    file = DEV_openfile(path, "NEW.DAT", DEV_ACCESS_WRITE, DEV_CREATE_NEW);
    ASSERT_GE(file, 0);
    DEV_close(file);
    file = DEV_openfile(path, "old.DAT", DEV_ACCESS_READ, DEV_OPEN_ALWAYS);
    ASSERT_GE(file, 0);
    EXPECT_EQ(DEV_filesize(file), 15u);
    DEV_close(file);
}

TEST_F(Devices, TablesRefuseWhatDoesNotFit) {
    put("work/A.DAT", "a");
    // Deliberately small tables: room for two open files, one search list and two paths.
    ASSERT_EQ(DEV_init(2, 1, 2, 12), 0);
    int path = addpath("work\\");
    // Numbers are handed out from 0, so the second path is 1.
    EXPECT_EQ(addpath("other\\"), 1);
    EXPECT_EQ(addpath("third\\"), -1);  // two paths only
    EXPECT_EQ(DEV_newsearchlist(1), 0);
    EXPECT_EQ(DEV_newsearchlist(1), -1);
    DEV_addtolist(0, path);
    DEV_addtolist(0, 1);   // the list holds one entry
    DEV_addtolist(7, 0);   // no such list
    DEV_addtolist(0, 99);  // no such path

    int first = DEV_openfile(path, "a.dat", DEV_ACCESS_READ, DEV_OPEN_EXISTING);
    int second = DEV_opensearch(0, "A.DAT", DEV_ACCESS_READ, DEV_OPEN_EXISTING);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_NE(first, second);
    // The table is full: refused at once, without a prompt that could not help.
    EXPECT_EQ(DEV_openfile(path, "a.dat", DEV_ACCESS_READ, DEV_OPEN_EXISTING), DEV_ERR_OPEN);
    EXPECT_EQ(DEV_openany("a.dat", DEV_ACCESS_READ, DEV_OPEN_EXISTING), DEV_ERR_OPEN);
    EXPECT_EQ(boxes(), 0u);
    EXPECT_EQ(DEV_close(second), 0);
    // Closing second left one free entry, so the next open has to get that same number.
    int again = DEV_openany("A.dat", DEV_ACCESS_READ, DEV_OPEN_EXISTING);
    EXPECT_EQ(again, second);

    // Numbers out of range are refused, never used.
    EXPECT_EQ(DEV_openfile(5, "a.dat", DEV_ACCESS_READ, DEV_OPEN_EXISTING), DEV_ERR_OPEN);
    EXPECT_EQ(DEV_openfile(-1, "a.dat", DEV_ACCESS_READ, DEV_OPEN_EXISTING), DEV_ERR_OPEN);
    EXPECT_EQ(DEV_opensearch(3, "a.dat", DEV_ACCESS_READ, DEV_OPEN_EXISTING), DEV_ERR_OPEN);
    // With room for two files, 2 is already out of range.
    EXPECT_EQ(DEV_close(2), DEV_ERR_CLOSE);
    EXPECT_EQ(DEV_close(second + 100), DEV_ERR_CLOSE);
    EXPECT_EQ(DEV_write(-1, "x", 1), DEV_ERR_WRITE);
    EXPECT_EQ(DEV_filename(12), nullptr);
    EXPECT_EQ(DEV_filesize(12), 0u);
    EXPECT_EQ(boxes(), 0u);
    // The refusals show no box, so the debug sink is where they can be noticed.
    EXPECT_GE(debugtexts.size(), 6u);
    DEV_close(first);
    DEV_close(again);
}

TEST_F(Devices, FindFilesCountsEveryMatchAndCopiesWhatFits) {
    // At 249 characters this is longer than the 240-byte entries below, yet short enough for
    // common file systems.
    const std::string longname = std::string(245, 'L') + ".DAT";
    put("rosters/ONE.DAT", "");
    put("rosters/two.dat", "");
    put("rosters/notes.txt", "");
    put("Other/" + longname, "");
    // A folder whose name fits the pattern; it must not be counted as a file.
    fs::create_directories(root / "rosters/dir.dat");
    ASSERT_EQ(DEV_init(30, 1, 12, 12), 0);
    int list = DEV_newsearchlist(4);
    DEV_addtolist(list, addpath("ROSTERS\\"));
    DEV_addtolist(list, addpath("other\\"));

    char names[8][240];
    int found = DEV_findfiles("*.dat", names, 8);
    ASSERT_EQ(found, 3);
    std::vector<std::string> seen(names, names + found);
    // The order of a folder's files is not fixed, so the names are sorted before comparing.
    // Capitals sort before small letters, which puts "two.dat" last.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen[0], std::string(239, 'L'));  // cut to fit its entry
    EXPECT_EQ(seen[1], "ONE.DAT");
    EXPECT_EQ(seen[2], "two.dat");

    // The filler shows whether an entry past the given capacity has been written to.
    std::memset(names, 0x7F, sizeof names);
    // Matching ignores case, and the question mark stands for one character: T, w, O fits
    // "two.dat" and not "ONE.DAT".
    EXPECT_EQ(DEV_findfiles("T?O.*", names, 1), 1);
    EXPECT_STREQ(names[0], "two.dat");
    EXPECT_EQ(DEV_findfiles("*", names, 1), 4);  // all of them counted, one copied
    EXPECT_EQ(names[1][0], 0x7F);                 // nothing beyond the capacity
    EXPECT_EQ(DEV_findfiles("*.sea", names, 8), 0);
}

TEST_F(Devices, SaveFolderListingSplitsAtTheFirstPoint) {
    ASSERT_EQ(DEV_init(30, 1, 12, 12), 0);
    // Not created yet: an empty listing, not a failure.
    uint32_t kilobytes = 0;
    // Starts at a wrong value, so the zero below proves that the call stored it.
    uint32_t count = 99;
    SaveDirEntry* listing = nullptr;
    EXPECT_EQ(SAVEDIR_list(0, &kilobytes, &count, &listing), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(SAVEDIR_status(0), 0);

    put("save/a..b", "dots");
    put("save/Season1.SEA", "season");
    put("save/plain", "p");
    fs::create_directories(root / "save/folder.SEA");
    ASSERT_EQ(SAVEDIR_list(1, &kilobytes, &count, &listing), 0);
    EXPECT_GT(kilobytes, 0u);
    ASSERT_EQ(count, 3u);
    ASSERT_NE(listing, nullptr);
    EXPECT_GE(MEM_blocksize(0, listing), 3 * sizeof(SaveDirEntry));  // one block for all

    struct Row {
        const char* file;
        const char* name;
        const char* extension;
        uint32_t size;
        const char* content;
    };
    // Only the first point divides the name and is itself dropped, so "a..b" becomes "a" and ".b".
    // Without a point the extension is empty.
    const Row rows[] = {
        {"a..b", "a", ".b", 4, "dots"},
        {"Season1.SEA", "Season1", "SEA", 6, "season"},
        {"plain", "plain", "", 1, "p"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const SaveDirEntry* entry = nullptr;
        for (uint32_t i = 0; i < count; ++i)
            if (std::strcmp(listing[i].fullname, row.file) == 0) entry = &listing[i];
        ASSERT_NE(entry, nullptr);
        // The codes are compared by length because they are fixed fields, not read as terminated
        // strings.
        EXPECT_EQ(std::string(entry->gamecode, 4), "RT4Q");
        EXPECT_EQ(std::string(entry->makercode, 2), "TV");
        EXPECT_STREQ(entry->name, row.name);
        EXPECT_STREQ(entry->extension, row.extension);
        EXPECT_STREQ(entry->namecopy, row.name);
        EXPECT_STREQ(entry->extensioncopy, row.extension);
        EXPECT_EQ(entry->size, row.size);
        EXPECT_EQ(entry->index, static_cast<uint32_t>(entry - listing));
        // The entry addresses its own file again.
        char buffer[16] = {};
        uint32_t got = 0;
        EXPECT_EQ(SAVEDIR_read(entry, buffer, sizeof buffer, &got), 0);
        EXPECT_EQ(std::string(buffer, got), row.content);
    }
    // Reading stops at the count; a missing file is 2.
    char two[2];
    uint32_t got = 0;
    EXPECT_EQ(SAVEDIR_read(&listing[0], two, 2, &got), 0);
    EXPECT_EQ(got, 2u);
    // The listing is a snapshot: its entries still name their files after those are deleted, which
    // the calls below rely on to get 2 for a missing file.
    for (uint32_t i = 0; i < count; ++i) EXPECT_EQ(SAVEDIR_delete(&listing[i]), 0);
    EXPECT_EQ(SAVEDIR_read(&listing[0], two, 2, &got), 2);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(SAVEDIR_delete(&listing[0]), 2);
    MEM_free(0, listing);
    EXPECT_EQ(SAVEDIR_list(0, &kilobytes, &count, &listing), 0);
    EXPECT_EQ(count, 0u);

    // Something that is not a folder where the save folder belongs.
    fs::remove_all(root / "save");
    put("save", "not a folder");
    EXPECT_EQ(SAVEDIR_list(0, &kilobytes, &count, &listing), 2);
}

TEST_F(Devices, SaveWritesNeverLoseTheLastGoodFile) {
    ASSERT_EQ(DEV_init(30, 1, 12, 12), 0);
    SaveFileHeader header;
    // Filling the header with junk first shows that initsaveheader sets the fields checked here
    // and does not count on cleared memory.
    std::memset(&header, 0x5A, sizeof header);
    initsaveheader(&header, "Franchise.FRA", 3);
    EXPECT_EQ(header.zero, 0u);
    EXPECT_EQ(header.kind, 3u);
    EXPECT_EQ(header.imagesize, 0u);
    EXPECT_EQ(header.image, nullptr);
    EXPECT_STREQ(header.fullname, "Franchise.FRA");
    EXPECT_EQ(header.kindbyte, 0u);
    EXPECT_EQ(std::string(header.makercode, 2), "TV");
    EXPECT_EQ(std::string(header.gamecode, 4), "RT4Q");

    // The first write creates the save folder.
    const std::string first = "QX71 first image";
    // The initialised header has size 0, so the caller sets the image size before each write. The
    // data itself goes in as the second argument.
    header.imagesize = static_cast<uint32_t>(first.size());
    ASSERT_EQ(SAVEDIR_write(&header, first.data()), 0);
    EXPECT_EQ(get("save/Franchise.FRA"), first);

    // A write that fails part-way leaves the previous file as it was, and nothing else.
    const std::string second(20000, 'n');
    header.imagesize = static_cast<uint32_t>(second.size());
    // Makes the next write fail after 4096 of its 20000 bytes. It applies once, so the same write
    // succeeds further down.
    PLAT_failnextsafewrite(4096);
    EXPECT_EQ(SAVEDIR_write(&header, second.data()), 2);
    EXPECT_EQ(get("save/Franchise.FRA"), first);
    // A single entry in the folder means that the failed write left no partial file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "save"), fs::directory_iterator()), 1);
    ASSERT_EQ(SAVEDIR_write(&header, second.data()), 0);
    EXPECT_EQ(get("save/Franchise.FRA"), second);

    // Names that would leave the save folder, or none at all, are refused.
    for (const char* name : {"../escape.SEA", "sub\\x.SEA", "", ".."}) {
        SCOPED_TRACE(name);
        initsaveheader(&header, name, 0);
        // One byte of valid data, so that the name is the only reason to refuse the write.
        header.imagesize = 1;
        EXPECT_EQ(SAVEDIR_write(&header, "x"), 2);
    }
    EXPECT_FALSE(fs::exists(root / "escape.SEA"));
    initsaveheader(&header, nullptr, 0);
    EXPECT_STREQ(header.fullname, "");
    EXPECT_EQ(SAVEDIR_write(nullptr, "x"), 2);

    // A save folder that cannot be made.
    put("blocked", "a file");
    // "blocked" is a file, so no folder can be created beneath it. The write must fail and leave
    // that file as it was.
    SAVEDIR_setpath((base + "blocked/save").c_str());
    initsaveheader(&header, "x.SEA", 0);
    header.imagesize = 1;
    EXPECT_EQ(SAVEDIR_write(&header, "x"), 2);
    EXPECT_EQ(get("blocked"), "a file");
}

}  // namespace

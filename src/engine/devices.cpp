/*
 * Maps numbered root paths, search lists and file records onto platform files, and looks after the
 * save folder. DEV_init has to run first: it sizes the tables whose indices serve as path, list
 * and file numbers, and the open calls turn those numbers into full names. Finding the volume,
 * opening, closing and writing run through withretry, which shares one retry switch between calls
 * and sends a failure to DEV_retryprompt. The SAVEDIR functions stand apart from the tables: they
 * work on one folder, computed on first use, and report failures without prompting.
 */
#include "engine/devices.h"

#include "engine/app.h"
#include "engine/debug.h"
#include "engine/launch.h"
#include "engine/mainloop.h"
#include "engine/memory.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/thread.h"
#include "platform/window.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr uint8_t NOPATH = 255;  // a free search-list entry, or a free open-file record
constexpr const char* DISCLABEL = "TOLVAR00";
constexpr const char* BOXCAPTION = "Tolvar Football Error";
constexpr const char GAMECODE[4] = {'R', 'T', '4', 'Q'};
constexpr const char MAKERCODE[2] = {'T', 'V'};

// The index of an entry in rootpaths is the path number that callers hold.
struct RootPath {
    std::string text;
    bool inuse;
};

struct SearchList {
    std::vector<uint8_t> paths;  // NOPATH = empty entry
    bool inuse;
};

// One open file. The path field alone decides whether the record is taken, so it has to be reset
// when the file is closed.
struct DevFile {
    std::string fullname;
    int handle;          // -1 = none
    uint8_t path;        // NOPATH = the record is free
    uint32_t size;
    uint32_t position;
    uint32_t access;
    uint32_t creation;
    uint32_t inuse;
    std::mutex lock;     // held by writes
};

}  // namespace

static std::string programfolder;  // with its trailing '/'
static std::string discfolder;     // the folder standing in for the disc, with its trailing '/'
static std::string discroot;       // discfolder once the disc was found, else empty
static std::atomic<bool> retryswitch{false};
// Set to 1 while a prompt is up, so that a second failure meanwhile is recognised.
static std::atomic<int> promptactive{0};
static std::atomic<int> promptresult{0};
static RetryPromptRoutine screenprompt;

static std::vector<RootPath> rootpaths;
static std::vector<SearchList> searchlists;
// A plain array rather than a vector: the mutex makes DevFile neither copyable nor movable, so the
// records stay where DEV_init allocates them.
static std::unique_ptr<DevFile[]> openfiles;
static uint32_t openfilecount;

static std::string savefolder;
static bool savefolderknown;

// ---- names ----

static bool isseparator(char c) { return c == '\\' || c == '/'; }

// An empty folder stays empty; adding '/' would turn it into the root folder.
static std::string withseparator(std::string folder) {
    if (!folder.empty() && !isseparator(folder.back())) folder += '/';
    return folder;
}

// Joins a root and a name; a doubled separator (at the join or inside) becomes one.
static std::string joinname(const std::string& root, const char* name) {
    std::string joined = root + (name ? name : "");
    std::string out;
    out.reserve(joined.size());
    for (char c : joined) {
        // The first separator of a run is the one kept: "data/" joined with "\maps//x" gives
        // "data/maps/x". Single backslashes are not converted.
        if (isseparator(c) && !out.empty() && isseparator(out.back())) continue;
        out += c;
    }
    return out;
}

// The absolute, normalised form of a path with '/' separators, for comparing folders.
static std::string normalpath(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(PLAT_resolvepath(path), error);
    if (error) return PLAT_resolvepath(path);
    // Normalising works on the text alone: "." and ".." are folded without asking the file system,
    // so the path need not exist.
    return absolute.lexically_normal().string();
}

static char* arenacopy(const std::string& text) {
    // One byte more than the text, for the terminator that the copy below includes. The result is
    // null when the arena has no room.
    auto* copy = static_cast<char*>(MEM_alloc(0, static_cast<uint32_t>(text.size() + 1)));
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Files under the disc folder are on the "CD-ROM"; everything else is a fixed disk.
static int devicekindof(const std::string& path) {
    if (discfolder.empty()) return DEVKIND_FIXED;
    // The separator at the end keeps neighbours apart: with the disc at "/g/data/", "/g/data2/x"
    // does not match. The second half of the test below lets "/g/data" itself, written without its
    // separator, still count as the disc.
    std::string disc = withseparator(normalpath(discfolder));
    std::string file = normalpath(path);
    if (file.compare(0, disc.size(), disc) == 0 || withseparator(file) == disc) return DEVKIND_CDROM;
    return DEVKIND_FIXED;
}

// For the line "/my games/run" -x with the path in quotation marks, the word keeps its space and
// the result is "/my games/". A quotation mark that is never closed takes in the rest of the line.
std::string DEV_commandfolder(const char* commandline) {
    if (!commandline) return {};
    const char* p = commandline;
    while (*p == ' ' || *p == '\t') ++p;
    std::string word;
    if (*p == '"') {
        ++p;
        while (*p && *p != '"') word += *p++;
    } else {
        while (*p && *p != ' ' && *p != '\t') word += *p++;
    }
    if (word.empty() || word[0] == '-') return {};
    size_t last = word.find_last_of("\\/");
    // A bare program name tells nothing about its folder; the empty result makes findprogramfolder
    // ask the system instead.
    if (last == std::string::npos) return {};
    return word.substr(0, last + 1);
}

static std::string findprogramfolder() {
    std::string folder = DEV_commandfolder(APP_commandline());
    if (folder.empty()) return withseparator(PLAT_programfolder());
    // Relative to the folder the program was started from; kept absolute so that nothing depends on
    // the current folder later.
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(PLAT_resolvepath(folder), error);
    if (error) return withseparator(PLAT_resolvepath(folder));
    return withseparator(absolute.lexically_normal().string());
}

// ---- retry prompt ----

static const char* promptmessage(int devicekind, int error) {
    if (error == DEV_ERR_MEMORY) return "Insufficient Memory To Run Tolvar Football!";
    // For the disc every error except lack of memory gives this one text, so the codes below
    // matter for fixed disks only.
    if (devicekind == DEVKIND_CDROM) return "Unable To Access The Tolvar Football CD!";
    switch (error) {
    case DEV_ERR_MEDIA: return "Media Not Found In IO Device!";
    case DEV_ERR_OPEN: return "Unable To Open File!";
    case DEV_ERR_CLOSE: return "Unable To Close File!";
    case DEV_ERR_DELETE: return "Unable To Delete File!";
    case DEV_ERR_READ: return "Unable To Read From Device!";
    case DEV_ERR_WRITE: return "Unable To Write To Device!";
    case DEV_ERR_SEEK: return "Unable To Seek On Device!";
    default: return "An IO error has occured!";
    }
}

// Runs the system box on a thread of its own; the button pressed travels back as the thread's
// return value, which DEV_retryprompt collects by joining.
static uint32_t boxthread(void* arg) {
    int answer = PLAT_messagebox(static_cast<const char*>(arg), BOXCAPTION,
                                 PLAT_MB_RETRYCANCEL | PLAT_MB_ICONSTOP | PLAT_MB_TOPMOST | PLAT_MB_SETFOREGROUND);
    if (!APP_isheadless()) PLAT_showwindow(PLAT_SHOW_MAXIMISED);
    return static_cast<uint32_t>(answer);
}

// Asks the user whether to try again and returns DEV_RETRY or DEV_CANCEL. The installed screen
// prompt goes first; the system box follows when there is none or it gives no usable answer.
int DEV_retryprompt(int devicekind, int error) {
    const char* message = promptmessage(devicekind, error);
    // The exchange tests and sets in one step, so of two threads failing together only one gets to
    // ask.
    if (promptactive.exchange(1) == 1) {
        // A device failure while the user is already being asked: nothing sensible is left to do.
        fatalerror("%s", message);
        return DEV_CANCEL;
    }

    int result = 0;
    if (screenprompt) {
        std::string capitals(message);
        for (char& c : capitals) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        result = screenprompt(capitals.c_str());
        // Any other value counts as "could not be shown" and leads to the system box.
        if (result != DEV_RETRY && result != DEV_CANCEL) result = 0;
    }
    if (result == 0) {
        // The loading thread's hook is called before the renderer's, and the two are called in
        // reverse order once the box is gone. Each hook may be unset.
        if (mainservices.pauseloadingthread) mainservices.pauseloadingthread(0);
        if (mainservices.suspendrender) mainservices.suspendrender();
        PlatThread* box = PLAT_startthread(boxthread, const_cast<char*>(message));
        if (box) {
            // The join waits for the answer; whatever is not the retry button counts as cancel.
            result = static_cast<int>(PLAT_jointhread(box)) == PLAT_IDRETRY ? DEV_RETRY : DEV_CANCEL;
        } else {
            fatalerror("%s", message);
            result = DEV_CANCEL;
        }
        if (mainservices.resumerender) mainservices.resumerender();
        if (mainservices.pauseloadingthread) mainservices.pauseloadingthread(1);
    }
    promptresult = result;
    // Cleared last, so that the next failure can prompt again.
    promptactive = 0;
    return result;
}

void DEV_setscreenprompt(RetryPromptRoutine routine) { screenprompt = routine; }

// Hands back the old setting so that a caller can turn the switch off for a while and then restore
// it.
bool DEV_setretryswitch(bool on) { return retryswitch.exchange(on); }

// Runs a device operation (a negative result is a device error) with the retry switch off, so
// that inner calls do not prompt; on failure with the switch on, asks the user and tries again
// while they choose retry, and stops the program when they cancel.
template <typename Operation>
static int withretry(int devicekind, Operation operation) {
    for (;;) {
        // The exchange remembers the setting and turns it off together. An operation that calls
        // another device function therefore gets its error back at once, and only the outermost
        // call prompts.
        bool on = retryswitch.exchange(false);
        int result = operation();
        // Put back before any prompt or return, so the caller's setting survives every way out of
        // the loop, and the next round reads it afresh.
        retryswitch = on;
        // Zero and positive results pass through as success, so operations have to report failure
        // as a negative number.
        if (result >= 0 || !on) return result;
        if (DEV_retryprompt(devicekind, result) == DEV_RETRY) continue;
        fatalerror(nullptr);
        // Reached only if fatalerror comes back; the caller then gets the device error.
        return result;
    }
}

// ---- start-up ----

int DEV_init(uint32_t paths, uint32_t lists, uint32_t files, uint32_t) {
    // Closes the files and empties the tables of an earlier DEV_init before new ones are built.
    DEV_shutdown();
    programfolder = findprogramfolder();
    // Absolute, so that a relative --data keeps meaning the folder it meant at launch.
    discfolder = withseparator(launchoptions.data.empty() ? programfolder + "data/" : normalpath(launchoptions.data));

    // Path numbers are stored in 8 bits and 255 marks an empty entry.
    rootpaths.assign(std::min<uint32_t>(paths, NOPATH), RootPath{{}, false});
    // List numbers are plain ints and have no such limit. With 300 paths requested above, 255
    // entries are made, numbered 0 to 254.
    searchlists.assign(lists, SearchList{{}, false});
    openfilecount = files;
    openfiles = std::make_unique<DevFile[]>(files);
    // make_unique zeroes the records, and a zero path would mean "in use under path 0"; each one
    // has to be marked free before the first open.
    for (uint32_t i = 0; i < files; ++i) {
        openfiles[i].handle = -1;
        openfiles[i].path = NOPATH;
    }

    // Off during the search, so that a missing disc leaves discroot empty without a prompt.
    // DEV_init still returns 0; callers learn of the missing disc from the empty getdiscpath.
    retryswitch = false;
    DEV_findvolume(DISCLABEL);
    retryswitch = true;
    return 0;
}

// Can be called before DEV_init or twice in a row: the count is then 0 and the loop touches no
// record. The program folder and the installed screen prompt are kept.
void DEV_shutdown() {
    for (uint32_t i = 0; i < openfilecount; ++i)
        if (openfiles[i].path != NOPATH && openfiles[i].handle >= 0) PLAT_close(openfiles[i].handle);
    openfiles.reset();
    openfilecount = 0;
    rootpaths.clear();
    searchlists.clear();
    discroot.clear();
    retryswitch = false;
    promptactive = 0;
}

// The pointer refers to the module's own string and holds until the next DEV_init replaces it.
const char* getdatapath() { return programfolder.c_str(); }

char* getdiscpath() { return arenacopy(discroot); }

static bool sameignoringcase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    // At the end of the shorter text both must have ended, so a mere prefix does not match.
    return *a == *b;
}

static int lookforvolume(const char* label) {
    if (!label || !sameignoringcase(label, DISCLABEL)) return DEV_NOMEDIA;
    if (discfolder.empty() || !PLAT_isdirectory(discfolder.c_str())) return DEV_NOMEDIA;
    // Set only on success. A later search that fails leaves the root found before, until
    // DEV_shutdown clears it.
    discroot = discfolder;
    return 0;
}

int DEV_findvolume(const char* label) {
    // DEV_NOMEDIA is 255, which withretry would take for success. The failure is therefore turned
    // into the negative DEV_ERR_MEDIA for the loop and back into DEV_NOMEDIA afterwards.
    int result = withretry(DEVKIND_CDROM, [&] { return lookforvolume(label) == 0 ? 0 : DEV_ERR_MEDIA; });
    return result == 0 ? 0 : DEV_NOMEDIA;
}

// ---- paths and search lists ----

int DEV_addpath(const char* path) {
    for (size_t i = 0; i < rootpaths.size(); ++i) {
        if (rootpaths[i].inuse) continue;
        // Paths are not compared: the same text added twice takes two numbers. An entry stays
        // taken until the tables are emptied.
        rootpaths[i] = RootPath{path ? path : "", true};
        return static_cast<int>(i);
    }
    dprint("DEV_addpath - NO FREE PATH\n");
    return -1;
}

int DEV_newsearchlist(uint32_t length) {
    for (size_t i = 0; i < searchlists.size(); ++i) {
        if (searchlists[i].inuse) continue;
        // The length is the list's fixed capacity; DEV_addtolist fills these empty entries and
        // never enlarges the list.
        searchlists[i].paths.assign(length, NOPATH);
        searchlists[i].inuse = true;
        return static_cast<int>(i);
    }
    dprint("DEV_newsearchlist - NO FREE LIST\n");
    return -1;
}

static bool validpath(int path) {
    return path >= 0 && static_cast<size_t>(path) < rootpaths.size() && rootpaths[static_cast<size_t>(path)].inuse;
}

static bool validlist(int list) {
    return list >= 0 && static_cast<size_t>(list) < searchlists.size() && searchlists[static_cast<size_t>(list)].inuse;
}

void DEV_addtolist(int list, int path) {
    if (!validlist(list) || !validpath(path)) {
        format_message("DEV_addtolist - BAD LIST %d OR PATH %d\n", list, path);
        return;
    }
    for (uint8_t& entry : searchlists[static_cast<size_t>(list)].paths) {
        if (entry != NOPATH) continue;
        // The narrowing loses nothing, as validpath has limited the number to 0 to 254. Entries
        // fill from the front, so the order of adding is the order of searching, and a path added
        // twice is searched twice.
        entry = static_cast<uint8_t>(path);
        return;
    }
    dprint("DEV_addtolist - LIST FULL\n");
}

// ---- open files ----

static uint32_t platmode(uint32_t access, uint32_t creation) {
    uint32_t mode = 0;
    if (access & DEV_ACCESS_READ) mode |= PLATFILE_READ;
    if (access & DEV_ACCESS_WRITE) mode |= PLATFILE_WRITE;
    // With neither access bit set, the file is opened for reading.
    if (mode == 0) mode = PLATFILE_READ;
    switch (creation) {
    case DEV_CREATE_NEW: mode |= PLATFILE_CREATE | PLATFILE_EXCLUSIVE; break;
    case DEV_CREATE_ALWAYS: mode |= PLATFILE_CREATE | PLATFILE_TRUNCATE; break;
    case DEV_OPEN_ALWAYS: mode |= PLATFILE_CREATE; break;
    case DEV_TRUNCATE_EXISTING: mode |= PLATFILE_TRUNCATE; break;
    // DEV_OPEN_EXISTING needs no extra flag and ends here, as does any unknown mode. As an
    // example, write access with DEV_CREATE_ALWAYS gives write, create and truncate.
    default: break;
    }
    return mode;
}

// A file number is good only while its record is taken; after DEV_close it is refused until
// another open reuses the record.
static bool validfile(int file) {
    return file >= 0 && static_cast<uint32_t>(file) < openfilecount &&
           openfiles[static_cast<uint32_t>(file)].path != NOPATH;
}

static int freefilerecord() {
    for (uint32_t i = 0; i < openfilecount; ++i)
        if (openfiles[i].path == NOPATH) return static_cast<int>(i);
    return -1;
}

// One attempt, without prompting: the record's index or a device error.
static int tryopen(int path, const char* name, uint32_t access, uint32_t creation) {
    // The record is found before the file is opened, so a full table cannot leave a handle behind
    // with nowhere to keep it.
    int record = freefilerecord();
    if (record < 0) return DEV_ERR_OPEN;
    std::string fullname = joinname(rootpaths[static_cast<size_t>(path)].text, name);
    int handle = PLAT_open(fullname.c_str(), platmode(access, creation));
    if (handle < 0) return DEV_ERR_OPEN;
    int64_t size = PLAT_filesize(handle);
    // The record is filled only once the open has succeeded; a failed attempt leaves it free for
    // the next path or retry.
    DevFile& file = openfiles[static_cast<uint32_t>(record)];
    file.fullname = fullname;
    file.handle = handle;
    file.path = static_cast<uint8_t>(path);
    // An unknown size becomes 0, and one beyond 32 bits becomes 4294967295.
    file.size = size > 0 ? static_cast<uint32_t>(std::min<int64_t>(size, UINT32_MAX)) : 0;
    // Writing starts at the front of the file whatever the creation mode, even when an existing
    // file keeps its contents.
    file.position = 0;
    file.access = access;
    file.creation = creation;
    file.inuse = 1;
    return record;
}

// Refusals that no retry can mend: a bad path number or a full table.
static bool refuseopen(const char* caller) {
    if (freefilerecord() >= 0) return false;
    format_message("%s - TOO MANY OPEN FILES\n", caller);
    return true;
}

int DEV_openfile(int path, const char* name, uint32_t access, uint32_t creation) {
    if (!validpath(path)) {
        format_message("DEV_openfile - BAD PATH %d\n", path);
        return DEV_ERR_OPEN;
    }
    if (refuseopen("DEV_openfile")) return DEV_ERR_OPEN;
    // The root path alone decides the kind, and with it the text of the prompt.
    int kind = devicekindof(rootpaths[static_cast<size_t>(path)].text);
    return withretry(kind, [&] { return tryopen(path, name, access, creation); });
}

// A list that reaches the disc reports its failures as the disc's: the file may be on it.
static int listkind(int list) {
    // One entry on the disc is enough, wherever it stands in the list.
    for (uint8_t path : searchlists[static_cast<size_t>(list)].paths)
        if (path != NOPATH && validpath(path) && devicekindof(rootpaths[path].text) == DEVKIND_CDROM)
            return DEVKIND_CDROM;
    return DEVKIND_FIXED;
}

// Tries the list's paths in order.
static int trylist(int list, const char* name, uint32_t access, uint32_t creation) {
    // The first path that opens wins. With a creating mode this can be a path where the file did
    // not exist, ahead of one further on that holds it.
    for (uint8_t path : searchlists[static_cast<size_t>(list)].paths) {
        if (path == NOPATH || !validpath(path)) continue;
        int result = tryopen(path, name, access, creation);
        if (result >= 0) return result;
    }
    return DEV_ERR_OPEN;
}

int DEV_opensearch(int list, const char* name, uint32_t access, uint32_t creation) {
    if (!validlist(list)) {
        format_message("DEV_opensearch - BAD LIST %d\n", list);
        return DEV_ERR_OPEN;
    }
    if (refuseopen("DEV_opensearch")) return DEV_ERR_OPEN;
    return withretry(listkind(list), [&] { return trylist(list, name, access, creation); });
}

// Searches every list in use, in the order of their numbers, as a single operation: the user is
// asked once after all of them have failed, not once per list.
int DEV_openany(const char* name, uint32_t access, uint32_t creation) {
    if (refuseopen("DEV_openany")) return DEV_ERR_OPEN;
    int kind = DEVKIND_FIXED;
    for (size_t list = 0; list < searchlists.size(); ++list)
        if (searchlists[list].inuse && listkind(static_cast<int>(list)) == DEVKIND_CDROM) kind = DEVKIND_CDROM;
    return withretry(kind, [&] {
        for (size_t list = 0; list < searchlists.size(); ++list) {
            if (!searchlists[list].inuse) continue;
            int result = trylist(static_cast<int>(list), name, access, creation);
            if (result >= 0) return result;
        }
        // The cast makes both returns of the lambda an int; the bare enumerator would have a
        // different type, and the return type could not be deduced.
        return static_cast<int>(DEV_ERR_OPEN);
    });
}

int DEV_close(int file) {
    if (!validfile(file)) {
        format_message("DEV_close - BAD FILE %d\n", file);
        return DEV_ERR_CLOSE;
    }
    DevFile& record = openfiles[static_cast<uint32_t>(file)];
    int kind = devicekindof(record.fullname);
    // If the first attempt reports an error and the user chooses retry, the second finds the
    // handle at -1 and returns 0, so DEV_close then succeeds.
    int result = withretry(kind, [&] {
        // The system releases the handle even when closing reports an error, so it is never
        // closed twice; a retry then finds it closed.
        if (record.handle < 0) return 0;
        bool closed = PLAT_close(record.handle);
        record.handle = -1;
        return closed ? 0 : static_cast<int>(DEV_ERR_CLOSE);
    });
    // The record is freed even when closing failed, so the number must not be used again after
    // DEV_close, whatever it returned.
    record.fullname.clear();
    record.handle = -1;
    record.path = NOPATH;
    record.inuse = 0;
    return result < 0 ? result : 0;
}

// Appends at the record's own position, which starts at 0 and moves only here. Null data is
// accepted when count is 0.
int DEV_write(int file, const void* data, uint32_t count) {
    if (!validfile(file) || (!data && count != 0)) {
        format_message("DEV_write - BAD FILE %d\n", file);
        return DEV_ERR_WRITE;
    }
    DevFile& record = openfiles[static_cast<uint32_t>(file)];
    // Keeps the range check, the write and the advance together, so that two threads writing to
    // one file get separate stretches of it. It stays held while the user is being asked.
    std::lock_guard<std::mutex> hold(record.lock);
    return withretry(devicekindof(record.fullname), [&] {
        // Sizes and positions are 32-bit: a write past 4 GB cannot be placed.
        if (static_cast<uint64_t>(record.position) + count > UINT32_MAX) return static_cast<int>(DEV_ERR_SEEK);
        int64_t written = PLAT_pwrite(record.handle, data, count, record.position);
        // A short write counts as a failure. The position has not moved, so a retry writes the
        // same bytes to the same place, over whatever part had arrived.
        if (written != static_cast<int64_t>(count)) return static_cast<int>(DEV_ERR_WRITE);
        record.position += count;
        record.size = std::max(record.size, record.position);
        // Counts above INT32_MAX are capped because they would turn negative as an int, and
        // withretry would take a finished write for an error.
        return static_cast<int>(std::min<uint32_t>(count, INT32_MAX));
    });
}

// The copy belongs to the caller; null means a bad file number or no room in the arena.
char* DEV_filename(int file) {
    if (!validfile(file)) return nullptr;
    return arenacopy(openfiles[static_cast<uint32_t>(file)].fullname);
}

// The size noted at opening, raised by writes that go past it; the file system is not asked again.
// A bad number gives 0, the same as an empty file.
uint32_t DEV_filesize(int file) {
    if (!validfile(file)) return 0;
    return openfiles[static_cast<uint32_t>(file)].size;
}

// '*' and '?' wildcards, ignoring case as the game's file names do.
static bool wildcardmatch(const char* pattern, const char* name) {
    // On a mismatch the match goes back to the latest '*' and lets it swallow one more character.
    // With "*.tga" and "a.b.tga", the first '.' matches but 'b' does not fit 't', so the star
    // grows until the second '.' fits.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' ||
                   std::tolower(static_cast<unsigned char>(*pattern)) == std::tolower(static_cast<unsigned char>(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // Any stars left over have matched nothing; other characters left in the pattern mean the name
    // was too short.
    return *pattern == 0;
}

// Returns the number of matches, not of names stored: with capacity 10 and 25 matches the result
// is 25. Null names only counts. A file present under two searched paths appears twice.
int DEV_findfiles(const char* pattern, char (*names)[240], uint32_t capacity) {
    if (!pattern) return 0;
    uint32_t found = 0;
    for (const SearchList& list : searchlists) {
        if (!list.inuse) continue;
        for (uint8_t path : list.paths) {
            if (path == NOPATH || !validpath(path)) continue;
            std::string full = joinname(rootpaths[path].text, pattern);
            size_t last = full.find_last_of("\\/");
            std::string folder = last == std::string::npos ? std::string(".") : full.substr(0, last + 1);
            std::string namepattern = last == std::string::npos ? full : full.substr(last + 1);
            std::vector<PlatDirEntry> entries;
            // A folder that cannot be listed is passed over, so a search path need not exist.
            if (!PLAT_listdir(folder.c_str(), &entries)) continue;
            for (const PlatDirEntry& entry : entries) {
                if (entry.directory || !wildcardmatch(namepattern.c_str(), entry.name.c_str())) continue;
                if (names && found < capacity) {
                    std::strncpy(names[found], entry.name.c_str(), 239);
                    // strncpy writes no terminator when the name fills all 239 characters, so the
                    // last byte is set by hand.
                    names[found][239] = 0;
                }
                ++found;
            }
        }
    }
    return static_cast<int>(found);
}

// ---- save folder ----

std::string SAVEDIR_choosefolder(const char* programfolder, bool programwritable, const char* xdgdatahome,
                                 const char* home) {
    // The candidates are tried from best to last. Each result ends in '/', so a file name can be
    // added directly.
    if (programwritable && programfolder && *programfolder) return withseparator(programfolder) + "save/";
    // Only an absolute XDG_DATA_HOME is taken; a relative one is ignored and the home folder is
    // tried.
    if (xdgdatahome && *xdgdatahome == '/') return withseparator(xdgdatahome) + "tolvar/save/";
    if (home && *home) return withseparator(home) + ".local/share/tolvar/save/";
    // Nowhere better: the folder beside the program, which the first write will report as failing.
    return withseparator(programfolder ? programfolder : "") + "save/";
}

static std::string computesavefolder() {
    const char* override = std::getenv("TOLVAR_SAVEDIR");
    if (override && *override) return withseparator(override);
    std::string program = withseparator(PLAT_programfolder());
    std::string beside = program + "save/";
    // An existing "save/" is tested itself, as its permissions may differ from its parent's.
    // Without one, the program folder must be writable for it to be created there.
    bool writable = PLAT_isdirectory(beside.c_str()) ? PLAT_writable(beside.c_str()) : PLAT_writable(program.c_str());
    return SAVEDIR_choosefolder(program.c_str(), writable, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

// The pointer stays good until SAVEDIR_setpath replaces the string.
const char* SAVEDIR_path() {
    if (!savefolderknown) {
        savefolder = computesavefolder();
        savefolderknown = true;
    }
    return savefolder.c_str();
}

void SAVEDIR_setpath(const char* folder) {
    savefolderknown = folder != nullptr;
    savefolder = folder ? withseparator(folder) : std::string();
}

// The save folder need not exist before the first write: its space is that of the nearest
// folder above it that does.
static bool savefreebytes(uint64_t* bytes) {
    std::string folder = PLAT_resolvepath(SAVEDIR_path());
    for (;;) {
        if (folder.empty()) return PLAT_freespace(".", bytes);
        if (PLAT_isdirectory(folder.c_str())) return PLAT_freespace(folder.c_str(), bytes);
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        // Each round drops the last part: "/a/b/save/" becomes "/a/b/", then "/a/". A relative
        // path runs out of parts and is measured at ".", while a root that is not a folder ends
        // the search as a failure instead of looping.
        size_t last = folder.rfind('/');
        if (last == std::string::npos) folder.clear();
        else if (folder.size() == 1) return false;
        else folder.resize(last + 1);
    }
}

bool SAVEDIR_freespace(int, uint32_t* kilobytes) {
    uint64_t bytes = 0;
    if (!savefreebytes(&bytes)) return false;
    // Shifting by 10 turns bytes into whole kilobytes, rounding down; larger amounts stop at the
    // 32-bit maximum.
    if (kilobytes) *kilobytes = static_cast<uint32_t>(std::min<uint64_t>(bytes >> 10, UINT32_MAX));
    return true;
}

// Gives 2 when the free space cannot be found, 4 when less than 8 KB is free, else 0. The unit
// makes no difference, as there is a single save folder.
int SAVEDIR_status(int unit) {
    uint32_t kilobytes = 0;
    if (!SAVEDIR_freespace(unit, &kilobytes)) return 2;
    return kilobytes >= 8 ? 0 : 4;
}

int SAVEDIR_statuswrite(int unit) { return SAVEDIR_status(unit); }

// A text field that may lack its terminator.
static std::string fieldtext(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// Save files are plain names inside the save folder: no separators, nothing that leaves it.
static bool plainname(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/") == std::string::npos;
}

// Builds the full path from the two fields of an entry; an empty result means the name was
// refused, which callers turn into 2.
static std::string entrypath(const char* name, const char* extension) {
    std::string base = fieldtext(name, 256);
    std::string ext = fieldtext(extension, 256);
    std::string file = ext.empty() ? base : base + "." + ext;
    // The check runs on the joined name, since harmless parts can combine badly: an empty base
    // with the extension "." gives "..".
    if (!plainname(file)) return {};
    return SAVEDIR_path() + file;
}

int SAVEDIR_read(const SaveDirEntry* entry, void* buffer, uint32_t count, uint32_t* got) {
    // Cleared before any check, so it reads 0 after every failure.
    if (got) *got = 0;
    if (!entry || (!buffer && count != 0)) return 2;
    std::string path = entrypath(entry->name, entry->extension);
    if (path.empty()) return 2;
    int fd = PLAT_open(path.c_str(), PLATFILE_READ);
    if (fd < 0) return 2;
    int64_t read = PLAT_pread(fd, buffer, count, 0);
    PLAT_close(fd);
    if (read < 0) return 2;
    // A file shorter than count is still a success; *got tells how much of the buffer is filled.
    if (got) *got = static_cast<uint32_t>(read);
    return 0;
}

int SAVEDIR_write(const SaveFileHeader* header, const void* image, bool owneronly) {
    // The bytes come from the image argument, with the header supplying the length and the name.
    // The header's own image pointer is not used.
    if (!header || (!image && header->imagesize != 0)) return 2;
    std::string name = fieldtext(header->fullname, sizeof header->fullname);
    if (!plainname(name)) return 2;
    const char* folder = SAVEDIR_path();
    // The folder is created here, on the first write, and not when its path is computed.
    if (!PLAT_isdirectory(folder) && !PLAT_makedirs(folder)) return 2;
    return PLAT_writefilesafely((folder + name).c_str(), image, header->imagesize, owneronly) ? 0 : 2;
}

int SAVEDIR_delete(const SaveDirEntry* entry) {
    if (!entry) return 2;
    // Deleting goes by the copied name fields while reading uses the first pair, so a caller that
    // changes an entry has to know which pair counts.
    std::string path = entrypath(entry->namecopy, entry->extensioncopy);
    if (path.empty()) return 2;
    return PLAT_delete(path.c_str()) ? 0 : 2;
}

// Clears the whole field and copies at most size - 1 bytes, so the text is terminated and no old
// bytes remain behind it.
static void copyfield(char* field, size_t size, const std::string& text) {
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

int SAVEDIR_list(int unit, uint32_t* freekilobytes, uint32_t* count, SaveDirEntry** listing) {
    if (count) *count = 0;
    if (listing) *listing = nullptr;
    uint32_t kilobytes = 0;
    if (!SAVEDIR_freespace(unit, &kilobytes)) return 2;
    if (freekilobytes) *freekilobytes = kilobytes;

    std::vector<PlatDirEntry> entries;
    const char* folder = SAVEDIR_path();
    if (PLAT_isdirectory(folder)) {
        if (!PLAT_listdir(folder, &entries)) return 2;
    } else {
        // Without its trailing separators the path names the entry itself, so a plain file in that
        // place can be noticed.
        std::string bare(folder);
        while (bare.size() > 1 && isseparator(bare.back())) bare.pop_back();
        if (PLAT_exists(bare.c_str())) return 2;  // something else stands where the folder belongs
    }
    // Not created yet: an empty listing.
    std::erase_if(entries, [](const PlatDirEntry& entry) {
        // The fields hold 255 characters and a terminator; a longer name would be cut and no
        // longer lead back to its file.
        return entry.directory || entry.name == "." || entry.name == ".." || entry.name.size() > 255;
    });
    // An empty folder is a success with count 0 and a null listing, so there is no block to
    // release.
    if (entries.empty()) return 0;

    auto* table = static_cast<SaveDirEntry*>(MEM_alloc(0, static_cast<uint32_t>(entries.size() * sizeof(SaveDirEntry))));
    if (!table) return 2;
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& file = entries[i].name;
        // The split is at the first dot: "slot.a.b" gives "slot" and "a.b", and ".x" gives an
        // empty name and "x". entrypath puts the dot back when it joins them.
        size_t dot = file.find('.');
        std::string name = dot == std::string::npos ? file : file.substr(0, dot);
        std::string extension = dot == std::string::npos ? std::string() : file.substr(dot + 1);
        SaveDirEntry& entry = table[i];
        std::memcpy(entry.gamecode, GAMECODE, sizeof entry.gamecode);
        std::memcpy(entry.makercode, MAKERCODE, sizeof entry.makercode);
        copyfield(entry.name, sizeof entry.name, name);
        copyfield(entry.extension, sizeof entry.extension, extension);
        copyfield(entry.namecopy, sizeof entry.namecopy, name);
        copyfield(entry.extensioncopy, sizeof entry.extensioncopy, extension);
        // The entry's place in this listing; it can differ the next time the folder is listed.
        entry.index = static_cast<uint32_t>(i);
        entry.size = static_cast<uint32_t>(std::min<uint64_t>(entries[i].size, UINT32_MAX));
        copyfield(entry.fullname, sizeof entry.fullname, file);
    }
    // Set only after the table is complete, so a failed allocation leaves the count at 0.
    if (count) *count = static_cast<uint32_t>(entries.size());
    if (listing)
        *listing = table;
    else
        MEM_free(0, table);
    return 0;
}

void initsaveheader(SaveFileHeader* header, const char* name, uint16_t kind) {
    if (!header) return;
    // Everything not set below stays zero, including the image fields that SAVE_pack fills in
    // later.
    std::memset(header, 0, sizeof *header);
    header->kind = kind;
    if (name) copyfield(header->fullname, sizeof header->fullname, name);
    // The two codes fill their fields exactly and carry no terminator, so they must not be read as
    // C strings.
    std::memcpy(header->makercode, MAKERCODE, sizeof header->makercode);
    std::memcpy(header->gamecode, GAMECODE, sizeof header->gamecode);
}

uint32_t blocks8k(uint32_t size) { return (size >> 13) + ((size & 0xE000u) != 0 ? 1u : 0u); }

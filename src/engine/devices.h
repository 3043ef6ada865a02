// The device manager: where files are. The program folder, the data disc (a folder standing in for
// the disc labelled "TOLVAR00"), numbered root paths and search lists, files opened under them with
// a retry prompt on failure, and the save folder with its listing, reads, writes and free space.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Results of the device calls.
enum : int {
    DEV_ERR_MEMORY = -3,
    DEV_ERR_MEDIA = -2,
    DEV_ERR_OPEN = -10,
    DEV_ERR_CLOSE = -11,
    DEV_ERR_DELETE = -12,
    DEV_ERR_READ = -20,
    DEV_ERR_WRITE = -21,
    DEV_ERR_SEEK = -24,
};
enum : int { DEVKIND_CDROM = 5 };
enum : int { DEVKIND_FIXED = 3 };
enum : int { DEV_RETRY = 4, DEV_CANCEL = 2 };
// DEV_findvolume: 0 found; 255 the disc folder is missing or holds another label.
enum : int { DEV_NOVOLUME = 254, DEV_NOMEDIA = 255 };

// Access and creation modes of DEV_openfile and its kin (the usual system numbers).
enum : uint32_t {
    DEV_ACCESS_READ = 0x80000000u,
    DEV_ACCESS_WRITE = 0x40000000u,
};
enum : uint32_t {
    DEV_CREATE_NEW = 1,        // fails when the file exists
    DEV_CREATE_ALWAYS = 2,     // creates or empties
    DEV_OPEN_EXISTING = 3,
    DEV_OPEN_ALWAYS = 4,       // opens or creates
    DEV_TRUNCATE_EXISTING = 5,
};

// Takes the program folder from the program path at the start of the command line (or the
// system's, when the line names no folder), finds the data disc without prompting and turns the
// retry switch on. The current folder is left alone: callers build names on getdatapath().
int DEV_init(uint32_t paths, uint32_t searchlists, uint32_t openfiles, uint32_t drives);
// The folder part of the command line's program path, with its trailing separator: the first word
// (a quoted one without its quotation marks) up to and including its last '\' or '/'. Empty when
// the word has no folder part or is an option.
std::string DEV_commandfolder(const char* commandline);
// The retry switch: on, a failing device call prompts and, when cancelled, stops the program.
// Returns the previous setting.
bool DEV_setretryswitch(bool on);
void DEV_shutdown();
const char* getdatapath();
// A new arena copy of the data disc's root; empty when not found.
char* getdiscpath();
int DEV_findvolume(const char* label);
int DEV_addpath(const char* path);
int DEV_newsearchlist(uint32_t length);
void DEV_addtolist(int list, int path);
int DEV_openfile(int path, const char* name, uint32_t access, uint32_t creation);
int DEV_opensearch(int list, const char* name, uint32_t access, uint32_t creation);
int DEV_openany(const char* name, uint32_t access, uint32_t creation);
int DEV_close(int file);
int DEV_write(int file, const void* data, uint32_t count);
char* DEV_filename(int file);
uint32_t DEV_filesize(int file);
int DEV_findfiles(const char* pattern, char (*names)[240], uint32_t capacity);
int DEV_retryprompt(int devicekind, int error);

// The on-screen retry prompt of the interface, when one is up: returns DEV_RETRY or DEV_CANCEL, or
// 0 when no screen can show it (then the system box is used). Installed by the interface; the
// message comes in capitals.
using RetryPromptRoutine = int (*)(const char* message);
void DEV_setscreenprompt(RetryPromptRoutine routine);

// Save folder.
struct SaveDirEntry {
    char gamecode[4];   // "RT4Q"
    char makercode[2];
    char name[256];     // without extension
    char extension[256];  // all after the first ".": "a..b" has the extension ".b"
    char namecopy[256];
    char extensioncopy[256];
    uint32_t index;
    uint32_t size;
    char fullname[256]; // name "." extension
};

struct SaveFileHeader {
    uint32_t zero;
    uint16_t kind;           // SAVE_pack takes it as the slot number
    uint32_t imagesize;      // set by SAVE_pack
    const uint8_t* image;    // set by SAVE_pack
    char fullname[511];
    uint8_t kindbyte;        // set by SAVE_pack
    char makercode[2];
    char gamecode[4];
};

// The save folder, with its trailing separator, computed once: the environment's TOLVAR_SAVEDIR
// when set (tests and packaged installs), else "save/" beside the program when that can be written,
// else $XDG_DATA_HOME/tolvar/save/ (or ~/.local/share/tolvar/save/). Created on the first write.
const char* SAVEDIR_path();
// Tests: replaces the computed folder (null computes it again on the next call).
void SAVEDIR_setpath(const char* folder);
// The choice itself, without the environment override: `programwritable` tells whether "save/"
// beside the program can be used; xdgdatahome and home may be null or empty.
std::string SAVEDIR_choosefolder(const char* programfolder, bool programwritable, const char* xdgdatahome,
                                 const char* home);
bool SAVEDIR_freespace(int unit, uint32_t* kilobytes);
int SAVEDIR_status(int unit);
int SAVEDIR_statuswrite(int unit);
// Reads up to count bytes of the entry's file; the bytes read go to *got when given. 0, or 2.
int SAVEDIR_read(const SaveDirEntry* entry, void* buffer, uint32_t count, uint32_t* got);
// Writes the image safely (temporary name, flush, rename over the old file), owner-only when asked.
// 0, or 2.
int SAVEDIR_write(const SaveFileHeader* header, const void* image, bool owneronly = false);
int SAVEDIR_delete(const SaveDirEntry* entry);
// The listing is one arena block (MEM_free releases it). 0, or 2.
int SAVEDIR_list(int unit, uint32_t* freekilobytes, uint32_t* count, SaveDirEntry** listing);
void initsaveheader(SaveFileHeader* header, const char* name, uint16_t kind);
uint32_t blocks8k(uint32_t size);

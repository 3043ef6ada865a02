#include "league/startup.h"

#include "engine/debug.h"
#include "engine/devices.h"
#include "engine/savestore.h"

#include <cstring>

// PLACEHOLDER: no custom-team store or profiles yet.
void initcustomteams() {}
void freecustomteams() {}
void PROF_init() {}
void PROF_shutdown() {}

// The settings file: its name marks it whatever the extension; it is written with the settings
// kind's extension and the first file character.
static const char SETTINGSNAME[] = "TLVR2K SETTINGS";
static const char SETTINGSFILE[] = "TLVR2K SETTINGS.STG0";
static const char SETTINGSVERSION[6] = "V0.22";
// There is one save folder; the store starts on unit 0.
static constexpr int SETTINGSUNIT = 0;
static constexpr uint32_t CODEWORDS = 6;

static void writeversion() { SAVE_writeblock(SETTINGSVERSION, SAVE_settingsslot, "VERS"); }

// The default settings blocks: version, cleared secret codes, and the default records.
static void SAVE_applydefaults() {
    // PLACEHOLDER: no all-time records (STAT_storerecords) and no settings record (resetusersettings,
    // applyusersettings): "AREC" and "USET" stay zero.
    writeversion();
    const uint32_t codes[CODEWORDS] = {};
    SAVE_writeblock(codes, SAVE_settingsslot, "CODE");
}

void SAVE_loadsettings() {
    if (SAVE_settingsslot < 0) return;
    const SaveDirEntry* file = nullptr;
    if (SAVE_probe(SETTINGSUNIT) == 0) {
        uint32_t count = SAVE_list();
        for (uint32_t i = 0; i < count && !file; i++) {
            const SaveDirEntry* entry = SAVE_direntry(i);
            if (entry && std::strcmp(entry->name, SETTINGSNAME) == 0) file = entry;
        }
    }
    int result = file ? SAVE_readfile(&savelayout_settings, file, SAVE_settingsslot, 0) : 2;
    SAVE_freelist();
    if (result == 0) {
        // PLACEHOLDER: no settings record to take "USET" and the codes into (loadusersettings,
        // applyusersettings); only the version is written.
        writeversion();
        return;
    }
    if (file) dprint("SAVE_loadsettings - SETTINGS FILE REFUSED, DEFAULTS APPLIED\n");
    SAVE_applydefaults();
}

void SAVE_savesettings() {
    if (SAVE_settingsslot < 0 || SAVE_probe(SETTINGSUNIT) != 0) return;
    // PLACEHOLDER: no live settings record or secret codes to store as "USET" and "CODE"
    // (saveusersettings); only the version is written.
    writeversion();
    SaveFileHeader header;
    initsaveheader(&header, SETTINGSFILE, static_cast<uint16_t>(SAVE_settingsslot));
    if (SAVE_pack(&header, &savelayout_settings) != 0) dprint("SAVE_savesettings - SETTINGS FILE NOT WRITTEN\n");
}

#include "frontend/usersettings.h"

#include "audio/sound.h"
#include "engine/savestore.h"
#include "league/injuries.h"
#include "modes/codes.h"

#include <cstring>

// PLACEHOLDER: applying the record sets only the sound interface (no league options, injuries, menu
// track weights or coach mode yet), and no pause session records a practice control value. The
// record moves between memory and the settings slot's "USET" block; without a stored block it holds
// the defaults.

// Until then the player size reads normal (1) and the computer-AI sliders (bytes 21..30) neutral (5).
uint8_t usersettings[USERSETTINGS_SIZE] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                                           0, 0, 0, 0, 0, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};

uint16_t SalaryCapSetting = 1;

uint8_t USET_byte(int n) { return n >= 0 && n < USERSETTINGS_SIZE ? usersettings[n] : 0; }

int32_t getpausedcontrol() { return 0; }

void applyinjuryoption()
{
    if (USET_byte(USET_INJURIES))
        INJ_enable();
    else
        INJ_disable();
}

uint16_t USET_word(int n) { return uint16_t(USET_byte(n) | USET_byte(n + 1) << 8); }

void USET_setword(int n, uint16_t value)
{
    if (n < 0 || n + 1 >= USERSETTINGS_SIZE)
        return;
    usersettings[n] = uint8_t(value);
    usersettings[n + 1] = uint8_t(value >> 8);
}

static void setdefaults()
{
    // The defaults, field by field; the controller maps are empty (0xFF).
    std::memset(usersettings, 0, sizeof usersettings);
    USET_setword(0, 300);
    const uint8_t options[] = {1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 85, 0, 0, 1, 1};   // bytes 2..17
    std::memcpy(usersettings + 2, options, sizeof options);
    std::memset(usersettings + 20, 5, 11);                                             // sliders 18..35
    for (int id = 0; id < 19; id++)
        usersettings[36 + id] = id >= 10 && id <= 12 ? 7 : id == 18 ? 7 : 3;
    usersettings[55] = 1;
    const uint8_t usercamera[38] = {0, 0, 40, 1, 0, 0, 134, 0, 242, 4, 0, 0, 0, 0, 48, 1, 0, 0, 134,
                                    0, 142, 4, 0, 0, 0, 0, 48, 1, 0, 0, 144, 0, 142, 4, 0, 0, 0, 0};
    std::memcpy(usersettings + 57, usercamera, sizeof usercamera);
    const uint8_t more[] = {1, 1, 1, 2, 3, 70};                                        // bytes 95..100
    std::memcpy(usersettings + 95, more, sizeof more);
    USET_setword(101, 0xFFFF);
    const uint8_t channels[16] = {255, 31, 0, 0, 255, 95, 0, 0, 255, 159, 0, 0, 255, 223, 0, 0};
    std::memcpy(usersettings + 103, channels, sizeof channels);
    const uint8_t sound[] = {120, 127, 60, 0, 0, 1, 2, 0, 1, 1, 1, 1, 1, 1, 0, 255, 1, 1};   // bytes 119..136
    std::memcpy(usersettings + 119, sound, sizeof sound);
    USET_setword(137, 640);
    USET_setword(139, 480);
    USET_setword(141, 0xFFFF);
    std::memset(usersettings + 159, 0xFF, 16 * 416);
}

static constexpr uint32_t USETBLOCK_SIZE = 6832;

void USET_setdefaults() { setdefaults(); }

void resetusersettings() {
    setdefaults();
    // Reset settings lock the codes again, in memory too (not only in the stored item).
    CODE_reset();
    saveusersettings();
}

void loadusersettings() {
    uint8_t block[USETBLOCK_SIZE] = {};
    if (SAVE_settingsslot >= 0 && SAVE_readblock(block, SAVE_settingsslot, "USET"))
        std::memcpy(usersettings, block, sizeof usersettings);
    else
        setdefaults();
    CODE_load();
}

void applyusersettings() {
    SalaryCapSetting = USET_byte(USET_SALARYCAP);
    // The sound steps: the music file's volume, effect volume, quality (255 becomes the start-up
    // choice and is kept), output type, and the four speaker words handed to the sound interface for
    // its next start.
    setmusicfilevolume(usersettings[100]);
    SND_seteffectvolume(usersettings[119]);
    SND_setmode(usersettings[134]);
    if (usersettings[134] == 255) usersettings[134] = static_cast<uint8_t>(SND_outputmode());
    SND_setoutput(usersettings[122]);
    for (int n = 0; n < 4; n++)
        SND_setspeaker(n, int32_t(USET_word(103 + 4 * n) | uint32_t(USET_word(105 + 4 * n)) << 16));
}

void saveusersettings() {
    uint8_t block[USETBLOCK_SIZE] = {};
    std::memcpy(block, usersettings, sizeof usersettings);
    if (SAVE_settingsslot >= 0) SAVE_writeblock(block, SAVE_settingsslot, "USET");
    CODE_save();
}

// Arbitrary bytes as rasterizer calls (rasterizer_input.h): any states, downloads, layouts,
// strides, regions and floats, on the standard board or, by the first byte, a one-unit board with
// a small texture memory and an odd alignment. Under ASan and UBSan nothing may write outside the
// rasterizer's buffers or read outside its memories and the call's data. The standard board's
// texture memory is cut to 512 KB per unit so that a run stays short.
#include "rasterizer_input.h"

#include "platform/rasterizer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    RAST_resetfacts();
    RAST_setfact(RAST_FACT_TEXMEMORY, 0x80000);
    if (data[0] & 1) {
        RAST_setfact(RAST_FACT_TEXUNITS, 1);
        RAST_setfact(RAST_FACT_TEXMEMORY, 0x30000);
        RAST_setfact(RAST_FACT_ALIGNMENT, data[0] & 2 ? 16 : 3);
    }
    RAST_init();
    RASTCALLS_run(data + 1, size - 1);
    RAST_shutdown();
    return 0;
}

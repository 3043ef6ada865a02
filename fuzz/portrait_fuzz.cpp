// Portrait entries: any bytes of any size as a load leaves them in the display's portrait buffer,
// made into the portrait object and freed; entries larger than the buffer are refused.
#include "presentation/display.h"
#include "texturefuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FUZZ_starttextures(24u << 20, 1024, 0x400000);
    FUZZ_startimageobjects();
    DISP_allocbuffer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX) return 0;
    DISP_portraitrecord(data, uint32_t(size));
    DISP_endportrait();
    return 0;
}

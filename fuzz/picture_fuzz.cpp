// Picture records: an image object made from a record in memory (stored or packed), its textures
// cut and freed, whatever the record's sizes, bits and packed stream say. Input: a flags byte (bit 0
// forbids unpacking, bit 1 flips, bit 2 asks for its entry to be unpacked), then the record.
#include "render/imageobjects.h"
#include "texturefuzz.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FUZZ_starttextures(24u << 20, 1024, 0x400000);
    FUZZ_startimageobjects();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::vector<uint8_t> record(data + 1, data + size);
    ImageDecl decl{};
    decl.flags = IMAGEF_POINTER | ((data[0] & 1) ? IMAGEF_NOUNPACK : 0) | ((data[0] & 2) ? IMAGEF_FLIP : 0) |
                 ((data[0] & 4) ? IMAGEF_UNPACK : 0);
    decl.data = record.empty() ? nullptr : record.data();
    decl.datasize = uint32_t(record.size());
    if (ObjRecord* object = OBJ_createunlinked(OBJTYPE_IMAGE, &decl)) OBJ_destroyunlinked(object);
    return 0;
}

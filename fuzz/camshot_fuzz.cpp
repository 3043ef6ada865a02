// Arbitrary bytes as a camera shot record: placed with CAM_placeshot (checked) and, when taken, played
// by the scripted-shot mode for 600 ticks, one or two ticks a frame.
#include "engine/frameclock.h"
#include "presentation/cameras.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1u << 16) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    CameraRec camera{};
    CAM_alloc(&camera);
    if (!CAM_placeshot(&camera, bytes.data(), static_cast<uint32_t>(bytes.size()))) return 0;
    frameticks = 0;
    CAM_setmode(&camera, 0, CAMMODE_FLYOVER, 0);
    for (int ticks = 0; ticks < 600 && !(camera.flags & CAMF_SCRIPTENDED);) {
        frameticks = 1 + (ticks & 1);
        ticks += frameticks;
        CAM_viewcallback(nullptr, &camera);
    }
    CAM_free(&camera);
    frameticks = 0;
    return 0;
}

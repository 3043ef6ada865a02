// The network session's per-frame step.
#pragma once

// The frame step calls it before drawing and again at the end of the frame.
void NET_pump();

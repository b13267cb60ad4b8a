#pragma once
// The colour each frame of the show is cleared to. The shell clears with it; the effects own
// its value: the day effect sets the sky blue when it is built, the night effect fades it to
// black frame by frame. Window thread only.
#include "3deng_dx8/math/Color.h"

// Opaque white until an effect changes it. A change shows from the next frame on, since the
// frame has already been cleared when an effect draws.
extern Color ClearColor;

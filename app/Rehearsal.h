#pragma once
// A rehearsal of the show, run once before its clock starts: a few frames of the programme, chosen
// so that together they draw with every combination of draw states the show will use, played
// while the device sets draws up without rasterising them. A device that builds its programs and
// driver code at the first draw of a combination then has them all before the show, and no frame
// of the show waits for one.
//
// The frames are the times each effect chooses (Rehearsable), on the timeline by the effect's
// window in the programme. The rehearsal leaves no trace: afterwards every effect puts back its
// own state, the context what it remembers, the program-wide state (Rand, ClearColor) and the
// device's states (through a state block) are put back as they were, so the show draws exactly
// what it would have drawn without it. Window thread only.
#include "platform/d3d8/d3d8.h"

class GraphicsContext;
struct Programme;

// Switches the device's draw-without-rasterising mode; true when the device did. Set by the
// program that links a device able to do this (the OpenGL device's warm-up); the engine and the
// effects never see which device it is.
using DrawOnlySwitch = bool (*)(IDirect3DDevice8* device, bool on);

// Null (the default) leaves the rehearsal out.
void SetRehearsalSwitch(DrawOnlySwitch drawOnly);

// Plays the rehearsal frames of `programme` (built, not yet on a running timeline). Returns false,
// having done nothing, when no switch is set, no effect offers frames, or the device refuses the
// mode or the state block.
bool RehearseProgramme(GraphicsContext& context, const Programme& programme);

#pragma once
// Mesa's software rasteriser, seen from the contexts that use it.
#include <sys/types.h>

namespace d3d8gl {

// The current context draws on a software rasteriser (llvmpipe, softpipe, swrast).
bool SoftwareRenderer();

// The rasteriser's threads (named "llvmpipe-N" by Mesa, N counting from 0 in each context)
// share out the tiles of a frame and the frame ends when the slowest is done; two of them on
// one core while another core idles doubles the frame. Where the process may use no more
// cores than there are such threads, thread N gets core N of that set to itself. Every such
// thread also gets short time slices (ShortTimeSlices). Called once the current context has
// drawn or been made current, when its threads exist.
void KeepRasterThreadsApart();

// The rasteriser's threads keep every core busy while a frame is drawn, and a kernel that
// schedules by virtual deadlines (Linux 6.6 and later) lets a running thread finish its time
// slice, about 3 ms, before a thread that wakes may have its core: the thread that sleeps
// between frames, the one that waits to show a frame and the display server would each wake
// that late, and a frame that fits its 16.7 ms misses it. Asks for the shortest slice the
// kernel grants (0.1 ms) for thread `tid` (0: the calling thread), keeping its policy and
// nice value; the thread then takes its core within that once it wakes, and cedes it as soon.
// Kernels without slices of their own per thread ignore the request. Returns whether it was
// accepted.
bool ShortTimeSlices(pid_t tid = 0);

}  // namespace d3d8gl

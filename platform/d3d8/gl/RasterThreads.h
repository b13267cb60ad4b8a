#pragma once
// Mesa's software rasteriser, seen from the contexts that use it.

namespace d3d8gl {

// The current context draws on a software rasteriser (llvmpipe, softpipe, swrast).
bool SoftwareRenderer();

// The rasteriser's threads (named "llvmpipe-N" by Mesa, N counting from 0 in each context)
// share out the tiles of a frame and the frame ends when the slowest is done; two of them on
// one core while another core idles doubles the frame. Where the process may use no more
// cores than there are such threads, thread N gets core N of that set to itself. Called once
// the current context has drawn or been made current, when its threads exist.
void KeepRasterThreadsApart();

}  // namespace d3d8gl

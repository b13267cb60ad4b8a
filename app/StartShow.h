#pragma once
// The start-up sequence, run after the window exists and before the message loop.

// Creates the engine from "k3dinit.conf" in the working directory, fits the window to the
// configured resolution, hides the cursor, shows the loading picture once, builds the
// programme (both effects, from "data/"), starts the timeline, then the music, and last
// ShowClock. False after the "Fatal Error" box when the engine cannot be set up; incomplete show
// data stops the program through FatalError. With LUMARE_TIMINGS=1 in the environment the
// phases of start-up and their times go to standard error.
bool StartShow();

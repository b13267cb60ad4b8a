#pragma once
// The start-up sequence, run after the window exists and before the message loop.

// Creates the engine from "k3dinit.conf" in the working directory, fits the window to the
// configured resolution, hides the cursor, shows the loading picture once, builds the
// programme (both effects, from "data/"), starts the timeline, then the music, and last
// ShowClock. False after the "Fatal Error" box when the engine cannot be set up; incomplete show
// data stops the program through FatalError. With LUMARE_TIMINGS=1 in the environment the
// phases of start-up and their times go to standard error.
bool StartShow();

// The same start-up in steps, for a host that shows nothing drawn until it gets control back
// between them (a web page, whose canvas reaches the screen only after the call that drew it
// returns): the first step ends with the loading picture presented, the second builds and
// rehearses the programme, the last starts the timeline, the music and ShowClock. More: call
// again; Done: the show runs; Failed: after the "Fatal Error" box, and the next call starts over.
enum class StartUpStep { More, Done, Failed };
StartUpStep StartShowStep();

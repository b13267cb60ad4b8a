#pragma once
// The start-up sequence, run after the window exists and before the message loop.

// Creates the engine from "k3dinit.conf" in the working directory, fits the window to the
// configured resolution, hides the cursor, creates and starts the timeline and last starts
// ShowClock. False after the "Fatal Error" box when the engine cannot be set up.
bool StartShow();

#pragma once
// The shell's message loop.

// Mode 1 is the real-time loop: it takes every waiting message and, whenever the queue is
// empty, calls the idle callback (without ever waiting itself). Any other mode blocks until
// a message arrives. Returns the exit code carried by the quit message.
int RunMessageLoop(int mode);

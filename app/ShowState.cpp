/*
 * Defines the one show state and clock that start-up, frames and shutdown share.
 */
#include "app/ShowState.h"

ShowState Show;
Timer ShowClock;

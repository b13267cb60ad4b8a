#include "app/ShowState.h"

ShowState Show;
Timer ShowClock;
Color ClearColor(1.0f, 1.0f, 1.0f, 1.0f);

/*
 * Gives the shared clear colour its single definition and starting value.
 */
#include "parts/ClearColor.h"

Color ClearColor(1.0f, 1.0f, 1.0f, 1.0f);

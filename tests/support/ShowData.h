#pragma once
// A small show data folder for tests: both scene files with every item the effects look up, and
// tiny pictures, written with our own 3DS writer and image encoders. Items are plain triangles;
// paths have distinct, unevenly spaced keys, so that distance and raw parameter differ.
#include <string>
#include <vector>

// Writes data/tourta.3ds, data/orvennia.3ds, data/star.jpg, data/scroller.png,
// data/scroller_falloff.png, data/loading.jpg and the module data/ZEP-MOON.XM below the working directory. `without`
// names scene items to leave out ("Heart", "CPath2", "camera", "Starfield", ...).
void WriteShowData(const std::vector<std::string>& without = {});

#pragma once
// The inspector's two ways of showing a scene report: lines for people, JSON for programs.
#include <string>

#include "tools/inspect3ds/SceneReport.h"

std::string ReportText(const SceneReport& report);
// One JSON object; names are written byte for byte, bytes outside ASCII as \u00XX (Latin-1),
// so any name gives valid JSON. Non-finite numbers are written as null.
std::string ReportJson(const SceneReport& report);

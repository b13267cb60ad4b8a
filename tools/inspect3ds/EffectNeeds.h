#pragma once
// The inspector's side of the effects' needs: the names each effect looks up are the effects'
// own list (parts/EffectNeeds.h); here they are checked against a scene report.
#include <optional>
#include <string>
#include <vector>

#include "parts/EffectNeeds.h"
#include "tools/inspect3ds/SceneReport.h"

// "heart" or "scroller"; nothing for any other word.
std::optional<Effect> ParseEffect(const std::string& word);
const char* EffectName(Effect effect);

// What the report lacks for the effect, each as `object "Heart"`, `path "CPath2"` or `a camera`,
// in the order the effect needs them; empty when nothing is missing. Names are exact.
std::vector<std::string> MissingItems(const SceneReport& report, Effect effect);

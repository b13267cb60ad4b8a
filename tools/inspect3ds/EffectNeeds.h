#pragma once
// The scene items each effect of the show looks up by name. A file that lacks one of them
// loads without complaint and then breaks the effect, so the inspector checks them up front.
#include <optional>
#include <string>
#include <vector>

#include "tools/inspect3ds/SceneReport.h"

enum class Effect { Heart, Scroller };

// "heart" or "scroller"; nothing for any other word.
std::optional<Effect> ParseEffect(const std::string& word);
const char* EffectName(Effect effect);

// What the report lacks for the effect, each as `object "Heart"`, `path "CPath2"` or `a camera`,
// in the order the effect needs them; empty when nothing is missing. Names are exact.
std::vector<std::string> MissingItems(const SceneReport& report, Effect effect);

/*
 * Turns the words for effects into values and back, and checks a scene report by handing the other
 * MissingItems overload what it asks for: whether there is a camera, and lookups of objects and
 * paths by exact name.
 */
#include "tools/inspect3ds/EffectNeeds.h"

#include <algorithm>

namespace {

template <typename Item>
bool Has(const std::vector<Item>& items, const std::string& name) {
    return std::any_of(items.begin(), items.end(), [&](const Item& item) { return item.name == name; });
}

}  // namespace

std::optional<Effect> ParseEffect(const std::string& word) {
    if (word == "heart") return Effect::Heart;
    if (word == "scroller") return Effect::Scroller;
    return std::nullopt;
}

const char* EffectName(Effect effect) { return effect == Effect::Heart ? "heart" : "scroller"; }

std::vector<std::string> MissingItems(const SceneReport& report, Effect effect) {
    return MissingItems(
        effect, !report.cameras.empty(), [&](const std::string& name) { return Has(report.objects, name); },
        [&](const std::string& name) { return Has(report.paths, name); });
}

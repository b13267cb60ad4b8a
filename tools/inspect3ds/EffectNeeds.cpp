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
    std::vector<std::string> missing;
    auto needObject = [&](const char* name) {
        if (!Has(report.objects, name)) missing.push_back(std::string("object \"") + name + "\"");
    };
    auto needPath = [&](const char* name) {
        if (!Has(report.paths, name)) missing.push_back(std::string("path \"") + name + "\"");
    };
    if (effect == Effect::Heart) {
        // The effect flies the scene's first camera along two pairs of paths, spins the heart,
        // clothes the sphere in clouds, fades the text and sends fireworks up four paths.
        if (report.cameras.empty()) missing.push_back("a camera");
        for (const char* name : {"Sphere", "Heart", "Text"}) needObject(name);
        for (const char* name : {"Path01", "TargPath", "CPath2", "CTarg2", "PPath01", "PPath02", "PPath03", "PPath04"})
            needPath(name);
    } else {
        // The scroller takes three single mesh objects out of its file.
        for (const char* name : {"Plane01", "Orvennia", "Starfield"}) needObject(name);
    }
    return missing;
}

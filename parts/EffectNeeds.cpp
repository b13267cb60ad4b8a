#include "parts/EffectNeeds.h"

#include "3deng_dx8/FatalError.h"

const EffectNeeds& NeedsOf(Effect effect) {
    // The day effect flies the first camera along two pairs of paths, spins the heart, clothes the
    // sphere in clouds, fades the text and sends fireworks up four paths; the night effect takes
    // three single mesh objects out of its file.
    static const EffectNeeds heart{
        "data/tourta.3ds",
        true,
        {"Sphere", "Heart", "Text"},
        {"Path01", "TargPath", "CPath2", "CTarg2", "PPath01", "PPath02", "PPath03", "PPath04"},
    };
    static const EffectNeeds scroller{"data/orvennia.3ds", false, {"Plane01", "Orvennia", "Starfield"}, {}};
    return effect == Effect::Heart ? heart : scroller;
}

std::vector<std::string> MissingItems(Effect effect, bool hasCamera,
                                      const std::function<bool(const std::string&)>& hasObject,
                                      const std::function<bool(const std::string&)>& hasPath) {
    const EffectNeeds& needs = NeedsOf(effect);
    std::vector<std::string> missing;
    if (needs.camera && !hasCamera) missing.push_back("a camera");
    for (const char* name : needs.objects) {
        if (!hasObject(name)) missing.push_back(std::string("object \"") + name + "\"");
    }
    for (const char* name : needs.paths) {
        if (!hasPath(name)) missing.push_back(std::string("path \"") + name + "\"");
    }
    return missing;
}

void StopOnMissingItems(Effect effect, const std::vector<std::string>& missing) {
    if (missing.empty()) return;
    std::string condition = "the scene holds every item the effect needs; missing: ";
    for (std::size_t i = 0; i < missing.size(); ++i) condition += (i == 0 ? "" : ", ") + missing[i];
    FatalError(condition.c_str(), effect == Effect::Heart ? "HeartPart" : "ScrollerPart", NeedsOf(effect).file);
}

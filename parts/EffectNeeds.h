#pragma once
// The scene items each effect of the show looks up by name. A scene file that lacks one of them
// loads without complaint and would break the effect later, so the effects check them before the
// show starts and the scene inspector checks them up front. Names are exact (case-sensitive).
#include <functional>
#include <string>
#include <vector>

enum class Effect { Heart, Scroller };

struct EffectNeeds {
    const char* file;                  // the scene file, relative to the working directory
    bool camera;                       // the file's first camera is flown
    std::vector<const char*> objects;  // mesh objects
    std::vector<const char*> paths;    // face-less path objects
};

const EffectNeeds& NeedsOf(Effect effect);

// What a scene lacks for the effect, each as `object "Heart"`, `path "CPath2"` or `a camera`, in
// the order the effect needs them; empty when nothing is missing.
std::vector<std::string> MissingItems(Effect effect, bool hasCamera,
                                      const std::function<bool(const std::string&)>& hasObject,
                                      const std::function<bool(const std::string&)>& hasPath);

// Stops the program (through FatalError, naming the effect, the file and every item) when
// `missing` is not empty.
void StopOnMissingItems(Effect effect, const std::vector<std::string>& missing);

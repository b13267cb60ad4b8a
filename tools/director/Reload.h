#pragma once
// R: the show started again from the data as it is now, at the same place.
#include <string>
#include <vector>

#include "tools/director/Transport.h"

namespace director {

// `program` is the director's own executable (checked with --check-data, then started in
// place of this process with `startArguments` and the current time and settings).
void SetUpReload(const std::string& program, std::vector<std::string> startArguments);

// The command line that starts the director again where `now` stands.
std::vector<std::string> ReloadArguments(std::vector<std::string> startArguments, const Transport& now);

}  // namespace director

#pragma once
// Every picture of the show's data folder: the loading picture, the scroller and its mask,
// the firework sprite, and the maps the two scenes name. Each writes one file into `folder`.
#include <string>

class Typesetter;

void MakeLoadingPicture(const std::string& folder, Typesetter& type);
void MakeScroller(const std::string& folder, Typesetter& type);
void MakeScrollerFalloff(const std::string& folder);
void MakeSpriteStar(const std::string& folder);
void MakeNames(const std::string& folder, Typesetter& type);
void MakeFrosting(const std::string& folder);
void MakeMarble(const std::string& folder);
void MakeMeadow(const std::string& folder);
void MakeHills(const std::string& folder);
void MakeDayEnvironment(const std::string& folder);
void MakeNightEnvironment(const std::string& folder);
void MakeGold(const std::string& folder);
void MakeStarfield(const std::string& folder);

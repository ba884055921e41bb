#pragma once
// Another user who can write the temporary folder (one without the sticky bit) replacing a
// temporary file's name with a link to a file of ours the moment the program has made it. While a
// TPlantedLinks lives, every file made by mkstemps and its kin (linked into the test program from
// tests/PlantedLinks.cpp) has its name so replaced at once: whatever opens that name again reaches
// Target instead, and the test sees Target changed.
#include <string>

class TPlantedLinks {
public:
  explicit TPlantedLinks(std::string Target);
  ~TPlantedLinks();
  TPlantedLinks(const TPlantedLinks&) = delete;
  TPlantedLinks& operator=(const TPlantedLinks&) = delete;
  // How many names were replaced (none: the code under test made no temporary file this way).
  int Planted() const;
};

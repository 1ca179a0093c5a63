// The saver's six settings and the profile file that keeps them.
#pragma once

#include <cstdint>
#include <string>

struct SaverSettingsRecord {
  std::int16_t TimerInterval = 0;  // milliseconds between two ticks
  std::int16_t Columns = 0;        // puzzle grid
  std::int16_t Rows = 0;
  std::int16_t StepX = 0;          // pixels per step of a tile slide
  std::int16_t StepY = 0;
  std::int16_t Moves = 0;          // shuffle moves per cycle
  std::u16string IniPath;          // full path of the profile file
};

// The program-wide record.
extern SaverSettingsRecord SaverSettings;

// Reads the six settings from SaverSettings.IniPath, with defaults and ranges.
void LoadSettings();
// Writes the six settings as they stand to SaverSettings.IniPath.
void SaveSettings();

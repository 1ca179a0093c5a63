// The saver's six settings and the profile file that keeps them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct SaverSettingsRecord {
  std::int16_t TimerInterval = 0;  // milliseconds between two ticks
  std::int16_t Columns = 0;        // puzzle grid
  std::int16_t Rows = 0;
  std::int16_t StepX = 0;          // pixels per step of a tile slide
  std::int16_t StepY = 0;
  std::int16_t Moves = 0;          // shuffle moves per cycle
  // Full path of the profile file, where the settings are saved. Its
  // characters are the path's bytes read as the ANSI code page, so that the
  // library gets the very same bytes back whatever characters the
  // directory's name holds.
  std::u16string IniPath;
  // The profile the settings are read from while IniPath does not exist yet
  // (for an installed copy, the one beside the program gives the starting
  // values); empty: IniPath itself.
  std::u16string ReadIniPath;
};

// The program-wide record.
extern SaverSettingsRecord SaverSettings;

// The settings where the profile gives none: 10 ms, steps of 4 and 1 pixels,
// a grid of 8 x 5 and its 40 moves.
inline constexpr std::int16_t kDefaultInterval = 10;
inline constexpr std::int16_t kDefaultStepX = 4;
inline constexpr std::int16_t kDefaultStepY = 1;
inline constexpr std::int16_t kDefaultColumns = 8;
inline constexpr std::int16_t kDefaultRows = 5;
// What LoadSettings makes of a missing profile; IniPath empty.
SaverSettingsRecord DefaultSaverSettings();

// What LoadSettings leaves in the record, whatever the profile holds: the
// interval 1 ms or more (no upper limit: the timer takes any), the steps 1
// to 50 pixels, the grid 2 to 20 columns and rows, and 1 move or more. A
// value outside its range takes its default, never the nearer bound.
inline constexpr std::int16_t kIntervalMinimum = 1;
inline constexpr std::int16_t kStepMinimum = 1;
inline constexpr std::int16_t kStepMaximum = 50;
inline constexpr std::int16_t kGridMinimum = 2;
inline constexpr std::int16_t kGridMaximum = 20;

// Reads the six settings from SaverSettings.ReadIniPath, else IniPath, with
// defaults and ranges, through VEKGetIni of the library.
void LoadSettings();
// Writes the six settings as they stand to SaverSettings.IniPath, through
// VEKSetIni of the library, all of them or none: the writes go to a scratch
// copy of the profile (beside it where its folder takes new files), each
// result is checked, and the copy then takes the profile's place in one step.
// The profile's folder is made when it is missing. False when the settings
// could not be saved; the profile is then as it was.
[[nodiscard]] bool SaveSettings();
// What the user is told when SaveSettings fails: that none of the six
// settings was written, and where they were to go.
std::u16string NotSavedMessage(std::u16string_view iniPath);

// The same rules over any profile: read gives the text of a key in a section
// (empty when missing), write stores one and says whether it did.
using ProfileRead = std::function<std::u16string(std::u16string_view section,
                                                 std::u16string_view key)>;
using ProfileWrite = std::function<bool(std::u16string_view section, std::u16string_view key,
                                        std::u16string_view value)>;
void LoadSettingsFrom(SaverSettingsRecord& settings, const ProfileRead& read);
// The six writes in their order; stops at the first that fails and returns
// false.
bool SaveSettingsTo(const SaverSettingsRecord& settings, const ProfileWrite& write);

// Sections and keys of the profile file.
inline constexpr std::u16string_view kSectionMarquee = u"Anagrama";
inline constexpr std::u16string_view kSectionPuzzle = u"Puzle";
inline constexpr std::u16string_view kKeyInterval = u"Velocidad";
inline constexpr std::u16string_view kKeyStepX = u"Velocidad Horizontal";
inline constexpr std::u16string_view kKeyStepY = u"Velocidad Vertical";
inline constexpr std::u16string_view kKeyColumns = u"Ancho";
inline constexpr std::u16string_view kKeyRows = u"Alto";
inline constexpr std::u16string_view kKeyMoves = u"N\u00famero de Movimientos";

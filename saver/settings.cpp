/*
 * Keeps the saver's settings between a profile file and the program-wide record. LoadSettingsFrom
 * and SaveSettingsTo hold the rules over a pair of callbacks, so the same code serves the vekapi
 * library, a scratch copy and the empty profile that yields the defaults. The paths in the record
 * must be set before LoadSettings or SaveSettings runs, since both take the file from there. Text
 * crosses to the library as ANSI byte strings, each owned by a wrapper for the length of a call. A
 * save goes to a scratch copy first, and NotSavedMessage looks at the path again to tell the user
 * why it failed.
 */
#include "settings.h"

#include <limits>

#include "byte_string.h"
#include "number_reader.h"
#include "toolkit/system.h"
#include "toolkit/toolkit.h"

// Numbers stay 0 and paths empty until start-up fills in the paths and LoadSettings runs.
SaverSettingsRecord SaverSettings;

namespace {

using GetIniFunction = ByteString(TEZ_LIBRARY_CALL*)(ByteString section, ByteString key,
                                                     ByteString file);
using SetIniFunction = std::int32_t(TEZ_LIBRARY_CALL*)(ByteString section, ByteString key,
                                                       ByteString value, ByteString file);

// A byte string made from program text, freed when it goes.
class AnsiArgument {
 public:
  // The length is passed explicitly, so the byte string is as long as the converted text whatever
  // bytes it holds.
  explicit AnsiArgument(std::u16string_view text) {
    const std::string bytes = toolkit::ToAnsi(text);
    handle_ = SysAllocStringByteLen(bytes.data(), static_cast<unsigned int>(bytes.size()));
  }
  // A copy would hold the same handle, and the two destructors would free it twice.
  AnsiArgument(const AnsiArgument&) = delete;
  AnsiArgument& operator=(const AnsiArgument&) = delete;
  ~AnsiArgument() { SysFreeString(handle_); }
  ByteString get() const { return handle_; }
  std::u16string Text() const { return TakeText(handle_, false); }

  // The program text of a byte string; a result of the library is freed.
  static std::u16string TakeText(ByteString handle, bool release) {
    std::u16string text;
    // A null handle reads as the empty text. The length is counted in bytes, as the string holds
    // ANSI bytes and not 16-bit characters.
    if (handle != nullptr) {
      text = toolkit::FromAnsi(
          std::string_view(reinterpret_cast<const char*>(handle), SysStringByteLen(handle)));
    }
    if (release) SysFreeString(handle);
    return text;
  }

 private:
  ByteString handle_ = nullptr;
};

std::u16string ReadFromLibrary(std::u16string_view section, std::u16string_view key) {
  static auto getIni = reinterpret_cast<GetIniFunction>(toolkit::BindFunction(toolkit::Library::kVekapi, "VEKGetIni"));
  // A reference, not a copy: the assignment after the call changes whichever of the two paths was
  // chosen here.
  std::u16string& file =
      SaverSettings.ReadIniPath.empty() ? SaverSettings.IniPath : SaverSettings.ReadIniPath;
  AnsiArgument sectionArg(section);
  AnsiArgument keyArg(key);
  AnsiArgument fileArg(file);
  // The returned string belongs to the caller, so it is released once its text is taken; the three
  // arguments are freed by their own destructors.
  std::u16string value = AnsiArgument::TakeText(getIni(sectionArg.get(), keyArg.get(),
                                                       fileArg.get()), true);
  // The path is stored back as its bytes stand after the call. The library gets the handle by
  // value, so it can alter the bytes in place but not put another string there.
  file = fileArg.Text();
  return value;
}

// Bound at the first call: a library without it ends the program there,
// before anything is written.
SetIniFunction SetIni() {
  static auto setIni = reinterpret_cast<SetIniFunction>(
      toolkit::BindFunction(toolkit::Library::kVekapi, "VEKSetIni"));
  return setIni;
}

// One value into the profile file at path (its bytes); true when written.
bool WriteToLibrary(std::u16string_view section, std::u16string_view key,
                    std::u16string_view value, const std::string& path) {
  const SetIniFunction setIni = SetIni();
  AnsiArgument sectionArg(section);
  AnsiArgument keyArg(key);
  AnsiArgument valueArg(value);
  // The path arrives as bytes and is widened only because AnsiArgument takes program text; its
  // constructor turns it back into ANSI bytes.
  AnsiArgument fileArg(toolkit::FromAnsi(path));
  return setIni(sectionArg.get(), keyArg.get(), valueArg.get(), fileArg.get()) != 0;
}

}  // namespace

// Works in two passes. The first replaces only values below 1, the second applies the full ranges,
// and Moves is derived between them. A missing, unreadable or too large number arrives as 0 from
// ReadInt16 and so takes its default.
void LoadSettingsFrom(SaverSettingsRecord& s, const ProfileRead& read) {
  auto value = [&](std::u16string_view section, std::u16string_view key) {
    return ReadInt16(read(section, key));
  };
  s.TimerInterval = value(kSectionMarquee, kKeyInterval);
  if (s.TimerInterval < kIntervalMinimum) s.TimerInterval = kDefaultInterval;
  s.StepX = value(kSectionPuzzle, kKeyStepX);
  if (s.StepX < 1) s.StepX = kDefaultStepX;
  s.StepY = value(kSectionPuzzle, kKeyStepY);
  if (s.StepY < 1) s.StepY = kDefaultStepY;
  s.Columns = value(kSectionPuzzle, kKeyColumns);
  if (s.Columns < 1) s.Columns = kDefaultColumns;
  s.Rows = value(kSectionPuzzle, kKeyRows);
  if (s.Rows < 1) s.Rows = kDefaultRows;
  s.Moves = value(kSectionPuzzle, kKeyMoves);
  // With no usable Moves, a profile grid of 30 x 5 gives 150 moves, although the 30 columns then
  // fall back to 8. A grid of 200 x 200 gives 40000, kept at 32767.
  if (s.Moves < 1) {
    // The grid as read, before its ranges are applied; two large values
    // give a product that a 16-bit count cannot hold, kept at its maximum.
    const int product = int{s.Columns} * int{s.Rows};
    s.Moves = static_cast<std::int16_t>(
        std::min(product, int{std::numeric_limits<std::int16_t>::max()}));
  }
  // These tests must stay after Moves is derived, or its default would follow the corrected grid.
  // A step of 60 becomes the default here, not 50.
  if (s.StepX < kStepMinimum || s.StepX > kStepMaximum) s.StepX = kDefaultStepX;
  if (s.StepY < kStepMinimum || s.StepY > kStepMaximum) s.StepY = kDefaultStepY;
  if (s.Columns < kGridMinimum || s.Columns > kGridMaximum) s.Columns = kDefaultColumns;
  if (s.Rows < kGridMinimum || s.Rows > kGridMaximum) s.Rows = kDefaultRows;
}

// The values are written unchecked, as the record holds them. The chain stops at a failed write
// but leaves the earlier ones in the target, which is why SaveSettings hands it a scratch copy.
bool SaveSettingsTo(const SaverSettingsRecord& s, const ProfileWrite& write) {
  return write(kSectionMarquee, kKeyInterval, toolkit::DecimalText(s.TimerInterval)) &&
         write(kSectionPuzzle, kKeyStepX, toolkit::DecimalText(s.StepX)) &&
         write(kSectionPuzzle, kKeyStepY, toolkit::DecimalText(s.StepY)) &&
         write(kSectionPuzzle, kKeyColumns, toolkit::DecimalText(s.Columns)) &&
         write(kSectionPuzzle, kKeyRows, toolkit::DecimalText(s.Rows)) &&
         write(kSectionPuzzle, kKeyMoves, toolkit::DecimalText(s.Moves));
}

SaverSettingsRecord DefaultSaverSettings() {
  SaverSettingsRecord settings;
  // An empty text reads as 0, below each minimum, so the defaults apply throughout and Moves
  // becomes 8 x 5 = 40.
  LoadSettingsFrom(settings, [](std::u16string_view, std::u16string_view) { return u""; });
  return settings;
}

void LoadSettings() { LoadSettingsFrom(SaverSettings, ReadFromLibrary); }

bool SaveSettings() {
  namespace files = toolkit::system;
  // Each write of the library replaces the file it writes, so six writes into
  // the profile itself would leave it half-saved when one in the middle fails.
  const std::string profile = toolkit::ToAnsi(SaverSettings.IniPath);
  // Nothing is made before the library's function is known, nor for a file
  // the library would not read (a huge one is not even copied).
  (void)SetIni();
  if (files::IsUnusableProfile(profile)) return false;
  files::ScratchFile scratch;
  if (!files::MakeDirectories(files::FolderOf(profile)) || !files::MakeScratchCopy(profile, scratch)) {
    return false;
  }
  // The callback writes to the scratch path; the profile itself is not touched until the
  // replacement at the end.
  const bool written = SaveSettingsTo(
      SaverSettings, [&](std::u16string_view section, std::u16string_view key,
                         std::u16string_view value) {
        return WriteToLibrary(section, key, value, scratch.path);
      });
  if (!written) {
    files::RemoveScratch(scratch);
    return false;
  }
  return files::ReplaceWithScratch(scratch, profile);
}

// Builds a common head, then adds the advice for the first cause that fits. The cause is found by
// testing the path again now, as SaveSettings returns no more than false.
std::u16string NotSavedMessage(std::u16string_view iniPath) {
  std::u16string settings = u"[" + std::u16string(kSectionMarquee) + u"] " +
                            std::u16string(kKeyInterval) + u"; [" +
                            std::u16string(kSectionPuzzle) + u"] ";
  // Each of these keys is followed by a comma; the last key is added after the loop so that the
  // list ends without one.
  for (const std::u16string_view key : {kKeyStepX, kKeyStepY, kKeyColumns, kKeyRows}) {
    settings += std::u16string(key) + u", ";
  }
  settings += kKeyMoves;
  // The file tests need the path's bytes, while the message shows the text PathText makes of them.
  const std::string path = toolkit::ToAnsi(iniPath);
  const std::u16string where = toolkit::system::PathText(path);
  const std::u16string head = u"No se han guardado los ajustes en \u00ab" + where +
                              u"\u00bb.\n\nNo se ha escrito ninguno (" + settings +
                              u"): el fichero queda como estaba.\n\n";
  switch (toolkit::system::ForeignProfileOf(path)) {
    case toolkit::system::ForeignProfile::kLink:
      return head +
             u"Ese fichero es, o est\u00e1 tras, un enlace simb\u00f3lico de otro usuario en una "
             u"carpeta en la que todos pueden escribir. Un enlace as\u00ed no se "
             u"sigue, para que nadie pueda llevar los ajustes a otro fichero. Borre el enlace, o "
             u"ponga el programa en una carpeta suya, y vuelva a intentarlo.";
    case toolkit::system::ForeignProfile::kFile:
      return head +
             u"Ese fichero es de otro usuario y est\u00e1 en una carpeta en la que todos pueden "
             u"escribir: no se escribe en \u00e9l. Ponga el programa en una carpeta "
             u"suya, y vuelva a intentarlo.";
    case toolkit::system::ForeignProfile::kNone:
      break;
  }
  // Reached only when no foreign link or file explains the failure; what remains after this test
  // gets the general advice on permissions and disk space.
  if (toolkit::system::IsUnusableProfile(path)) {
    return head +
           u"Ese fichero no es un fichero de ajustes que se pueda leer: ocupa m\u00e1s de 16 MB, "
           u"contiene un byte nulo, empieza con una marca UTF-16 o no es un fichero. C\u00e1mbiele "
           u"el nombre o b\u00f3rrelo, y vuelva a intentarlo.";
  }
  return head +
         u"Compruebe que puede escribir en esa carpeta y "
         u"que queda espacio en el disco, y vuelva a intentarlo.";
}

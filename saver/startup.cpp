#include "startup.h"

#include <cstdio>

#include "display/credits.h"
#include "display/saver_window.h"
#include "hosting.h"
#include "settings.h"
#include "toolkit/system.h"

std::u16string UpperCase(std::u16string_view text) {
  std::u16string upper(text);
  for (char16_t& c : upper) {
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
      c = static_cast<char16_t>(c - 0x20);
    } else if (c == 0xFF) {
      c = 0x178;
    }
  }
  return upper;
}

StartMode ModeOf(std::u16string_view commandLine) {
  if (commandLine == u"--help") return StartMode::kHelp;
  if (commandLine == u"--version") return StartMode::kVersion;
  const std::u16string upper = UpperCase(commandLine);
  if (upper == u"/S") return StartMode::kSaver;
  if (upper == u"/C") return StartMode::kConfig;
  return StartMode::kNothing;
}

std::u16string IniPathFor(std::string_view programDirectory, std::string_view programName) {
  return toolkit::FromAnsi(
      toolkit::system::JoinPath(programDirectory, std::string(programName) + ".INI"));
}

ProfileLocation LocateProfile(std::string_view programDirectory, std::string_view programName) {
  namespace files = toolkit::system;
  const std::u16string beside = IniPathFor(programDirectory, programName);
  const std::string settingsFolder = files::UserConfigDirectory();
  if (files::MayWrite(toolkit::ToAnsi(beside)) || settingsFolder.empty()) return {beside, {}};
  const std::string own = files::JoinPath(files::JoinPath(settingsFolder, "tezsaver"),
                                          std::string(programName) + ".INI");
  if (files::ProfileExists(own)) return {toolkit::FromAnsi(own), {}};
  return {toolkit::FromAnsi(own), beside};
}

int RunProgram(int argc, char** argv, const Desktop& desktop) {
  // The command line is asked for afresh at each test, as it stands.
  auto mode = [&] { return ModeOf(toolkit::system::CommandLineText(argc, argv)); };
  if (mode() == StartMode::kHelp) {
    std::puts("Uso: tezsaver /S (protector de pantalla) | /C (configuración)");
    return toolkit::kExitOk;
  }
  if (mode() == StartMode::kVersion) {
    std::puts("tezsaver " TEZSAVER_VERSION);
    return toolkit::kExitOk;
  }

  // A daemon's window for "/S", or 0 for the saver's own.
  std::uint64_t hostWindow = 0;
  if (mode() == StartMode::kSaver) {
    const std::optional<std::uint64_t> host = HostWindowFromEnvironment();
    if (!host) return toolkit::kExitNoDisplay;
    hostWindow = *host;
    // A daemon's saver has no one to show a box to: its faults go to the
    // daemon's log, on standard error.
    if (hostWindow != 0) toolkit::SetErrorBoxes(false);
  }
  const toolkit::system::InstanceLock lock = toolkit::system::AcquireSingleInstance(
      InstanceKey(toolkit::system::ProgramPath(), hostWindow));
  if (!lock.message.empty()) std::fprintf(stderr, "tezsaver: %s\n", lock.message.c_str());
  if (lock.result == toolkit::system::InstanceLock::kRunning) return toolkit::kExitOk;
  if (lock.result == toolkit::system::InstanceLock::kUnavailable) return toolkit::kExitNoLock;
  const ProfileLocation profile =
      LocateProfile(toolkit::system::ProgramDirectory(), toolkit::system::ProgramName());
  SaverSettings.IniPath = profile.iniPath;
  SaverSettings.ReadIniPath = profile.readIniPath;

  // Only the modes that show a window need a display; every other command
  // line must work without one. Made before the settings are read, so that
  // a missing library is reported in a box too.
  std::unique_ptr<toolkit::Platform> platform;
  if (mode() == StartMode::kSaver || mode() == StartMode::kConfig) {
    platform = desktop.createPlatform(argc, argv);
    toolkit::SetPlatform(platform.get());
  }

  int status = toolkit::kExitOk;
  // Run as a handler, so that a fault anywhere is reported, never an abort.
  toolkit::RunHandler([&] {
    InitCreditTexts();
    LoadSettings();
    if (mode() == StartMode::kSaver) {
      if (hostWindow != 0 && !HostWindowReady(*platform, hostWindow)) {
        status = toolkit::kExitNoDisplay;
        return;
      }
      // The daemon that hosts the saver owns the pointer.
      if (hostWindow == 0) toolkit::ShowCursor(false);
      frmVekSaver saver(*platform, DefaultSaverEffects(), hostWindow);
      saver.Move(0, 0, platform->ScreenWidthTwips(), platform->ScreenHeightTwips());
      saver.Show();
      status = platform->RunEventLoop();
    } else if (mode() == StartMode::kConfig) {
      desktop.showConfigDialog();
      if (!SaveSettings()) {
        toolkit::FailProgram(NotSavedMessage(SaverSettings.IniPath), toolkit::kExitNotSaved);
      }
    }
  });
  toolkit::SetPlatform(nullptr);
  return status;
}

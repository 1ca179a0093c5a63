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

StartRequest ReadCommandLine(std::u16string_view commandLine) {
  if (commandLine == u"--help") return {StartMode::kHelp, {}};
  if (commandLine == u"--version") return {StartMode::kVersion, {}};
  const std::u16string upper = UpperCase(commandLine);
  if (upper == u"/S") return {StartMode::kSaver, {}};
  if (upper == u"/C") return {StartMode::kConfig, {}};
  if (upper.starts_with(u"/S ")) {
    const std::u16string_view rest = commandLine.substr(3);
    if (rest == u"-root") return {StartMode::kSaver, {}};
    for (std::u16string_view option : {u"--window-id ", u"-window-id "}) {
      if (!rest.starts_with(option)) continue;
      const std::u16string_view id = rest.substr(option.size());
      if (id.find(u' ') != std::u16string_view::npos) break;
      return {StartMode::kSaver, std::u16string(id)};
    }
  }
  return {StartMode::kNothing, {}};
}

StartMode ModeOf(std::u16string_view commandLine) { return ReadCommandLine(commandLine).mode; }

std::u16string IniPathFor(std::string_view programDirectory, std::string_view programName) {
  return toolkit::FromAnsi(
      toolkit::system::JoinPath(programDirectory, std::string(programName) + ".INI"));
}

ProfileLocation LocateProfile(std::string_view programDirectory, std::string_view programName) {
  namespace files = toolkit::system;
  const std::u16string beside = IniPathFor(programDirectory, programName);
  const std::string settingsFolder = files::UserConfigDirectory();
  const std::string besideBytes = toolkit::ToAnsi(beside);
  // Another user's link beside the program is not gone round by saving
  // elsewhere: the save is refused there and the user told why, so that
  // nothing is written anywhere and nothing is read through it.
  if (files::MayWrite(besideBytes) ||
      files::ForeignProfileOf(besideBytes) == files::ForeignProfile::kLink ||
      settingsFolder.empty()) {
    return {beside, {}};
  }
  const std::string own = files::JoinPath(files::JoinPath(settingsFolder, "tezsaver"),
                                          std::string(programName) + ".INI");
  if (files::ProfileExists(own)) return {toolkit::FromAnsi(own), {}};
  return {toolkit::FromAnsi(own), beside};
}

namespace {

// One copy at a time of the program file, in its own windows (host 0) or in
// a daemon's window: true once this one holds the lock, until the process
// ends; else false with the status to end with (standard error says why
// there is no lock; none when another copy runs).
bool LockInstance(std::uint64_t hostWindow, int& status) {
  const toolkit::system::InstanceLock lock = toolkit::system::AcquireSingleInstance(
      InstanceKey(toolkit::system::ProgramPath(), hostWindow));
  if (!lock.message.empty()) std::fprintf(stderr, "tezsaver: %s\n", lock.message.c_str());
  if (lock.result == toolkit::system::InstanceLock::kRunning) status = toolkit::kExitOk;
  if (lock.result == toolkit::system::InstanceLock::kUnavailable) status = toolkit::kExitNoLock;
  return lock.result == toolkit::system::InstanceLock::kAcquired;
}

}  // namespace

int RunProgram(int argc, char** argv, const Desktop& desktop) {
  // The command line is asked for afresh at each test, as it stands.
  auto request = [&] { return ReadCommandLine(toolkit::system::CommandLineText(argc, argv)); };
  auto mode = [&] { return request().mode; };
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
    // The window given on the command line, else the daemon's variable.
    const std::optional<std::u16string> argument = request().windowArgument;
    const std::optional<std::uint64_t> host =
        argument ? HostWindowFromArgument(*argument) : HostWindowFromEnvironment();
    if (!host) return toolkit::kExitNoDisplay;
    hostWindow = *host;
    // A daemon's saver has no one to show a box to: its faults go to the
    // daemon's log, on standard error.
    if (hostWindow != 0) toolkit::SetErrorBoxes(false);
  }
  if (int status = toolkit::kExitOk; !LockInstance(hostWindow, status)) return status;
  const ProfileLocation profile =
      LocateProfile(toolkit::system::ProgramDirectory(), toolkit::system::ProgramName());
  SaverSettings.IniPath = profile.iniPath;
  SaverSettings.ReadIniPath = profile.readIniPath;

  // Only the modes that show a window need a display; every other command
  // line must work without one. Made before the settings are read, so that
  // a missing library is reported in a box too.
  toolkit::MadeBackend backend;
  if (mode() == StartMode::kSaver || mode() == StartMode::kConfig) {
    backend = desktop.makeBackend(
        mode() == StartMode::kSaver ? toolkit::BackendUse::kSaver : toolkit::BackendUse::kDialogs,
        argc, argv);
    if (!backend.platform) return toolkit::kExitNoDisplay;
    toolkit::SetPlatform(backend.platform.get());
  }
  toolkit::Platform* platform = backend.platform.get();
  // A screen's root window is no window for the saver to draw into: one that
  // covers the screen there would leave the input to no one, so the saver
  // shows its own windows, which take it, one copy a screen.
  if (hostWindow != 0 && platform->IsRootWindow(hostWindow)) {
    hostWindow = 0;
    toolkit::SetErrorBoxes(true);
    int status = toolkit::kExitOk;
    if (!LockInstance(hostWindow, status)) {
      toolkit::SetPlatform(nullptr);
      return status;
    }
  }

  int status = toolkit::kExitOk;
  // Run as a handler, so that a fault anywhere is reported, never an abort.
  toolkit::RunHandler([&] {
    InitCreditTexts();
    LoadSettings();
    if (mode() == StartMode::kSaver) {
      const char* variable = toolkit::system::HostWindowVariable();
      const char* givenBy =
          request().windowArgument || variable == nullptr ? "--window-id" : variable;
      if (hostWindow != 0 && !HostWindowReady(*platform, hostWindow, givenBy)) {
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
      backend.showConfigDialog();
      if (!SaveSettings()) {
        toolkit::FailProgram(NotSavedMessage(SaverSettings.IniPath), toolkit::kExitNotSaved);
      }
    }
  });
  toolkit::SetPlatform(nullptr);
  // Asked by a signal to end: once the windows are gone and the pointer
  // shows again, the process ends by that signal.
  if (const int signalNumber = toolkit::EndSignal(); signalNumber != 0) {
    backend.platform.reset();
    toolkit::system::EndBySignal(signalNumber);
  }
  return status;
}

// The Win32 backend and the services of Windows, on a screen of 640 x 480
// pixels at 96 dpi (9600 x 7200 twips), as the Wine tests give it:
//   win32_backend_test RESOURCES_DIR
// where RESOURCES_DIR holds the built-in pictures' files.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "backend_test.h"
#include "startup.h"
#include "toolkit/system.h"
#include "toolkit/toolkit.h"
#include "toolkit/win32/win32_form.h"
#include "toolkit/win32/win32_gdi.h"
#include "toolkit/win32/win32_platform.h"
#include "toolkit/win32_program.h"

namespace {

toolkit::Platform* platform = nullptr;
std::string resources;

HWND WindowOf(toolkit::Form& form) { return dynamic_cast<win32::Win32Form&>(form).Window(); }

// What the window shows at a point, read back from its device context.
std::uint32_t ShownPixel(toolkit::Form& form, int x, int y) {
  HDC dc = GetDC(WindowOf(form));
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(WindowOf(form), dc);
  return toolkit::PixelOf(toolkit::Color{GetRValue(c), GetGValue(c), GetBValue(c)});
}

class Win32Backend : public testing::Test {
 protected:
  void SetUp() override { toolkit::ResetProgramEnded(); }
  void TearDown() override { toolkit::ResetProgramEnded(); }

  std::unique_ptr<toolkit::Form> FullScreenForm(Recorder& recorder) {
    toolkit::FormStyle style;
    style.takeAllInput = false;
    auto form = platform->CreateForm(recorder, style);
    form->Move(0, 0, platform->ScreenWidthTwips(), platform->ScreenHeightTwips());
    return form;
  }
};

// The form's window: a popup over the whole screen with no frame, and no
// button in the task bar (owned by a window never shown), topmost once
// asked. Not a tool window, which a window manager may keep the keyboard
// from: shown, it has the foreground and the focus.
TEST_F(Win32Backend, FormIsAPopupOverTheScreenOnTopWhenAsked) {
  ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 640) << "the test needs a screen of 640 x 480";
  Recorder recorder;
  auto form = FullScreenForm(recorder);
  form->Show();
  HWND window = WindowOf(*form);
  RECT place{};
  GetWindowRect(window, &place);
  EXPECT_EQ(place.left, 0);
  EXPECT_EQ(place.top, 0);
  EXPECT_EQ(place.right, 640);
  EXPECT_EQ(place.bottom, 480);
  const auto style = GetWindowLongPtrW(window, GWL_STYLE);
  const auto exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME));
  EXPECT_FALSE(exStyle & (WS_EX_TOOLWINDOW | WS_EX_APPWINDOW | WS_EX_NOACTIVATE));
  HWND owner = GetWindow(window, GW_OWNER);
  ASSERT_NE(owner, nullptr);
  EXPECT_FALSE(IsWindowVisible(owner));
  EXPECT_EQ(GetForegroundWindow(), window);
  EXPECT_EQ(GetFocus(), window);
  EXPECT_FALSE(exStyle & WS_EX_TOPMOST);
  form->SetTopmost();
  EXPECT_TRUE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

// Alt comes as a system key, and is a key like any other.
TEST_F(Win32Backend, SystemKeysReachTheKeyHandler) {
  Recorder recorder;
  auto form = FullScreenForm(recorder);
  form->Show();
  PostMessageW(WindowOf(*form), WM_SYSKEYDOWN, VK_MENU, 0);
  toolkit::YieldEvents();
  // The window system may add a movement of its own, where the pointer lies.
  std::erase_if(recorder.events, [](const std::string& e) { return !e.starts_with("key "); });
  EXPECT_EQ(recorder.events, std::vector<std::string>{"key 18 0"});
}

// Once the program has ended, the form's window goes with the process: it is
// neither hidden nor destroyed, either of which costs Wine seconds without a
// window manager.
TEST_F(Win32Backend, TheEndLeavesTheWindowToTheSystem) {
  Recorder recorder;
  auto form = FullScreenForm(recorder);
  form->Show();
  HWND window = WindowOf(*form);
  SendMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_EQ(recorder.events.back(), "unload");
  ASSERT_TRUE(toolkit::ProgramHasEnded());
  EXPECT_TRUE(IsWindowVisible(window));
  form.reset();
  EXPECT_TRUE(IsWindowVisible(window));
  DestroyWindow(window);
}

// A notice of the display's power as the system sends it: the setting, and
// its state (0 off, 1 on, 2 dimmed).
struct PowerNotice {
  POWERBROADCAST_SETTING setting{};
  PowerNotice(const GUID& which, DWORD state) {
    setting.PowerSetting = which;
    setting.DataLength = sizeof state;
    std::memcpy(setting.Data, &state, sizeof state);
  }
  LPARAM Param() const { return reinterpret_cast<LPARAM>(&setting); }
};

constexpr GUID kSessionDisplay = {
    0x2b84c20e, 0xad23, 0x4ddf, {0x93, 0xdb, 0x05, 0xff, 0xbd, 0x7e, 0xfc, 0xa5}};
constexpr GUID kMonitorPower = {
    0x02731015, 0x4510, 0x4526, {0x99, 0xe6, 0xe5, 0xa1, 0x7e, 0xbd, 0x1a, 0xea}};

HWND PowerWindow() { return dynamic_cast<win32::Win32Platform&>(*platform).DisplayPowerWindow(); }

// A notice posted from another thread after a while.
struct DelayedPost {
  HWND window;
  DWORD afterMs;
  const PowerNotice& notice;
};

DWORD WINAPI PostAfter(void* parameter) {
  const auto* post = static_cast<const DelayedPost*>(parameter);
  Sleep(post->afterMs);
  PostMessageW(post->window, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, post->notice.Param());
  return 0;
}

// Vista and 7 tell only the console's monitor; later systems the session's
// display too, which then rules (a remote session's display is on while the
// console's is off). Dimmed is still seen.
TEST_F(Win32Backend, TheDisplaysPowerIsTheSessionsOnceTold) {
  Recorder recorder;
  auto form = FullScreenForm(recorder);
  ASSERT_NE(PowerWindow(), nullptr);
  const struct {
    const GUID& setting;
    DWORD state;
    bool lit;
  } notices[] = {
      {kMonitorPower, 0, false}, {kMonitorPower, 2, true},    {kMonitorPower, 0, false},
      {kSessionDisplay, 1, true}, {kMonitorPower, 0, true},   {kSessionDisplay, 2, true},
      {kSessionDisplay, 0, false}, {kMonitorPower, 1, false}, {kSessionDisplay, 1, true},
  };
  for (const auto& n : notices) {
    const PowerNotice notice(n.setting, n.state);
    SendMessageW(PowerWindow(), WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, notice.Param());
    EXPECT_EQ(platform->OutputsLit(), n.lit) << &n - notices;
  }
}

// While the display is off the ticks stop and the program sleeps: no wakeup
// but the notice that ends it. They then go on where they stopped, the
// interval kept in the clock's time. The notices come as the system's do,
// from outside the program's thread; Wine sends none of its own.
TEST_F(Win32Backend, TicksStopWhileTheDisplayIsOffAndGoOnAfter) {
  Recorder recorder;
  auto form = FullScreenForm(recorder);
  form->Show();
  toolkit::TickClock& clock = platform->Ticks();
  const PowerNotice off(kSessionDisplay, 0), on(kSessionDisplay, 1);
  constexpr DWORD kDarkMs = 400;
  DelayedPost lightAgain{PowerWindow(), kDarkMs, on};
  struct Tick {
    toolkit::TimePoint logical, real;
    long waits;
  };
  std::vector<Tick> ticks;
  std::unique_ptr<toolkit::Timer> timer;
  HANDLE lighter = nullptr;
  timer = platform->CreateTimer([&] {
    ticks.push_back({clock.LogicalNow(), platform->Now(), clock.Waits()});
    timer->SetEnabled(false);
    toolkit::YieldEvents();
    if (ticks.size() == 10) {
      PostMessageW(PowerWindow(), WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, off.Param());
      lighter = CreateThread(nullptr, 0, &PostAfter, &lightAgain, 0, nullptr);
    }
    toolkit::YieldEvents();
    if (ticks.size() == 20) {
      platform->QuitEventLoop(0);
      return;
    }
    timer->SetEnabled(true);
  });
  timer->SetInterval(10);
  timer->SetEnabled(true);
  EXPECT_EQ(platform->RunEventLoop(), 0);
  ASSERT_NE(lighter, nullptr);
  WaitForSingleObject(lighter, INFINITE);
  CloseHandle(lighter);
  ASSERT_EQ(ticks.size(), 20u);
  EXPECT_TRUE(platform->OutputsLit());
  using std::chrono::milliseconds;
  EXPECT_GE(ticks[10].real - ticks[9].real, milliseconds(kDarkMs));
  // Lit, the ticks of 400 ms would have woken the program some 24 times.
  EXPECT_LE(ticks[10].waits - ticks[9].waits, 4);
  for (std::size_t i = 1; i < ticks.size(); ++i) {
    SCOPED_TRACE("tick " + std::to_string(i));
    EXPECT_GE(ticks[i].logical - ticks[i - 1].logical, milliseconds(10));
    EXPECT_LT(ticks[i].logical - ticks[i - 1].logical, milliseconds(200));
  }
}

// A bitmap of the resources as its file holds it, decoded by the system.
win32::Bitmap BitmapFile(const std::string& name) {
  win32::Bitmap result;
  const std::string path = resources + "\\" + name;
  auto* bitmap = static_cast<HBITMAP>(
      LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  if (bitmap == nullptr) return result;
  BITMAP shape{};
  GetObjectW(bitmap, sizeof shape, &shape);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = shape.bmWidth;
  info.bmiHeader.biHeight = -shape.bmHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  result.pixels.resize(static_cast<std::size_t>(shape.bmWidth) * shape.bmHeight);
  HDC screen = GetDC(nullptr);
  GetDIBits(screen, bitmap, 0, shape.bmHeight, result.pixels.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  DeleteObject(bitmap);
  result.width = shape.bmWidth;
  result.height = shape.bmHeight;
  for (std::uint32_t& pixel : result.pixels) pixel |= 0xFF000000u;
  return result;
}

// The command line as Windows hands it over, quoted or not, with the
// program's own name in front; the modes compare what is left, exactly.
TEST(Win32System, ArgumentsAreTheTextAfterTheProgramsName) {
  const struct {
    std::u16string_view line;
    std::u16string_view arguments;
    StartMode mode;
  } cases[] = {
      {u"\"C:\\Program Files\\Tezsaver\\Tezsaver.scr\" /S", u"/S", StartMode::kSaver},
      {u"C:\\WINDOWS\\SYSTEM32\\TEZSAV~1.SCR /s", u"/s", StartMode::kSaver},
      {u"Tezsaver.scr\t/c", u"/c", StartMode::kConfig},
      {u"Tezsaver.scr  /P 1234", u"/P 1234", StartMode::kNothing},
      {u"Tezsaver.scr /c:1234", u"/c:1234", StartMode::kNothing},
      {u"Tezsaver.scr /S /P", u"/S /P", StartMode::kNothing},
      {u"Tezsaver.scr /S ", u"/S ", StartMode::kNothing},
      {u"\"Tezsaver.scr\"/S", u"/S", StartMode::kSaver},
      {u"\"C:\\a b\\Tezsaver.scr\"", u"", StartMode::kNothing},
      {u"Tezsaver.scr", u"", StartMode::kNothing},
      {u"", u"", StartMode::kNothing},
  };
  for (const auto& c : cases) {
    const std::u16string arguments = toolkit::system::ArgumentsOf(c.line);
    EXPECT_EQ(arguments, c.arguments) << toolkit::ToUtf8(c.line);
    EXPECT_EQ(ModeOf(arguments), c.mode) << toolkit::ToUtf8(c.line);
  }
}

TEST(Win32System, ProgramFileAndTheProfileBesideIt) {
  const std::string path = toolkit::system::ProgramPath();
  EXPECT_TRUE(path.ends_with("\\win32_backend_test.exe")) << path;
  EXPECT_EQ(toolkit::system::ProgramName(), "win32_backend_test");
  const std::string directory = toolkit::system::ProgramDirectory();
  EXPECT_EQ(directory + "\\win32_backend_test.exe", path);
  EXPECT_EQ(toolkit::system::JoinPath("C:\\", "Tezsaver.INI"), "C:\\Tezsaver.INI");
  EXPECT_EQ(toolkit::system::JoinPath("C:\\WINDOWS", "Tezsaver.INI"), "C:\\WINDOWS\\Tezsaver.INI");
  EXPECT_EQ(IniPathFor("C:\\WINDOWS", "Tezsaver"), u"C:\\WINDOWS\\Tezsaver.INI");
}

// The scratch copy a save goes through: made beside the profile with its
// bytes and attributes, it takes the profile's place in one step; a
// read-only profile gives a read-only copy, which the library then refuses.
TEST(Win32System, ScratchCopyReplacesTheProfileWhole) {
  namespace files = toolkit::system;
  char temporary[MAX_PATH];
  ASSERT_NE(GetTempPathA(sizeof temporary, temporary), 0u);
  const std::string folder = files::JoinPath(temporary, "tez_files_test\\sub");
  ASSERT_TRUE(files::MakeDirectories(folder));
  EXPECT_EQ(files::FolderOf(folder + "\\Tezsaver.INI"), folder);
  EXPECT_EQ(files::FolderOf("C:\\Tezsaver.INI"), "C:\\");
  const std::string profile = folder + "\\Tezsaver.INI";
  DeleteFileA(profile.c_str());
  EXPECT_FALSE(files::ProfileExists(profile));
  EXPECT_TRUE(files::MayWrite(profile));

  auto save = [&](const std::string& bytes) {
    files::ScratchFile scratch;
    if (!files::MakeScratchCopy(profile, scratch)) return false;
    EXPECT_TRUE(scratch.beside);
    HANDLE file = CreateFileA(scratch.path.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      files::RemoveScratch(scratch);
      return false;
    }
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return files::ReplaceWithScratch(scratch, profile);
  };
  auto contents = [&] {
    std::string bytes(256, '\0');
    HANDLE file = CreateFileA(profile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD read = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    bytes.resize(read);
    return bytes;
  };
  ASSERT_TRUE(save("[Anagrama]\r\nVelocidad=20\r\n"));
  EXPECT_EQ(contents(), "[Anagrama]\r\nVelocidad=20\r\n");
  ASSERT_TRUE(save("[Anagrama]\r\nVelocidad=30\r\n"));
  EXPECT_EQ(contents(), "[Anagrama]\r\nVelocidad=30\r\n");

  SetFileAttributesA(profile.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(files::MayWrite(profile));
  EXPECT_FALSE(save("[Anagrama]\r\nVelocidad=40\r\n"));
  EXPECT_EQ(contents(), "[Anagrama]\r\nVelocidad=30\r\n");
  SetFileAttributesA(profile.c_str(), FILE_ATTRIBUTE_NORMAL);
  // Nothing is left beside the profile.
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  int names = 0;
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (found.cFileName[0] != '.') ++names;
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  EXPECT_EQ(names, 1);
  DeleteFileA(profile.c_str());
}

// The next save removes the scratch copies of saves that were killed (their
// process is gone), and nothing else.
TEST(Win32System, ASaveRemovesTheCopiesKilledSavesLeft) {
  namespace files = toolkit::system;
  char temporary[MAX_PATH];
  ASSERT_NE(GetTempPathA(sizeof temporary, temporary), 0u);
  const std::string folder = files::JoinPath(temporary, "tez_stale_test");
  ASSERT_TRUE(files::MakeDirectories(folder));
  const std::string profile = folder + "\\Tezsaver.INI";
  auto make = [&](const std::string& name) {
    HANDLE file = CreateFileA((folder + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    CloseHandle(file);
  };
  auto exists = [&](const std::string& name) {
    return GetFileAttributesA((folder + "\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
  };
  make("Tezsaver.INI");
  // No process has an id that is not a multiple of four.
  const std::string left = "tezsave-4294967290-0A1B.tmp";
  const std::string mine = "tezsave-" + std::to_string(GetCurrentProcessId()) + "-0A1B.tmp";
  const std::string kept[] = {mine, "tezsave-x-0A1B.tmp", "tezsave-4294967290-0A1.tmp",
                              "tez0A1B.tmp", "other.tmp"};
  make(left);
  for (const std::string& name : kept) make(name);
  files::ScratchFile scratch;
  ASSERT_TRUE(files::MakeScratchCopy(profile, scratch));
  files::RemoveScratch(scratch);
  EXPECT_FALSE(exists(left));
  for (const std::string& name : kept) {
    EXPECT_TRUE(exists(name)) << name;
    DeleteFileA((folder + "\\" + name).c_str());
  }
  DeleteFileA(profile.c_str());
  RemoveDirectoryA(folder.c_str());
}

TEST(Win32System, OneCopyAtATimePerProgramFile) {
  using toolkit::system::AcquireSingleInstance;
  using toolkit::system::InstanceLock;
  const std::string key = "C:\\Saver\\Tezsaver.scr";
  EXPECT_EQ(AcquireSingleInstance(key).result, InstanceLock::kAcquired);
  EXPECT_EQ(AcquireSingleInstance(key).result, InstanceLock::kRunning);
  // Windows' paths are the same file in either case.
  EXPECT_EQ(AcquireSingleInstance("c:\\saver\\TEZSAVER.SCR").result, InstanceLock::kRunning);
  EXPECT_EQ(AcquireSingleInstance("C:\\Other\\Tezsaver.scr").result, InstanceLock::kAcquired);
}

TEST(Win32System, LibrariesByTheirBuildNamesAndMissingOnesSayWhy) {
  EXPECT_EQ(toolkit::LibraryFileName(toolkit::Library::kVekapi), "VEKAPI.DLL");
  EXPECT_EQ(toolkit::LibraryFileName(toolkit::Library::kVekdes), "vekdes.dll");
  std::string error;
  EXPECT_EQ(toolkit::system::OpenLibrary("no_such_library.dll", error), nullptr);
  EXPECT_FALSE(error.empty());
  error.clear();
  const std::string beside =
      toolkit::system::JoinPath(toolkit::system::ProgramDirectory(), "no_such_library.dll");
  EXPECT_EQ(toolkit::system::OpenLibrary(beside, error), nullptr);
  EXPECT_FALSE(error.empty());
  toolkit::system::LibraryHandle vekapi = toolkit::system::OpenLibrary(
      toolkit::system::JoinPath(toolkit::system::ProgramDirectory(), "VEKAPI.DLL"), error);
  ASSERT_NE(vekapi, nullptr) << error;
  error.clear();
  EXPECT_NE(toolkit::system::FindFunction(vekapi, "VEKGetIni", error), nullptr);
  EXPECT_EQ(toolkit::system::FindFunction(vekapi, "VEKNoSuchFunction", error), nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
}

}  // namespace

namespace {

// The harness of the shared cases: what the window's device context holds,
// and input as the window's messages.
class Win32Harness : public BackendHarness {
 public:
  toolkit::Platform& Platform() override { return *platform; }
  double SecondsNow() override {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
  }
  std::optional<std::uint32_t> Shown(toolkit::Form& form, int x, int y) override {
    return ShownPixel(form, x, y);
  }
  void MovePointer(toolkit::Form& form, int x, int y) override {
    PostMessageW(WindowOf(form), WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
  }
  void PressRightButton(toolkit::Form& form, int x, int y) override {
    PostMessageW(WindowOf(form), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
  }
  void PressKeyA(toolkit::Form& form) override {
    PostMessageW(WindowOf(form), WM_KEYDOWN, 'A', 0);
  }
  void CloseWindow(toolkit::Form& form) override {
    SendMessageW(WindowOf(form), WM_CLOSE, 0, 0);
  }
  std::vector<std::uint32_t> BitmapFile(toolkit::Picture picture) override {
    const char* name = picture == toolkit::Picture::kMarquee1   ? "marquee1.bmp"
                       : picture == toolkit::Picture::kMarquee2 ? "marquee2.bmp"
                       : picture == toolkit::Picture::kSeal     ? "seal.bmp"
                                                                : nullptr;
    return name != nullptr ? ::BitmapFile(name).pixels : std::vector<std::uint32_t>{};
  }
  double RefreshInterval() override {
    HDC screen = GetDC(nullptr);
    const int reported = GetDeviceCaps(screen, VREFRESH);
    ReleaseDC(nullptr, screen);
    return 1.0 / (reported > 1 ? reported : 60);
  }
};

}  // namespace

BackendHarness& Harness() {
  static Win32Harness harness;
  return harness;
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc > 1) resources = argv[1];
  auto backend = toolkit::CreateDesktopPlatform(argc, argv);
  platform = backend.get();
  toolkit::SetPlatform(platform);
  const int status = RUN_ALL_TESTS();
  toolkit::SetPlatform(nullptr);
  backend.reset();
  return status;
}

// The Win32 backend and the services of Windows, on a screen of 640 x 480
// pixels at 96 dpi (9600 x 7200 twips), as the Wine tests give it:
//   win32_backend_test RESOURCES_DIR
// where RESOURCES_DIR holds the built-in pictures' files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "backend_test.h"
#include "startup.h"
#include "toolkit/system.h"
#include "toolkit/toolkit.h"
#include "toolkit/win32/win32_form.h"
#include "toolkit/win32/win32_gdi.h"
#include "toolkit/win32_program.h"

namespace {

toolkit::Platform* platform = nullptr;
std::string resources;


class Win32Backend : public testing::Test {
 protected:
  void SetUp() override { toolkit::ResetProgramEnded(); }
  void TearDown() override { toolkit::ResetProgramEnded(); }

  std::unique_ptr<toolkit::Form> FullScreenForm(Recorder& recorder) {
    toolkit::FormStyle style;
    style.grabInput = false;
    auto form = platform->CreateForm(recorder, style);
    form->Move(0, 0, platform->ScreenWidthTwips(), platform->ScreenHeightTwips());
    return form;
  }
  static HWND WindowOf(toolkit::Form& form) { return dynamic_cast<win32::Win32Form&>(form).Window(); }
  // What the window shows at a point, read back from its device context.
  static std::uint32_t Shown(toolkit::Form& form, int x, int y) {
    HDC dc = GetDC(WindowOf(form));
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(WindowOf(form), dc);
    return toolkit::PixelOf(toolkit::Color{GetRValue(c), GetGValue(c), GetBValue(c)});
  }
};

TEST_F(Win32Backend, FormCoversTheScreenInPixelsAndGoesOnTopWhenAsked) {
  ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 640) << "the test needs a screen of 640 x 480";
  EXPECT_EQ(platform->ScreenWidthTwips(), 9600);
  EXPECT_EQ(platform->ScreenHeightTwips(), 7200);
  EXPECT_EQ(platform->TwipsPerPixelX(), 15);
  Recorder recorder;
  auto form = FullScreenForm(recorder);
  EXPECT_EQ(form->ScaleWidth(), 640);
  EXPECT_EQ(form->ScaleHeight(), 480);
  EXPECT_EQ(form->Handle()->Pixel(639, 479), toolkit::PixelOf(toolkit::kBlack));
  form->Show();
  form->Show();
  EXPECT_EQ(recorder.events, std::vector<std::string>{"activate"});
  HWND window = WindowOf(*form);
  RECT place{};
  GetWindowRect(window, &place);
  EXPECT_EQ(place.left, 0);
  EXPECT_EQ(place.top, 0);
  EXPECT_EQ(place.right, 640);
  EXPECT_EQ(place.bottom, 480);
  // A popup with no frame, and no button in the task bar.
  const auto style = GetWindowLongPtrW(window, GWL_STYLE);
  const auto exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME));
  EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
  EXPECT_FALSE(exStyle & WS_EX_TOPMOST);
  form->SetTopmost();
  EXPECT_TRUE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

// The credit line's font: nine pixels high at 96 dpi, in grey and only grey
// (smoothing in shades of it, never in colour), at the bottom.
TEST_F(Win32Backend, Arial6PrintsNinePixelsHighInGreyAtTheBottom) {
  Recorder recorder;
  auto form = FullScreenForm(recorder);
  form->SetFontName(u"Arial");
  form->SetFontSize(6);
  form->SetFontBold(false);
  form->SetForeColor(toolkit::SystemColor(toolkit::kColorGrayText));
  const std::u16string line = u"\u00a9 2026 Equipo. Departamento. Instituci\u00f3n";
  EXPECT_EQ(form->TextHeight(line), 9);
  EXPECT_GT(form->TextWidth(line), 100);
  form->SetCurrentX(0);
  form->SetCurrentY(form->ScaleHeight() - form->TextHeight(line));
  form->Print(line);
  EXPECT_EQ(form->CurrentX(), 0);
  EXPECT_EQ(form->CurrentY(), 480);
  int inked = 0;
  int fullGrey = 0;
  int leftmost = 640;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const std::uint32_t pixel = form->Handle()->Pixel(x, y);
      if (pixel == toolkit::PixelOf(toolkit::kBlack)) continue;
      EXPECT_GE(y, 471);
      const unsigned r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
      EXPECT_TRUE(r == g && g == b && r <= 128) << std::hex << pixel;
      EXPECT_EQ(pixel >> 24, 0xFFu) << "opaque";
      fullGrey += r == 128;
      leftmost = std::min(leftmost, x);
      ++inked;
    }
  }
  EXPECT_GT(inked, 50);
  EXPECT_GT(fullGrey, 10);
  EXPECT_LT(leftmost, 3);
  form->SetBackColor(toolkit::kWhite);
  EXPECT_EQ(form->CurrentY(), 0);
  EXPECT_EQ(form->Handle()->Pixel(0, 479), toolkit::PixelOf(toolkit::kWhite));
}

// The surface is the window's DIB: a yield copies what changed to the window.
TEST_F(Win32Backend, DrawingReachesTheWindowAtTheNextYield) {
  Recorder recorder;
  auto form = FullScreenForm(recorder);
  toolkit::Surface tile;
  tile.Reset(20, 10, toolkit::kWhite);
  // Drawn before the window is shown: painted once it is.
  toolkit::BitBlt(form->Handle(), 10, 10, 20, 10, &tile, 0, 0, toolkit::RasterOp::kSrcCopy);
  form->Show();
  toolkit::Yield();
  EXPECT_EQ(Shown(*form, 10, 10), toolkit::PixelOf(toolkit::kWhite));

  toolkit::BitBlt(form->Handle(), 100, 50, 20, 10, &tile, 0, 0, toolkit::RasterOp::kSrcCopy);
  toolkit::Yield();
  EXPECT_EQ(Shown(*form, 100, 50), toolkit::PixelOf(toolkit::kWhite));
  EXPECT_EQ(Shown(*form, 119, 59), toolkit::PixelOf(toolkit::kWhite));
  EXPECT_EQ(Shown(*form, 120, 50), toolkit::PixelOf(toolkit::kBlack));

  form->Move(0, 0, 4800, 3600);
  ASSERT_EQ(form->ScaleWidth(), 320);
  EXPECT_EQ(form->Handle()->Pixel(100, 50), toolkit::PixelOf(toolkit::kBlack));
  toolkit::BitBlt(form->Handle(), 300, 200, 20, 10, &tile, 0, 0, toolkit::RasterOp::kSrcCopy);
  toolkit::Yield();
  EXPECT_EQ(Shown(*form, 319, 209), toolkit::PixelOf(toolkit::kWhite));
  EXPECT_EQ(Shown(*form, 100, 50), toolkit::PixelOf(toolkit::kBlack));
}

// A frame's yield shows its picture and returns once the display has taken
// it, one refresh after the frame before, so that every step of a slide is
// seen; an ordinary yield does not wait.
TEST_F(Win32Backend, FrameYieldsKeepToTheDisplay) {
  Recorder recorder;
  auto form = FullScreenForm(recorder);
  form->Show();
  toolkit::Yield();
  HDC screen = GetDC(nullptr);
  const int reported = GetDeviceCaps(screen, VREFRESH);
  ReleaseDC(nullptr, screen);
  const double interval = 1.0 / (reported > 1 ? reported : 60);
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  toolkit::Surface dot;
  dot.Reset(1, 1, toolkit::kWhite);
  constexpr int kFrames = 12;
  QueryPerformanceCounter(&start);
  for (int i = 0; i < kFrames; ++i) {
    toolkit::BitBlt(form->Handle(), i, 0, 1, 1, &dot, 0, 0, toolkit::RasterOp::kSrcCopy);
    toolkit::YieldFrame();
    EXPECT_EQ(Shown(*form, i, 0), toolkit::PixelOf(toolkit::kWhite)) << "frame " << i;
  }
  QueryPerformanceCounter(&end);
  const double seconds = static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart;
  EXPECT_GE(seconds, (kFrames - 1) * interval * 0.95);
  QueryPerformanceCounter(&start);
  for (int i = 0; i < kFrames; ++i) toolkit::Yield();
  QueryPerformanceCounter(&end);
  EXPECT_LT(static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart,
            (kFrames - 1) * interval);
}

TEST_F(Win32Backend, InputReachesTheHandlersInFormPixels) {
  Recorder recorder;
  auto form = FullScreenForm(recorder);
  form->Show();
  HWND window = WindowOf(*form);
  PostMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
  PostMessageW(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(31, 41));
  PostMessageW(window, WM_KEYDOWN, 'A', 0);
  PostMessageW(window, WM_SYSKEYDOWN, VK_MENU, 0);
  toolkit::Yield();
  // The window system may add a movement of its own, where the pointer lies.
  std::vector<std::string> ours;
  for (const std::string& event : recorder.events) {
    if (event == "activate" || (event.starts_with("move ") && event != "move 30,40")) continue;
    ours.push_back(event);
  }
  EXPECT_EQ(ours, (std::vector<std::string>{"move 30,40", "down 2 31,41", "key 65 0", "key 18 0"}));
  // Closing the window unloads the form; nothing is handled after the end.
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(recorder.events.back(), "unload");
  EXPECT_TRUE(toolkit::ProgramHasEnded());
  EXPECT_FALSE(IsWindowVisible(window));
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

TEST_F(Win32Backend, PictureBoxesHoldTheBuiltInPictures) {
  const struct {
    toolkit::Picture picture;
    const char* file;
    int width, height;
  } bitmaps[] = {{toolkit::Picture::kMarquee1, "marquee1.bmp", 115, 117},
                 {toolkit::Picture::kMarquee2, "marquee2.bmp", 553, 130},
                 {toolkit::Picture::kSeal, "seal.bmp", 140, 128}};
  for (const auto& b : bitmaps) {
    auto box = platform->CreatePictureBox({b.picture, toolkit::kWhite});
    box->SetAutoSize(true);
    box->SetAutoSize(false);
    EXPECT_EQ(box->Width(), b.width) << b.file;
    EXPECT_EQ(box->Height(), b.height) << b.file;
    const win32::Bitmap file = BitmapFile(b.file);
    ASSERT_EQ(file.width, b.width) << b.file;
    const std::vector<std::uint32_t> held(box->Handle()->Bits(),
                                          box->Handle()->Bits() + b.width * b.height);
    EXPECT_EQ(held, file.pixels) << b.file;
    // Larger than the bitmap: the picture from the top-left, background beyond.
    box->Resize(b.width + 10, b.height);
    box->Refresh();
    EXPECT_EQ(box->Handle()->Pixel(b.width + 5, 0), toolkit::PixelOf(toolkit::kWhite));
    EXPECT_EQ(box->Handle()->Pixel(0, 0), file.pixels[0]);
  }

  // The drawing at its natural size: 474 pixels square at 96 dpi. The sun's
  // red heart in the middle, the navy frame along the edges.
  auto drawing = platform->CreatePictureBox({toolkit::Picture::kPuzzle, toolkit::kWhite});
  ASSERT_EQ(drawing->Width(), 474);
  ASSERT_EQ(drawing->Height(), 474);
  EXPECT_EQ(drawing->Handle()->Pixel(237, 250), toolkit::PixelOf({0xe6, 0x39, 0x46}));
  for (auto [x, y] : {std::pair{0, 200}, {473, 300}, {300, 0}, {100, 473}}) {
    EXPECT_EQ(drawing->Handle()->Pixel(x, y), toolkit::PixelOf({0x14, 0x21, 0x3d})) << x << "," << y;
  }
  // Scaled to its box at any size, with edges smoothed: colours between the
  // navy frame and the cells' yellow appear where they meet.
  for (int side : {60, 301, 1071}) {
    drawing->Resize(side, side);
    drawing->Refresh();
    int plain = 0;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x)
        plain += drawing->Handle()->Pixel(x, y) == toolkit::PixelOf(toolkit::kWhite);
    EXPECT_LT(plain, side * side / 20) << "the drawing fills its box at " << side;
  }
  EXPECT_EQ(drawing->Handle()->Pixel(1070, 535), toolkit::PixelOf({0x14, 0x21, 0x3d}));
  std::vector<std::uint32_t> edge;
  for (int x = 0; x < 1071; ++x) edge.push_back(drawing->Handle()->Pixel(x, 1071 * 6 / 474));
  std::sort(edge.begin(), edge.end());
  EXPECT_GT(std::unique(edge.begin(), edge.end()) - edge.begin(), 6) << "smoothed edges";

  // Resized: what it held stays at the top-left; new area is background.
  auto natural = platform->CreatePictureBox({toolkit::Picture::kPuzzle, toolkit::kWhite});
  auto resized = platform->CreatePictureBox({toolkit::Picture::kPuzzle, toolkit::kWhite});
  resized->Resize(300, 500);
  EXPECT_EQ(resized->Width(), 300);
  for (auto [x, y] : {std::pair{0, 0}, {150, 237}, {299, 473}}) {
    EXPECT_EQ(resized->Handle()->Pixel(x, y), natural->Handle()->Pixel(x, y));
  }
  EXPECT_EQ(resized->Handle()->Pixel(10, 480), toolkit::PixelOf(toolkit::kWhite));

  auto empty = platform->CreatePictureBox({toolkit::Picture::kNone, toolkit::SystemColor(toolkit::kColorWindow)});
  EXPECT_EQ(empty->Width(), 0);
  empty->Resize(5, 4);
  empty->Refresh();
  EXPECT_EQ(empty->Handle()->Pixel(4, 3), toolkit::PixelOf(toolkit::kWhite));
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

toolkit::Platform& BackendUnderTest() { return *platform; }

double SecondsNow() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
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

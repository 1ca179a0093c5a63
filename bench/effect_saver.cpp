// "/S" with one effect only, for effects_bench.py: the saver's window, timer
// and effects as the program runs them, on the native backend named, but
// every scheduler mode playing the same effect, so that a run of the bench
// measures that effect and no other.
//
//   effect_saver --backend=x11|wayland --effect=marquee|puzzle|mixed
//
// marquee: the wide picture (553 x 130) crossing again and again; puzzle:
// the puzzle's runs one after another; mixed: the saver's own choice. Ends
// on SIGTERM or input, as "/S" does.
#include <cstdio>
#include <memory>
#include <string>

#include "display/credits.h"
#include "display/marquee.h"
#include "display/puzzle.h"
#include "display/saver_window.h"
#include "settings.h"
#include "toolkit/toolkit.h"
#include "toolkit/x11/x11_platform.h"
#if TEZ_HAVE_WAYLAND
#include "toolkit/wayland/wayland_platform.h"
#endif

namespace {

frmVekSaver* running = nullptr;

std::int16_t WideMarquee(MarqueeStateRecord& marquee, toolkit::Form& form, toolkit::PictureBox&) {
  return MarqueeTick(marquee, form, *running->picBmp[1]);
}
std::int16_t WideMarqueeForPuzzle(PuzzleStateRecord&, toolkit::Form& form, toolkit::PictureBox&,
                                  toolkit::PictureBox&, std::int16_t&) {
  return MarqueeTick(running->MarqueeState, form, *running->picBmp[1]);
}
std::int16_t PuzzleForMarquee(MarqueeStateRecord&, toolkit::Form& form, toolkit::PictureBox&) {
  std::int16_t cycles = 2;
  return PuzzleTick(running->PuzzleState, form, *running->picSig, *running->picTmp, cycles);
}

std::unique_ptr<toolkit::Platform> MakePlatform(const std::string& backend, int& argc, char** argv,
                                                std::string& reason) {
  if (backend == "x11") return CreateX11Platform(argc, argv, &reason);
#if TEZ_HAVE_WAYLAND
  if (backend == "wayland") return CreateWaylandPlatform(argc, argv, reason);
#endif
  reason = "this build has no backend \"" + backend + "\"";
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  std::string backend = "x11", effect = "mixed";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--backend=", 0) == 0) {
      backend = arg.substr(10);
    } else if (arg.rfind("--effect=", 0) == 0) {
      effect = arg.substr(9);
    } else {
      std::fprintf(stderr, "usage: effect_saver --backend=x11|wayland --effect=marquee|puzzle|mixed\n");
      return 2;
    }
  }
  SaverEffects effects = DefaultSaverEffects();
  if (effect == "marquee") {
    effects = {&WideMarquee, &WideMarqueeForPuzzle};
  } else if (effect == "puzzle") {
    effects = {&PuzzleForMarquee, &PuzzleTick};
  } else if (effect != "mixed") {
    std::fprintf(stderr, "effect_saver: no effect \"%s\" (marquee, puzzle, mixed)\n", effect.c_str());
    return 2;
  }
  std::string reason;
  auto platform = MakePlatform(backend, argc, argv, reason);
  if (!platform) {
    std::fprintf(stderr, "effect_saver: %s\n", reason.c_str());
    return 2;
  }
  toolkit::SetPlatform(platform.get());
  SaverSettings.IniPath = toolkit::FromUtf8("/nonexistent/tezsaver.INI");
  InitCreditTexts();
  LoadSettings();
  toolkit::ShowCursor(false);
  int status = 0;
  toolkit::RunHandler([&] {
    frmVekSaver saver(*platform, effects);
    running = &saver;
    saver.Move(0, 0, platform->ScreenWidthTwips(), platform->ScreenHeightTwips());
    saver.Show();
    status = platform->RunEventLoop();
  });
  toolkit::SetPlatform(nullptr);
  return status;
}

// The marquee, as a state and a step: the set-up tick clears the screen, then
// each tick moves the picture one pixel to the left. The whole picture is
// copied every tick and its rightmost column blacked out, which is what
// leaves no trail behind it.
#include "display/marquee.h"

#include "display/credits.h"
#include "display/flags.h"

using toolkit::BitBlt;
using toolkit::RandomBetween;
using toolkit::RasterOp;
using toolkit::RoundHalfEven;
using toolkit::YieldEvents;

namespace {

std::int16_t SetUpTick(MarqueeStateRecord& s, toolkit::Form& form, toolkit::PictureBox& picture) {
  s.Running = kTrue;
  form.SetBackColor(toolkit::kBlack);
  const std::u16string creditLine = CreditLine();
  PrintCreditLine(form, creditLine);
  s.FormDC = form.Handle();
  s.PictureHeight = static_cast<std::int32_t>(RoundHalfEven(picture.Height()));
  s.PictureWidth = static_cast<std::int32_t>(RoundHalfEven(picture.Width()));
  YieldEvents();
  s.PictureDC = picture.Handle();
  s.X = static_cast<std::int32_t>(RoundHalfEven(form.ScaleWidth() + 1));
  // Above the credit line: RandomBetween(0, high) rounded gives 0..high.
  const double high = form.ScaleHeight() - s.PictureHeight - form.TextHeight(creditLine);
  s.Y = static_cast<std::int32_t>(RoundHalfEven(RandomBetween(0, high)));
  return kFalse;
}

std::int16_t CrossingTick(MarqueeStateRecord& s) {
  --s.X;
  BitBlt(s.FormDC, s.X, s.Y, s.PictureWidth, s.PictureHeight, s.PictureDC, 0, 0,
         RasterOp::kSrcCopy);
  YieldEvents();
  // The picture's own last column: the column right of it was blacked out on
  // the tick before, when it was the picture's last.
  BitBlt(s.FormDC, s.X + s.PictureWidth - 1, s.Y, 1, s.PictureHeight, nullptr, 0, 0,
         RasterOp::kBlackness);
  YieldEvents();
  if (s.X < -s.PictureWidth) {
    s.Running = kFalse;
    return kTrue;
  }
  return kFalse;
}

}  // namespace

std::int16_t MarqueeTick(MarqueeStateRecord& marquee, toolkit::Form& form,
                         toolkit::PictureBox& picture) {
  YieldEvents();
  if (!marquee.Running) return SetUpTick(marquee, form, picture);
  return CrossingTick(marquee);
}

// A dialog built from its layout table (dialog_layout.h): its title, fixed
// size and frame, colours and font, and one widget per control, placed by
// its twips and named after it, in the table's tab order. Esc presses the
// table's cancel button and Enter its default button.
#pragma once

#include <QDialog>

#include "dialogs/dialog_layout.h"
#include "dialogs/qt/screen_twips.h"

class QScrollBar;

class LayoutDialog : public QDialog {
  Q_OBJECT

 public:
  LayoutDialog(const DialogLayout& layout, QWidget* parent);

  // The widget made for the named control.
  template <typename T>
  T* Control(std::string_view name) const {
    return findChild<T*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  }
  // A scroll bar's value as its table gives it: a bar whose top end holds the
  // larger value (Qt's bars always grow downwards) is read reversed.
  int BarValue(std::string_view name) const;
  void SetBarValue(std::string_view name, int value);

  const ScreenTwips& Screen() const { return screen_; }
  // The first load step of both dialogs: centred on the screen, in twips.
  void CentreOnScreen();

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildControl(const ControlLayout& control);

  const DialogLayout& layout_;
  ScreenTwips screen_;
};

// A frame as the dialogs draw it: an etched border whose top line runs
// through the middle of the caption, the caption on the frame's background
// near the left. Child controls are placed relative to the frame's own
// top-left corner, as the twips of the dialogs give them.
#pragma once

#include <QString>
#include <QWidget>

class FrameBox : public QWidget {
  Q_OBJECT

 public:
  // The caption starts this far in from the frame's left.
  static constexpr int kCaptionIndent = 8;

  explicit FrameBox(const QString& title, QWidget* parent = nullptr);

  const QString& Title() const { return title_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString title_;
};

// The periodic timer of a form, precise to the millisecond.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "toolkit/toolkit.h"

class QtTimer : public QObject, public toolkit::Timer {
  Q_OBJECT

 public:
  explicit QtTimer(std::function<void()> onTick);

  void SetInterval(int milliseconds) override;
  void SetEnabled(bool enabled) override;
  bool Enabled() const override;

 private:
  void Fire();

  QTimer timer_;
  std::function<void()> onTick_;
};

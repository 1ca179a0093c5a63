#include "dialogs/config_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLoggingCategory>
#include <QPointer>
#include <cstdio>
#include <set>

#include "dialogs/qt/frm_saver_config.h"
#include "toolkit/qt/x11_watch.h"

namespace {

// Qt does not notice when another program destroys a dialog's window (xkill
// -id, a window manager's kill): the dialog would stay open with no window,
// the program holding its lock for good. So each dialog shown on X is
// watched, and one whose window goes is closed as its close button closes
// it, with a line that says why. The watch's own connection also ends the
// program, with a line, when the display goes away.
class DialogWindowWatch : public QObject {
 public:
  DialogWindowWatch() { qApp->installEventFilter(this); }
  ~DialogWindowWatch() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      auto* dialog = qobject_cast<QDialog*>(object);
      if (dialog != nullptr && dialog->isWindow()) Watch(dialog);
    }
    return false;
  }

 private:
  void Watch(QDialog* dialog) {
    X11Watch* x11 = X11Watch::Get();
    if (x11 == nullptr) return;
    const auto window = static_cast<std::uint32_t>(dialog->winId());
    if (!watched_.insert(window).second) return;
    const auto destroyed = [this, window, gone = QPointer<QDialog>(dialog)] {
      watched_.erase(window);
      if (gone == nullptr) return;
      std::fprintf(stderr, "tezsaver: otro programa ha destruido la ventana \"%s\"; se cierra "
                           "como con su bot\u00f3n de cerrar\n",
                   gone->windowTitle().toUtf8().constData());
      std::fflush(stderr);
      // Every request Qt makes on the window fails from now on, each with a
      // warning of its own.
      QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.xcb.warning=false"));
      gone->reject();
    };
    if (!x11->Watch(window, destroyed)) {
      watched_.erase(window);
      return;
    }
    connect(dialog, &QObject::destroyed, this, [this, window] {
      if (watched_.erase(window) == 0) return;
      if (X11Watch* watch = X11Watch::Get()) watch->Unwatch(window);
    });
  }

  std::set<std::uint32_t> watched_;
};

}  // namespace

void ShowSaverConfigModal() {
  DialogWindowWatch watch;
  frmSaverConfig dialog;
  dialog.exec();
}

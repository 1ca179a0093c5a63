#include "toolkit/qt/qt_application.h"

#include <QApplication>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "toolkit/toolkit.h"

namespace {

// A display that accepts the connection and then says nothing (a server that
// is stopped or hung) would keep Qt waiting for ever.
constexpr std::chrono::seconds kAnswerTime{10};

struct KeptMessage {
  QtMsgType type;
  std::string category;
  QString text;
};
std::vector<KeptMessage> keptMessages;
std::mutex keptMutex;
QtMessageHandler passedOn = nullptr;

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Which display the program tried, in words.
std::string DisplayInWords() {
  const std::string platform = Variable("QT_QPA_PLATFORM");
  const bool wayland = platform.rfind("wayland", 0) == 0;
  const std::string display = Variable(wayland ? "WAYLAND_DISPLAY" : "DISPLAY");
  std::string words;
  if (display.empty()) {
    words = wayland ? "WAYLAND_DISPLAY no está definida" : "DISPLAY no está definida";
  } else {
    words = "\"" + display + "\"";
  }
  if (!platform.empty()) words += ", con QT_QPA_PLATFORM=\"" + platform + "\"";
  return words;
}

[[noreturn]] void NoDisplay(const char* why) {
  std::fprintf(stderr, "tezsaver: no se puede abrir la pantalla (%s)%s\n", DisplayInWords().c_str(),
               why);
  std::fflush(stderr);
  std::_Exit(toolkit::kExitNoDisplay);
}

void Keep(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // Qt's end of a start that failed: the one line of ours instead.
  if (type == QtFatalMsg) NoDisplay("");
  const std::lock_guard<std::mutex> lock(keptMutex);
  keptMessages.push_back({type, context.category != nullptr ? context.category : "", text});
}

// Qt's warning as it ends a program whose display went away: the program
// says so itself (X11Watch), and ends with status 0.
void PassOn(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtWarningMsg && text.startsWith(QLatin1String("The X11 connection broke"))) return;
  passedOn(type, context, text);
}

}  // namespace

std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv) {
  std::mutex mutex;
  std::condition_variable made;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!made.wait_for(lock, kAnswerTime, [&] { return done; })) NoDisplay(": no responde");
  });
  const QtMessageHandler previous = qInstallMessageHandler(&Keep);
  auto app = std::make_unique<QApplication>(argc, argv);
  passedOn = previous;
  qInstallMessageHandler(&PassOn);
  {
    const std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  made.notify_one();
  watchdog.join();
  std::vector<KeptMessage> kept;
  {
    const std::lock_guard<std::mutex> lock(keptMutex);
    kept.swap(keptMessages);
  }
  for (const KeptMessage& message : kept) {
    const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
    qt_message_output(message.type, context, message.text);
  }
  return app;
}

// Compiled with the core's settings by saver_core.rejects_qt_includes, which
// passes only while this fails to build: code of the core cannot reach Qt.
#include <QObject>

// tovrel-density-map: the picture of a density run's result, written without a display.

#include <QGuiApplication>
#include <clocale>
#include <cstdio>
#include <string_view>
#include <vector>

#include "view/map_program.h"

namespace {

// The toolkit's notes about its surroundings (no runtime folder, no session) are not this program's
// messages; only its critical ones reach standard error.
void ForwardCriticalMessages(QtMsgType type, const QMessageLogContext& /*context*/,
                             const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    std::fprintf(stderr, "%s: %s\n", kMapProgramName, message.toLocal8Bit().constData());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return RunProgramCommand(
      &ParseMapCommandLine, &MapCommandLine, arguments, TOVREL_VERSION, stdout, stderr,
      [&](const MapOptions& options) {
        // The picture needs fonts but no screen: Qt's offscreen platform unless the caller chose
        // one.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler(ForwardCriticalMessages);
        QGuiApplication application(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        return DrawMapFile(options, stderr);
      });
}

// tovrel-density-map: the picture of a density run's result, written without a display.

#include <QGuiApplication>
#include <clocale>
#include <cstdio>
#include <string_view>
#include <vector>

#include "console/exit_codes.h"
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
  const MapCommand command = ParseMapCommandLine(arguments);
  switch (command.action) {
    case MapCommand::Action::Help:
      std::fputs(MapHelpText().c_str(), stdout);
      return kExitDone;
    case MapCommand::Action::Version:
      std::printf("%s %s\n", kMapProgramName, TOVREL_VERSION);
      return kExitDone;
    case MapCommand::Action::BadUsage:
      std::fprintf(stderr, "%s: %s\n%s", kMapProgramName, command.problem.c_str(),
                   MapUsageText().c_str());
      return kExitBadUsage;
    case MapCommand::Action::Draw:
      break;
  }
  // The picture needs fonts but no screen: Qt's offscreen platform unless the caller chose one.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(ForwardCriticalMessages);
  QGuiApplication application(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  return DrawMapFile(command, stderr);
}

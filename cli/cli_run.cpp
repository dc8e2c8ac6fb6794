#include "cli/cli_run.h"

#include <exception>
#include <future>
#include <string>

#include "cli/cli_host.h"
#include "cli/cli_options.h"
#include "cli/companion_files.h"
#include "cli/field_settings.h"
#include "cli/gis_export.h"
#include "cli/run_summary.h"
#include "cli/station_map.h"
#include "console/interrupt.h"
#include "console/point_file_messages.h"
#include "density/density_run.h"
#include "density/floating_point_error.h"
#include "files/file_error.h"
#include "points/decimal_separator.h"
#include "store/sqlite_db.h"

namespace {

// The message of an estimate that ended the run, with the point and the line it stands on:
// "point 2900 (line 2902): Floating point division by zero; --undefined skip ...".
std::string UndefinedPointMessage(const PointEstimateError& error) {
  return "point " + PointNumberText(error.Record().point) + " (line " +
         std::to_string(error.LineNumber()) + "): " + error.what() +
         "; --undefined skip writes such points as undefined and goes on";
}

}  // namespace

int RunCli(const std::vector<std::string_view>& arguments, std::FILE* out, std::FILE* err,
           bool errIsTerminal) {
  const CliCommand command = ParseCommandLine(arguments);
  CliOptions textsOnly;
  const ProgramCommandLine commandLine = CliCommandLine(textsOnly);
  if (const std::optional<int> status = AnswerCommandLine(
          commandLine, command.action, command.problem, TOVREL_VERSION, out, err)) {
    return *status;
  }

  CliFieldSettings field;
  const char separator = command.options.decimalSeparator.value_or(UserDecimalSeparator());
  if (const std::optional<std::string> problem =
          CheckFieldSettings(command.options, separator, field)) {
    std::fprintf(err, "%s: %s\n%s", kCliProgramName, problem->c_str(),
                 ProgramUsageText(commandLine).c_str());
    return kExitBadUsage;
  }

  CliHost host(command.options, err, errIsTerminal && !command.options.quiet);
  if (field.radiusM) {
    ResultFieldSettings settings;
    settings.radiusM = *field.radiusM;
    settings.referenceDensity = field.referenceDensity;
    settings.rockLow = command.options.rockLow;
    settings.rockHigh = command.options.rockHigh;
    settings.stop = &InterruptPending;
    host.UseField(settings);
  }
  // The CRS, the run's files and its outputs are checked before the run, which a bad one would
  // waste, and before its first byte is written.
  GisExport gis(command.options.gis, command.options.pointFile, command.options.resultFile,
                command.options.csvFile);
  if (const std::optional<int> status = gis.ResolveCrs(err)) return *status;
  if (const std::optional<std::string> clash =
          CompanionRunFiles(command.options, gis.CsvSidecar()).FindClash()) {
    host.ReportError(*clash);
    return kExitBadUsage;
  }
  try {
    host.Csv().CheckFile();
  } catch (const FileError& error) {
    host.ReportError(error.what());
    return kExitRunError;
  }
  if (const std::optional<int> status = gis.CheckOutputs(err)) return *status;
  if (command.options.gis.WantsTable() && command.options.csvFile.empty()) {
    try {
      host.Csv().WriteToRowsFile(gis.RowsFolder());
    } catch (const std::exception& error) {
      host.ReportError(error.what());
      return kExitRunError;
    }
  }
  if (!command.options.stationsFile.empty()) {
    try {
      host.Csv().UseStations(ReadStationMap(command.options.stationsFile));
    } catch (const StationMapError& error) {
      host.ReportError(error.what());
      return kExitRunError;
    }
  }
  SqliteDb db;
  RunPhaseTimes phases;
  try {
    RunOptions options;
    options.engine = command.options.engine;
    if (command.options.phaseTimes) options.phases = &phases;
    options.skipUndefined = command.options.skipUndefined;
    options.stopPass1 = &InterruptPending;
    RunDensity(host, db, options);
    if (!host.MessageShown()) host.FinishField();
    host.Csv().Close();
  } catch (const RunStoppedInPass1&) {
    host.ReportError("stopped while reading the point file: nothing written, " +
                     command.options.resultFile + " and every other output left as they were");
    return kExitInterrupted;
  } catch (const GridWithoutSpacing& error) {
    host.ReportError(error.what());
    return kExitBadUsage;
  } catch (const FieldStopped&) {
    host.Csv().Discard();
    const std::string csv = command.options.csvFile.empty() ? std::string()
                                                            : "the CSV " + command.options.csvFile +
                                                                  " not written (left as it was); ";
    host.ReportError("stopped while computing the density field: " + command.options.resultFile +
                     " holds every point's line; " + csv + "no GeoPackage or grid written");
    return kExitInterrupted;
  } catch (const PointEstimateError& error) {
    host.ReportError(UndefinedPointMessage(error));
    return kExitRunError;
  } catch (const std::exception& error) {
    host.ReportError(error.what());
    return kExitRunError;
  } catch (...) {
    host.ReportError("unknown error");
    return kExitRunError;
  }
  host.EndProgress();
  if (command.options.phaseTimes) {
    for (std::size_t i = 0; i < kRunPhaseCount; ++i) {
      const RunPhase phase = static_cast<RunPhase>(i);
      std::fprintf(err, "%s: %s: %.3f s\n", kCliProgramName, RunPhaseName(phase),
                   phases.Seconds(phase));
    }
  }
  if (host.MessageShown()) return kExitRunError;

  // The run ended as it should; what it could not use of the point file is said before the summary.
  if (const std::optional<PointFileReport>& report = host.PointFileFound()) {
    if (const std::optional<std::string> unusable = UnusableLinesMessage(*report)) {
      host.ReportError(*unusable);
    }
    if (report->usableLines == 0) {
      host.ReportError(NoUsableLineMessage(*report, command.options.pointFile));
      return kExitRunError;
    }
  }

  // The survey's figures (the station spacing above all) on a thread of their own, beside the
  // GIS outputs and the figures of d: the host's lines are all written, nothing changes them.
  const RunFigures& figures = host.Figures();
  std::future<SurveySummary> survey =
      std::async(std::launch::async, [&host] { return host.Figures().SurveyFigures(); });
  const int gisStatus =
      gis.Finish([&host] { return host.Csv().Rows(); }, host.Interrupted(), err, &InterruptPending);
  std::string summary =
      SummaryLine(command.options.resultFile, figures.LinesWritten(), figures.DOfPassed(),
                  host.Interrupted(), figures.SeOfPassed(), figures.UndefinedWritten(), nullptr,
                  command.options.rockLow, command.options.rockHigh);
  summary += SurveyText(survey.get(), figures.LinesWritten(), figures.DOfPassed().size());
  if (const std::optional<ResultField>& computed = host.DensityField()) {
    summary += FieldSummary(*computed, *field.radiusM);
  }
  std::fprintf(out, "%s\n", summary.c_str());
  std::fflush(out);
  if (host.Interrupted()) return kExitInterrupted;
  return gisStatus;
}

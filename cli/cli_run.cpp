#include "cli/cli_run.h"

#include <exception>
#include <future>
#include <optional>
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

// The density field's radius and reference density checked against the decimal separator; the
// exit status of bad usage, with the usage text, when they do not hold.
std::optional<int> TakeFieldSettings(const CliOptions& options, std::FILE* err,
                                     CliFieldSettings& field) {
  const char separator = options.decimalSeparator.value_or(UserDecimalSeparator());
  if (const std::optional<std::string> problem = CheckFieldSettings(options, separator, field)) {
    CliOptions textsOnly;
    std::fprintf(err, "%s: %s\n%s", kCliProgramName, problem->c_str(),
                 ProgramUsageText(CliCommandLine(textsOnly)).c_str());
    return kExitBadUsage;
  }
  return std::nullopt;
}

// The density field of --field-radius, computed by the host after the run.
void UseField(const CliOptions& options, const CliFieldSettings& field, CliHost& host) {
  ResultFieldSettings settings;
  settings.radiusM = *field.radiusM;
  settings.referenceDensity = field.referenceDensity;
  settings.rockLow = options.rockLow;
  settings.rockHigh = options.rockHigh;
  settings.stop = &InterruptPending;
  host.UseField(settings);
}

// `step` run, an exception of the kind `Error` reported by the host as the run error it ends
// the program with.
template <typename Error, typename Step>
std::optional<int> ReportedStep(CliHost& host, const Step& step) {
  try {
    step();
  } catch (const Error& error) {
    host.ReportError(error.what());
    return kExitRunError;
  }
  return std::nullopt;
}

// The CRS, the run's files and its outputs checked before the run, which a bad one would waste,
// and before its first byte is written; the CSV's rows kept for the GIS outputs and the station
// map read. The exit status to end with when one fails.
std::optional<int> PrepareOutputs(const CliOptions& options, GisExport& gis, CliHost& host,
                                  std::FILE* err) {
  if (const std::optional<int> status = gis.ResolveCrs(err)) return status;
  if (const std::optional<std::string> clash =
          CompanionRunFiles(options, gis.CsvSidecar()).FindClash()) {
    host.ReportError(*clash);
    return kExitBadUsage;
  }
  if (const std::optional<int> status =
          ReportedStep<FileError>(host, [&host] { host.Csv().CheckFile(); })) {
    return status;
  }
  if (const std::optional<int> status = gis.CheckOutputs(err)) return status;
  if (options.gis.WantsTable() && options.csvFile.empty()) {
    if (const std::optional<int> status = ReportedStep<std::exception>(
            host, [&] { host.Csv().WriteToRowsFile(gis.RowsFolder()); })) {
      return status;
    }
  }
  if (!options.stationsFile.empty()) {
    return ReportedStep<StationMapError>(
        host, [&] { host.Csv().UseStations(ReadStationMap(options.stationsFile)); });
  }
  return std::nullopt;
}

// Stopped while the density field was computed: the result file is whole, nothing else written.
int ReportFieldStopped(const CliOptions& options, CliHost& host) {
  host.Csv().Discard();
  const std::string csv = options.csvFile.empty()
                              ? std::string()
                              : "the CSV " + options.csvFile + " not written (left as it was); ";
  host.ReportError("stopped while computing the density field: " + options.resultFile +
                   " holds every point's line; " + csv + "no GeoPackage or grid written");
  return kExitInterrupted;
}

// The density run with its field and CSV, each of its errors reported by the host; the exit
// status to end with when it failed or was stopped.
std::optional<int> RunWithHost(const CliOptions& options, CliHost& host, RunPhaseTimes& phases) {
  SqliteDb db;
  try {
    RunOptions run;
    run.engine = options.engine;
    if (options.phaseTimes) run.phases = &phases;
    run.skipUndefined = options.skipUndefined;
    run.stopPass1 = &InterruptPending;
    RunDensity(host, db, run);
    if (!host.MessageShown()) host.FinishField();
    host.Csv().Close();
  } catch (const RunStoppedInPass1&) {
    host.ReportError("stopped while reading the point file: nothing written, " +
                     options.resultFile + " and every other output left as they were");
    return kExitInterrupted;
  } catch (const GridWithoutSpacing& error) {
    host.ReportError(error.what());
    return kExitBadUsage;
  } catch (const FieldStopped&) {
    return ReportFieldStopped(options, host);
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
  return std::nullopt;
}

void PrintPhaseTimes(const RunPhaseTimes& phases, std::FILE* err) {
  for (std::size_t i = 0; i < kRunPhaseCount; ++i) {
    const RunPhase phase = static_cast<RunPhase>(i);
    std::fprintf(err, "%s: %s: %.3f s\n", kCliProgramName, RunPhaseName(phase),
                 phases.Seconds(phase));
  }
}

// What the run could not use of the point file, said before the summary; the exit status to end
// with when it held no usable line.
std::optional<int> ReportPointFile(const CliOptions& options, CliHost& host) {
  const std::optional<PointFileReport>& report = host.PointFileFound();
  if (!report) return std::nullopt;
  if (const std::optional<std::string> unusable = UnusableLinesMessage(*report)) {
    host.ReportError(*unusable);
  }
  if (report->usableLines == 0) {
    host.ReportError(NoUsableLineMessage(*report, options.pointFile));
    return kExitRunError;
  }
  return std::nullopt;
}

// The GIS outputs and the summary on `out`. The survey's figures (the station spacing above
// all) are worked out on a thread of their own, beside the GIS outputs and the figures of d:
// the host's lines are all written, nothing changes them. Returns the exit status.
int FinishRun(const CliOptions& options, const CliFieldSettings& field, GisExport& gis,
              CliHost& host, std::FILE* out, std::FILE* err) {
  const RunFigures& figures = host.Figures();
  std::future<SurveySummary> survey =
      std::async(std::launch::async, [&host] { return host.Figures().SurveyFigures(); });
  const int gisStatus =
      gis.Finish([&host] { return host.Csv().Rows(); }, host.Interrupted(), err, &InterruptPending);
  std::string summary =
      SummaryLine(options.resultFile, figures.LinesWritten(), figures.DOfPassed(),
                  host.Interrupted(), figures.SeOfPassed(), figures.UndefinedWritten(), nullptr,
                  options.rockLow, options.rockHigh);
  summary += SurveyText(survey.get(), figures.LinesWritten(), figures.DOfPassed().size());
  if (const std::optional<ResultField>& computed = host.DensityField()) {
    summary += FieldSummary(*computed, *field.radiusM);
  }
  std::fprintf(out, "%s\n", summary.c_str());
  std::fflush(out);
  if (host.Interrupted()) return kExitInterrupted;
  return gisStatus;
}

// The companion for a command line to run. Returns the exit status.
int RunCompanion(const CliOptions& options, std::FILE* out, std::FILE* err, bool showProgress) {
  CliFieldSettings field;
  if (const std::optional<int> status = TakeFieldSettings(options, err, field)) return *status;
  CliHost host(options, err, showProgress);
  if (field.radiusM) UseField(options, field, host);
  GisExport gis(options.gis, options.pointFile, options.resultFile, options.csvFile);
  if (const std::optional<int> status = PrepareOutputs(options, gis, host, err)) return *status;
  RunPhaseTimes phases;
  if (const std::optional<int> status = RunWithHost(options, host, phases)) return *status;
  host.EndProgress();
  if (options.phaseTimes) PrintPhaseTimes(phases, err);
  if (host.MessageShown()) return kExitRunError;
  if (const std::optional<int> status = ReportPointFile(options, host)) return *status;
  return FinishRun(options, field, gis, host, out, err);
}

}  // namespace

int RunCli(const std::vector<std::string_view>& arguments, std::FILE* out, std::FILE* err,
           bool errIsTerminal) {
  return RunProgramCommand(&ParseCommandLine, &CliCommandLine, arguments, TOVREL_VERSION, out,
                           err, [&](const CliOptions& options) {
                             return RunCompanion(options, out, err,
                                                 errIsTerminal && !options.quiet);
                           });
}

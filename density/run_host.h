#pragma once

#include <string>

struct PointFileReport;
struct PointRecord;
struct DiskRingResult;

// What the density run reaches of its window (or of any other host), and nothing else.
// The run calls these at fixed points: the checks, the settings, the buttons, the progress
// bar, message processing after every result line, and the stop flag.

enum class Field { PointFile, ResultFile, InnerRadius, OuterRadius, MinCount };
enum class Quantity { X, Y, Point, Nte, Faa, Pom };
enum class Button { Calc, Exit, Stop };

class RunHost {
 public:
  virtual ~RunHost() = default;

  virtual std::string FieldText(Field field) const = 0;  // UTF-8, as typed
  virtual int ColumnIndex(Quantity quantity) const = 0;  // 0..25, -1 when nothing is selected
  virtual char DecimalSeparator() const = 0;  // of the user's locale, read afresh on each call

  virtual void SetButtonEnabled(Button button, bool enabled) = 0;
  virtual void SetProgressMax(int max) = 0;
  virtual int ProgressPosition() const = 0;
  virtual void SetProgressPosition(int position) = 0;

  virtual void FocusField(Field field) = 0;
  virtual void ShowMessage(const std::string& text) = 0;  // a plain message, waits for the user
  virtual void ProcessPendingMessages() = 0;
  virtual bool StopRequested() const = 0;
  virtual void SetStopRequested(bool requested) = 0;
  virtual void CloseWindow() = 0;

  // A host that reports on the run (the command-line summary and CSV) listens to these two; they
  // do nothing by default. ResultLinesBegin is called once when pass 2 has opened its reader,
  // before the progress bar is set up; ResultLineWritten right after each result line has been
  // written. An exception from either ends the run like any error of pass 2.
  virtual void ResultLinesBegin() {}
  // Called once when pass 1 has read the whole point file, with what it found there. Does nothing
  // by default.
  virtual void PointLinesRead(const PointFileReport& /*report*/) {}
  virtual void ResultLineWritten(const PointRecord& /*point*/, const DiskRingResult& /*result*/) {}
};

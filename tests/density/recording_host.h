#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "results/disk_ring_result.h"
#include "density/run_host.h"
#include "points/point_record.h"

// A host of the density run that plays the window and writes down every call that the run makes
// of it, in order, except the reads of the decimal separator and of the bar's position. The
// click on Stop can be set to arrive with a given round of message processing.
class RecordingHost : public RunHost {
 public:
  std::map<Field, std::string> fields{{Field::PointFile, ""},
                                      {Field::ResultFile, ""},
                                      {Field::InnerRadius, "1000"},
                                      {Field::OuterRadius, "5000"},
                                      {Field::MinCount, "5"}};
  Columns columns{0, 1, 2, 3, 4, 5};
  char separator = '.';
  bool stopRequested = false;
  int stopWithProcessingRound = 0;  // 1 is the round before the first result line; 0 never
  int position = 0;
  mutable std::vector<std::string> calls;

  std::string FieldText(Field field) const override {
    Record("FieldText " + Name(field));
    return fields.at(field);
  }
  int ColumnIndex(Quantity quantity) const override {
    static const char* const kNames[] = {"X", "Y", "Point", "Nte", "Faa", "Pom"};
    Record(std::string("ColumnIndex ") + kNames[static_cast<int>(quantity)]);
    return columns[static_cast<std::size_t>(quantity)];
  }
  char DecimalSeparator() const override { return separator; }

  void SetButtonEnabled(Button button, bool enabled) override {
    static const char* const kNames[] = {"Calc", "Exit", "Stop"};
    Record(std::string(enabled ? "Enable " : "Disable ") + kNames[static_cast<int>(button)]);
  }
  void SetProgressMax(int max) override { Record("Max " + std::to_string(max)); }
  int ProgressPosition() const override { return position; }
  void SetProgressPosition(int newPosition) override {
    position = newPosition;
    Record("Position " + std::to_string(newPosition));
  }

  void FocusField(Field field) override { Record("Focus " + Name(field)); }
  void ShowMessage(const std::string& text) override { Record("Message " + text); }
  void ProcessPendingMessages() override {
    Record("Process");
    if (++processingRounds_ == stopWithProcessingRound) stopRequested = true;
  }
  bool StopRequested() const override { return stopRequested; }
  void SetStopRequested(bool requested) override {
    stopRequested = requested;
    Record(requested ? "SetStop true" : "SetStop false");
  }
  void CloseWindow() override { Record("CloseWindow"); }
  void ResultLineWritten(const PointRecord& point, const DiskRingResult&) override {
    char text[64];
    std::snprintf(text, sizeof text, "Line %.0f", point.point);
    Record(text);
  }

  // The calls that change the window or report on the run, without the reads of the settings.
  std::vector<std::string> Actions() const {
    std::vector<std::string> actions;
    for (const std::string& call : calls) {
      if (call.rfind("FieldText ", 0) != 0 && call.rfind("ColumnIndex ", 0) != 0) {
        actions.push_back(call);
      }
    }
    return actions;
  }

  static std::string Name(Field field) {
    static const char* const kNames[] = {"PointFile", "ResultFile", "InnerRadius", "OuterRadius",
                                         "MinCount"};
    return kNames[static_cast<int>(field)];
  }

 private:
  void Record(std::string call) const { calls.push_back(std::move(call)); }

  int processingRounds_ = 0;
};

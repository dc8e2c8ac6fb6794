#pragma once

#include <QDialog>
#include <QWidget>
#include <atomic>
#include <optional>
#include <thread>

#include "app/sweep_task.h"
#include "density/run_host.h"
#include "density/run_settings.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

// The sweep's picture in a widget (view/sweep_plot.h).
class SweepPlotWidget : public QWidget {
 public:
  explicit SweepPlotWidget(QWidget* parent = nullptr);
  void SetPlot(std::optional<SweepPlot> plot);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<SweepPlot> plot_;
};

// The radii on evidence: the sweep of the window's point file (app/sweep_task.h) on a thread of
// its own with a progress bar and Stop, then its picture, its table (the suggested pair selected)
// and the suggested pair with its reason. "Use these radii" hands the selected pair's radii to the
// window (RadiiChosen). A stopped sweep leaves nothing behind; the sweep writes no file.
class SweepDialog : public QDialog {
  Q_OBJECT

 public:
  // Starts the sweep of `settings` at once.
  explicit SweepDialog(const RunSettings& settings, QWidget* parent = nullptr);
  ~SweepDialog() override;

  // The window's point file, columns, decimal separator and minimum count as the sweep's settings;
  // nothing, with the reason in `problem`, when the minimum count is not an integer or no point
  // file is named.
  static std::optional<RunSettings> SettingsOf(const RunHost& window, std::string& problem);

  bool Running() const { return running_; }
  const std::optional<SweepTaskOutcome>& Outcome() const { return outcome_; }
  // The field radius the sweep suggests: its table's field_radius on the suggested row where the
  // table has that column, else the suggested pair's outer radius; nothing without a suggestion.
  std::optional<double> SuggestedFieldRadius() const;

  void StopSweep() { stop_ = true; }
  void UseRadiiClick();

  QProgressBar* bar;
  QPushButton* btn_stop;
  QPushButton* btn_use;
  QPushButton* btn_close;
  SweepPlotWidget* plot;
  QTableWidget* tbl_pairs;
  QLabel* lbl_suggestion;
  QPlainTextEdit* txt_notes;

 signals:
  void RadiiChosen(double innerM, double outerM);
  // The sweep ended: done, stopped or failed.
  void Finished();

 protected:
  void reject() override;

 private:
  void SweepEnded(std::optional<SweepTaskOutcome> outcome, const QString& problem);

  std::atomic<bool> stop_ = false;
  bool running_ = false;
  bool closeWhenEnded_ = false;
  std::optional<SweepTaskOutcome> outcome_;
  std::jthread worker_;
};

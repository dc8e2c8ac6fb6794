#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/cfg_file.h"
#include "app/cfg_record.h"
#include "app/run_records.h"
#include "density/run_host.h"
#include "store/sqlite_db.h"

class ColumnComboBox;
class FileDialogs;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The one window of the program and the host of its density run. The constructor builds the
// controls as the form lays them out, then reads the settings file (ReadCfg); every close writes
// it (FormClose). The handlers run on the GUI thread; an error that leaves one is shown in an
// error box and the window carries on.
class TForm1 : public QWidget, public RunHost {
  Q_OBJECT

 public:
  // `cfgPath`: the settings file, normally CfgPathFor of the running program; empty when there is
  // nowhere to keep the settings, which the window then says once and neither reads nor writes.
  explicit TForm1(std::string cfgPath, QWidget* parent = nullptr);
  ~TForm1() override;

  // The controls, named as in the form (their object names too).
  QLabel* Label3;
  QLineEdit* txt_inradius;
  QPushButton* btn_calc;
  QPushButton* btn_exit;
  QLabel* Image1;
  QProgressBar* ProgressBar1;
  QLabel* Label8;
  QPushButton* btn_stop;
  QGroupBox* GroupBox2;
  QLabel* Label11;
  QLabel* Label12;
  QLabel* Label14;
  QLabel* Label15;
  ColumnComboBox* cmb_gx;
  ColumnComboBox* cmb_gy;
  ColumnComboBox* cmb_nte;
  ColumnComboBox* cmb_faa;
  QLabel* Label4;
  ColumnComboBox* cmb_bod;
  QLabel* Label13;
  QLineEdit* txt_poc;
  QPushButton* btn_poc;
  QLineEdit* txt_outradius;
  QLabel* Label18;
  QLabel* Label1;
  ColumnComboBox* cmb_pom;
  QLabel* Label5;
  QLineEdit* txt_min;
  QLabel* Label2;
  QLineEdit* txt_out;
  QPushButton* btn_out;
  // Map (Alt+M): opens the result view of the file named in the output field.
  QPushButton* btn_map;
  // Import… (Alt+I), above the point file's browse button: a station table into a point file.
  QPushButton* btn_import;
  // Sweep… (Alt+W), beside the outer radius: the radii on evidence.
  QPushButton* btn_sweep;

  // The handlers. Each may throw; the window's connections show what leaves them.
  void btn_exitClick();
  void btn_calcClick();
  void btn_outClick();
  void FormClose();
  void CheckNumber(QObject* sender);
  void ReadCfg();
  void btn_pocClick();
  void btn_stopClick();
  // Opens a result view of the file that the Output file field names. Where that is the result
  // file of the window's last run, unchanged since, the view gets the run's d, se(d) and status
  // of every point (the file has no se(d)), so that it trusts and figures the same points as the
  // companion's summary and the map program do for the same run.
  void btn_mapClick();
  // Open the import dialog (app/import_dialog.h); a point file it writes becomes the window's,
  // read in the columns A to F.
  void btn_importClick();
  // Open the sweep of the window's point file (app/sweep_dialog.h); its chosen pair fills the
  // radius fields.
  void btn_sweepClick();

  // Seams for the tests: the browse dialogs, and a call after every processing of pending
  // messages during a run (where a user's click would reach the window).
  void SetFileDialogs(std::unique_ptr<FileDialogs> dialogs);
  void SetPendingMessagesHook(std::function<void()> hook);

  // RunHost (app/tform1_run_host.cpp)
  std::string FieldText(Field field) const override;
  int ColumnIndex(Quantity quantity) const override;
  char DecimalSeparator() const override;
  void SetButtonEnabled(Button button, bool enabled) override;
  void SetProgressMax(int max) override;
  int ProgressPosition() const override;
  void SetProgressPosition(int position) override;
  void FocusField(Field field) override;
  void ShowMessage(const std::string& text) override;
  void ProcessPendingMessages() override;
  bool StopRequested() const override;
  void SetStopRequested(bool requested) override;
  void CloseWindow() override;
  // Keep d, se(d) and the status of every result line of the run for the result view.
  void ResultLinesBegin() override;
  void ResultLineWritten(const PointRecord& point, const DiskRingResult& result) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void BuildControls();
  void ConnectHandlers();
  QLineEdit* FieldEdit(Field field) const;
  ColumnComboBox* ColumnBox(Quantity quantity) const;
  CfgFields CurrentCfgFields() const;
  void WriteCfg();
  void RunCalc();
  // Map is enabled when no run is going and the Output file field names an existing file.
  void UpdateMapButton();
  // Closes the result views and the dialogs: closing the main window ends the program.
  void CloseResultViews();
  // Runs a handler and shows an error that leaves it; nothing escapes into the toolkit.
  void Guarded(const std::function<void()>& handler) noexcept;

  const std::string cfgPath_;
  CfgRecord cfg_{};
  bool stopRequested_ = false;
  int progressMax_ = 100;
  bool runInProgress_ = false;
  bool closeAfterRun_ = false;   // the window was closed during the run
  bool finishingClose_ = false;  // the close after the run: its settings are written already
  bool restoringFocus_ = false;  // CheckNumber is putting the focus back into its field
  std::unique_ptr<FileDialogs> fileDialogs_;
  std::function<void()> pendingMessagesHook_;
  // The last run's result lines, the result file they went to (as typed) and that file's size and
  // time of change when the run ended; the lines are dropped when the next run begins.
  std::vector<RunRecord> runRecords_;
  QString runResultPath_;
  QString runPointPath_;  // the run's point file, as typed
  std::int64_t runResultSize_ = -1;
  QDateTime runResultTime_;
  double runOuterRadiusM_ = 0;                // the run's outer radius, for the view's field
  std::optional<double> sweptFieldRadius_;  // the last sweep's suggestion, for the result view
  SqliteDb db_;
};

// The window of the running program.
extern TForm1* Form1;

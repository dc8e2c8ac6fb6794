#pragma once

#include <QDialog>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "app/header_column_box.h"
#include "app/import_choices.h"

class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;

// The window's import of a station table: the table's first rows as the importer will read them,
// the columns picked from its header, the CRS of the point file shown by name, an optional DEM,
// placeholders and repeats. Import runs tovrel-density-import's own code (import/import_run.h) on
// a thread of its own with a progress bar and Stop, and shows its report; when it succeeds,
// Imported names the new point file. The dialog's choices are kept in DialogMemory.
class ImportDialog : public QDialog {
  Q_OBJECT

 public:
  // Which file to choose; nothing when the user cancels. Tests answer them.
  using FileChooser = std::function<std::optional<QString>(QWidget* parent, const QString& path)>;

  explicit ImportDialog(QWidget* parent = nullptr);
  ~ImportDialog() override;

  void SetTableChooser(FileChooser chooser) { chooseTable_ = std::move(chooser); }
  void SetPointFileChooser(FileChooser chooser) { choosePointFile_ = std::move(chooser); }
  // Called on the import's thread with each share done, before Stop is asked: a seam for tests.
  void SetProgressHook(std::function<void(int percent)> hook) { progressHook_ = std::move(hook); }
  // Called on the import's threads (any of them) each time the importer asks whether to stop,
  // before Stop is read: a seam for tests.
  void SetStopHook(std::function<void()> hook) { stopHook_ = std::move(hook); }

  // Shows the first rows of `path` and picks the columns its header suggests.
  void LoadTable(const QString& path);
  // The dialog as the importer's choices.
  ImportChoices Choices() const;
  bool Running() const { return running_; }
  // The importer's last report and exit status (-1 before the first import).
  const QString& Report() const { return report_; }
  int LastStatus() const { return lastStatus_; }

  // The handlers.
  void BrowseTable();
  void StartImport();
  void StopImport() { stop_ = true; }

  QLineEdit* txt_table;
  QPushButton* btn_table;
  QTableWidget* tbl_preview;
  QComboBox* cmb_separator;
  QComboBox* cmb_decimal;
  QComboBox* cmb_encoding;
  QRadioButton* rad_lonlat;
  QRadioButton* rad_xy;
  HeaderColumnBox* cmb_lon;
  HeaderColumnBox* cmb_lat;
  HeaderColumnBox* cmb_x;
  HeaderColumnBox* cmb_y;
  HeaderColumnBox* cmb_height;
  HeaderColumnBox* cmb_gravity;
  HeaderColumnBox* cmb_faa;
  HeaderColumnBox* cmb_nte;
  HeaderColumnBox* cmb_pom;
  HeaderColumnBox* cmb_station;
  QLineEdit* txt_crsFrom;
  QComboBox* cmb_target;
  QLineEdit* txt_crs;
  QLabel* lbl_crsName;
  QLineEdit* txt_dem;
  QPushButton* btn_dem;
  QLineEdit* txt_terrainRadius;
  QLineEdit* txt_missing;
  QComboBox* cmb_repeats;
  QLineEdit* txt_pointFile;
  QPushButton* btn_pointFile;
  QProgressBar* bar;
  QPushButton* btn_import;
  QPushButton* btn_stop;
  QPushButton* btn_close;
  QLabel* lbl_problem;
  QPlainTextEdit* txt_report;

 signals:
  // The import wrote `pointFile`.
  void Imported(const QString& pointFile);
  // An import ended with the importer's exit status.
  void Finished(int status);

 protected:
  void reject() override;

 private:
  // The controls, laid out and connected (app/import_dialog_layout.cpp), from the top down: the
  // table's row, how to read it, the columns, the point file, the progress and buttons, the report.
  void BuildControls();
  QHBoxLayout* BuildTableRow();
  QHBoxLayout* BuildReadingRow();
  QGroupBox* BuildColumns();
  QGroupBox* BuildPointFileGroup();
  QHBoxLayout* BuildButtonsRow();
  void BuildReport();
  void ConnectControls();
  // Shows the first rows of the table named, read with the chosen separator, and picks the
  // columns its header suggests.
  void ShowPreview();
  void UpdateCrsName();
  void UpdateCoordinateChoice();
  void ImportEnded(int status, const QString& report, const QString& pointFile);
  void Remember() const;
  void Recall();

  FileChooser chooseTable_;
  FileChooser choosePointFile_;
  std::function<void(int)> progressHook_;
  std::function<void()> stopHook_;
  std::atomic<bool> stop_ = false;
  bool running_ = false;
  bool closeWhenEnded_ = false;
  QString report_;
  int lastStatus_ = -1;
  std::jthread worker_;
};

#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "crs/crs.h"
#include "view/map_transform.h"
#include "view/result_picture.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The map and the histogram of a result, painted by DrawResultPicture: the point under the mouse in
// a tooltip, the wheel zooms about the mouse, dragging pans, a double click shows all again.
class ResultCanvas : public QWidget {
  Q_OBJECT

 public:
  explicit ResultCanvas(QWidget* parent = nullptr);

  void SetPicture(ResultPicture picture, bool keepDataWindow);
  const ResultPicture& Picture() const { return picture_; }
  const QRectF& DataWindow() const { return dataWindow_; }
  // The map's transform at the canvas's present size.
  MapTransform CurrentTransform() const;
  // Zooms by `factor` (above 1 magnifies) about the canvas pixel `anchor`.
  void ZoomAbout(const QPointF& anchor, double factor);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  ResultPicture picture_;
  QRectF dataWindow_;
  std::optional<QPointF> dragFrom_;  // the last mouse position of a drag
};

// The result view: a window of its own beside the main window, not modal, resizable. Above the
// picture: Open… (another result file or CSV), the colouring (d, or se(d) when the file has it,
// the density field and its Bouguer anomaly when it has the field's columns), leaving out points
// whose se(d) is above a limit, Save image… (PNG or SVG) and Export… (the shown result as a
// GeoPackage, as the companion's CSV or as the GeoTIFF grid, app/result_export.h). Where the file
// has a .prj sidecar, the map draws the graticule of its CRS. Below them the density field: a field
// radius (the later of the last sweep's suggestion and the one last used) and Field, which computes the field and
// its Bouguer anomaly of the shown result as the companion's --field-radius does, on a thread of
// its own with Stop, and then colours by the field; the exports run on such a thread too.
class ResultView : public QWidget {
  Q_OBJECT

 public:
  // Which file to open or save as; nothing when the user cancels. Tests answer them.
  using FileChooser = std::function<std::optional<QString>(QWidget* parent, const QString& path)>;

  // Shows the table read from `path`.
  ResultView(std::shared_ptr<const ResultTable> table, const QString& path,
             QWidget* parent = nullptr);
  // A field or export still being made is let finish in the keeping of TaskThreads (what it makes
  // is dropped); closing never waits for it, the program's end does.
  ~ResultView() override;

  // Reads `path` and opens a view of it, a window of `parent`'s. Throws ResultFileReadError.
  static ResultView* Open(const QString& path, QWidget* parent);
  // Opens a view of `table`, read from `path`, a window of `parent`'s.
  static ResultView* Show(std::shared_ptr<const ResultTable> table, const QString& path,
                          QWidget* parent);

  // When the shown file has no .prj of its own, the CRS of `dataPath`'s .prj: a window run's
  // result file has none, but the point file it was made from may.
  void UseCrsOf(const QString& dataPath);
  // The run's outer radius, for the field's lopsided windows (0, the default, keeps every estimate).
  void SetRunOuterRadius(double outerM) { runOuterRadiusM_ = outerM; }
  // Puts the sweep's suggested field radius into the field radius.
  void SuggestFieldRadius(double radiusM);
  // Whether a field or an export is being made.
  bool TaskRunning() const { return taskRunning_; }

  void SetOpenChooser(FileChooser chooser) { chooseOpen_ = std::move(chooser); }
  void SetSaveChooser(FileChooser chooser) { chooseSave_ = std::move(chooser); }
  void SetExportChooser(FileChooser chooser) { chooseExport_ = std::move(chooser); }

  ResultCanvas* canvas;
  QPushButton* btn_open;
  QComboBox* cmb_colour;
  QCheckBox* chk_maxSe;
  QLineEdit* txt_maxSe;
  QPushButton* btn_save;
  QPushButton* btn_export;
  QLineEdit* txt_fieldRadius;
  QPushButton* btn_field;
  QProgressBar* bar_task;    // busy while a field or an export is made
  QPushButton* btn_taskStop;

  // The handlers; each shows its own errors.
  void OpenClick();
  void SaveImageClick();
  void ExportClick();
  void OptionsChanged();
  void FieldClick();
  // Drops the field or the export being made: nothing of it is shown or written.
  void StopTaskClick();

 signals:
  // A field or an export has ended: shown or written, failed (its error shown) or stopped.
  void TaskEnded();

 private:
  // Runs `work` on a thread of its own, one task at a time, with the busy bar and Stop; the
  // function it returns is called with the view on the GUI thread, unless Stop dropped it.
  void RunTask(std::function<std::function<void(ResultView&)>()> work);
  void EndTask();
  void ShowTable(std::shared_ptr<const ResultTable> table, const QString& path);
  void ApplyOptions(bool keepDataWindow);

  std::shared_ptr<const ResultTable> table_;
  QString path_;
  FileChooser chooseOpen_;
  FileChooser chooseSave_;
  FileChooser chooseExport_;
  std::optional<Crs> crs_;  // of the shown file, from its .prj
  double runOuterRadiusM_ = 0;
  bool taskRunning_ = false;
  int taskGeneration_ = 0;  // of the task the view waits for
  std::jthread taskWorker_;
  std::shared_ptr<std::atomic<bool>> taskDone_;  // set by the task's thread as its last step
};

// The main window as the host of the density run (density/run_host.h): the run's fields and
// column boxes, its buttons, progress bar and messages, its stop flag, and the result lines it
// writes, kept for the result view. Called by the run on the GUI thread only.

#include "app/tform1.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "app/column_combo_box.h"
#include "app/message_box.h"
#include "points/decimal_separator.h"
#include "points/parse_locale_number.h"

QLineEdit* TForm1::FieldEdit(Field field) const {
  switch (field) {
    case Field::PointFile:
      return txt_poc;
    case Field::ResultFile:
      return txt_out;
    case Field::InnerRadius:
      return txt_inradius;
    case Field::OuterRadius:
      return txt_outradius;
    case Field::MinCount:
      return txt_min;
  }
  return txt_poc;
}

ColumnComboBox* TForm1::ColumnBox(Quantity quantity) const {
  switch (quantity) {
    case Quantity::X:
      return cmb_gx;
    case Quantity::Y:
      return cmb_gy;
    case Quantity::Point:
      return cmb_bod;
    case Quantity::Nte:
      return cmb_nte;
    case Quantity::Faa:
      return cmb_faa;
    case Quantity::Pom:
      return cmb_pom;
  }
  return cmb_gx;
}

std::string TForm1::FieldText(Field field) const { return FieldEdit(field)->text().toStdString(); }

int TForm1::ColumnIndex(Quantity quantity) const { return ColumnBox(quantity)->ItemIndex(); }

char TForm1::DecimalSeparator() const { return UserDecimalSeparator(); }

void TForm1::SetButtonEnabled(Button button, bool enabled) {
  switch (button) {
    case Button::Calc:
      btn_calc->setEnabled(enabled);
      break;
    case Button::Exit:
      btn_exit->setEnabled(enabled);
      break;
    case Button::Stop:
      btn_stop->setEnabled(enabled);
      break;
  }
}

void TForm1::SetProgressMax(int max) {
  progressMax_ = std::max(max, 0);
  // A bar whose maximum equals its minimum would show the toolkit's busy animation instead of
  // an empty bar, so the widget keeps a range of at least one step.
  const int position = std::min(ProgressBar1->value(), progressMax_);
  ProgressBar1->setRange(0, std::max(progressMax_, 1));
  ProgressBar1->setValue(position);
}

int TForm1::ProgressPosition() const { return ProgressBar1->value(); }

void TForm1::SetProgressPosition(int position) {
  ProgressBar1->setValue(std::clamp(position, 0, progressMax_));
}

void TForm1::FocusField(Field field) { FieldEdit(field)->setFocus(); }

void TForm1::ShowMessage(const std::string& text) {
  ShowPlainMessage(QString::fromStdString(text));
}

void TForm1::ProcessPendingMessages() {
  QCoreApplication::processEvents();
  if (pendingMessagesHook_) {
    pendingMessagesHook_();
  }
}

bool TForm1::StopRequested() const { return stopRequested_; }

void TForm1::SetStopRequested(bool requested) { stopRequested_ = requested; }

void TForm1::CloseWindow() { close(); }

void TForm1::ResultLinesBegin() {
  runRecords_.clear();
  runResultPath_ = txt_out->text();
  runPointPath_ = txt_poc->text();
  runOuterRadiusM_ =
      ParseLocaleNumber(txt_outradius->text().toStdString(), UserDecimalSeparator()).value_or(0);
}

void TForm1::ResultLineWritten(const PointRecord& point, const DiskRingResult& result) {
  runRecords_.push_back({point, result});
}

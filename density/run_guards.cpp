/*
 * Ties the host's button states and the point table's close to scope; both destructors swallow
 * exceptions, since one leaving a destructor would terminate the program.
 */
#include "density/run_guards.h"

#include "store/point_table.h"

BusyButtons::BusyButtons(RunHost& host) : host_(host) {
  host_.SetButtonEnabled(Button::Calc, false);
  host_.SetButtonEnabled(Button::Exit, false);
  host_.SetButtonEnabled(Button::Stop, true);
}

BusyButtons::~BusyButtons() {
  try {
    host_.SetButtonEnabled(Button::Calc, true);
    host_.SetButtonEnabled(Button::Exit, true);
    host_.SetButtonEnabled(Button::Stop, false);
  } catch (...) {
    // Leaving the buttons is no reason to replace the run's own ending.
  }
}

PointTableCloser::~PointTableCloser() {
  if (!armed_) return;
  try {
    ClosePointTable(db_);
  } catch (...) {
  }
}

void PointTableCloser::Close() {
  // Disarmed first, so a close that throws is not tried again by the destructor.
  armed_ = false;
  ClosePointTable(db_);
}

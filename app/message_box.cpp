/*
 * Every message goes through one function, which captions it with the running executable's name
 * and then either hands it to the installed hook or blocks in a box until it is answered.
 */
#include "app/message_box.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace {

MessageHook& Hook() {
  static MessageHook hook;
  return hook;
}

void ShowMessage(MessageKind kind, const QString& text) {
  const QString caption = ApplicationTitle();
  if (Hook()) {
    Hook()(kind, caption, text);
    return;
  }
  // Without a parent the box is centred on the screen and blocks the whole application.
  QMessageBox box(kind == MessageKind::kError ? QMessageBox::Critical : QMessageBox::NoIcon,
                  caption, text, QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace

void SetMessageHook(MessageHook hook) { Hook() = std::move(hook); }

void ShowPlainMessage(const QString& text) { ShowMessage(MessageKind::kPlain, text); }

void ShowErrorMessage(const QString& text) { ShowMessage(MessageKind::kError, text); }

QString ApplicationTitleFor(const QString& executablePath) {
  // The section ends before the first dot, so a name without a dot stays whole. An empty name
  // stays empty, as left and mid accept it.
  const QString name = QFileInfo(executablePath).fileName().section(u'.', 0, 0);
  return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle() { return ApplicationTitleFor(QCoreApplication::applicationFilePath()); }

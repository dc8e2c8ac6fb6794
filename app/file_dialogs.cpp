#include "app/file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

// The filter's description shows "(*.*)", the pattern users know for "every file"; the pattern
// actually used is "*", since "*.*" would leave out the names without a dot.
const char* const kPointFileFilter = "Data file - x,y,point,nte,faa,pom (*.*) (*)";
const char* const kPointFileTitle = "Input data file";
const char* const kPointFileDefaultSuffix = "dat";

// The point dialog: a name typed without an extension that names no file is tried once more
// with ".dat"; an existing file is always taken as it is named.
class PointFileDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  // The file the user chose.
  QString Chosen() const { return chosen_.isEmpty() ? selectedFiles().value(0) : chosen_; }

  void accept() override {
    const QStringList files = selectedFiles();
    if (files.size() == 1) {
      const QFileInfo typed(files.front());
      const QString withSuffix = files.front() + u'.' + QLatin1String(kPointFileDefaultSuffix);
      if (!typed.exists() && !typed.fileName().contains(u'.') && QFileInfo::exists(withSuffix)) {
        chosen_ = withSuffix;
        done(QDialog::Accepted);
        return;
      }
    }
    chosen_.clear();
    QFileDialog::accept();
  }

 private:
  QString chosen_;  // set when the default extension made the typed name an existing file
};

}  // namespace

std::optional<QString> QtFileDialogs::ChoosePointFile(QWidget* parent, const QString& fileName) {
  PointFileDialog dialog(parent, QString::fromLatin1(kPointFileTitle), QStringLiteral("."),
                         QString::fromLatin1(kPointFileFilter));
  // The toolkit's own dialog everywhere, so that the filter, the title and the checks hold.
  dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.selectFile(fileName);
  if (dialog.exec() != QDialog::Accepted || dialog.Chosen().isEmpty()) {
    return std::nullopt;
  }
  return dialog.Chosen();
}

std::optional<QString> QtFileDialogs::ChooseResultFile(QWidget* parent, const QString& fileName) {
  QFileDialog dialog(parent, QString(), QStringLiteral("."));
  dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.selectFile(fileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return dialog.selectedFiles().front();
}

std::optional<QString> ChooseFileToOpen(QWidget* parent, const QString& title,
                                        const QString& path, const QString& filter) {
  const QString chosen = QFileDialog::getOpenFileName(parent, title, path, filter, nullptr,
                                                      QFileDialog::DontUseNativeDialog);
  if (chosen.isEmpty()) return std::nullopt;
  return chosen;
}

std::optional<QString> ChooseFileToSave(QWidget* parent, const QString& title,
                                        const QString& path, const QString& filter,
                                        QString* selectedFilter) {
  const QString chosen = QFileDialog::getSaveFileName(parent, title, path, filter, selectedFilter,
                                                      QFileDialog::DontUseNativeDialog);
  if (chosen.isEmpty()) return std::nullopt;
  return chosen;
}

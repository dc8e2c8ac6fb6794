#pragma once

#include <QString>
#include <optional>

class QWidget;

// The two browse dialogs of the window, behind a seam so that the tests can answer them.
class FileDialogs {
 public:
  virtual ~FileDialogs() = default;

  // The point file: must exist; starts in the working folder with `fileName` filled in.
  // Nothing when the user cancels.
  virtual std::optional<QString> ChoosePointFile(QWidget* parent, const QString& fileName) = 0;
  // The result file: any name; no question when the file exists. Nothing when the user cancels.
  virtual std::optional<QString> ChooseResultFile(QWidget* parent, const QString& fileName) = 0;
};

// The dialogs of the toolkit. Neither changes the process's working folder.
class QtFileDialogs : public FileDialogs {
 public:
  std::optional<QString> ChoosePointFile(QWidget* parent, const QString& fileName) override;
  std::optional<QString> ChooseResultFile(QWidget* parent, const QString& fileName) override;
};

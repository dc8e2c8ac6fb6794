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

// The toolkit's own dialog (never the platform's, so that titles and filters hold everywhere) for
// a file to open, which must exist, or for a file to save, starting at `path`, with `title` and
// the filters `filter` (";;" between them). `selectedFilter`, when given, is the filter shown first
// and the one chosen on return. Nothing when the user cancels.
std::optional<QString> ChooseFileToOpen(QWidget* parent, const QString& title,
                                        const QString& path, const QString& filter);
std::optional<QString> ChooseFileToSave(QWidget* parent, const QString& title,
                                        const QString& path, const QString& filter,
                                        QString* selectedFilter = nullptr);

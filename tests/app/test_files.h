#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

// Whole-file helpers of the window's tests. ReadAll gives an empty array for a file that cannot
// be read; WriteAll fails the running test when the bytes cannot be written.
inline QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(bytes), bytes.size());
}

// Every `every`-th station of the bundled southern African table under its header: the whole
// survey's extent with a share of its rows, so that the imports, sweeps and fields stay quick.
inline void WriteSubsetOfSouthernAfrica(const QString& path, int every = 5) {
  const QByteArray all = ReadAll(QStringLiteral(TOVREL_EXAMPLES "/southern-africa-gravity.csv"));
  const QList<QByteArray> lines = all.split('\n');
  QByteArray subset = lines.first() + '\n';
  for (qsizetype i = 1; i < lines.size(); ++i) {
    if (i % every == 1 && !lines[i].isEmpty()) subset += lines[i] + '\n';
  }
  WriteAll(path, subset);
}

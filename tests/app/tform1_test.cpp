/*
 * Drives the main window as a user would: fields are filled, buttons clicked and the window
 * closed, and the tests then look at widgets, messages, the result file and the settings file.
 * Three topics run through them: the checks on typed values, the course of a run seen from inside
 * through the pending messages hook, and the settings record that is written on close and read at
 * the next start. Each test gets a temporary folder and an empty message list; a second form made
 * in the same test reads what the first one saved.
 */
#include "app/tform1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "app/cfg_file.h"
#include "app/column_combo_box.h"
#include "app/file_dialogs.h"
#include "app/file_names.h"
#include "app/message_box.h"
#include "tests/app/app_test_suites.h"
#include "tests/app/test_files.h"

namespace {

const QString kTwelvePoints = QStringLiteral(TOVREL_TEST_DATA "/window_twelve_points.txt");
// A settings record in its binary form, used as a starting point by the tests that damage, extend
// or overwrite the settings file.
const QString kCfgFixture = QStringLiteral(TOVREL_TEST_DATA "/cfg_record_col_faa_26.bin");

// One message as the hook received it, kept whole because some tests check the kind and the
// caption as well as the text.
struct Message {
  MessageKind kind;
  QString caption;
  QString text;
};

// Answers the browse dialogs with fixed choices.
class AnsweringDialogs : public FileDialogs {
 public:
  // An empty optional stands for a cancelled dialog, and both start that way.
  std::optional<QString> pointFile;
  std::optional<QString> resultFile;
  std::optional<QString> ChoosePointFile(QWidget*, const QString&) override { return pointFile; }
  std::optional<QString> ChooseResultFile(QWidget*, const QString&) override { return resultFile; }
};

// Splits on CR LF and drops the empty piece after the last line end: "a\r\nb\r\n" gives "a", "b"
// and "", hence two lines. A file that cannot be read gives an empty list, since ReadAll returns
// no bytes for it.
QStringList ResultLines(const QString& path) {
  QString text = QString::fromLatin1(ReadAll(path));
  QStringList lines = text.split(QStringLiteral("\r\n"));
  if (!lines.isEmpty() && lines.back().isEmpty()) {
    lines.removeLast();
  }
  return lines;
}

struct ButtonStates {
  bool calc;
  bool exit;
  bool stop;
  // The defaulted comparison lets QCOMPARE judge the three states as one value.
  bool operator==(const ButtonStates&) const = default;
};

ButtonStates Buttons(const TForm1& form) {
  return {form.btn_calc->isEnabled(), form.btn_exit->isEnabled(), form.btn_stop->isEnabled()};
}

// During a run only Stop can be pressed; at rest it is the other way round.
constexpr ButtonStates kIdle{true, true, false};
constexpr ButtonStates kRunning{false, false, true};

}  // namespace

class TForm1Test : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::vector<Message> messages_;

  // The path stays the same throughout one test, so every form made by MakeForm() shares the
  // settings file of the form before it.
  QString CfgPath() const { return dir_->filePath(QStringLiteral("tovrel-density.cfg")); }
  QString ResultPath() const { return dir_->filePath(QStringLiteral("twelve_tovrel.dat")); }

  std::unique_ptr<TForm1> MakeForm() {
    auto form = std::make_unique<TForm1>(CfgPath().toStdString());
    form->show();
    return form;
  }

  // A window ready to run the twelve points into the temporary folder.
  std::unique_ptr<TForm1> MakeReadyForm() {
    auto form = MakeForm();
    form->txt_poc->setText(kTwelvePoints);
    form->txt_out->setText(ResultPath());
    return form;
  }

  QStringList Texts() const {
    QStringList texts;
    for (const Message& m : messages_) {
      texts << m.text;
    }
    return texts;
  }

 private slots:
  // Runs before each test function. The hook records messages in place of a box, and cleanup()
  // removes it because it captures this object.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    messages_.clear();
    SetMessageHook([this](MessageKind kind, const QString& caption, const QString& text) {
      messages_.push_back({kind, caption, text});
    });
  }

  void cleanup() { SetMessageHook({}); }

  void FirstStartShowsTheDefaultsAndNoMessage() {
    const auto form = MakeForm();
    QCOMPARE(form->windowTitle(), QStringLiteral("Tovrel density"));
    QCOMPARE(form->size(), QSize(743, 405));
    QCOMPARE(form->txt_poc->text(), QStringLiteral(" "));
    QCOMPARE(form->txt_out->text(), QStringLiteral(" "));
    QCOMPARE(form->txt_inradius->text(), QStringLiteral("1000"));
    QCOMPARE(form->txt_outradius->text(), QStringLiteral("5000"));
    QCOMPARE(form->txt_min->text(), QStringLiteral("5"));
    const Quantity quantities[] = {Quantity::X,   Quantity::Y,   Quantity::Point,
                                   Quantity::Nte, Quantity::Faa, Quantity::Pom};
    for (int i = 0; i < 6; ++i) {
      QCOMPARE(form->ColumnIndex(quantities[i]), i);
    }
    QCOMPARE(Buttons(*form), kIdle);
    QCOMPARE(form->ProgressBar1->value(), 0);
    QVERIFY(!form->StopRequested());
    // The object name equals the member's name. Tests that look a field up by a name from their
    // data rows rely on this.
    QCOMPARE(form->findChild<QWidget*>(QStringLiteral("cmb_pom")), form->cmb_pom);
    QVERIFY(Texts().isEmpty());
  }

  // Every label shows its whole caption and stops short of the control it names.
  void LabelsAreNotClipped() {
    const auto form = MakeForm();
    for (const QLabel* label : form->findChildren<QLabel*>()) {
      if (label->text().isEmpty()) {
        continue;  // the picture
      }
      // The label must be at least as wide as its size hint for the caption; qPrintable names the
      // label in a failure.
      QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->objectName()));
    }
    const std::pair<QLabel*, QWidget*> pairs[] = {
        {form->Label11, form->cmb_gx},      {form->Label12, form->cmb_gy},
        {form->Label4, form->cmb_bod},      {form->Label14, form->cmb_nte},
        {form->Label15, form->cmb_faa},     {form->Label1, form->cmb_pom},
        {form->Label3, form->txt_inradius}, {form->Label18, form->txt_outradius},
        {form->Label5, form->txt_min},      {form->Label8, form->ProgressBar1}};
    for (const auto& [label, control] : pairs) {
      // Measured from the width of the text, not of the label, so a label may reach further than
      // its caption as long as the words end before the control.
      const int textEnd = label->x() + label->fontMetrics().horizontalAdvance(label->text());
      QVERIFY2(textEnd <= control->x(), qPrintable(label->objectName()));
    }
  }

  void LeavingANumberFieldChecksIt_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // clang-format off
    QTest::newRow("inner radius empty") << "txt_inradius" << "" << "Parameter is required";
    QTest::newRow("outer radius letters") << "txt_outradius" << "abc" << "abc Is not a number";
    // The message starts with the typed text as it stands: two spaces, then the space before "Is",
    // which makes three.
    QTest::newRow("minimum of spaces") << "txt_min" << "  " << "   Is not a number";
    // Leaving the field asks only for a number, so 2.5 passes here. The run and the saving of the
    // settings want an integer and refuse it, as later tests show.
    QTest::newRow("minimum 2.5 passes") << "txt_min" << "2.5" << "";
    QTest::newRow("radius 1e3 passes") << "txt_inradius" << "1e3" << "";
    // clang-format on
  }
  void LeavingANumberFieldChecksIt() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    const auto form = MakeForm();
    form->activateWindow();
    // Without an active window there is no focus to lose, and the check on leaving the field would
    // not be triggered.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    auto* const edit = form->findChild<QLineEdit*>(field);
    edit->setFocus();
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Tab);
    // Lets events that are still queued run before focus and messages are examined.
    QCoreApplication::processEvents();
    if (message.isEmpty()) {
      QVERIFY(Texts().isEmpty());
      QVERIFY(QApplication::focusWidget() != edit);
    } else {
      QCOMPARE(Texts(), QStringList{message});
      QCOMPARE(messages_.front().kind, MessageKind::kPlain);
      QCOMPARE(messages_.front().caption, QStringLiteral("app_tests"));
      // A refused field has the focus again and keeps its text, so the user can correct it; an
      // accepted one has let the focus go.
      QCOMPARE(QApplication::focusWidget(), edit);
      QCOMPARE(edit->text(), text);
    }
  }

  void ColumnIndexFollowsTheTypedText() {
    const auto form = MakeForm();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    const struct {
      ColumnComboBox* box;
      const char* typed;
      const char* shown;
      // Columns count from 0, so "b" is 1 and "z" is 25, while text that is not a single letter
      // gives -1. Not every box shows a typed letter in upper case: cmb_gx turns "b" into "B",
      // cmb_bod leaves it.
      int index;
    } cases[] = {{form->cmb_gx, "b", "B", 1},   {form->cmb_bod, "b", "b", 1},
                 {form->cmb_nte, "z", "Z", 25}, {form->cmb_pom, "ab", "ab", -1},
                 {form->cmb_faa, "", "", -1},   {form->cmb_gy, "1", "1", -1}};
    for (const auto& c : cases) {
      c.box->setFocus();
      c.box->lineEdit()->clear();
      QTest::keyClicks(c.box->lineEdit(), QString::fromLatin1(c.typed));
      QCOMPARE(c.box->currentText(), QString::fromLatin1(c.shown));
      QCOMPARE(c.box->ItemIndex(), c.index);
      // Typed text is never added to the list, which stays at its 26 entries.
      QCOMPARE(c.box->count(), 26);
    }
  }

  void ChoosingThePointFileProposesTheResultFile() {
    const auto form = MakeForm();
    auto dialogs = std::make_unique<AnsweringDialogs>();
    // Taken before the pointer is moved into the form. The form owns the dialogs from then on, and
    // the reference stays good for changing the answers while it holds them.
    AnsweringDialogs& answers = *dialogs;
    form->SetFileDialogs(std::move(dialogs));

    answers.pointFile = QStringLiteral("/data/set.2/pts");
    form->btn_poc->click();
    QCOMPARE(form->txt_poc->text(), QStringLiteral("/data/set.2/pts"));
    QCOMPARE(form->txt_out->text(), QStringLiteral("/data/set.2/pts_tovrel.dat"));

    answers.pointFile.reset();  // cancelled: nothing changes
    form->btn_poc->click();
    QCOMPARE(form->txt_out->text(), QStringLiteral("/data/set.2/pts_tovrel.dat"));

    // The proposal runs one way only: choosing a result file leaves the point file as it is.
    answers.resultFile = QStringLiteral("/data/other.dat");
    form->btn_out->click();
    QCOMPARE(form->txt_out->text(), QStringLiteral("/data/other.dat"));
    QCOMPARE(form->txt_poc->text(), QStringLiteral("/data/set.2/pts"));
  }

  void CalcRunsTheWholeFile() {
    const auto form = MakeReadyForm();
    std::vector<ButtonStates> during;
    // Called from within the run, which goes on inside click(); when click() returns, the run is
    // over.
    form->SetPendingMessagesHook([&] { during.push_back(Buttons(*form)); });
    form->btn_calc->click();

    QVERIFY(Texts().isEmpty());
    QCOMPARE(ResultLines(ResultPath()).size(), 13);  // the header and one line per point
    QCOMPARE(during.size(), std::size_t{13});        // once before pass 2, then after every line
    for (const ButtonStates& states : during) {
      QCOMPARE(states, kRunning);
    }
    QCOMPARE(Buttons(*form), kIdle);
    QCOMPARE(form->ProgressBar1->maximum(), 2);
    QCOMPARE(form->ProgressBar1->value(), 1);
    QVERIFY(form->isVisible());
  }

  void StopEndsTheRunAfterTheLineInHand() {
    const auto form = MakeReadyForm();
    int calls = 0;
    form->SetPendingMessagesHook([&] {
      // Call 1 comes before the second pass, call 2 after the first point and call 3 after the
      // second. Stopping there leaves the header and two points, which are the 3 lines expected
      // below.
      if (++calls == 3) {  // after the second result line
        form->btn_stop->click();
      }
    });
    form->btn_calc->click();

    QCOMPARE(ResultLines(ResultPath()).size(), 3);
    // The request is cleared with the end of the run, so it cannot stop the next one.
    QVERIFY(!form->StopRequested());
    QCOMPARE(Buttons(*form), kIdle);
    QVERIFY(Texts().isEmpty());
  }

  void AnErrorIsShownWithAFullStop() {
    const auto form = MakeReadyForm();
    // Set by program, so no check on leaving the field takes place and the value reaches the run.
    form->txt_min->setText(QStringLiteral("2.5"));
    bool ran = false;
    form->SetPendingMessagesHook([&] { ran = true; });
    form->btn_calc->click();

    QCOMPARE(messages_.size(), std::size_t{1});
    QCOMPARE(messages_.front().kind, MessageKind::kError);
    QCOMPARE(messages_.front().text, QStringLiteral("'2.5' is not a valid integer value."));
    QCOMPARE(messages_.front().caption, QStringLiteral("app_tests"));
    // The value is refused before the work starts: the hook is never called and no result file is
    // created.
    QVERIFY(!ran);
    QVERIFY(!QFile::exists(ResultPath()));
    QCOMPARE(Buttons(*form), kIdle);
    QVERIFY(form->isVisible());
  }

  void SettingsComeBackAtTheNextStart() {
    {
      // The block destroys the first form before the second is made, so the settings file is all
      // that links the two.
      const auto form = MakeForm();
      form->txt_poc->setText(QStringLiteral("/data/Měření/pts.txt"));
      form->txt_out->setText(QStringLiteral("/data/out.dat"));
      // Radii are kept as numbers, not as typed: "1e3" comes back as "1000" and "0.00001" as
      // "1E-5".
      form->txt_inradius->setText(QStringLiteral("1e3"));
      form->txt_outradius->setText(QStringLiteral("0.00001"));
      form->txt_min->setText(QStringLiteral("7"));
      // "Y" is column 24 counted from 0. "AB" names no column, so it is kept as -1.
      form->cmb_nte->setEditText(QStringLiteral("Y"));
      form->cmb_faa->setEditText(QStringLiteral("AB"));
      form->btn_exit->click();
      QVERIFY(!form->isVisible());
    }
    // The record has a fixed size, whatever the length of the paths in it.
    QCOMPARE(QFileInfo(CfgPath()).size(), 560);
    const auto form = MakeForm();
    QVERIFY(Texts().isEmpty());
    QCOMPARE(form->txt_poc->text(), QStringLiteral("/data/Měření/pts.txt"));
    QCOMPARE(form->txt_out->text(), QStringLiteral("/data/out.dat"));
    QCOMPARE(form->txt_inradius->text(), QStringLiteral("1000"));
    QCOMPARE(form->txt_outradius->text(), QStringLiteral("1E-5"));
    QCOMPARE(form->txt_min->text(), QStringLiteral("7"));
    QCOMPARE(form->cmb_nte->ItemIndex(), 24);
    QCOMPARE(form->cmb_faa->ItemIndex(), -1);
    QCOMPARE(form->cmb_gx->ItemIndex(), 0);
  }

  // An installed window keeps its settings in the user's configuration folder, made on the
  // first close, and finds them there at the next start.
  void AnInstalledWindowKeepsItsSettingsWithTheUser() {
    const QString prefix = dir_->filePath(QStringLiteral("usr"));
    QVERIFY(QDir().mkpath(prefix + QStringLiteral("/bin")));
    QVERIFY(QDir().mkpath(prefix + QStringLiteral("/share/applications")));
    // Only the presence of the desktop entry marks an installed copy, so an empty file will do.
    WriteAll(prefix + QStringLiteral("/share/applications/tovrel-density.desktop"), "");
    // Not created here, as the first close has to make it. The space in the name checks that the
    // path is used whole.
    const QString configHome = dir_->filePath(QStringLiteral("config home"));
    const std::string cfg =
        CfgPathFor((prefix + QStringLiteral("/bin/tovrel-density")).toStdString(),
                   "../share/applications/tovrel-density.desktop", configHome.toUtf8().constData(),
                   "/nonexistent");
    const QString folder = configHome + QStringLiteral("/tovrel-density");
    QCOMPARE(QString::fromStdString(cfg), folder + QStringLiteral("/tovrel-density.cfg"));
    {
      TForm1 form(cfg);
      form.show();
      form.txt_poc->setText(QStringLiteral("/data/pts.txt"));
      form.txt_min->setText(QStringLiteral("9"));
      form.btn_exit->click();
    }
    QVERIFY(Texts().isEmpty());
    QCOMPARE(QFileInfo(QString::fromStdString(cfg)).size(), 560);
    TForm1 form(cfg);
    QVERIFY(Texts().isEmpty());
    QCOMPARE(form.txt_poc->text(), QStringLiteral("/data/pts.txt"));
    QCOMPARE(form.txt_min->text(), QStringLiteral("9"));
  }

  // No home folder and no writable folder of the program: the window says so once, at the start,
  // uses the defaults and writes nothing at its close.
  void WithNowhereToKeepTheSettingsTheWindowSaysSoOnce() {
    {
      // Braces are needed: with parentheses alone the line would declare a function named form.
      TForm1 form{std::string()};
      form.show();
      QCOMPARE(Texts().size(), 1);
      QVERIFY(
          Texts()[0].startsWith(QStringLiteral("The settings cannot be kept: there is no home")));
      QCOMPARE(form.txt_inradius->text(), QStringLiteral("1000"));
      form.btn_exit->click();
    }
    // The count is still 1 after the close, so giving up the save brings no second message.
    QCOMPARE(Texts().size(), 1);
  }

  void AColumnOutsideTheItemsReadsAsNone() {
    WriteAll(CfgPath(), ReadAll(kCfgFixture));  // col_faa 26, col_pom -1
    {
      const auto form = MakeForm();
      QVERIFY(Texts().isEmpty());
      QCOMPARE(form->txt_poc->text(), QStringLiteral("/data/survey/pts.txt"));
      QCOMPARE(form->txt_inradius->text(), QStringLiteral("1500.5"));
      // Column 23 is X and lies within the 26 items, so it is taken over; 26 is one past the last.
      QCOMPARE(form->cmb_gx->ItemIndex(), 23);
      QCOMPARE(form->cmb_faa->ItemIndex(), -1);
      QCOMPARE(form->cmb_faa->currentText(), QString());
      QCOMPARE(form->cmb_pom->ItemIndex(), -1);
      form->close();
    }
    CfgRecord record;
    QCOMPARE(ReadCfgFile(CfgPath().toStdString(), record), CfgReadResult::kRead);
    // The box had no item for 26 and showed none, so the close writes -1 in its place.
    QCOMPARE(record.col_faa, -1);
    QCOMPARE(record.col_pom, -1);
  }

  void AFailedSaveKeepsThePreviousFile_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("minimum 2.5") << "txt_min" << "2.5";
    QTest::newRow("minimum empty") << "txt_min" << "";
    QTest::newRow("radius letters") << "txt_outradius" << "far";
    // "/" and 254 letters make 255 bytes, one more than the longest path that
    // APathOf254BytesSurvives shows to fit.
    QTest::newRow("path of 255 bytes") << "txt_out" << "/" + QString(254, u'o');
    // clang-format on
  }
  void AFailedSaveKeepsThePreviousFile() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    const QByteArray previous = ReadAll(kCfgFixture);
    // A readable file comes first, so the form starts without a message and the one seen later
    // must stem from the save.
    WriteAll(CfgPath(), previous);
    const auto form = MakeForm();
    form->findChild<QLineEdit*>(field)->setText(text);
    form->close();

    QCOMPARE(Texts(), QStringList{"Error by save config file"});
    QCOMPARE(messages_.front().kind, MessageKind::kPlain);
    QVERIFY(!form->isVisible());  // the window closes all the same
    // Compared byte for byte: a failed save may not leave a partly written record behind.
    QCOMPARE(ReadAll(CfgPath()), previous);
  }

  void APathOf254BytesSurvives() {
    // 1 + 249 + 4 = 254 bytes, all ASCII, so characters and bytes agree.
    const QString path = "/" + QString(249, u'p') + ".txt";
    QCOMPARE(path.toUtf8().size(), 254);
    {
      const auto form = MakeForm();
      form->txt_poc->setText(path);
      form->close();
    }
    const auto form = MakeForm();
    QVERIFY(Texts().isEmpty());
    QCOMPARE(form->txt_poc->text(), path);
  }

  void AShortFileCountsAsUnreadable() {
    // 300 of the 560 bytes. The record is refused as a whole, and even fields that lie within
    // those bytes show their defaults.
    WriteAll(CfgPath(), ReadAll(kCfgFixture).left(300));
    const auto form = MakeForm();
    QCOMPARE(Texts(), QStringList{"Error by read config file - use default"});
    QCOMPARE(form->txt_inradius->text(), QStringLiteral("1000"));
    QCOMPARE(form->txt_poc->text(), QStringLiteral(" "));
    // The default column for this box is 4; the fixture's 26 would have shown as -1.
    QCOMPARE(form->cmb_faa->ItemIndex(), 4);
  }

  void ALongerFileIsReadForItsRecordAndSavedAs560Bytes() {
    // 560 bytes and 100 more. What follows the record is ignored on reading and gone after the
    // next save.
    WriteAll(CfgPath(), ReadAll(kCfgFixture) + QByteArray(100, '\xff'));
    {
      const auto form = MakeForm();
      QVERIFY(Texts().isEmpty());
      QCOMPARE(form->txt_min->text(), QStringLiteral("7"));
      form->close();
    }
    QCOMPARE(QFileInfo(CfgPath()).size(), 560);
  }

  void ClosingDuringARunSavesAtOnceAndEndsAfterIt() {
    const auto form = MakeReadyForm();
    int calls = 0;
    bool visibleAfterClose = false;
    form->SetPendingMessagesHook([&] {
      // The second call comes after the first result line, so the close falls in the middle of the
      // run.
      if (++calls == 2) {
        form->close();
        // Noted here and checked after the run, because a QVERIFY in the lambda would leave only
        // the lambda.
        visibleAfterClose = form->isVisible();
        QVERIFY(QFile::exists(CfgPath()));
        form->txt_min->setText(QStringLiteral("9"));  // too late for the settings
      }
    });
    form->btn_calc->click();

    QVERIFY(visibleAfterClose);
    QCOMPARE(ResultLines(ResultPath()).size(), 13);  // the close does not stop the run
    QVERIFY(!form->isVisible());
    QVERIFY(Texts().isEmpty());
    CfgRecord record;
    QCOMPARE(ReadCfgFile(CfgPath().toStdString(), record), CfgReadResult::kRead);
    // The form held 5 when it was closed. A second save at the end of the run would have stored
    // the 9 typed afterwards.
    QCOMPARE(record.min_points, 5);  // written once, at the close
  }

  void AnUnopenableResultFileEndsTheProgram() {
    const auto form = MakeReadyForm();
    // The folder "missing" does not exist, so the file cannot be created.
    const QString result = dir_->filePath(QStringLiteral("missing/out.dat"));
    form->txt_out->setText(result);
    form->btn_calc->click();

    // Unlike the error in AnErrorIsShownWithAFullStop, this message gets no full stop, and the
    // window closes after it. The settings are still saved on the way out.
    QCOMPARE(Texts(), QStringList{"Error by opening file " + result});
    QVERIFY(!form->isVisible());
    QVERIFY(QFile::exists(CfgPath()));
    QCOMPARE(Buttons(*form), kIdle);
  }
};

int RunTForm1Tests(int argc, char** argv) {
  TForm1Test test;
  return QTest::qExec(&test, argc, argv);
}

#include "tform1_test.moc"

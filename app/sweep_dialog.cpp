/*
 * Runs a radius sweep on a worker thread and shows its result in a dialog. The constructor starts
 * the worker, which touches no widget: it posts progress and, as its last step, the outcome to the
 * GUI thread as queued calls. SweepEnded then joins the worker, fills the plot, table and labels,
 * and closes the dialog if that was asked for meanwhile. The threads share only stop_, which the
 * worker reads at each progress call.
 */
#include "app/sweep_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <charconv>
#include <cmath>

#include "app/dialog_memory.h"
#include "points/parse_integer.h"

// --- SweepPlotWidget ---

SweepPlotWidget::SweepPlotWidget(QWidget* parent) : QWidget(parent) {
  setMinimumSize(600, 360);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// update() only schedules a repaint, so paintEvent draws the plot later; nullopt brings back the
// blank white area.
void SweepPlotWidget::SetPlot(std::optional<SweepPlot> plot) {
  plot_ = std::move(plot);
  update();
}

void SweepPlotWidget::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  if (!plot_) return;
  painter.setRenderHint(QPainter::Antialiasing);
  DrawSweepPlot(painter, QRectF(rect()), *plot_);
}

// --- SweepDialog ---

std::optional<RunSettings> SweepDialog::SettingsOf(const RunHost& window, std::string& problem) {
  RunSettings settings;
  settings.pointFilePath = window.FieldText(Field::PointFile);
  if (settings.pointFilePath.find_first_not_of(' ') == std::string::npos) {
    problem = "Choose the point file first";
    return std::nullopt;
  }
  const std::optional<std::int32_t> minCount = ParseInteger(window.FieldText(Field::MinCount));
  if (!minCount) {
    problem = "'" + window.FieldText(Field::MinCount) +
              "' is not a valid integer value (Minimum points in radius)";
    return std::nullopt;
  }
  settings.minCount = *minCount;
  // The order here fixes which slot of settings.columns each quantity fills: X goes to 0, Pom to
  // 5.
  const Quantity quantities[] = {Quantity::X,   Quantity::Y,   Quantity::Point,
                                 Quantity::Nte, Quantity::Faa, Quantity::Pom};
  for (std::size_t i = 0; i < std::size(quantities); ++i) {
    settings.columns[i] = window.ColumnIndex(quantities[i]);
  }
  settings.decimalSeparator = window.DecimalSeparator();
  return settings;
}

SweepDialog::SweepDialog(const RunSettings& settings, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SweepDialog"));
  setWindowTitle(QStringLiteral("Radii on evidence \u2014 ") +
                 QString::fromStdString(settings.pointFilePath));
  bar = new QProgressBar(this);
  bar->setObjectName(QStringLiteral("bar"));
  bar->setRange(0, 1000);
  bar->setTextVisible(false);
  btn_stop = new QPushButton(QStringLiteral("&Stop"), this);
  btn_stop->setObjectName(QStringLiteral("btn_stop"));
  btn_use = new QPushButton(QStringLiteral("&Use these radii"), this);
  btn_use->setObjectName(QStringLiteral("btn_use"));
  btn_use->setEnabled(false);
  btn_close = new QPushButton(QStringLiteral("Close"), this);
  btn_close->setObjectName(QStringLiteral("btn_close"));
  // A QDialog's push buttons are auto-default otherwise, and Enter would click one of them.
  for (QPushButton* b : {btn_stop, btn_use, btn_close}) b->setAutoDefault(false);
  plot = new SweepPlotWidget(this);
  plot->setObjectName(QStringLiteral("plot"));
  tbl_pairs = new QTableWidget(this);
  tbl_pairs->setObjectName(QStringLiteral("tbl_pairs"));
  tbl_pairs->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tbl_pairs->setSelectionBehavior(QAbstractItemView::SelectRows);
  tbl_pairs->setSelectionMode(QAbstractItemView::SingleSelection);
  tbl_pairs->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tbl_pairs->setMinimumHeight(160);
  lbl_suggestion = new QLabel(QStringLiteral("Sweeping the radii…"), this);
  lbl_suggestion->setObjectName(QStringLiteral("lbl_suggestion"));
  lbl_suggestion->setWordWrap(true);
  txt_notes = new QPlainTextEdit(this);
  txt_notes->setObjectName(QStringLiteral("txt_notes"));
  txt_notes->setReadOnly(true);
  txt_notes->setMaximumHeight(70);

  auto* progressRow = new QHBoxLayout;
  progressRow->addWidget(bar, 1);
  progressRow->addWidget(btn_stop);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_use);
  buttons->addWidget(btn_close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(progressRow);
  layout->addWidget(plot, 3);
  layout->addWidget(tbl_pairs, 2);
  layout->addWidget(lbl_suggestion);
  layout->addWidget(txt_notes);
  layout->addLayout(buttons);
  resize(960, 860);

  connect(btn_stop, &QPushButton::clicked, this, &SweepDialog::StopSweep);
  connect(btn_use, &QPushButton::clicked, this, &SweepDialog::UseRadiiClick);
  connect(btn_close, &QPushButton::clicked, this, &SweepDialog::reject);
  connect(tbl_pairs, &QTableWidget::itemSelectionChanged, this,
          [this] { btn_use->setEnabled(outcome_ && !tbl_pairs->selectedItems().isEmpty()); });

  running_ = true;
  // settings is copied because the caller's object may be gone while the worker runs; this stays
  // valid because the destructor joins the worker.
  worker_ = std::jthread([this, settings] {
    std::optional<SweepTaskOutcome> outcome;
    QString problem;
    try {
      outcome = RunSweepTask(settings, [this](double share) {
        // The bar runs from 0 to 1000, so a share of 0.4567 becomes 457.
        const int position = static_cast<int>(std::lround(share * 1000));
        // Widgets may only be used on the GUI thread; Qt drops the queued call if the dialog is
        // destroyed first.
        QMetaObject::invokeMethod(
            this, [this, position] { bar->setValue(position); }, Qt::QueuedConnection);
        return !stop_.load();
      });
    } catch (const std::exception& error) {
      // An exception leaving the thread function would end the program, so its text is handed over
      // instead and outcome stays empty.
      problem = QString::fromStdString(error.what());
    }
    // Posted after the progress calls, so it is delivered after them; mutable lets the lambda move
    // the outcome out.
    QMetaObject::invokeMethod(
        this,
        [this, outcome = std::move(outcome), problem]() mutable {
          SweepEnded(std::move(outcome), problem);
        },
        Qt::QueuedConnection);
  });
}

// Only the flag is set here; worker_, declared last, is destroyed first and its destructor joins,
// so the thread never outlives stop_ or the other members it uses.
SweepDialog::~SweepDialog() { stop_ = true; }

void SweepDialog::SweepEnded(std::optional<SweepTaskOutcome> outcome, const QString& problem) {
  // Assigning an empty jthread joins the old one; the wait is short, as posting this call was the
  // worker's last step.
  worker_ = std::jthread();
  running_ = false;
  btn_stop->setEnabled(false);
  if (!problem.isEmpty()) {
    lbl_suggestion->setText(problem);
    lbl_suggestion->setStyleSheet(QStringLiteral("color: #b00020"));
  } else if (outcome->stopped) {
    lbl_suggestion->setText(QStringLiteral("Stopped: no radii suggested"));
  } else {
    // Set before a row is selected, because the selection handler enables btn_use only when
    // outcome_ is there. A Stop that came after the sweep's last progress call still ends here,
    // with the full result.
    outcome_ = std::move(outcome);
    bar->setValue(bar->maximum());
    txt_notes->setPlainText(QString::fromStdString(outcome_->notes));
    plot->SetPlot(outcome_->plot);
    const CsvTable& table = outcome_->table;
    tbl_pairs->setColumnCount(static_cast<int>(table.columns.size()));
    tbl_pairs->setRowCount(static_cast<int>(table.rows.size()));
    QStringList header;
    for (const std::string& column : table.columns) header << QString::fromStdString(column);
    tbl_pairs->setHorizontalHeaderLabels(header);
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
      for (std::size_t c = 0; c < table.rows[r].size(); ++c) {
        // Figures of d to the sweep's own three decimals; the cell's tooltip has the table's text.
        const QString text = QString::fromStdString(table.rows[r][c]);
        // Only a number with a decimal point is reformatted: 12 stays as it is, while 0.12345 goes
        // through FigureText.
        bool number = false;
        const double value = text.toDouble(&number);
        auto* item = new QTableWidgetItem(number && text.contains(QLatin1Char('.'))
                                              ? QString::fromStdString(FigureText(value))
                                              : text);
        item->setToolTip(text);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tbl_pairs->setItem(static_cast<int>(r), static_cast<int>(c), item);
      }
    }
    const std::string suggestion = SuggestionText(*outcome_);
    lbl_suggestion->setText(suggestion.empty() ? QStringLiteral("No pair to suggest")
                                               : QString::fromStdString(suggestion));
    // The pair's index serves as the table row, and UseRadiiClick maps the row back the same way,
    // so the rows must stay in the order of the pairs.
    if (outcome_->suggestion) tbl_pairs->selectRow(static_cast<int>(outcome_->suggestion->pair));
    // Stored only when there is a suggestion, so a stopped or failed sweep leaves the remembered
    // radius as it was.
    if (const std::optional<double> field = SuggestedFieldRadius()) {
      DialogMemory()->setValue(QStringLiteral("field/radius"), *field);
    }
  }
  emit Finished();
  if (closeWhenEnded_) QDialog::reject();
}

std::optional<double> SweepDialog::SuggestedFieldRadius() const {
  if (!outcome_ || !outcome_->suggestion) return std::nullopt;
  const std::size_t row = outcome_->suggestion->pair;
  if (const std::optional<std::size_t> column = outcome_->table.Column("field_radius")) {
    const std::string& text = outcome_->table.rows[row][*column];
    double value = 0;
    // from_chars ignores the locale, and the text counts only if it is wholly a number above zero:
    // 250.5 is returned, while an empty cell or 0 falls back to the outer radius.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc() && end == text.data() + text.size() && value > 0) return value;
  }
  return outcome_->pairs[row].outerM;
}

void SweepDialog::UseRadiiClick() {
  if (!outcome_) return;
  const QList<QTableWidgetSelectionRange> ranges = tbl_pairs->selectedRanges();
  if (ranges.isEmpty()) return;
  const auto row = static_cast<std::size_t>(ranges.first().topRow());
  if (row >= outcome_->pairs.size()) return;
  emit RadiiChosen(outcome_->pairs[row].innerM, outcome_->pairs[row].outerM);
  accept();
}

// Close is connected here, and QDialog sends Escape and the window's close button the same way.
// While the sweep runs, SweepEnded does the closing, so the GUI stays responsive meanwhile.
void SweepDialog::reject() {
  // A running sweep is stopped first; the dialog closes once it has ended.
  if (running_) {
    StopSweep();
    closeWhenEnded_ = true;
    return;
  }
  QDialog::reject();
}

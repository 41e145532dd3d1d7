#include "resultswindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <unordered_set>

#include "charts.h"
#include "examlist.h"
#include "reportpage.h"
#include "statsview.h"
#include "station/archive/csvexport.h"
#include "station/central/centralcsv.h"
#include "station/central/centralstore.h"

namespace results {

namespace {

// Reading the list again when the window comes back to the front, but not more often than this.
constexpr qint64 ReloadOnFocusAfterMs = 2000;

// What a worker brings back from the centre's store.
struct CentralList {
    std::vector<ExamListRow> rows;
    QString error;
};
struct CentralExamRead {
    std::optional<central::CentralExam> exam;
    QString error;
};

CentralList ReadCentralList(const QString& connection) {
    CentralList list;
    std::vector<central::CentralExam> exams;
    list.error = central::ReadCentralExaminations(connection, exams);
    if (!list.error.isEmpty()) return list;
    list.rows.reserve(exams.size());
    for (const central::CentralExam& c : exams) {
        ExamListRow row = ListRowOf(c.record);
        row.station = c.stationName;
        row.stationKey = c.stationName.toCaseFolded();
        list.rows.push_back(std::move(row));
    }
    return list;
}

CentralExamRead ReadCentralExam(const QString& connection, qint64 id) {
    CentralExamRead read;
    central::CentralStore store;
    read.error = store.Open(connection, false);
    if (read.error.isEmpty()) read.error = store.Load(id, read.exam);
    return read;
}

// Runs `work` on the thread pool and hands its result to `done` on the window's thread; nothing
// is handed over once the window is gone.
template <typename Work, typename Done>
void RunInBackground(QObject* owner, Work work, Done done) {
    using Result = decltype(work());
    auto* watcher = new QFutureWatcher<Result>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, owner, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        done(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

}  // namespace

ChartView::ChartView(Kind kind, QWidget* parent) : QWidget(parent), m_kind(kind) {
    setMinimumSize(360, 200);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ChartView::SetRecord(const archive::ExamRecord* record) {
    m_record = record;
    update();
}

void ChartView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!m_record) return;
    QFont font = this->font();
    font.setPixelSize(12);
    const QRectF area = QRectF(rect()).adjusted(8, 6, -8, -4);
    if (m_kind == Kind::TaskTimes)
        PaintTaskTimes(p, area, font, *m_record);
    else
        PaintPath(p, area, font, *m_record);
}

// ---------------------------------------------------------------------------------------------

ResultsWindow::ResultsWindow(QString databasePath, QLocale locale, QString centralConnection,
                             QWidget* parent)
    : QMainWindow(parent),
      m_path(std::move(databasePath)),
      m_central(std::move(centralConnection)),
      m_locale(std::move(locale)) {
    setWindowTitle(QStringLiteral("ORVID-Figure — результаты"));
    setObjectName(QStringLiteral("ResultsWindow"));
    resize(1200, 800);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 6, 6, 6);

    auto* filters = new QHBoxLayout;
    if (HasCentre()) {
        filters->addWidget(new QLabel(QStringLiteral("Обследования:"), central));
        m_scopeChoice = new QComboBox(central);
        m_scopeChoice->setObjectName(QStringLiteral("Scope"));
        m_scopeChoice->addItem(QStringLiteral("этой станции"));
        m_scopeChoice->addItem(QStringLiteral("всех станций"));
        m_scopeChoice->setToolTip(QStringLiteral("Архив этой станции или центральное хранилище всех станций"));
        filters->addWidget(m_scopeChoice);
        filters->addSpacing(12);
    }
    filters->addWidget(new QLabel(QStringLiteral("Найти:"), central));
    m_filter = new QLineEdit(central);
    m_filter->setObjectName(QStringLiteral("Filter"));
    m_filter->setPlaceholderText(HasCentre() ? QStringLiteral("код, имя или станция")
                                             : QStringLiteral("код или имя"));
    m_filter->setClearButtonEnabled(true);
    filters->addWidget(m_filter, 2);
    const auto dateEdit = [&](const QString& name) {
        auto* edit = new QDateEdit(central);
        edit->setObjectName(name);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(m_locale.dateFormat(QLocale::ShortFormat));
        // The lowest date stands for "no bound".
        edit->setMinimumDate(QDate(1999, 12, 31));
        edit->setSpecialValueText(QStringLiteral("любая"));
        edit->setDate(edit->minimumDate());
        return edit;
    };
    filters->addWidget(new QLabel(QStringLiteral("Дата с:"), central));
    m_from = dateEdit(QStringLiteral("DateFrom"));
    filters->addWidget(m_from);
    filters->addWidget(new QLabel(QStringLiteral("по:"), central));
    m_to = dateEdit(QStringLiteral("DateTo"));
    filters->addWidget(m_to);
    filters->addStretch(1);
    layout->addLayout(filters);

    m_problem = new QLabel(central);
    m_problem->setObjectName(QStringLiteral("Problem"));
    m_problem->setWordWrap(true);
    m_problem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_problem->setStyleSheet(QStringLiteral(
        "QLabel { background: #fdecea; color: #8e1b1b; border: 1px solid #f5c2c0; padding: 6px; }"));
    m_problem->hide();
    layout->addWidget(m_problem);

    auto* split = new QSplitter(Qt::Vertical, central);
    m_model = new ExamListModel(m_locale, this);
    m_list = new QTableView(split);
    m_list->setObjectName(QStringLiteral("ExamList"));
    m_list->setModel(m_model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSortingEnabled(true);
    m_list->sortByColumn(ExamListModel::DateColumn, Qt::DescendingOrder);
    m_list->setAlternatingRowColors(true);
    m_list->setWordWrap(false);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
    QHeaderView* header = m_list->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    const int ch = m_list->fontMetrics().horizontalAdvance(u'0');
    header->resizeSection(ExamListModel::DateColumn, ch * 22);
    header->resizeSection(ExamListModel::CodeColumn, ch * 14);
    header->resizeSection(ExamListModel::NameColumn, ch * 30);
    header->resizeSection(ExamListModel::StatusColumn, ch * 13);
    header->resizeSection(ExamListModel::ScoreColumn, ch * 18);
    header->resizeSection(ExamListModel::MeanColumn, ch * 11);
    header->resizeSection(ExamListModel::NumberColumn, ch * 8);
    // The station's name comes right after the date, and only in the centre's list.
    header->resizeSection(ExamListModel::StationColumn, ch * 20);
    header->moveSection(header->visualIndex(ExamListModel::StationColumn), 1);
    m_list->setColumnHidden(ExamListModel::StationColumn, true);
    split->addWidget(m_list);

    auto* detail = new QWidget(split);
    auto* detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 4, 0, 0);
    m_heading = new QLabel(detail);
    m_heading->setObjectName(QStringLiteral("Heading"));
    QFont headingFont = m_heading->font();
    headingFont.setBold(true);
    m_heading->setFont(headingFont);
    m_heading->setTextInteractionFlags(Qt::TextSelectableByMouse);
    detailLayout->addWidget(m_heading);
    auto* sides = new QSplitter(Qt::Horizontal, detail);
    m_report = new QPlainTextEdit(sides);
    m_report->setObjectName(QStringLiteral("Report"));
    m_report->setReadOnly(true);
    m_report->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(ReportFontFamily());
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(12);
    m_report->setFont(mono);
    auto* charts = new QWidget(sides);
    auto* chartsLayout = new QVBoxLayout(charts);
    chartsLayout->setContentsMargins(0, 0, 0, 0);
    chartsLayout->setSpacing(4);
    m_times = new ChartView(ChartView::Kind::TaskTimes, charts);
    m_times->setObjectName(QStringLiteral("TaskTimesChart"));
    m_pathChart = new ChartView(ChartView::Kind::Path, charts);
    m_pathChart->setObjectName(QStringLiteral("PathChart"));
    chartsLayout->addWidget(m_times);
    chartsLayout->addWidget(m_pathChart);
    sides->addWidget(m_report);
    sides->addWidget(charts);
    sides->setSizes({480, 720});
    detailLayout->addWidget(sides, 1);
    split->addWidget(detail);
    split->setSizes({280, 460});
    layout->addWidget(split, 1);
    setCentralWidget(central);

    m_count = new QLabel(this);
    statusBar()->addPermanentWidget(m_count);

    BuildActions();

    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_model->SetFilterText(text);
        UpdateCount();
    });
    const auto dates = [this] {
        const QDate from = m_from->date() == m_from->minimumDate() ? QDate() : m_from->date();
        const QDate to = m_to->date() == m_to->minimumDate() ? QDate() : m_to->date();
        m_model->SetDateRange(from, to);
        UpdateCount();
    };
    connect(m_from, &QDateEdit::dateChanged, this, dates);
    connect(m_to, &QDateEdit::dateChanged, this, dates);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { ShowChosen(); });
    if (m_scopeChoice)
        connect(m_scopeChoice, &QComboBox::currentIndexChanged, this, [this](int index) {
            SetScope(index == 1 ? Scope::AllStations : Scope::ThisStation);
        });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // The chosen examination stays chosen while it is in the list.
        if (m_shown && m_model->RowOfId(m_shown->id) >= 0)
            SelectExam(m_shown->id);
        else if (m_model->rowCount() > 0)
            m_list->selectRow(0);
        else
            ShowChosen();
    });

    // The norms: the placement above the report, the "Статистика" tab, "Экспорт статистики…".
    NormsPanel::Attach(this, m_path, m_central, m_locale);
    Reload();
}

ResultsWindow::~ResultsWindow() = default;

void ResultsWindow::BuildActions() {
    QToolBar* bar = addToolBar(QStringLiteral("Действия"));
    bar->setObjectName(QStringLiteral("Actions"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction* reload = bar->addAction(QStringLiteral("Обновить"), this, &ResultsWindow::Reload);
    reload->setShortcut(QKeySequence(Qt::Key_F5));
    reload->setToolTip(QStringLiteral("Показать новые обследования (F5)"));
    bar->addSeparator();
    m_print = bar->addAction(QStringLiteral("Печать…"), this, &ResultsWindow::PrintShown);
    m_print->setShortcut(QKeySequence::Print);
    m_pdf = bar->addAction(QStringLiteral("Сохранить PDF…"), this, &ResultsWindow::AskPdf);
    QAction* csv = bar->addAction(QStringLiteral("Экспорт CSV…"), this, &ResultsWindow::AskCsv);
    csv->setToolTip(QStringLiteral("Обследования списка, как он отобран, в таблицу CSV"));
    m_print->setEnabled(false);
    m_pdf->setEnabled(false);
}

bool ResultsWindow::event(QEvent* e) {
    // A station may have kept new examinations while the window was in the background.
    if (e->type() == QEvent::WindowActivate && m_sinceReload.isValid() && !Reading() &&
        m_sinceReload.elapsed() > ReloadOnFocusAfterMs)
        Reload();
    return QMainWindow::event(e);
}

QString ResultsWindow::Problem() const { return m_problem->isHidden() ? QString() : m_problem->text(); }

void ResultsWindow::ShowProblem(const QString& text) {
    m_problem->setText(text);
    m_problem->setVisible(!text.isEmpty());
}

void ResultsWindow::SetScope(Scope scope) {
    if (scope == m_scope || (scope == Scope::AllStations && !HasCentre())) return;
    m_scope = scope;
    if (m_scopeChoice) {
        const QSignalBlocker quiet(m_scopeChoice);
        m_scopeChoice->setCurrentIndex(scope == Scope::AllStations ? 1 : 0);
    }
    ApplyScope();
}

void ResultsWindow::ApplyScope() {
    m_list->setColumnHidden(ExamListModel::StationColumn, m_scope != Scope::AllStations);
    // Numbers of the archive and of the centre are not the same examinations: nothing stays
    // chosen across the change, and no answer of the other side is shown any more.
    ++m_listRequest;
    ++m_examRequest;
    m_shown.reset();
    ShowProblem({});
    m_model->SetRows({});
    Reload();
}

void ResultsWindow::Reload() {
    if (m_scope == Scope::AllStations) {
        ReloadCentral();
        return;
    }
    m_sinceReload.start();
    std::vector<ExamListRow> rows;
    const QString error = ReadExamList(m_path, rows);
    if (!error.isEmpty()) {
        m_database.Close();
        ShowProblem(QStringLiteral("Не удалось прочитать базу результатов «%1»: %2.")
                        .arg(QDir::toNativeSeparators(m_path), error));
        m_model->SetRows({});
        UpdateCount();
        emit ListRead();
        return;
    }
    ShowProblem({});
    if (!m_database.IsOpen() && QFileInfo::exists(m_path)) {
        if (const QString openError = m_database.Open(m_path, archive::ResultsDatabase::Mode::ReadOnly);
            !openError.isEmpty())
            ShowProblem(QStringLiteral("Не удалось открыть базу результатов «%1»: %2.")
                            .arg(QDir::toNativeSeparators(m_path), openError));
    }
    // The chosen examination is read again as the list resets: one in progress may have moved on.
    m_reread = true;
    m_model->SetRows(std::move(rows));
    if (m_reread) ShowChosen();
    UpdateCount();
    emit ListRead();
}

void ResultsWindow::ReloadCentral() {
    m_sinceReload.start();
    const quint64 request = ++m_listRequest;
    ++m_reading;
    statusBar()->showMessage(QStringLiteral("Чтение центрального хранилища…"));
    if (!m_shown) m_heading->setText(QStringLiteral("Чтение центрального хранилища…"));
    RunInBackground(this, [connection = m_central] { return ReadCentralList(connection); },
                    [this, request](CentralList list) {
        --m_reading;
        if (request != m_listRequest || m_scope != Scope::AllStations) return;
        statusBar()->clearMessage();
        if (!list.error.isEmpty()) {
            ShowProblem(QStringLiteral("Не удалось прочитать центральное хранилище: %1.").arg(list.error));
            m_model->SetRows({});
        } else {
            ShowProblem({});
            m_reread = true;
            m_model->SetRows(std::move(list.rows));
            if (m_reread) ShowChosen();
        }
        UpdateCount();
        emit ListRead();
    });
}

void ResultsWindow::LoadCentralExam(qint64 id) {
    const quint64 request = ++m_examRequest;
    ++m_reading;
    m_heading->setText(QStringLiteral("Чтение обследования №%1…").arg(id));
    RunInBackground(this, [connection = m_central, id] { return ReadCentralExam(connection, id); },
                    [this, request, id](CentralExamRead read) {
        --m_reading;
        if (request != m_examRequest || m_scope != Scope::AllStations) return;
        if (!read.error.isEmpty())
            ShowProblem(QStringLiteral("Не удалось прочитать обследование №%1: %2.").arg(id).arg(read.error));
        else if (!read.exam)
            ShowProblem(QStringLiteral("Обследования №%1 в центральном хранилище нет.").arg(id));
        if (!read.exam) {
            Show(std::nullopt, {});
            return;
        }
        Show(std::move(read.exam->record), read.exam->stationName);
    });
}

void ResultsWindow::UpdateCount() {
    const auto total = m_model->AllRows().size();
    if (total == 0) {
        m_count->setText(m_scope == Scope::AllStations ? QStringLiteral("В центральном хранилище нет обследований")
                                                      : QStringLiteral("В архиве нет обследований"));
        return;
    }
    m_count->setText(QStringLiteral("Показано %1 из %2").arg(m_model->rowCount()).arg(total));
}

void ResultsWindow::SelectExam(qint64 id) {
    const int row = m_model->RowOfId(id);
    if (row < 0) return;
    const QModelIndex index = m_model->index(row, 0);
    m_list->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_list->scrollTo(index);
    ShowChosen();
}

void ResultsWindow::ShowChosen() {
    const QModelIndex current = m_list->selectionModel()->currentIndex();
    if (!current.isValid()) {
        m_reread = false;
        ++m_examRequest;
        Show(std::nullopt, {});
        return;
    }
    const qint64 id = m_model->data(current, ExamListModel::IdRole).toLongLong();
    if (m_shown && m_shown->id == id && !m_reread) {
        // Back on the shown one: an examination still being read for another row is not wanted.
        ++m_examRequest;
        return;
    }
    m_reread = false;
    if (m_scope == Scope::AllStations) {
        LoadCentralExam(id);
        return;
    }
    std::optional<archive::ExamRecord> record;
    QString error;
    if (!m_database.IsOpen()) error = m_database.Open(m_path, archive::ResultsDatabase::Mode::ReadOnly);
    if (error.isEmpty()) error = m_database.Load(id, record);
    if (!error.isEmpty())
        ShowProblem(QStringLiteral("Не удалось прочитать обследование №%1: %2.").arg(id).arg(error));
    Show(std::move(record), {});
}

void ResultsWindow::Show(std::optional<archive::ExamRecord> record, QString station) {
    m_shown = std::move(record);
    m_shownStation = std::move(station);
    m_times->SetRecord(m_shown ? &*m_shown : nullptr);
    m_pathChart->SetRecord(m_shown ? &*m_shown : nullptr);
    m_print->setEnabled(m_shown.has_value());
    m_pdf->setEnabled(m_shown.has_value());
    if (!m_shown) {
        const bool centre = m_scope == Scope::AllStations;
        if (centre && Reading())
            m_heading->setText(QStringLiteral("Чтение центрального хранилища…"));
        else if (m_model->AllRows().empty())
            m_heading->setText(centre ? QStringLiteral("В центральном хранилище пока нет обследований.")
                                      : QStringLiteral("В архиве пока нет обследований."));
        else
            m_heading->setText(QStringLiteral("Выберите обследование в списке."));
        m_report->clear();
        emit ExamShown();
        return;
    }
    const archive::ExamRecord& r = *m_shown;
    QString heading = QStringLiteral("№ %1 · %2, код %3 · %4 · %5")
                          .arg(r.id)
                          .arg(r.name, r.code, IdentifiedText(r, m_locale), archive::StatusText(r.status));
    if (!m_shownStation.isEmpty()) heading += QStringLiteral(" · станция «%1»").arg(m_shownStation);
    m_heading->setText(heading);
    m_report->setPlainText(ReportLinesOf(r, m_locale).join(u'\n'));
    emit ExamShown();
}

QString ResultsWindow::SuggestedName(const QString& extension) const {
    QString base = QStringLiteral("ORVID-Figure");
    if (m_shown) {
        QString code = m_shown->code;
        for (QChar& c : code)
            if (!c.isLetterOrNumber() && c != u'-' && c != u'_') c = u'_';
        base = QStringLiteral("%1_%2_%3")
                   .arg(m_shown->identifiedAt.toString(QStringLiteral("yyyy-MM-dd_HH-mm")), code)
                   .arg(m_shown->id);
    } else if (extension == QLatin1String("csv")) {
        base = QStringLiteral("ORVID-Figure_обследования");
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(folder).filePath(base + u'.' + extension);
}

void ResultsWindow::PrintShown() {
    if (!m_shown) return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
    printer.setDocName(QStringLiteral("ORVID-Figure №%1").arg(m_shown->id));
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Печать отчёта"));
    if (dialog.exec() != QDialog::Accepted) return;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const QString error = PrintReport(printer, *m_shown, m_locale);
    QApplication::restoreOverrideCursor();
    if (!error.isEmpty())
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Не удалось напечатать отчёт: %1.").arg(error));
}

QString ResultsWindow::SavePdf(const QString& path) {
    if (!m_shown) return QStringLiteral("обследование не выбрано");
    return WriteReportPdf(path, *m_shown, m_locale);
}

void ResultsWindow::AskPdf() {
    if (!m_shown) return;
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить отчёт в PDF"),
                                                      SuggestedName(QStringLiteral("pdf")),
                                                      QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty()) return;
    if (const QString error = SavePdf(path); !error.isEmpty())
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("Не удалось сохранить «%1»: %2.").arg(QDir::toNativeSeparators(path), error));
    else
        statusBar()->showMessage(QStringLiteral("Сохранено: %1").arg(QDir::toNativeSeparators(path)), 8000);
}

QString ResultsWindow::ExportCsv(const QString& path, int* rows) {
    const std::vector<qint64> shown = m_model->VisibleIds();
    const std::unordered_set<qint64> wanted(shown.begin(), shown.end());
    if (m_scope == Scope::AllStations) {
        // Read again from the centre: the list holds no reports and no path.
        central::CentralStore store;
        if (QString error = store.Open(m_central, false); !error.isEmpty()) return error;
        return central::ExportCentralCsv(
            store, path, m_locale, [&](const central::CentralExam& c) { return wanted.contains(c.record.id); },
            rows);
    }
    if (!m_database.IsOpen()) {
        if (!QFileInfo::exists(m_path)) return QStringLiteral("в архиве нет обследований");
        if (QString error = m_database.Open(m_path, archive::ResultsDatabase::Mode::ReadOnly); !error.isEmpty())
            return error;
    }
    const archive::CsvWriter writer(m_locale);
    const bool existed = QFileInfo::exists(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    // Examinees' names: readable by the user only, unless the file it replaces said otherwise.
    if (!existed) file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray bytes = QByteArray("\xEF\xBB\xBF") + archive::CsvWriter::Header(writer);
    int count = 0;
    const QString readError = m_database.ForEach([&](const archive::ExamRecord& record) {
        if (!wanted.contains(record.id)) return;
        bytes += writer.Row(record);
        ++count;
    }, false);
    if (!readError.isEmpty()) {
        file.cancelWriting();
        return readError;
    }
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) return file.errorString();
    if (rows) *rows = count;
    return {};
}

void ResultsWindow::AskCsv() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Экспорт обследований списка в CSV"),
                                                      SuggestedName(QStringLiteral("csv")),
                                                      QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty()) return;
    int rows = 0;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const QString error = ExportCsv(path, &rows);
    QApplication::restoreOverrideCursor();
    if (!error.isEmpty())
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("Не удалось выгрузить в «%1»: %2.").arg(QDir::toNativeSeparators(path), error));
    else
        statusBar()->showMessage(QStringLiteral("Выгружено обследований: %1 в «%2»")
                                     .arg(rows)
                                     .arg(QDir::toNativeSeparators(path)),
                                 8000);
}

}  // namespace results

/*
 * Shows a filtered list of examinations with the chosen one's page below it, and prints or exports
 * what is shown. Requests go to the source, whose signals bring the answers back: a list goes into
 * the model, the model's reset picks a row, and the row's examination is requested and then shown.
 * The number last asked for and the record on the page are kept apart, so choosing the same row
 * again reads nothing, while a reloaded list reads its examination anew. A change between the
 * archive and the centre clears both before the other list is requested.
 */
#include "resultswindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "datebound.h"
#include "examdetail.h"
#include "examlist.h"
#include "listcells.h"
#include "listcsv.h"
#include "reportoutput.h"
#include "reportpage.h"
#include "statsview.h"

namespace results {

namespace {

// Reading the list again when the window comes back to the front, but not more often than this.
constexpr qint64 ReloadOnFocusAfterMs = 2000;
// An examination read quicker than this goes without a "reading" heading in between.
constexpr int ReadingHintAfterMs = 150;
// The pause in typing after which the first row of a narrowed list is shown.
constexpr int ShowAfterTypingMs = 150;

}  // namespace

// The order matters: the source comes first, then the widgets, and Connect() only when the
// filters, the list and the timer's users exist. The list is requested before its signal is
// connected, so its answer has to arrive after Connect() has run. ShowReading() comes last because
// it writes to the detail view and the status bar.
ResultsWindow::ResultsWindow(QString databasePath, QLocale locale, QString centralConnection,
                             QWidget* parent)
    : QMainWindow(parent), m_locale(std::move(locale)) {
    setWindowTitle(QStringLiteral("ORVID-Figure — результаты"));
    setObjectName(QStringLiteral("ResultsWindow"));
    resize(1200, 800);
    // Both strings are moved into the source and must not be used below; later code asks the
    // source for the path and the connection.
    m_source = new ExamSource(std::move(databasePath), std::move(centralConnection), this);
    // The list is read while the window is built and shown: it is there by the first frames.
    m_sinceReload.start();
    m_source->RequestList();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(BuildFilters(central));

    m_problem = new QLabel(central);
    m_problem->setObjectName(QStringLiteral("Problem"));
    m_problem->setWordWrap(true);
    m_problem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_problem->setStyleSheet(QStringLiteral(
        "QLabel { background: #fdecea; color: #8e1b1b; border: 1px solid #f5c2c0; padding: 6px; }"));
    m_problem->hide();
    layout->addWidget(m_problem);

    auto* split = new QSplitter(Qt::Vertical, central);
    split->addWidget(BuildList(split));
    // The view is given the width set by resize() above, 1200, since no layout has run yet.
    m_detail = new ExamDetailView(m_locale, width(), split);
    split->addWidget(m_detail);
    split->setSizes({280, 460});
    layout->addWidget(split, 1);
    setCentralWidget(central);

    m_count = new QLabel(this);
    statusBar()->addPermanentWidget(m_count);

    BuildActions();
    Connect();
    // The norms: the placement above the report, the "Статистика" tab, "Экспорт статистики…".
    NormsPanel::Attach(this, m_source->CentralConnection(), m_locale);
    ShowReading();
}

ResultsWindow::~ResultsWindow() = default;

// The scope box is made only where there is a centre, so other code tests m_scopeChoice before
// using it.
QLayout* ResultsWindow::BuildFilters(QWidget* parent) {
    auto* filters = new QHBoxLayout;
    if (HasCentre()) {
        filters->addWidget(new QLabel(QStringLiteral("Обследования:"), parent));
        m_scopeChoice = new QComboBox(parent);
        m_scopeChoice->setObjectName(QStringLiteral("Scope"));
        // The order of the two items is relied on elsewhere: index 0 is this station and 1 is all
        // stations, both in Connect() and in SetScope().
        m_scopeChoice->addItem(QStringLiteral("этой станции"));
        m_scopeChoice->addItem(QStringLiteral("всех станций"));
        m_scopeChoice->setToolTip(QStringLiteral("Архив этой станции или центральное хранилище всех станций"));
        filters->addWidget(m_scopeChoice);
        filters->addSpacing(12);
    }
    filters->addWidget(new QLabel(QStringLiteral("Найти:"), parent));
    m_filter = new QLineEdit(parent);
    m_filter->setObjectName(QStringLiteral("Filter"));
    m_filter->setClearButtonEnabled(true);
    ShowFilterHint();
    filters->addWidget(m_filter, 2);
    const auto dateEdit = [&](const QString& name) {
        auto* edit = new DateBoundEdit(m_locale, parent);
        edit->setObjectName(name);
        return edit;
    };
    filters->addWidget(new QLabel(QStringLiteral("Дата с:"), parent));
    m_from = dateEdit(QStringLiteral("DateFrom"));
    filters->addWidget(m_from);
    filters->addWidget(new QLabel(QStringLiteral("по:"), parent));
    m_to = dateEdit(QStringLiteral("DateTo"));
    filters->addWidget(m_to);
    filters->addStretch(1);
    return filters;
}

QTableView* ResultsWindow::BuildList(QWidget* parent) {
    m_model = new ExamListModel(m_locale, this);
    m_list = new QTableView(parent);
    m_list->setObjectName(QStringLiteral("ExamList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new ListCellDelegate(m_list));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSortingEnabled(true);
    // The newest examinations come first until a header is clicked.
    m_list->sortByColumn(ExamListModel::DateColumn, Qt::DescendingOrder);
    m_list->setAlternatingRowColors(true);
    m_list->setWordWrap(false);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // All rows get one fixed height, so none is measured by its contents: a font 16 pixels high
    // gives rows of 22.
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
    QHeaderView* header = m_list->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    // Widths are counted in digits of the list's font, so they grow with it: with a digit 7 pixels
    // wide the date column gets 22 * 7 = 154.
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
    // moveSection() takes visual positions, hence the lookup. Only the display order changes; the
    // model's column numbers stay as they are, so sorting and hiding still go by StationColumn.
    header->moveSection(header->visualIndex(ExamListModel::StationColumn), 1);
    m_list->setColumnHidden(ExamListModel::StationColumn, true);
    return m_list;
}

void ResultsWindow::BuildActions() {
    m_actions = addToolBar(QStringLiteral("Действия"));
    m_actions->setObjectName(QStringLiteral("Actions"));
    m_actions->setMovable(false);
    m_actions->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction* reload = m_actions->addAction(QStringLiteral("Обновить"), this, &ResultsWindow::Reload);
    reload->setShortcut(QKeySequence(Qt::Key_F5));
    reload->setToolTip(QStringLiteral("Показать новые обследования (F5)"));
    m_actions->addSeparator();
    m_print = m_actions->addAction(QStringLiteral("Печать…"), this, &ResultsWindow::PrintShown);
    m_print->setShortcut(QKeySequence::Print);
    m_pdf = m_actions->addAction(QStringLiteral("Сохранить PDF…"), this, &ResultsWindow::AskPdf);
    QAction* csv = m_actions->addAction(QStringLiteral("Экспорт CSV…"), this, &ResultsWindow::AskCsv);
    csv->setToolTip(QStringLiteral("Обследования списка, как он отобран, в таблицу CSV"));
    // Nothing is shown yet; Show() turns both actions on and off with the record.
    m_print->setEnabled(false);
    m_pdf->setEnabled(false);
}

// Ties typing, dates, row choice and the source's answers together. A row chosen by hand is shown
// at once, while a row that changes because the list was narrowed waits for the timer, so that not
// every typed letter reads an examination.
void ResultsWindow::Connect() {
    m_showSoon = new QTimer(this);
    m_showSoon->setSingleShot(true);
    m_showSoon->setInterval(ShowAfterTypingMs);
    connect(m_showSoon, &QTimer::timeout, this, [this] { ShowChosen(); });
    connect(m_source, &ExamSource::ListRead, this, &ResultsWindow::ListArrived);
    connect(m_source, &ExamSource::ExamRead, this, &ResultsWindow::ExamArrived);
    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The flag is up only during the call, so it marks the row changes that the model causes
        // before returning. Without it each keystroke that moves the current row would request an
        // examination at once.
        m_narrowing = true;
        m_model->SetFilterText(text);
        m_narrowing = false;
        UpdateCount();
    });
    const auto dates = [this] {
        m_narrowing = true;
        m_model->SetDateRange(m_from->Date(), m_to->Date());
        m_narrowing = false;
        UpdateCount();
    };
    connect(m_from, &DateBoundEdit::DateChanged, this, dates);
    connect(m_to, &DateBoundEdit::DateChanged, this, dates);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (m_narrowing) {
            m_showSoon->start();
        } else {
            // A pending delayed showing is cancelled, since this choice is shown right now.
            m_showSoon->stop();
            ShowChosen();
        }
    });
    if (m_scopeChoice)
        connect(m_scopeChoice, &QComboBox::currentIndexChanged, this, [this](int index) {
            SetScope(index == 1 ? Scope::AllStations : Scope::ThisStation);
        });
    // A reset clears the view's current row without a currentRowChanged signal, so a row has to be
    // chosen again here. The selection model was connected to the reset earlier, in BuildList(),
    // and has already cleared itself when this runs.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // The view lays the new rows out now rather than at its next timer: the list and its
        // scroll bar are drawn in the frame of the change.
        m_list->doItemsLayout();
        // The chosen examination stays chosen while it is in the list.
        const qint64 chosen = m_wanted ? m_wanted : (m_shown ? m_shown->id : 0);
        // The one being read goes before the one on the page: with 12 shown and 15 requested, 15
        // is looked for. If it is not in the list the first row is taken, and with no rows
        // ShowChosen() empties the page.
        if (chosen && m_model->RowOfId(chosen) >= 0)
            SelectExam(chosen);
        else if (m_model->rowCount() > 0)
            m_list->selectRow(0);
        else
            ShowChosen();
    });
}

// Reload() restarts the clock, so coming back 1.5 seconds after F5 reads nothing and after 3
// seconds reads the list again. While a reading or a delayed showing is pending, the return to the
// window starts no other.
bool ResultsWindow::event(QEvent* e) {
    // A station may have kept new examinations while the window was in the background.
    if (e->type() == QEvent::WindowActivate && m_sinceReload.isValid() && !Reading() &&
        m_sinceReload.elapsed() > ReloadOnFocusAfterMs)
        Reload();
    return QMainWindow::event(e);
}

// The pause after typing counts as reading, because an examination may be requested when it ends.
// The timer is tested first, as Connect() makes it later than the source.
bool ResultsWindow::Reading() const { return m_source->Reading() || (m_showSoon && m_showSoon->isActive()); }

// isHidden() tells whether the label itself was hidden, so the answer is right even while the
// window is not on the screen; isVisible() would be false then.
QString ResultsWindow::Problem() const { return m_problem->isHidden() ? QString() : m_problem->text(); }

void ResultsWindow::ShowFilterHint() {
    // The station is searched for only where the list has stations.
    m_filter->setPlaceholderText(CurrentScope() == Scope::AllStations ? QStringLiteral("код, имя или станция")
                                                                      : QStringLiteral("код или имя"));
}

void ResultsWindow::ShowProblem(const QString& text) {
    m_problem->setText(text);
    m_problem->setVisible(!text.isEmpty());
}

// Does nothing when the scope is already the wanted one or when there is no centre to read. The
// source is switched before ApplyScope(), which chooses its column, hint and messages by the
// current scope.
void ResultsWindow::SetScope(Scope scope) {
    if (scope == CurrentScope() || (scope == Scope::AllStations && !HasCentre())) return;
    m_source->SetScope(scope);
    if (m_scopeChoice) {
        // The box follows a change made from code, without sending the signal that would call
        // SetScope() again.
        const QSignalBlocker quiet(m_scopeChoice);
        m_scopeChoice->setCurrentIndex(scope == Scope::AllStations ? 1 : 0);
    }
    ApplyScope();
}

void ResultsWindow::ApplyScope() {
    m_list->setColumnHidden(ExamListModel::StationColumn, CurrentScope() != Scope::AllStations);
    ShowFilterHint();
    // Numbers of the archive and of the centre are not the same examinations: nothing stays
    // chosen across the change (the source has dropped every answer of the other side).
    m_shown.reset();
    m_wanted = 0;
    m_listError.clear();
    ShowProblem({});
    // Emptying the model runs the reset handler, which finds no row and clears the page, so no row
    // of the old side can be chosen while the new list is read.
    m_model->SetRows({});
    Reload();
}

// The rows already listed stay until the answer arrives, so the list can be used meanwhile.
void ResultsWindow::Reload() {
    m_sinceReload.start();
    m_source->RequestList();
    ShowReading();
}

// An examination on the page keeps its heading during a reading. The archive is announced only
// when its list is still empty; the centre is also announced in the status bar, each time.
void ResultsWindow::ShowReading() {
    if (CurrentScope() == Scope::AllStations) {
        statusBar()->showMessage(QStringLiteral("Чтение центрального хранилища…"));
        if (!m_shown) m_detail->SetHeading(QStringLiteral("Чтение центрального хранилища…"));
    } else if (!m_shown && m_model->AllRows().empty()) {
        m_detail->SetHeading(QStringLiteral("Чтение архива…"));
    }
}

void ResultsWindow::ListArrived(const QString& error) {
    statusBar()->clearMessage();
    // The error is stored before the rows change, because the reset leads to Show(), which chooses
    // its text by it. With an unread list the page must not say that the archive is empty.
    m_listError = error;
    if (!error.isEmpty()) {
        ShowProblem(CurrentScope() == Scope::AllStations
                        ? QStringLiteral("Не удалось прочитать центральное хранилище: %1.").arg(error)
                        : QStringLiteral("Не удалось прочитать базу результатов «%1»: %2.")
                              .arg(QDir::toNativeSeparators(m_source->DatabasePath()), error));
        m_model->SetRows({});
    } else {
        ShowProblem({});
        // The chosen examination is read again as the list resets: one in progress may have moved on.
        m_reread = true;
        m_model->SetRows(m_source->TakeRows(), true);
        // ShowChosen() lowers the flag when it requests another examination or finds no row. If 12
        // was chosen and is still listed, the reset leaves the flag up and 12 is read again here;
        // if 12 has gone, the first row was requested already and is not read twice.
        if (m_reread) ShowChosen(true);
    }
    UpdateCount();
    emit ListRead();
}

// The error is tested first, since a failed reading also leaves no rows and would pass for an
// empty archive. With 120 examinations and 3 matching, the text gives 3 of 120; with none
// matching, it says that none of the 120 fits.
void ResultsWindow::UpdateCount() {
    const bool centre = CurrentScope() == Scope::AllStations;
    const auto total = m_model->AllRows().size();
    if (!m_listError.isEmpty()) {
        m_count->setText(centre ? QStringLiteral("Центральное хранилище не прочитано")
                                : QStringLiteral("Архив не прочитан"));
    } else if (total == 0) {
        m_count->setText(centre ? QStringLiteral("В центральном хранилище нет обследований")
                                : QStringLiteral("В архиве нет обследований"));
    } else if (m_model->rowCount() == 0) {
        m_count->setText(QStringLiteral("Ни одно из %1 не подходит").arg(total));
    } else {
        m_count->setText(QStringLiteral("Показано %1 из %2").arg(m_model->rowCount()).arg(total));
    }
}

// A number that is not in the list changes nothing.
void ResultsWindow::SelectExam(qint64 id) {
    const int row = m_model->RowOfId(id);
    if (row < 0) return;
    const QModelIndex index = m_model->index(row, 0);
    m_list->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_list->scrollTo(index);
    // Nothing more when the row was current already: its examination is shown or being read.
    ShowChosen();
}

// Brings the page in line with the current row. With no row, the pending reading is dropped and
// the page emptied. If 12 is shown, 15 is requested and the choice returns to 12 before 15
// arrives, the request for 15 is dropped and nothing is read. With `reread` the examination is
// requested even when it is on the page already.
void ResultsWindow::ShowChosen(bool reread) {
    const QModelIndex current = m_list->selectionModel()->currentIndex();
    if (!current.isValid()) {
        m_reread = false;
        m_wanted = 0;
        m_source->DropExam();
        Show(std::nullopt, {});
        return;
    }
    const qint64 id = m_model->data(current, ExamListModel::IdRole).toLongLong();
    // This also holds after a failed reading: the number stays wanted, so the same row does not
    // ask again until the list is reloaded or another row has been chosen in between.
    if (id == m_wanted && !reread) return;
    m_wanted = id;
    m_reread = false;
    if (!reread && m_shown && m_shown->id == id) {
        // Back on the shown one: an examination still being read for another row is not wanted.
        m_source->DropExam();
        return;
    }
    m_source->RequestExam(id);
    // The hint appears only if this same examination is still being read after the delay. When 15
    // is chosen 100 ms after 12, the timer of 12 finds 15 wanted and leaves the heading alone.
    QTimer::singleShot(ReadingHintAfterMs, this, [this, id] {
        if (m_source->ReadingExam() && m_wanted == id)
            m_detail->SetHeading(QStringLiteral("Чтение обследования №%1…").arg(id));
    });
}

// The record is taken from the source in every case. No error and no record means the examination
// is no longer there, which is reported as a problem too; the page is then emptied although its
// row stays chosen.
void ResultsWindow::ExamArrived(qint64 id, const QString& error) {
    std::optional<archive::ExamRecord> record = m_source->TakeExam();
    if (!error.isEmpty())
        ShowProblem(QStringLiteral("Не удалось прочитать обследование №%1: %2.").arg(id).arg(error));
    else if (!record)
        ShowProblem(CurrentScope() == Scope::AllStations
                        ? QStringLiteral("Обследования №%1 в центральном хранилище нет.").arg(id)
                        : QStringLiteral("Обследования №%1 в архиве нет.").arg(id));
    Show(std::move(record), m_source->ExamStation());
}

// Sets the page, the station's name and the two actions together, so printing and saving are
// enabled only with a record. The name is kept only along with its record.
void ResultsWindow::Show(std::optional<archive::ExamRecord> record, QString station) {
    m_shown = std::move(record);
    m_shownStation = m_shown ? std::move(station) : QString();
    m_print->setEnabled(m_shown.has_value());
    m_pdf->setEnabled(m_shown.has_value());
    if (m_shown) {
        m_detail->ShowExam(*m_shown, m_shownStation);
    } else {
        // The reasons for an empty page go from the most specific to the plainest: a centre still
        // being read, a failed reading, no examinations, none matching, none chosen. The first two
        // must precede the test for no rows, which they may satisfy as well.
        const bool centre = CurrentScope() == Scope::AllStations;
        if (centre && m_source->ReadingList())
            m_detail->ShowNothing(QStringLiteral("Чтение центрального хранилища…"));
        else if (!m_listError.isEmpty())
            m_detail->ShowNothing(centre ? QStringLiteral("Центральное хранилище не удалось прочитать: "
                                                          "обследований всех станций сейчас не показать.")
                                         : QStringLiteral("Архив не удалось прочитать."));
        else if (m_model->AllRows().empty())
            m_detail->ShowNothing(centre ? QStringLiteral("В центральном хранилище пока нет обследований.")
                                         : QStringLiteral("В архиве пока нет обследований."));
        else if (m_model->rowCount() == 0)
            m_detail->ShowNothing(QStringLiteral("Ни одно обследование не подходит под условия поиска."));
        else
            m_detail->ShowNothing(QStringLiteral("Выберите обследование в списке."));
    }
    // Sent for an emptied page too, so listeners must not expect a record.
    emit ExamShown();
}

void ResultsWindow::PrintShown() {
    if (m_shown) PrintWithDialog(this, *m_shown, m_locale, NormsPlacement(this));
}

// Asks nothing and shows nothing: the outcome is returned as text, empty on success.
QString ResultsWindow::SavePdf(const QString& path) {
    if (!m_shown) return QStringLiteral("обследование не выбрано");
    return WriteReportPdf(path, *m_shown, m_locale, NormsPlacement(this));
}

void ResultsWindow::AskPdf() {
    if (!m_shown) return;
    // Only a path that comes back non-empty is announced as saved, for 8 seconds.
    if (const QString path = SavePdfWithDialog(this, *m_shown, m_locale, NormsPlacement(this)); !path.isEmpty())
        statusBar()->showMessage(QStringLiteral("Сохранено: %1").arg(QDir::toNativeSeparators(path)), 8000);
}

// The writer gets the numbers of the rows in view, so the file follows the filters. Those numbers
// mean something only on the side they were listed from, hence the choice by scope.
QString ResultsWindow::ExportCsv(const QString& path, int* rows) {
    if (CurrentScope() == Scope::AllStations)
        return WriteCentreListCsv(m_source->CentralConnection(), path, m_locale, m_model->VisibleIds(), rows);
    return WriteArchiveListCsv(m_source->DatabasePath(), path, m_locale, m_model->VisibleIds(), rows);
}

void ResultsWindow::AskCsv() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Экспорт обследований списка в CSV"),
                                                      SuggestedFileName(nullptr, QStringLiteral("csv")),
                                                      QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty()) return;
    int rows = 0;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const QString error = ExportCsv(path, &rows);
    // The cursor is restored before the message box opens, which would otherwise wait for an
    // answer under the busy cursor.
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

#pragma once

#include <QElapsedTimer>
#include <QLocale>
#include <QMainWindow>

#include <optional>

#include "examsource.h"
#include "station/archive/record.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QTimer;
class QToolBar;

namespace results {

class DateBoundEdit;
class ExamDetailView;
class ExamListModel;

// The psychologist's view of the examinations: every one in a list that sorts and narrows, the
// report and the charts of the chosen one, printing, PDF and CSV. It shows what its source
// (`Source()`) reads off the UI thread, from this station's archive or, at a station of a
// testing centre (`centralConnection` set), from the centre's store of all its stations: the
// window stays responsive while a database or the server answers, or does not. It only reads.
//
// Parts: the filters and the list (top), the detail of the chosen examination (ExamDetailView,
// bottom), the actions (`Actions()`, a tool bar); printing and PDF are in reportoutput.h, the
// CSV of the list in listcsv.h.
class ResultsWindow final : public QMainWindow {
    Q_OBJECT
public:
    using Scope = results::Scope;

    explicit ResultsWindow(QString databasePath, QLocale locale = QLocale::system(),
                           QString centralConnection = {}, QWidget* parent = nullptr);
    ~ResultsWindow() override;

    // Reads the list again, keeping the chosen examination, the sort and the filter; the chosen
    // examination is read again too (one in progress may have moved on). ListRead() says when.
    void Reload();
    // Chooses the examination in the list; it is shown once read (ExamShown()).
    void SelectExam(qint64 id);
    // This station's archive or the centre's store; the choice exists only with a centre.
    void SetScope(Scope scope);
    Scope CurrentScope() const { return m_source->CurrentScope(); }
    bool HasCentre() const { return m_source->HasCentre(); }
    // The station of the shown examination, in the centre's list.
    const QString& ShownStation() const { return m_shownStation; }
    // True while the list or an examination is being read, or is about to be.
    bool Reading() const;

    ExamSource* Source() const { return m_source; }
    ExamListModel* Model() const { return m_model; }
    QTableView* List() const { return m_list; }
    ExamDetailView* Detail() const { return m_detail; }
    QToolBar* Actions() const { return m_actions; }
    const QLocale& Locale() const { return m_locale; }
    const std::optional<archive::ExamRecord>& Shown() const { return m_shown; }
    // What the window says about the archive or the centre: empty when all is well.
    QString Problem() const;

    void PrintShown();
    // Writes the shown examination's page as a PDF; returns what went wrong, empty on success.
    QString SavePdf(const QString& path);
    // Writes the examinations of the list as it is narrowed, in the format of --export-csv.
    QString ExportCsv(const QString& path, int* rows = nullptr);

signals:
    // A list (this station's or the centre's) has been read and shown.
    void ListRead();
    // The chosen examination is shown (or none is).
    void ExamShown();

protected:
    bool event(QEvent* event) override;

private:
    QLayout* BuildFilters(QWidget* parent);
    QTableView* BuildList(QWidget* parent);
    void BuildActions();
    void Connect();

    // Shows the examination of the current row: asks for it when it is another one than the
    // one shown or asked for, or always with `reread`.
    void ShowChosen(bool reread = false);
    // What the window says while the list is being read.
    void ShowReading();
    void ListArrived(const QString& error);
    void ExamArrived(qint64 id, const QString& error);
    void Show(std::optional<archive::ExamRecord> record, QString station);
    void ApplyScope();
    void ShowProblem(const QString& text);
    void ShowFilterHint();
    void UpdateCount();
    void AskPdf();
    void AskCsv();

    QLocale m_locale;
    ExamSource* m_source = nullptr;
    ExamListModel* m_model = nullptr;
    QTableView* m_list = nullptr;
    ExamDetailView* m_detail = nullptr;
    QToolBar* m_actions = nullptr;
    QLineEdit* m_filter = nullptr;
    DateBoundEdit* m_from = nullptr;
    DateBoundEdit* m_to = nullptr;
    QLabel* m_problem = nullptr;
    QLabel* m_count = nullptr;
    QComboBox* m_scopeChoice = nullptr;
    QString m_listError;  // why the list shown could not be read, empty when it was
    std::optional<archive::ExamRecord> m_shown;
    QString m_shownStation;
    qint64 m_wanted = 0;   // the examination shown or being read for the current row
    bool m_reread = false;  // the list was read again: so is the chosen examination
    // While the list narrows as the user types, the examination of the row chosen for it is read
    // once the typing pauses, not at every key.
    bool m_narrowing = false;
    QTimer* m_showSoon = nullptr;
    QElapsedTimer m_sinceReload;
    QAction* m_print = nullptr;
    QAction* m_pdf = nullptr;
};

}  // namespace results

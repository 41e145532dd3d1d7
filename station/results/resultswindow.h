#pragma once

#include <QElapsedTimer>
#include <QLocale>
#include <QMainWindow>
#include <QWidget>

#include <optional>

#include "station/archive/record.h"
#include "station/archive/resultsdatabase.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;

namespace results {

class ExamListModel;
class ReportPane;

// One chart of the shown examination, drawn by the same function as on paper.
class ChartView final : public QWidget {
public:
    enum class Kind { TaskTimes, Path };
    ChartView(Kind kind, QWidget* parent = nullptr);
    void SetRecord(const archive::ExamRecord* record);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
    const archive::ExamRecord* m_record = nullptr;
};

// The psychologist's view of the archive: every examination in a list that sorts and narrows,
// the report and the charts of the chosen one, printing, PDF and CSV. It only reads: the
// database is opened read-only, and a station may write beside it.
// A station of a testing centre (`centralConnection` set) also shows the examinations of all
// the centre's stations, read from the centre's store on a worker thread: the window stays
// responsive while the server answers, or does not.
class ResultsWindow final : public QMainWindow {
    Q_OBJECT
public:
    enum class Scope { ThisStation, AllStations };

    explicit ResultsWindow(QString databasePath, QLocale locale = QLocale::system(),
                           QString centralConnection = {}, QWidget* parent = nullptr);
    ~ResultsWindow() override;

    // Reads the list again, keeping the chosen examination, the sort and the filter. The centre's
    // list arrives later: ListRead() says when.
    void Reload();
    void SelectExam(qint64 id);
    // This station's archive or the centre's store; the choice exists only with a centre.
    void SetScope(Scope scope);
    Scope CurrentScope() const { return m_scope; }
    bool HasCentre() const { return !m_central.isEmpty(); }
    // The station of the shown examination, in the centre's list.
    const QString& ShownStation() const { return m_shownStation; }
    // True while the centre's list or an examination of it is being read.
    bool Reading() const { return m_reading > 0; }

    ExamListModel* Model() const { return m_model; }
    QTableView* List() const { return m_list; }
    const std::optional<archive::ExamRecord>& Shown() const { return m_shown; }
    // What the window says about the archive: empty when all is well.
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
    void BuildActions();
    // Shows the examination of the current row; reads it again only when it is another one or
    // the list was read again.
    void ShowChosen();
    void Show(std::optional<archive::ExamRecord> record, QString station);
    void ReloadCentral();
    void LoadCentralExam(qint64 id);
    void ApplyScope();
    void ShowProblem(const QString& text);
    void UpdateCount();
    void AskPdf();
    void AskCsv();
    QString SuggestedName(const QString& extension) const;

    QString m_path;
    QString m_central;  // the connection the centre's store is read through
    Scope m_scope = Scope::ThisStation;
    QLocale m_locale;
    archive::ResultsDatabase m_database;
    ExamListModel* m_model = nullptr;
    QTableView* m_list = nullptr;
    QLineEdit* m_filter = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QLabel* m_problem = nullptr;
    QLabel* m_heading = nullptr;
    ReportPane* m_report = nullptr;
    ChartView* m_times = nullptr;
    ChartView* m_pathChart = nullptr;
    QLabel* m_count = nullptr;
    QComboBox* m_scopeChoice = nullptr;
    std::optional<archive::ExamRecord> m_shown;
    QString m_shownStation;
    // Answers of the centre that arrive after the question changed are dropped.
    quint64 m_listRequest = 0;
    quint64 m_examRequest = 0;
    int m_reading = 0;
    QElapsedTimer m_sinceReload;
    bool m_reread = false;
    QAction* m_print = nullptr;
    QAction* m_pdf = nullptr;
};

}  // namespace results

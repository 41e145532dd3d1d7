#pragma once

// The results window's norms: the group the statistics are computed on (the list as narrowed),
// the line that places the chosen examination in it, and the "Статистика" view.

#include <QLocale>
#include <QObject>
#include <QString>
#include <QWidget>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "exam/norms.h"
#include "normsource.h"

class QAction;
class QLabel;
class QTableWidget;
class QTimer;

namespace results {

class ResultsWindow;

// The norm group of the window and its statistics, recomputed as the list narrows. This station's
// examinations come with their tasks from the read of the list (ExamSource's GroupRead), after
// the list is shown; each narrowing then costs a count over the shown examinations, done once
// per turn of the event loop however many changes came in it. The centre's group is counted by the server, off the UI thread,
// a moment after the narrowing stops changing; an answer to an older narrowing is dropped.
class NormGroup final : public QObject {
    Q_OBJECT
public:
    explicit NormGroup(QString centralConnection, QObject* parent = nullptr);
    ~NormGroup() override;

    // This station's list has been read again: its examinations with their tasks are to follow.
    void ExpectLocal();
    // They are there (or could not be read: `error`).
    void SetLocal(std::shared_ptr<const LocalGroup> exams, const QString& error);
    // The list now shows `visible` (this station's numbers, or the centre's with `allStations`),
    // narrowed by `filter`.
    void Narrow(bool allStations, std::vector<qint64> visible, GroupFilter filter);

    // The statistics of the current narrowing, once Ready().
    bool Ready() const { return m_ready; }
    // True while this station's statistics are to be counted again in this turn of the event loop.
    bool Recounting() const;
    const exam::GroupStatistics& Statistics() const { return m_statistics; }
    const GroupDescription& Description() const { return m_description; }
    // What went wrong reading the group, empty when nothing did.
    const QString& Error() const { return m_error; }
    // How many narrowings of this station's examinations have been counted (not found among
    // those counted before).
    int Countings() const { return m_countings; }

signals:
    // The statistics (or the error) of the current narrowing are there.
    void Changed();

private:
    void Recompute();
    void RecountSoon();
    void AskCentre();

    // The statistics of a set of this station's examinations, kept for the sets last counted:
    // Backspace, a cleared search or a longer text that leaves the same rows finds its set here
    // instead of counting thousands of examinations again.
    struct Counted {
        std::vector<qint64> ids;
        exam::GroupStatistics statistics;
        int retests = 0;
        std::optional<QDate> first, last;
    };
    static constexpr std::size_t KeptCounts = 24;
    // From this many examinations on, a narrowing is counted off the UI thread.
    static constexpr std::size_t CountAsideFrom = 2000;
    // Keeps what was counted, the latest first; returns the kept statistics of its examinations.
    const Counted& Keep(Counted counted);
    // The statistics counted become the current narrowing's.
    void Publish(const Counted& counted);

    QString m_central;
    std::shared_ptr<const LocalGroup> m_local;
    bool m_localPending = false;
    quint64 m_centralRequest = 0;
    bool m_allStations = false;
    std::vector<qint64> m_visible;
    GroupFilter m_filter;
    bool m_recountPosted = false;  // one recount per turn of the event loop
    QTimer* m_settled = nullptr;   // the centre is asked once the narrowing rests
    bool m_ready = false;
    exam::GroupStatistics m_statistics;
    GroupDescription m_description;
    QString m_error;
    std::deque<Counted> m_counted;  // the latest first, of m_local
    int m_countings = 0;
    quint64 m_narrowing = 0;     // counts the narrowings
    bool m_countingAside = false;
    quint64 m_asideFor = 0;      // the narrowing being counted off the UI thread
};

// The sentence that places an examination in the group: its raw score, percentile rank, stanine
// and T with the group they were computed on; for an examination that is not a completed one, or
// a retest, what that means for its ranks.
QString PlacementText(const NormGroup& group, std::optional<int> rawScore, bool complete, bool retest,
                      const QLocale& locale);

// The "Статистика" view: the distribution of raw scores with the chosen examinee marked, the
// figures of the test, the table of the tasks, p in task order and what it all means.
class StatisticsView final : public QWidget {
    Q_OBJECT
public:
    explicit StatisticsView(QLocale locale, QWidget* parent = nullptr);
    ~StatisticsView() override;

    // Shows the group's statistics; `chosen` is the raw score of the chosen examination, if any.
    // While the view is hidden (another tab is in front, as it is while the list narrows), it is
    // filled when it is shown or asked for its contents.
    void Show(const NormGroup& group, std::optional<int> chosen);
    QTableWidget* Tasks() const;
    QString Summary() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Histogram;
    class Difficulty;

    void Fill() const;

    const NormGroup* m_group = nullptr;
    std::optional<int> m_chosen;
    mutable bool m_stale = false;

    QLocale m_locale;
    QLabel* m_heading = nullptr;
    QLabel* m_summary = nullptr;
    Histogram* m_histogram = nullptr;
    Difficulty* m_difficulty = nullptr;
    QTableWidget* m_tasks = nullptr;
};

// The norms in a results window: the line placing the chosen examination above its report, the
// "Статистика" tab beside it and the action "Экспорт статистики…", kept up to date as the list
// is read, narrowed and chosen from. Made by Attach, owned by the window.
class NormsPanel final : public QObject {
    Q_OBJECT
public:
    static NormsPanel* Attach(ResultsWindow* window, const QString& centralConnection, const QLocale& locale);

    NormGroup* Group() const { return m_group; }
    StatisticsView* View() const { return m_view; }
    // The sentence placing the chosen examination, as shown above its report and printed.
    QString Placement() const;
    // Writes the statistics of the group as CSV; returns what went wrong, empty on success.
    QString ExportStatistics(const QString& path) const;

private:
    NormsPanel(ResultsWindow* window, const QString& centralConnection, const QLocale& locale);
    void Narrowed();
    void Update();
    void AskExport();

    ResultsWindow* m_window;
    QLocale m_locale;
    NormGroup* m_group = nullptr;
    StatisticsView* m_view = nullptr;
    QLabel* m_placement = nullptr;
    QAction* m_export = nullptr;
};

// The placement of the window's chosen examination, for its printed page; empty without norms.
QString NormsPlacement(const ResultsWindow* window);

}  // namespace results

#pragma once

#include <QLocale>
#include <QString>
#include <QPixmap>
#include <QWidget>

#include "station/archive/record.h"

namespace results {

class ElidedLabel;
class ReportPane;

// One chart of the shown examination, drawn by the same function as on paper.
class ChartView final : public QWidget {
public:
    enum class Kind { TaskTimes, Path };
    ChartView(Kind kind, QWidget* parent = nullptr);
    void SetRecord(const archive::ExamRecord* record);
    // How often the chart has been drawn anew (not copied from what was drawn before).
    int Drawn() const { return m_drawn; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Kind m_kind;
    const archive::ExamRecord* m_record = nullptr;
    // The chart as last drawn: a window laid out anew (a longer sentence above the report moves
    // the charts down) copies it instead of drawing every bar and label again.
    QPixmap m_drawing;
    int m_drawn = 0;
};

// The lower half of the results window: the heading (cut in the middle when it does not fit),
// the report pane (a labelled summary above the report) and the charts of the shown
// examination. It shows what it is given and reads nothing itself.
class ExamDetailView final : public QWidget {
    Q_OBJECT
public:
    // `width` is the width the view starts with: the report gets the room of its usual lines,
    // the charts the rest.
    ExamDetailView(QLocale locale, int width, QWidget* parent = nullptr);

    // Shows the examination, and the station that kept it in a centre's list (empty otherwise).
    // The record must live until the next call.
    void ShowExam(const archive::ExamRecord& record, const QString& station);
    // Shows no examination, with the heading saying why.
    void ShowNothing(const QString& heading);
    // Changes the heading only (a reading under way).
    void SetHeading(const QString& heading);
    QString Heading() const;
    ReportPane* Report() const { return m_report; }

private:
    QLocale m_locale;
    ElidedLabel* m_heading = nullptr;
    ReportPane* m_report = nullptr;
    ChartView* m_times = nullptr;
    ChartView* m_pathChart = nullptr;
};

}  // namespace results

// The charts drawn from a known examination, checked on the rendered image: bar heights
// proportional to the seconds, colours by outcome, the time-out's task marked, the path's steps at
// the recorded times and its answers marked.
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

#include "exam/constants.h"
#include "fixture.h"
#include "station/results/charts.h"

using results::PlotArea;

namespace {

const QRectF Chart(0, 0, 1000, 420);

QFont ChartFont() {
    QFont f;
    f.setPixelSize(12);
    return f;
}

QImage Render(void (*paint)(QPainter&, const QRectF&, const QFont&, const archive::ExamRecord&),
              const archive::ExamRecord& record) {
    QImage image(Chart.size().toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    paint(p, Chart, ChartFont(), record);
    p.end();
    return image;
}

int Distance(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Height in pixels of a bar of `colour` in column x: from the plot's bottom to its highest pixel of
// that colour (the mean line may cross the bar; nothing else in the plot has a bar's colour).
int BarHeight(const QImage& image, int x, int top, int bottom, QColor colour) {
    for (int y = top; y < bottom; ++y)
        if (image.pixelColor(x, y) == colour) return bottom - y;
    return 0;
}

// True when a pixel near (x, y) (within `reach` rows) has about the colour.
bool Near(const QImage& image, int x, int y, QColor colour, int reach = 2) {
    for (int dy = -reach; dy <= reach; ++dy)
        if (y + dy >= 0 && y + dy < image.height() && Distance(image.pixelColor(x, y + dy), colour) < 60)
            return true;
    return false;
}

}  // namespace

class ResultsChartsTest : public QObject {
    Q_OBJECT
    QLocale m_locale{QLocale::Russian, QLocale::Russia};

private slots:
    void barsAreProportionalAndColouredByOutcome() {
        const archive::ExamRecord r = resultstest::WorkedExample(m_locale);
        const QImage image = Render(&results::PaintTaskTimes, r);
        const QRectF plot = PlotArea(Chart, ChartFont());
        const double top = results::SecondsAxisTop(r);
        QCOMPARE(top, 50.0);  // the longest time is 47.849 s
        const int bottom = static_cast<int>(std::floor(plot.bottom()));
        const double slot = plot.width() / exam::TaskCount;
        for (int k = 1; k <= exam::TaskCount; ++k) {
            const exam::TaskResult& t = r.tasks[k];
            // Beside the centre, clear of the mean line's label and the time-out mark.
            const int x = static_cast<int>(plot.left() + (k - 0.5) * slot) - 4;
            const QColor expected = t.Answer == exam::NoAnswer ? results::NoAnswerColour
                                    : t.Answer == exam::AnswerKey[k] ? results::RightColour
                                                                     : results::WrongColour;
            const int measured = BarHeight(image, x, static_cast<int>(plot.top()), bottom + 1, expected);
            const double want = t.Seconds / top * plot.height();
            if (t.Seconds == 0) {
                QCOMPARE(measured, 0);
                continue;
            }
            // Where the mean line (drawn over the bars) lies on a bar's top, it hides up to its
            // width of the bar.
            const double meanY = r.score->MeanSeconds / top * plot.height();
            const bool underMean = std::abs(want - meanY) < 2.5 && measured <= want + 1.5 && measured >= want - 3.5;
            QVERIFY2(std::abs(measured - want) <= 1.5 || underMean,
                     qPrintable(QStringLiteral("task %1: bar %2 px, %3 s want %4 px")
                                    .arg(k).arg(measured).arg(t.Seconds).arg(want)));
        }
        // Right, wrong and unanswered all appear: tasks 1 (right), 3 (wrong), 6 (no answer).
        QCOMPARE(image.pixelColor(static_cast<int>(plot.left() + 0.5 * slot), bottom - 2), results::RightColour);
        QCOMPARE(image.pixelColor(static_cast<int>(plot.left() + 2.5 * slot), bottom - 2), results::WrongColour);
        QCOMPARE(image.pixelColor(static_cast<int>(plot.left() + 5.5 * slot), bottom - 2), results::NoAnswerColour);
    }

    void meanLineAndTimeOutMark() {
        const archive::ExamRecord r = resultstest::WorkedExample(m_locale);
        const QImage image = Render(&results::PaintTaskTimes, r);
        const QRectF plot = PlotArea(Chart, ChartFont());
        const double slot = plot.width() / exam::TaskCount;
        // The mean (21.89 s) over an empty stretch: between the bars of tasks 19 and 20.
        const int y = static_cast<int>(plot.bottom() - r.score->MeanSeconds / 50.0 * plot.height());
        int blue = 0;
        for (int x = static_cast<int>(plot.left() + 18 * slot); x < static_cast<int>(plot.left() + 20 * slot); ++x)
            if (Near(image, x, y, results::MeanLineColour, 1)) ++blue;
        QVERIFY2(blue > slot, qPrintable(QString::number(blue)));  // a dashed line across
        // The time-out came on task 18: a black mark just above its bar, none above the others.
        const auto blackAbove = [&](int k) {
            const int cx = static_cast<int>(plot.left() + (k - 0.5) * slot);
            const int barTop = static_cast<int>(plot.bottom() - r.tasks[k].Seconds / 50.0 * plot.height());
            int dark = 0;
            for (int yy = std::max(0, barTop - 14); yy < barTop - 1; ++yy)
                if (image.pixelColor(cx, yy).lightness() < 40) ++dark;
            return dark;
        };
        QVERIFY(blackAbove(18) >= 4);
        QCOMPARE(blackAbove(17), 0);
        QCOMPARE(blackAbove(2), 0);
    }

    void pathStepsAtTheRecordedTimes() {
        const archive::ExamRecord r = resultstest::WorkedExample(m_locale);
        const QImage image = Render(&results::PaintPath, r);
        const QRectF plot = PlotArea(Chart, ChartFont());
        int onScreen = 1;
        for (const exam::PathStep& s : r.path) {
            if (s.kind != exam::PathStep::Kind::Move) continue;
            const QPointF at = results::PathPoint(plot, s.ms, s.task);
            const QPointF was = results::PathPoint(plot, s.ms, onScreen);
            // Just before the move the line is on the task it leaves, just after on the new one.
            QVERIFY2(Near(image, static_cast<int>(at.x()) - 12, static_cast<int>(was.y()), results::PathColour),
                     qPrintable(QStringLiteral("before the move to %1 at %2 ms").arg(s.task).arg(s.ms)));
            QVERIFY2(Near(image, static_cast<int>(at.x()) + 12, static_cast<int>(at.y()), results::PathColour),
                     qPrintable(QStringLiteral("after the move to %1 at %2 ms").arg(s.task).arg(s.ms)));
            // Not on the new task before the move (the tasks are far enough apart).
            if (std::abs(s.task - onScreen) > 1)
                QVERIFY(!Near(image, static_cast<int>(at.x()) - 12, static_cast<int>(at.y()), results::PathColour, 1));
            onScreen = s.task;
        }
        // Task 18 stays on screen until the time-out at the right edge.
        QVERIFY(Near(image, static_cast<int>(plot.right()) - 3,
                     static_cast<int>(results::PathPoint(plot, 0, 18).y()), results::PathColour));
        // Every answer is a dot of its outcome: the change of task 3 to the right answer is green,
        // its first (wrong) answer red.
        const QPointF first = results::PathPoint(plot, 43000, 3);
        const QPointF changed = results::PathPoint(plot, 290000, 3);
        QCOMPARE(image.pixelColor(first.toPoint()), results::WrongColour);
        QCOMPARE(image.pixelColor(changed.toPoint()), results::RightColour);
    }

    void pathNotRecorded() {
        archive::ExamRecord r = resultstest::WorkedExample(m_locale);
        r.pathRecorded = false;
        r.path.clear();
        const QImage image = Render(&results::PaintPath, r);
        const QRectF plot = PlotArea(Chart, ChartFont()).adjusted(2, 2, -2, -2);
        int line = 0, text = 0;
        for (int y = static_cast<int>(plot.top()); y < plot.bottom(); ++y)
            for (int x = static_cast<int>(plot.left()); x < plot.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (Distance(c, results::PathColour) < 30) ++line;
                if (c.lightness() < 60) ++text;
            }
        QCOMPARE(line, 0);
        QVERIFY(text > 100);  // the note that the path was not recorded
    }

    void interruptedPathEndsAtItsLastStep() {
        archive::ExamRecord r = resultstest::Unfinished(archive::ExamStatus::Interrupted, "I-1", "Прерванов П.П.",
                                                        archive::WallTime(QDate(2024, 3, 1), QTime(9, 0)), 2, 3);
        using Kind = exam::PathStep::Kind;
        r.pathRecorded = true;
        r.path = {{Kind::Answer, 10000, 1, exam::AnswerKey[1]}, {Kind::Move, 12000, 2, 0},
                  {Kind::Answer, 30000, 2, exam::AnswerKey[2]}, {Kind::Move, 32000, 3, 0},
                  {Kind::Move, 90000, 5, 0}};
        const QImage image = Render(&results::PaintPath, r);
        const QRectF plot = PlotArea(Chart, ChartFont());
        const int y5 = static_cast<int>(results::PathPoint(plot, 0, 5).y());
        const int x5 = static_cast<int>(results::PathPoint(plot, 90000, 5).x());
        QVERIFY(Near(image, x5 - 1, y5 + 2, results::PathColour) || Near(image, x5, y5 + 2, results::PathColour) ||
                Near(image, x5 + 1, y5 + 2, results::PathColour));
        // Nothing drawn after the interruption.
        for (int x = static_cast<int>(results::PathPoint(plot, 200000, 5).x()); x < plot.right(); ++x)
            for (int y = static_cast<int>(plot.top()); y < plot.bottom(); ++y)
                QVERIFY(Distance(image.pixelColor(x, y), results::PathColour) > 60);
    }
};

QTEST_MAIN(ResultsChartsTest)
#include "results_charts_test.moc"

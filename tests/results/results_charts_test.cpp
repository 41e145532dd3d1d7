// The charts drawn from known examinations, checked on the rendered image against positions the
// test works out itself from the axes it finds in the picture: bar heights proportional to the
// seconds, outcomes told apart by fill as well as colour (also in grey), the notes clear of the
// bars (as found in the picture), the mean line and each other, the path's steps at the recorded
// times with every press of an answer marked (the same answer again too), the path's vertical
// axis captioned, and an unfinished test's path ending where it was left, its note inside the
// chart. No position comes from the charts' own code.
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

#include "exam/constants.h"
#include "exam/scoring.h"
#include "fixture.h"
#include "station/results/charts.h"

Q_DECLARE_METATYPE(archive::ExamRecord)

namespace {

const QColor Axis{0x42, 0x42, 0x42};

QFont ChartFont(int pixels = 12) {
    QFont f;
    f.setPixelSize(pixels);
    return f;
}

using Paint = void (*)(QPainter&, const QRectF&, const QFont&, const archive::ExamRecord&);

// The chart drawn into `size`, within a white margin of `margin` pixels on every side.
QImage Render(Paint paint, const archive::ExamRecord& record, QSize size = {1000, 420}, int pixels = 12,
              int margin = 0) {
    QImage image(size + QSize(2 * margin, 2 * margin), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    paint(p, QRectF(QPointF(margin, margin), size), ChartFont(pixels), record);
    p.end();
    return image;
}

int Distance(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The plot as the picture shows it: the longest row and the longest column of the axis colour
// are the two axes. Its edges are the centres of the axis lines: the plot is as wide as the
// distance between them.
QRectF PlotOf(const QImage& image) {
    int bestRow = -1, rowFrom = 0, rowTo = 0, bestColumn = -1, columnFrom = 0, columnTo = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0, run = 0; x < image.width(); ++x) {
            run = image.pixelColor(x, y) == Axis ? run + 1 : 0;
            if (run > rowTo - rowFrom) bestRow = y, rowFrom = x - run + 1, rowTo = x + 1;
        }
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0, run = 0; y < image.height(); ++y) {
            run = image.pixelColor(x, y) == Axis ? run + 1 : 0;
            if (run > columnTo - columnFrom) bestColumn = x, columnFrom = y - run + 1, columnTo = y + 1;
        }
    // left, top, right, bottom of the lines
    return QRectF(QPointF(bestColumn, columnFrom), QPointF(rowTo - 1, bestRow));
}

bool IsBar(QColor c, exam::Outcome outcome) {
    switch (outcome) {
        case exam::Outcome::Right: return c == results::RightColour;
        case exam::Outcome::Wrong: return c.red() - c.green() > 40 && c.red() - c.blue() > 40;
        case exam::Outcome::Unanswered: return c == results::NoAnswerColour || c == results::NoAnswerFillColour;
    }
    return false;
}

// The bars as the picture shows them: in each task's slot, the run of ink just above the
// horizontal axis and, at its middle, how far up it goes. Tasks without time have none.
std::vector<QRectF> BarsIn(const QImage& image, const QRectF& plot) {
    const auto blank = [](QColor c) { return c == Qt::white || c == QColor(0xe0, 0xe0, 0xe0); };
    std::vector<QRectF> bars;
    const double slot = plot.width() / exam::TaskCount;
    const int y = qRound(plot.bottom()) - 2;
    for (int k = 1; k <= exam::TaskCount; ++k) {
        int from = -1, to = -1;
        for (int x = qRound(plot.left() + (k - 1) * slot) + 1; x < qRound(plot.left() + k * slot); ++x)
            if (!blank(image.pixelColor(x, y))) {
                if (from < 0) from = x;
                to = x;
            }
        if (from < 0) continue;
        int top = y;
        while (top > 0 && !blank(image.pixelColor((from + to) / 2, top - 1))) --top;
        bars.push_back(QRectF(QPointF(from, top), QPointF(to + 1, plot.bottom())));
    }
    return bars;
}

// The highest row of a bar of the outcome within columns [x0, x1], or -1.
int BarTop(const QImage& image, int x0, int x1, int top, int bottom, exam::Outcome outcome) {
    int best = -1;
    for (int x = x0; x <= x1; ++x)
        for (int y = top; y < bottom; ++y)
            if (IsBar(image.pixelColor(x, y), outcome)) {
                if (best < 0 || y < best) best = y;
                break;
            }
    return best;
}

struct Stats {
    double mean = 0, sd = 0;
};
Stats LumaIn(const QImage& grey, const QRect& area) {
    double sum = 0, squares = 0;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const double v = qGray(grey.pixel(x, y));
            sum += v;
            squares += v * v;
            ++n;
        }
    Stats s;
    s.mean = sum / n;
    s.sd = std::sqrt(std::max(0.0, squares / n - s.mean * s.mean));
    return s;
}

bool Near(const QImage& image, int x, int y, QColor colour, int reach = 2) {
    for (int dy = -reach; dy <= reach; ++dy)
        if (y + dy >= 0 && y + dy < image.height() && Distance(image.pixelColor(x, y + dy), colour) < 60) return true;
    return false;
}

// Where the path chart puts a moment and a task, worked out from its axes.
QPointF PathAtF(const QRectF& plot, std::int64_t ms, int task) {
    return QPointF(plot.left() + double(ms) / exam::TestDurationMs * plot.width(),
                   plot.bottom() - (task - 0.5) / exam::TaskCount * plot.height());
}
QPoint PathAt(const QRectF& plot, std::int64_t ms, int task) { return PathAtF(plot, ms, task).toPoint(); }

// The colour of the pixel that holds a point.
QColor PixelAt(const QImage& image, QPointF at) {
    return image.pixelColor(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
}

archive::ExamRecord WithTimes(const QLocale& locale, const std::array<double, 20>& seconds,
                              const std::array<int, 20>& answers, int endTask) {
    archive::ExamRecord r = resultstest::Completed("T-1", "Тестов Т.Т.", archive::WallTime(QDate(2024, 3, 1), QTime(9, 0)),
                                                   0, 0, 1.0, locale);
    for (int k = 1; k <= exam::TaskCount; ++k) r.tasks[k] = {seconds[k - 1], answers[k - 1]};
    r.currentTask = endTask;
    r.score = exam::ScoreAnswers(r.tasks);
    return r;
}

}  // namespace

class ResultsChartsTest : public QObject {
    Q_OBJECT
    QLocale m_locale{QLocale::Russian, QLocale::Russia};

private slots:
    void barsAreProportionalAndFilledByOutcome() {
        const archive::ExamRecord r = resultstest::WorkedExample(m_locale);
        const QImage image = Render(&results::PaintTaskTimes, r);
        const QRectF plot = PlotOf(image);
        QVERIFY2(plot.width() > 800 && plot.height() > 250, qPrintable(QStringLiteral("%1x%2").arg(plot.width()).arg(plot.height())));
        // The longest time is 47.849 s: the axis goes to 50.
        const double top = 50.0;
        const double slot = plot.width() / 20.0;
        for (int k = 1; k <= exam::TaskCount; ++k) {
            const exam::TaskResult& t = r.tasks[k];
            const exam::Outcome outcome = exam::OutcomeOf(k, t.Answer);
            const int x0 = qRound(plot.left() + (k - 0.5) * slot - slot * 0.25);
            const int x1 = qRound(plot.left() + (k - 0.5) * slot + slot * 0.25);
            const int measured = BarTop(image, x0, x1, qRound(plot.top()) - 20, qRound(plot.bottom()), outcome);
            if (t.Seconds == 0) {
                QVERIFY2(measured < 0, qPrintable(QStringLiteral("task %1 has a bar").arg(k)));
                continue;
            }
            const double want = plot.bottom() - t.Seconds / top * plot.height();
            // The mean line is drawn over the bars: a bar ending right at it shows from below it.
            const double meanY = plot.bottom() - r.score->MeanSeconds / top * plot.height();
            if (std::abs(want - meanY) <= 2 && measured > want && measured <= meanY + 3) continue;
            QVERIFY2(std::abs(measured - want) <= 1.5,
                     qPrintable(QStringLiteral("task %1: bar top at %2, %3 s want %4").arg(k).arg(measured).arg(t.Seconds).arg(want)));
        }

        // Tasks 1 (right), 3 (wrong) and 6 (none), low in their bars: solid dark, light with
        // stripes, light and plain. In grey they differ as much as in colour.
        const auto inside = [&](int k) {
            const int cx = qRound(plot.left() + (k - 0.5) * slot);
            return QRect(cx - qRound(slot * 0.25), qRound(plot.bottom()) - 40, qRound(slot * 0.5), 30);
        };
        const QImage grey = image.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32);
        const Stats right = LumaIn(grey, inside(1));
        const Stats wrong = LumaIn(grey, inside(3));
        const Stats none = LumaIn(grey, inside(6));
        QVERIFY2(right.mean < 90 && right.sd < 1, qPrintable(QStringLiteral("right %1 ± %2").arg(right.mean).arg(right.sd)));
        QVERIFY2(wrong.mean > right.mean + 60 && wrong.sd > 25,
                 qPrintable(QStringLiteral("wrong %1 ± %2").arg(wrong.mean).arg(wrong.sd)));
        QVERIFY2(none.mean > 220 && none.sd < 1, qPrintable(QStringLiteral("none %1 ± %2").arg(none.mean).arg(none.sd)));
        // The colours are still there for those who see them.
        QCOMPARE(image.pixelColor(inside(1).center()), results::RightColour);
        int stripes = 0;
        for (int x = inside(3).left(); x <= inside(3).right(); ++x)
            if (Distance(image.pixelColor(x, inside(3).center().y()), results::WrongColour) < 40) ++stripes;
        QVERIFY(stripes >= 2);
    }

    // The notes (the mean's value, the time-out's) never lie on a bar, on the mean line or on
    // each other or the legend, with tall bars everywhere and the mean right by the time-out.
    void notesKeepClear_data() {
        QTest::addColumn<archive::ExamRecord>("record");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("pixels");
        QTest::newRow("worked example") << resultstest::WorkedExample(m_locale) << QSize(1000, 420) << 12;
        QTest::newRow("worked example, narrow") << resultstest::WorkedExample(m_locale) << QSize(360, 200) << 12;
        QTest::newRow("worked example, on paper") << resultstest::WorkedExample(m_locale) << QSize(680, 230) << 11;
        QTest::newRow("worked example, on paper at the lowest") << resultstest::WorkedExample(m_locale) << QSize(680, 170) << 11;
        std::array<double, 20> tall;
        tall.fill(58.0);
        std::array<int, 20> answers;
        for (int k = 1; k <= 20; ++k) answers[k - 1] = k % 3 == 0 ? exam::AnswerKey[k] % 5 + 1 : exam::AnswerKey[k];
        QTest::newRow("tall bars everywhere") << WithTimes(m_locale, tall, answers, 20) << QSize(1000, 420) << 12;
        QTest::newRow("tall bars, narrow") << WithTimes(m_locale, tall, answers, 7) << QSize(360, 200) << 12;
        // The time-out's bar reaches just under the mean line, its neighbours tall.
        std::array<double, 20> around{};
        for (int k = 0; k < 20; ++k) around[k] = k % 2 ? 40.0 : 8.0;
        around[9] = 23.5;
        QTest::newRow("mean at the time-out's bar") << WithTimes(m_locale, around, answers, 10) << QSize(1000, 420) << 12;
        QTest::newRow("mean at the time-out's bar, narrow") << WithTimes(m_locale, around, answers, 10) << QSize(360, 200) << 12;
        QTest::newRow("mean at the time-out's bar, on paper at the lowest") << WithTimes(m_locale, around, answers, 10) << QSize(680, 170) << 11;
        std::array<double, 20> last{};
        last.fill(20.0);
        last[19] = 60.0;
        QTest::newRow("time-out on the tallest, at the edge") << WithTimes(m_locale, last, answers, 20) << QSize(1000, 420) << 12;
    }
    void notesKeepClear() {
        QFETCH(archive::ExamRecord, record);
        QFETCH(QSize, size);
        QFETCH(int, pixels);
        const QImage image = Render(&results::PaintTaskTimes, record, size, pixels);
        QImage device(size, QImage::Format_RGB32);
        const std::vector<results::ChartText> texts =
            results::TaskTimesTexts(QRectF(QPointF(0, 0), size), ChartFont(pixels), record, &device);
        const QRectF plot = PlotOf(image);
        const std::vector<QRectF> bars = BarsIn(image, plot);
        QVERIFY(bars.size() >= 15);
        const double mean = record.score->MeanSeconds;
        const double top = results::SecondsAxisTop(record);
        const double meanY = plot.bottom() - mean / top * plot.height();
        bool meanShown = false, endShown = false;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const results::ChartText& t = texts[i];
            QVERIFY2(QRectF(QPointF(0, 0), size).contains(t.rect), qPrintable(t.text));
            for (std::size_t j = i + 1; j < texts.size(); ++j)
                QVERIFY2(!t.rect.intersects(texts[j].rect), qPrintable(t.text + QStringLiteral(" / ") + texts[j].text));
            meanShown = meanShown || t.text.startsWith(QStringLiteral("Tcp = "));
            endShown = endShown || t.text == QStringLiteral("время вышло");
            // No bar within the note, and the mean line does not cross it.
            for (const QRectF& bar : bars)
                QVERIFY2(!t.rect.intersects(bar) || t.rect.top() < plot.top() - 2,
                         qPrintable(QStringLiteral("%1 on the bar at x %2").arg(t.text).arg(bar.left())));
            QVERIFY2(!(t.rect.top() <= meanY + 1 && t.rect.bottom() >= meanY - 1 && t.rect.left() < plot.right() &&
                       t.rect.right() > plot.left()) || t.rect.bottom() < plot.top(),
                     qPrintable(t.text + QStringLiteral(" on the mean line")));
            const QRect area = t.rect.toAlignedRect().adjusted(1, 1, -1, -1);
            int ink = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.lightness() < 160) ++ink;
                    if (t.rect.top() < plot.top() - 2) continue;  // the legend has its samples beside
                    QVERIFY2(!IsBar(c, exam::Outcome::Right) && !IsBar(c, exam::Outcome::Wrong),
                             qPrintable(QStringLiteral("%1: a bar at %2,%3").arg(t.text).arg(x).arg(y)));
                }
            QVERIFY2(ink > 5, qPrintable(t.text + QStringLiteral(" is not drawn")));
        }
        QVERIFY2(meanShown, "the mean's value is nowhere");
        QVERIFY2(endShown, "the time-out is not named");
    }

    void pathStepsAndEveryAnswerMarked() {
        archive::ExamRecord r = resultstest::WorkedExample(m_locale);
        // Task 3's answer given again (the same answer) a minute after it was changed.
        using Kind = exam::PathStep::Kind;
        auto at = std::find_if(r.path.begin(), r.path.end(), [](const exam::PathStep& s) { return s.ms == 290000; });
        QVERIFY(at != r.path.end());
        r.path.insert(at + 1, exam::PathStep{Kind::Answer, 296000, 3, 3});
        const QImage image = Render(&results::PaintPath, r);
        const QRectF plot = PlotOf(image);
        QVERIFY(plot.width() > 800 && plot.height() > 250);
        // The line on the task left halfway between the move before and this one, and on the task
        // reached halfway to the next move (or the time-out): clear of the answers' marks, which
        // come 2 s before a move.
        std::vector<exam::PathStep> moves;
        std::copy_if(r.path.begin(), r.path.end(), std::back_inserter(moves),
                     [](const exam::PathStep& s) { return s.kind == Kind::Move; });
        int onScreen = 1;
        for (std::size_t i = 0; i < moves.size(); ++i) {
            const exam::PathStep& s = moves[i];
            const std::int64_t before = ((i ? moves[i - 1].ms : 0) + s.ms) / 2;
            const std::int64_t after = (s.ms + (i + 1 < moves.size() ? moves[i + 1].ms : exam::TestDurationMs)) / 2;
            const QPoint from = PathAt(plot, before, onScreen), toward = PathAt(plot, after, s.task);
            QVERIFY2(Near(image, from.x(), from.y(), results::PathColour),
                     qPrintable(QStringLiteral("before the move to %1 at %2 ms").arg(s.task).arg(s.ms)));
            QVERIFY2(Near(image, toward.x(), toward.y(), results::PathColour),
                     qPrintable(QStringLiteral("after the move to %1 at %2 ms").arg(s.task).arg(s.ms)));
            // The line changes task at the move: not 12 pixels before it.
            const QPoint early = PathAt(plot, s.ms, s.task) - QPoint(12, 0);
            if (std::abs(s.task - onScreen) > 1) QVERIFY(!Near(image, early.x(), early.y(), results::PathColour, 1));
            onScreen = s.task;
        }
        QVERIFY(Near(image, qRound(plot.right()) - 3, PathAt(plot, 0, 18).y(), results::PathColour));
        // A right answer is a filled dot, a wrong one a cross: at a cross the colour lies on the
        // diagonals and not straight above or beside the centre.
        const int reach = 2;  // well inside a mark, whatever the fraction of a pixel its centre has
        for (const exam::PathStep& s : r.path) {
            if (s.kind != Kind::Answer) continue;
            const QPointF c = PathAtF(plot, s.ms, s.task);
            const QString where = QStringLiteral("answer %1 to task %2 at %3 ms").arg(s.answer).arg(s.task).arg(s.ms);
            if (exam::OutcomeOf(s.task, s.answer) == exam::Outcome::Right) {
                for (const QPointF d : {QPointF(0, 0), QPointF(reach, 0), QPointF(0, -reach), QPointF(-reach, 0), QPointF(0, reach)})
                    QVERIFY2(Distance(PixelAt(image, c + d), results::RightColour) < 60, qPrintable(where));
            } else {
                for (const QPointF d : {QPointF(0, 0), QPointF(reach, reach), QPointF(-reach, -reach), QPointF(reach, -reach)})
                    QVERIFY2(Distance(PixelAt(image, c + d), results::WrongColour) < 90, qPrintable(where));
                for (const QPointF d : {QPointF(0, -reach - 1), QPointF(reach + 1, 0)})
                    QVERIFY2(Distance(PixelAt(image, c + d), results::WrongColour) > 120, qPrintable(where + QStringLiteral(" is no cross")));
            }
        }
        // The answer given again is marked like the others, apart from the one before it.
        const QPointF again = PathAtF(plot, 296000, 3);
        QVERIFY(again.x() - PathAtF(plot, 290000, 3).x() > 12);
        QCOMPARE(PixelAt(image, again), results::RightColour);

        // The vertical axis says what it counts: text along the strip left of the numbers.
        int ink = 0;
        for (int y = qRound(plot.top()); y <= plot.bottom(); ++y)
            for (int x = 0; x < 14; ++x)
                if (image.pixelColor(x, y).lightness() < 140) ++ink;
        QVERIFY2(ink > 60, qPrintable(QString::number(ink)));
    }

    void pathNotRecorded() {
        archive::ExamRecord r = resultstest::WorkedExample(m_locale);
        r.pathRecorded = false;
        r.path.clear();
        const QImage image = Render(&results::PaintPath, r);
        const QRect plot = PlotOf(image).toRect().adjusted(2, 2, -2, -2);
        int line = 0, text = 0;
        for (int y = plot.top(); y < plot.bottom(); ++y)
            for (int x = plot.left(); x < plot.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (Distance(c, results::PathColour) < 30) ++line;
                if (c.lightness() < 60) ++text;
            }
        QCOMPARE(line, 0);
        QVERIFY(text > 100);  // the note that the path was not recorded
    }

    // A test not run to its time-out: the path ends where it was left (its last step, or later
    // when the time was charged up to the moment the window closed), says so there, and its note
    // stays inside the chart also at the right edge.
    void unfinishedPathEndsWhereItWasLeft_data() {
        QTest::addColumn<archive::ExamRecord>("record");
        QTest::addColumn<qint64>("endMs");
        QTest::addColumn<int>("endTask");
        using Kind = exam::PathStep::Kind;
        const auto make = [](archive::ExamStatus status, std::vector<exam::PathStep> path,
                             std::vector<std::pair<int, double>> seconds) {
            archive::ExamRecord r = resultstest::Unfinished(status, "I-1", "Прерванов П.П.",
                                                            archive::WallTime(QDate(2024, 3, 1), QTime(9, 0)), 0, 1);
            for (int k = 1; k <= exam::TaskCount; ++k) r.tasks[k] = {};
            for (const auto& [task, s] : seconds) r.tasks[task].Seconds = s;
            for (const exam::PathStep& step : path)
                if (step.kind == Kind::Answer) r.tasks[step.task].Answer = step.answer;
            r.currentTask = path.back().task;
            r.pathRecorded = true;
            r.path = std::move(path);
            return r;
        };
        const std::vector<exam::PathStep> path{{Kind::Answer, 10000, 1, exam::AnswerKey[1]}, {Kind::Move, 12000, 2, 0},
                                               {Kind::Answer, 30000, 2, exam::AnswerKey[2] % 5 + 1},
                                               {Kind::Move, 32000, 3, 0}, {Kind::Move, 90000, 5, 0}};
        QTest::newRow("closed a minute after the last step")
            << make(archive::ExamStatus::Interrupted, path, {{1, 12}, {2, 20}, {3, 58}, {5, 60}}) << qint64(150000) << 5;
        std::vector<exam::PathStep> answered = path;
        answered.push_back({Kind::Answer, 100000, 5, 2});
        QTest::newRow("in progress, last an answer")
            << make(archive::ExamStatus::InProgress, answered, {{1, 12}, {2, 20}, {3, 58}}) << qint64(100000) << 5;
        std::vector<exam::PathStep> late = path;
        late.push_back({Kind::Move, 400000, 20, 0});
        QTest::newRow("closed just before the time-out, on the top task")
            << make(archive::ExamStatus::Interrupted, late, {{1, 12}, {2, 20}, {3, 58}, {5, 310}, {20, 16}})
            << qint64(416000) << 20;
    }
    void unfinishedPathEndsWhereItWasLeft() {
        QFETCH(archive::ExamRecord, record);
        QFETCH(qint64, endMs);
        QFETCH(int, endTask);
        const int margin = 40;
        const QSize size(1000, 420);
        const QImage image = Render(&results::PaintPath, record, size, 12, margin);
        const QRectF plot = PlotOf(image);
        const QPoint last = PathAt(plot, endMs - 3000, endTask);
        QVERIFY2(Near(image, last.x(), last.y(), results::PathColour),
                 qPrintable(QStringLiteral("no line on task %1 up to %2 ms").arg(endTask).arg(endMs)));
        // Nothing of the line after the end.
        for (int x = PathAt(plot, endMs + 3000, endTask).x(); x < plot.right(); ++x)
            for (int y = qRound(plot.top()); y < plot.bottom(); ++y)
                QVERIFY2(Distance(image.pixelColor(x, y), results::PathColour) > 60,
                         qPrintable(QStringLiteral("the line goes on at %1,%2").arg(x).arg(y)));
        // The note at the end, black, in the plot within a few lines of it.
        const QPoint end = PathAt(plot, endMs, endTask);
        int note = 0;
        for (int y = end.y() - 30; y <= end.y() + 30; ++y)
            for (int x = end.x() - 90; x <= end.x() + 90; ++x)
                if (plot.contains(x, y) && image.pixelColor(x, y).lightness() < 50) ++note;
        QVERIFY2(note > 20, qPrintable(QString::number(note)));
        // Nothing outside the chart.
        const QRect chart(QPoint(margin, margin), size);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!chart.contains(x, y))
                    QVERIFY2(image.pixelColor(x, y) == Qt::white, qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
    }
};

QTEST_MAIN(ResultsChartsTest)
#include "results_charts_test.moc"

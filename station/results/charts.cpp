#include "charts.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

#include "exam/constants.h"
#include "examprogress.h"

namespace results {

namespace {

const QColor AxisColour{0x42, 0x42, 0x42};
const QColor GridColour{0xe0, 0xe0, 0xe0};
const QColor TextColour{0x21, 0x21, 0x21};
const QColor EndColour{0x00, 0x00, 0x00};

double Em(const QFont& font) {
    if (font.pixelSize() > 0) return font.pixelSize();
    return font.pointSizeF() > 0 ? font.pointSizeF() * 96.0 / 72.0 : 12.0;
}

QFont Sized(const QFont& font, double em, bool bold = false) {
    QFont f = font;
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(em))));
    f.setBold(bold);
    return f;
}

bool IsFinished(const archive::ExamRecord& r) { return r.status == archive::ExamStatus::Complete; }

// The mean time of the answered tasks: the stored score where there is one.
std::optional<double> MeanOfAnswered(const archive::ExamRecord& r) {
    if (r.score && IsFinished(r)) {
        if (r.score->Answered == 0) return std::nullopt;
        return r.score->MeanSeconds;
    }
    double sum = 0;
    int n = 0;
    for (int k = 1; k <= exam::TaskCount; ++k)
        if (exam::IsAnswered(OutcomeOf(k, r.tasks[k].Answer))) {
            sum += r.tasks[k].Seconds;
            ++n;
        }
    if (n == 0) return std::nullopt;
    return sum / n;
}

QString Seconds(double value, int decimals) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

// The chart's title on the left of its top line and a legend of (colour, text, kind) on the right.
struct LegendItem {
    QColor colour;
    QString text;
    enum { Box, Line, DashedLine, Dot } kind;
};

void PaintHeading(QPainter& p, const QRectF& chart, const QFont& font, const QString& title,
                  const std::vector<LegendItem>& legend) {
    const double em = Em(font);
    const QRectF line(chart.left(), chart.top(), chart.width(), em * 1.4);
    p.setPen(TextColour);
    p.setFont(Sized(font, em, true));
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, title);
    const QFont small = Sized(font, em * 0.85);
    p.setFont(small);
    const QFontMetricsF metrics(small, p.device());
    double x = chart.right();
    for (auto it = legend.rbegin(); it != legend.rend(); ++it) {
        const double textWidth = metrics.horizontalAdvance(it->text);
        x -= textWidth;
        p.setPen(TextColour);
        p.drawText(QRectF(x, line.top(), textWidth + 1, line.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   it->text);
        x -= em * 0.3;
        const double cy = line.center().y();
        const QRectF sample(x - em * 1.2, cy - em * 0.35, em * 1.2, em * 0.7);
        switch (it->kind) {
            case LegendItem::Box: p.fillRect(sample, it->colour); break;
            case LegendItem::Line:
            case LegendItem::DashedLine: {
                QPen pen(it->colour, em * 0.16);
                if (it->kind == LegendItem::DashedLine) pen.setStyle(Qt::DashLine);
                p.setPen(pen);
                p.drawLine(QPointF(sample.left(), cy), QPointF(sample.right(), cy));
                break;
            }
            case LegendItem::Dot:
                p.setPen(QPen(Qt::white, em * 0.08));
                p.setBrush(it->colour);
                p.drawEllipse(QPointF(sample.center().x(), cy), em * 0.32, em * 0.32);
                p.setBrush(Qt::NoBrush);
                break;
        }
        x = sample.left() - em * 0.9;
    }
}

double NiceStep(double top) {
    for (double step : {1.0, 2.0, 5.0, 10.0, 15.0, 20.0, 30.0, 60.0, 120.0, 300.0, 600.0})
        if (top / step <= 6.0) return step;
    return std::ceil(top / 6.0);
}

}  // namespace

QColor ColourOf(Outcome outcome) {
    switch (outcome) {
        case Outcome::Right: return RightColour;
        case Outcome::Wrong: return WrongColour;
        case Outcome::Unanswered: return NoAnswerColour;
    }
    return NoAnswerColour;
}

// While the examination is in progress an answer is only an answer: no right or wrong colour.
static QColor ShownColourOf(const archive::ExamRecord& record, int task, int answer) {
    const Outcome outcome = OutcomeOf(task, answer);
    if (!OutcomesShown(record) && outcome != Outcome::Unanswered) return AnsweredColour;
    return ColourOf(outcome);
}

QRectF PlotArea(const QRectF& chart, const QFont& font) {
    const double em = Em(font);
    return chart.adjusted(em * 3.4, em * 2.8, -em * 1.0, -em * 2.0);
}

double SecondsAxisTop(const archive::ExamRecord& record) {
    double longest = 0;
    for (int k = 1; k <= exam::TaskCount; ++k) longest = std::max(longest, record.tasks[k].Seconds);
    if (longest <= 0) return 10.0;
    const double step = NiceStep(longest);
    return std::ceil(longest / step) * step;
}

void PaintTaskTimes(QPainter& p, const QRectF& chart, const QFont& font,
                    const archive::ExamRecord& record) {
    p.save();
    const double em = Em(font);
    const QRectF plot = PlotArea(chart, font);
    const std::optional<double> mean = MeanOfAnswered(record);
    std::vector<LegendItem> legend =
        OutcomesShown(record)
            ? std::vector<LegendItem>{{RightColour, QStringLiteral("верно"), LegendItem::Box},
                                      {WrongColour, QStringLiteral("неверно"), LegendItem::Box},
                                      {NoAnswerColour, QStringLiteral("нет ответа"), LegendItem::Box}}
            : std::vector<LegendItem>{{AnsweredColour, QStringLiteral("ответ дан"), LegendItem::Box},
                                      {NoAnswerColour, QStringLiteral("нет ответа"), LegendItem::Box}};
    if (mean) legend.push_back({MeanLineColour, QStringLiteral("Tcp"), LegendItem::DashedLine});
    PaintHeading(p, chart, font, QStringLiteral("Время по заданиям, сек"), legend);

    // The seconds axis with its grid.
    const double top = SecondsAxisTop(record);
    const double step = NiceStep(top);
    const QFont small = Sized(font, em * 0.85);
    p.setFont(small);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (double s = 0; s <= top + 1e-9; s += step) {
        const double y = plot.bottom() - s / top * plot.height();
        p.setPen(QPen(GridColour, 0));
        if (s > 0) p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(TextColour);
        p.drawText(QRectF(chart.left(), y - em, plot.left() - chart.left() - em * 0.4, em * 2),
                   Qt::AlignRight | Qt::AlignVCenter, Seconds(s, 0));
    }

    // One bar per task, its height the seconds spent on it.
    const double slot = plot.width() / exam::TaskCount;
    const int endTask = record.currentTask;
    for (int k = 1; k <= exam::TaskCount; ++k) {
        const exam::TaskResult& t = record.tasks[k];
        const double left = plot.left() + (k - 1) * slot;
        const double height = std::clamp(t.Seconds / top, 0.0, 1.0) * plot.height();
        const QRectF bar(left + slot * 0.15, plot.bottom() - height, slot * 0.7, height);
        if (height > 0) p.fillRect(bar, ShownColourOf(record, k, t.Answer));
        p.setPen(k == endTask ? EndColour : TextColour);
        p.setFont(Sized(font, em * 0.85, k == endTask));
        p.drawText(QRectF(left, plot.bottom() + em * 0.2, slot, em * 1.2), Qt::AlignCenter,
                   QString::number(k));
    }

    p.setRenderHint(QPainter::Antialiasing, true);
    // The task on screen when the test ended: a mark above its bar.
    if (endTask >= 1 && endTask <= exam::TaskCount &&
        record.status != archive::ExamStatus::InProgress) {
        const double cx = plot.left() + (endTask - 0.5) * slot;
        const double barTop = plot.bottom() -
                              std::clamp(record.tasks[endTask].Seconds / top, 0.0, 1.0) * plot.height();
        const double tip = std::max(plot.top() + em * 0.9, barTop - em * 0.25);
        QPolygonF triangle;
        triangle << QPointF(cx, tip) << QPointF(cx - em * 0.45, tip - em * 0.7)
                 << QPointF(cx + em * 0.45, tip - em * 0.7);
        p.setPen(Qt::NoPen);
        p.setBrush(EndColour);
        p.drawPolygon(triangle);
        p.setBrush(Qt::NoBrush);
        p.setPen(EndColour);
        p.setFont(Sized(font, em * 0.8));
        const QString label = IsFinished(record) ? QStringLiteral("время вышло")
                                                 : QStringLiteral("прервано");
        const double width = QFontMetricsF(p.font(), p.device()).horizontalAdvance(label) + em;
        const double lx = std::clamp(cx - width / 2, plot.left(), plot.right() - width);
        p.drawText(QRectF(lx, tip - em * 1.9, width, em * 1.1), Qt::AlignCenter, label);
    }

    // The mean time of the answered tasks.
    if (mean) {
        const double y = plot.bottom() - std::clamp(*mean / top, 0.0, 1.0) * plot.height();
        QPen pen(MeanLineColour, em * 0.14, Qt::DashLine);
        p.setPen(pen);
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setFont(Sized(font, em * 0.8));
        p.setPen(MeanLineColour);
        p.drawText(QRectF(plot.left(), y - em * 1.2, plot.width() - em * 0.2, em * 1.1),
                   Qt::AlignRight | Qt::AlignBottom,
                   QStringLiteral("Tcp = %1 сек").arg(Seconds(*mean, 2)));
    }

    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(AxisColour, 0));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    p.restore();
}

QPointF PathPoint(const QRectF& plot, std::int64_t ms, int task) {
    const double t = std::clamp(static_cast<double>(ms), 0.0, static_cast<double>(exam::TestDurationMs));
    return {plot.left() + t / exam::TestDurationMs * plot.width(),
            plot.bottom() - (task - 0.5) / exam::TaskCount * plot.height()};
}

void PaintPath(QPainter& p, const QRectF& chart, const QFont& font,
               const archive::ExamRecord& record) {
    p.save();
    const double em = Em(font);
    const QRectF plot = PlotArea(chart, font);
    PaintHeading(p, chart, font, QStringLiteral("Путь по заданиям"),
                 OutcomesShown(record)
                     ? std::vector<LegendItem>{{PathColour, QStringLiteral("задание на экране"), LegendItem::Line},
                                               {RightColour, QStringLiteral("ответ верный"), LegendItem::Dot},
                                               {WrongColour, QStringLiteral("неверный"), LegendItem::Dot}}
                     : std::vector<LegendItem>{{PathColour, QStringLiteral("задание на экране"), LegendItem::Line},
                                               {AnsweredColour, QStringLiteral("ответ"), LegendItem::Dot}});

    const QFont small = Sized(font, em * 0.85);
    p.setFont(small);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Tasks upwards, a light line for each.
    for (int k = 1; k <= exam::TaskCount; ++k) {
        const double y = PathPoint(plot, 0, k).y();
        p.setPen(QPen(GridColour, 0));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        if (k == 1 || k % 5 == 0) {
            p.setPen(TextColour);
            p.drawText(QRectF(chart.left(), y - em, plot.left() - chart.left() - em * 0.4, em * 2),
                       Qt::AlignRight | Qt::AlignVCenter, QString::number(k));
        }
    }
    // The test's seven minutes across, a mark each minute.
    for (int s = 0; s <= static_cast<int>(exam::TestDurationMs / 1000); s += 60) {
        const double x = PathPoint(plot, s * 1000LL, 1).x();
        p.setPen(QPen(GridColour, 0));
        if (s > 0) p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        p.setPen(TextColour);
        p.drawText(QRectF(x - em * 2, plot.bottom() + em * 0.2, em * 4, em * 1.2), Qt::AlignCenter,
                   QString::number(s));
    }
    p.drawText(QRectF(chart.left(), plot.bottom() + em * 0.2, plot.left() - chart.left() - em * 0.4,
                      em * 1.2),
               Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("сек"));
    p.setPen(QPen(AxisColour, 0));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());

    if (!record.pathRecorded) {
        p.setPen(TextColour);
        p.setFont(Sized(font, em));
        p.fillRect(plot.adjusted(1, 1, -1, -1), QColor(255, 255, 255, 220));
        p.drawText(plot.adjusted(em, em, -em, -em), Qt::AlignCenter | Qt::TextWordWrap,
                   QStringLiteral("Путь по заданиям не записан: обследование сохранено до того, "
                                  "как станция стала записывать путь."));
        p.restore();
        return;
    }

    // The task on screen as a step line: it starts at task 1 when the test starts, and each move
    // changes the task from that moment on.
    std::int64_t lastMs = 0;
    for (const exam::PathStep& s : record.path) lastMs = std::max(lastMs, s.ms);
    const std::int64_t endMs =
        IsFinished(record) ? std::max<std::int64_t>(exam::TestDurationMs, lastMs) : lastMs;
    QPolygonF line;
    int onScreen = 1;
    line << PathPoint(plot, 0, onScreen);
    for (const exam::PathStep& s : record.path) {
        if (s.kind != exam::PathStep::Kind::Move || s.task == onScreen) continue;
        line << PathPoint(plot, s.ms, onScreen) << PathPoint(plot, s.ms, s.task);
        onScreen = s.task;
    }
    line << PathPoint(plot, endMs, onScreen);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(PathColour, std::max(1.0, em * 0.18));
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.drawPolyline(line);

    for (const exam::PathStep& s : record.path) {
        if (s.kind != exam::PathStep::Kind::Answer) continue;
        p.setPen(QPen(Qt::white, em * 0.08));
        p.setBrush(ShownColourOf(record, s.task, s.answer));
        p.drawEllipse(PathPoint(plot, s.ms, s.task), em * 0.32, em * 0.32);
    }
    p.setBrush(Qt::NoBrush);
    if (!IsFinished(record)) {
        p.setPen(EndColour);
        p.setFont(Sized(font, em * 0.85));
        const QPointF end = PathPoint(plot, endMs, onScreen);
        p.drawText(QRectF(end.x() + em * 0.4, end.y() - em * 0.6, em * 12, em * 1.2),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   record.status == archive::ExamStatus::Interrupted ? QStringLiteral("прервано")
                                                                     : QStringLiteral("идёт"));
    }
    p.restore();
}

}  // namespace results

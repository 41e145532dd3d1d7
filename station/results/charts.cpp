#include "charts.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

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

QFontMetricsF Metrics(const QFont& font, QPaintDevice* device) {
    return device ? QFontMetricsF(font, device) : QFontMetricsF(font);
}

bool IsFinished(const archive::ExamRecord& r) { return r.status == archive::ExamStatus::Complete; }

// How an answer shows: by its outcome once the examination has ended, only as an answer while it
// is still in progress.
enum class Mark { Right, Wrong, Unanswered, Answered };

Mark MarkOf(const archive::ExamRecord& r, int task, int answer) {
    switch (OutcomeOf(task, answer)) {
        case Outcome::Unanswered: return Mark::Unanswered;
        case Outcome::Right: return OutcomesShown(r) ? Mark::Right : Mark::Answered;
        case Outcome::Wrong: return OutcomesShown(r) ? Mark::Wrong : Mark::Answered;
    }
    return Mark::Unanswered;
}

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

// ---------------------------------------------------------------------------------------------
// The heading: the chart's title on the left of its top line, the legend on the right, going on
// in lines below when the two do not fit beside each other.

struct LegendItem {
    enum Kind { RightBar, WrongBar, NoAnswerBar, AnsweredBar, MeanLine, RightDot, WrongCross, AnsweredDot, EndMark };
    Kind kind;
    QString text;
};

struct Heading {
    ChartText title;
    std::vector<std::pair<LegendItem, QRectF>> samples;
    std::vector<ChartText> texts;
    double height = 0;
};

double LineHeight(double em) { return em * 1.4; }

Heading LayOutHeading(const QRectF& chart, const QFont& font, QPaintDevice* device, const QString& title,
                      const std::vector<LegendItem>& legend) {
    const double em = Em(font);
    const double line = LineHeight(em);
    const QFontMetricsF titleMetrics = Metrics(Sized(font, em, true), device);
    const QFontMetricsF small = Metrics(Sized(font, em * 0.85), device);
    Heading h;
    const double titleWidth = std::min(chart.width(), titleMetrics.horizontalAdvance(title) + 1);
    h.title = {title, QRectF(chart.left(), chart.top(), titleWidth, line)};
    const double sampleWidth = em * 1.2, sampleGap = em * 0.3, itemGap = em * 0.9;
    // The items in order, a line at a time, each line flush right.
    std::vector<std::vector<std::pair<LegendItem, double>>> rows(1);
    double room = chart.width() - titleWidth - em;
    double used = 0;
    for (const LegendItem& item : legend) {
        const double width = sampleWidth + sampleGap + small.horizontalAdvance(item.text) + 1;
        const double needed = used == 0 ? width : used + itemGap + width;
        if (needed > room && !(rows.size() > 1 && used == 0)) {
            rows.emplace_back();
            room = chart.width();
            used = width;
        } else {
            used = needed;
        }
        rows.back().push_back({item, width});
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        double x = chart.right();
        const double top = chart.top() + static_cast<double>(r) * line;
        for (auto it = rows[r].rbegin(); it != rows[r].rend(); ++it) {
            x -= it->second;
            const QRectF sample(x, top + line / 2 - em * 0.35, sampleWidth, em * 0.7);
            h.samples.push_back({it->first, sample});
            h.texts.push_back({it->first.text, QRectF(x + sampleWidth + sampleGap, top,
                                                     it->second - sampleWidth - sampleGap, line)});
            x -= itemGap;
        }
    }
    h.height = line * static_cast<double>(rows.size());
    return h;
}

// A cross of two strokes in a white halo, so that it reads over a line.
void PaintCross(QPainter& p, QPointF at, double half, double width, const QColor& colour) {
    for (const auto& [pen, w] : {std::pair{QColor(Qt::white), width * 2.0}, std::pair{colour, width}}) {
        QPen stroke(pen, w);
        stroke.setCapStyle(Qt::FlatCap);
        p.setPen(stroke);
        p.drawLine(at + QPointF(-half, -half), at + QPointF(half, half));
        p.drawLine(at + QPointF(-half, half), at + QPointF(half, -half));
    }
}

void PaintDot(QPainter& p, QPointF at, double radius, double rim, const QColor& colour) {
    p.setPen(QPen(Qt::white, rim));
    p.setBrush(colour);
    p.drawEllipse(at, radius, radius);
    p.setBrush(Qt::NoBrush);
}

void PaintEndMark(QPainter& p, QPointF tip, double em) {
    QPolygonF triangle;
    triangle << tip << QPointF(tip.x() - em * 0.45, tip.y() - em * 0.7) << QPointF(tip.x() + em * 0.45, tip.y() - em * 0.7);
    p.setPen(Qt::NoPen);
    p.setBrush(EndColour);
    p.drawPolygon(triangle);
    p.setBrush(Qt::NoBrush);
}

// A bar of an outcome: right solid and dark, wrong light with dark stripes and a border, none
// hollow with a grey border; an answer whose outcome is not shown solid grey-blue.
void PaintBar(QPainter& p, const QRectF& bar, Mark mark, double em) {
    if (bar.height() <= 0) return;
    const double border = std::max(1.0, em * 0.1);
    const QRectF inside = bar.adjusted(border / 2, border / 2, -border / 2, -border / 2);
    switch (mark) {
        case Mark::Right: p.fillRect(bar, RightColour); break;
        case Mark::Answered: p.fillRect(bar, AnsweredColour); break;
        case Mark::Wrong: {
            p.fillRect(bar, WrongFillColour);
            p.save();
            p.setClipRect(bar, Qt::IntersectClip);
            p.setRenderHint(QPainter::Antialiasing, true);
            QPen stripe(WrongColour, std::max(1.0, em * 0.16));
            stripe.setCapStyle(Qt::FlatCap);
            p.setPen(stripe);
            const double step = em * 0.55;
            for (double d = -bar.height(); d < bar.width(); d += step)
                p.drawLine(QPointF(bar.left() + d, bar.bottom()), QPointF(bar.left() + d + bar.height(), bar.top()));
            p.restore();
            p.setPen(QPen(WrongColour, border));
            p.drawRect(inside);
            break;
        }
        case Mark::Unanswered:
            p.fillRect(bar, NoAnswerFillColour);
            p.setPen(QPen(NoAnswerColour, border));
            p.drawRect(inside);
            break;
    }
}

void PaintHeading(QPainter& p, const QFont& font, const Heading& h) {
    const double em = Em(font);
    p.setPen(TextColour);
    p.setFont(Sized(font, em, true));
    p.drawText(h.title.rect, Qt::AlignLeft | Qt::AlignVCenter, h.title.text);
    p.setFont(Sized(font, em * 0.85));
    for (const ChartText& t : h.texts) {
        p.setPen(TextColour);
        p.drawText(t.rect, Qt::AlignLeft | Qt::AlignVCenter, t.text);
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const auto& [item, sample] : h.samples) {
        const double cy = sample.center().y();
        switch (item.kind) {
            case LegendItem::RightBar: PaintBar(p, sample, Mark::Right, em); break;
            case LegendItem::WrongBar: PaintBar(p, sample, Mark::Wrong, em); break;
            case LegendItem::NoAnswerBar: PaintBar(p, sample, Mark::Unanswered, em); break;
            case LegendItem::AnsweredBar: PaintBar(p, sample, Mark::Answered, em); break;
            case LegendItem::MeanLine: {
                p.setPen(QPen(MeanLineColour, em * 0.16, Qt::DashLine));
                p.drawLine(QPointF(sample.left(), cy), QPointF(sample.right(), cy));
                break;
            }
            case LegendItem::RightDot: PaintDot(p, sample.center(), em * 0.32, em * 0.08, RightColour); break;
            case LegendItem::WrongCross: PaintCross(p, sample.center(), em * 0.28, em * 0.16, WrongColour); break;
            case LegendItem::AnsweredDot: PaintDot(p, sample.center(), em * 0.32, em * 0.08, AnsweredColour); break;
            case LegendItem::EndMark: PaintEndMark(p, QPointF(sample.center().x(), cy + em * 0.35), em); break;
        }
    }
    p.restore();
}

double NiceStep(double top) {
    for (double step : {1.0, 2.0, 5.0, 10.0, 15.0, 20.0, 30.0, 60.0, 120.0, 300.0, 600.0})
        if (top / step <= 6.0) return step;
    return std::ceil(top / 6.0);
}

// The plot inside a chart: room for the axis numbers on the left and below, and above it for the
// mark of the time-out and its note. Its edges lie on whole units, so that the axes are sharp.
QRectF PlotOf(const QRectF& chart, double em, double headingHeight) {
    const QRectF plot = chart.adjusted(em * 3.4, headingHeight + em * 1.4, -em * 1.0, -em * 2.0);
    return QRectF(QPointF(std::round(plot.left()), std::round(plot.top())),
                  QPointF(std::round(plot.right()), std::round(plot.bottom())));
}

// The first of the candidates that lies within `area` and meets none of the obstacles.
std::optional<QRectF> FirstFree(const std::vector<QRectF>& candidates, const std::vector<QRectF>& obstacles,
                                const QRectF& area) {
    for (const QRectF& c : candidates) {
        if (!area.contains(c)) continue;
        if (std::none_of(obstacles.begin(), obstacles.end(), [&](const QRectF& o) { return o.intersects(c); }))
            return c;
    }
    return std::nullopt;
}

// Where everything of the task-time chart goes.
struct TimesLayout {
    Heading heading;
    QRectF plot;
    double top = 10;
    double slot = 0;
    std::array<QRectF, exam::TaskCount + 1> bars{};
    std::optional<double> mean;
    double meanY = 0;
    std::optional<QPointF> endTip;  // the tip of the time-out's mark
    std::optional<ChartText> meanLabel;
    std::optional<ChartText> endLabel;
};

QString EndText(const archive::ExamRecord& r) {
    return IsFinished(r) ? QStringLiteral("время вышло") : QStringLiteral("прервано");
}

TimesLayout LayOutTimes(const QRectF& chart, const QFont& font, const archive::ExamRecord& r, QPaintDevice* device) {
    TimesLayout l;
    const double em = Em(font);
    l.mean = MeanOfAnswered(r);
    const QString meanText = l.mean ? QStringLiteral("Tcp = %1 сек").arg(Seconds(*l.mean, 2)) : QString();
    const bool hasEnd = r.currentTask >= 1 && r.currentTask <= exam::TaskCount &&
                        r.status != archive::ExamStatus::InProgress;
    const QString endText = EndText(r);
    const QString title = QStringLiteral("Время по заданиям, сек");
    const auto legend = [&](bool meanInPlot, bool endInPlot) {
        std::vector<LegendItem> items =
            OutcomesShown(r) ? std::vector<LegendItem>{{LegendItem::RightBar, QStringLiteral("верно")},
                                                       {LegendItem::WrongBar, QStringLiteral("неверно")},
                                                       {LegendItem::NoAnswerBar, QStringLiteral("нет ответа")}}
                             : std::vector<LegendItem>{{LegendItem::AnsweredBar, QStringLiteral("ответ дан")},
                                                       {LegendItem::NoAnswerBar, QStringLiteral("нет ответа")}};
        if (l.mean) items.push_back({LegendItem::MeanLine, meanInPlot ? QStringLiteral("Tcp") : meanText});
        if (hasEnd && !endInPlot) items.push_back({LegendItem::EndMark, endText});
        return items;
    };
    // The plot leaves room for the longest legend, whatever goes into it in the end.
    const double headingHeight = LayOutHeading(chart, font, device, title, legend(false, false)).height;
    l.plot = PlotOf(chart, em, headingHeight);
    const QRectF& plot = l.plot;
    l.top = SecondsAxisTop(r);
    l.slot = plot.width() / exam::TaskCount;
    for (int k = 1; k <= exam::TaskCount; ++k) {
        const double height = std::clamp(r.tasks[k].Seconds / l.top, 0.0, 1.0) * plot.height();
        l.bars[k] = QRectF(plot.left() + (k - 1) * l.slot + l.slot * 0.15, plot.bottom() - height, l.slot * 0.7, height);
    }
    if (l.mean) l.meanY = plot.bottom() - std::clamp(*l.mean / l.top, 0.0, 1.0) * plot.height();

    // What a note may not cover: the bars, with a little air around them.
    std::vector<QRectF> obstacles;
    const double air = em * 0.15;
    for (int k = 1; k <= exam::TaskCount; ++k)
        if (l.bars[k].height() > 0) obstacles.push_back(l.bars[k].adjusted(-air, -air, air, air));
    const QFont noteFont = Sized(font, em * 0.8);
    const QFontMetricsF note = Metrics(noteFont, device);
    const double noteHeight = note.height();

    // The time-out's mark just above its task's bar, its note beside the mark.
    if (hasEnd) {
        const QRectF& bar = l.bars[r.currentTask];
        const double cx = bar.center().x();
        l.endTip = QPointF(cx, bar.top() - em * 0.2);
        const QRectF mark(cx - em * 0.45, l.endTip->y() - em * 0.7, em * 0.9, em * 0.7);
        obstacles.push_back(mark.adjusted(-air, -air, air, air));
        const double w = note.horizontalAdvance(endText) + em * 0.4;
        std::vector<QRectF> candidates;
        for (double lift = 0; lift <= plot.height(); lift += noteHeight * 0.5) {
            const double bottom = mark.top() - em * 0.1 - lift;
            candidates.push_back({cx - w / 2, bottom - noteHeight, w, noteHeight});
            if (lift == 0) {
                candidates.push_back({mark.left() - em * 0.2 - w, mark.center().y() - noteHeight / 2, w, noteHeight});
                candidates.push_back({mark.right() + em * 0.2, mark.center().y() - noteHeight / 2, w, noteHeight});
            }
            candidates.push_back({cx - w, bottom - noteHeight, w, noteHeight});
            candidates.push_back({cx, bottom - noteHeight, w, noteHeight});
        }
        std::vector<QRectF> blocked = obstacles;
        if (l.mean) blocked.push_back(QRectF(plot.left(), l.meanY - em * 0.3, plot.width(), em * 0.6));
        // Within the plot and the strip above it.
        const QRectF area = plot.adjusted(0, -em * 1.35, 0, 0);
        if (const auto at = FirstFree(candidates, blocked, area)) {
            l.endLabel = ChartText{endText, *at};
            obstacles.push_back(*at);
        }
    }

    // The mean's value just above (or below) its line, from the right, where no bar is.
    if (l.mean) {
        const double w = note.horizontalAdvance(meanText) + em * 0.4;
        std::vector<QRectF> candidates;
        for (const bool above : {true, false}) {
            const double y = above ? l.meanY - em * 0.25 - noteHeight : l.meanY + em * 0.25;
            for (double x = plot.right() - em * 0.2 - w; x >= plot.left() + em * 0.2; x -= l.slot / 2)
                candidates.push_back({x, y, w, noteHeight});
        }
        if (const auto at = FirstFree(candidates, obstacles, plot)) l.meanLabel = ChartText{meanText, *at};
    }

    l.heading = LayOutHeading(chart, font, device, title, legend(l.meanLabel.has_value(), l.endLabel.has_value()));
    return l;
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

double SecondsAxisTop(const archive::ExamRecord& record) {
    double longest = 0;
    for (int k = 1; k <= exam::TaskCount; ++k) longest = std::max(longest, record.tasks[k].Seconds);
    if (longest <= 0) return 10.0;
    const double step = NiceStep(longest);
    return std::ceil(longest / step) * step;
}

std::vector<ChartText> TaskTimesTexts(const QRectF& chart, const QFont& font, const archive::ExamRecord& record,
                                      QPaintDevice* device) {
    const TimesLayout l = LayOutTimes(chart, font, record, device);
    std::vector<ChartText> texts{l.heading.title};
    texts.insert(texts.end(), l.heading.texts.begin(), l.heading.texts.end());
    if (l.meanLabel) texts.push_back(*l.meanLabel);
    if (l.endLabel) texts.push_back(*l.endLabel);
    return texts;
}

void PaintTaskTimes(QPainter& p, const QRectF& chart, const QFont& font,
                    const archive::ExamRecord& record) {
    p.save();
    const double em = Em(font);
    const TimesLayout l = LayOutTimes(chart, font, record, p.device());
    const QRectF& plot = l.plot;
    PaintHeading(p, font, l.heading);

    // The seconds axis with its grid.
    const double step = NiceStep(l.top);
    const QFont small = Sized(font, em * 0.85);
    p.setFont(small);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (double s = 0; s <= l.top + 1e-9; s += step) {
        const double y = plot.bottom() - s / l.top * plot.height();
        p.setPen(QPen(GridColour, 0));
        if (s > 0) p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(TextColour);
        p.drawText(QRectF(chart.left(), y - em, plot.left() - chart.left() - em * 0.4, em * 2),
                   Qt::AlignRight | Qt::AlignVCenter, Seconds(s, 0));
    }
    p.drawText(QRectF(chart.left(), plot.bottom() + em * 0.2, plot.left() - chart.left() - em * 0.4, em * 1.2),
               Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("№"));

    // One bar per task, its height the seconds spent on it; the task numbers below.
    const int endTask = record.currentTask;
    for (int k = 1; k <= exam::TaskCount; ++k) {
        PaintBar(p, l.bars[k], MarkOf(record, k, record.tasks[k].Answer), em);
        const bool end = l.endTip && k == endTask;
        p.setPen(end ? EndColour : TextColour);
        p.setFont(Sized(font, em * 0.85, end));
        p.drawText(QRectF(plot.left() + (k - 1) * l.slot, plot.bottom() + em * 0.2, l.slot, em * 1.2), Qt::AlignCenter,
                   QString::number(k));
    }

    p.setRenderHint(QPainter::Antialiasing, true);
    const QFont noteFont = Sized(font, em * 0.8);
    if (l.endTip) PaintEndMark(p, *l.endTip, em);
    if (l.endLabel) {
        p.setPen(EndColour);
        p.setFont(noteFont);
        p.drawText(l.endLabel->rect, Qt::AlignCenter, l.endLabel->text);
    }

    // The mean time of the answered tasks.
    if (l.mean) {
        QPen pen(MeanLineColour, em * 0.14, Qt::DashLine);
        p.setPen(pen);
        p.drawLine(QPointF(plot.left(), l.meanY), QPointF(plot.right(), l.meanY));
    }
    if (l.meanLabel) {
        p.setFont(noteFont);
        p.setPen(MeanLineColour);
        p.drawText(l.meanLabel->rect, Qt::AlignCenter, l.meanLabel->text);
    }

    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(AxisColour, 0));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    p.restore();
}

namespace {

QPointF PathPoint(const QRectF& plot, std::int64_t ms, int task) {
    const double t = std::clamp(static_cast<double>(ms), 0.0, static_cast<double>(exam::TestDurationMs));
    return {plot.left() + t / exam::TestDurationMs * plot.width(),
            plot.bottom() - (task - 0.5) / exam::TaskCount * plot.height()};
}

// Where the path ends: at the time-out for a finished test; otherwise at its last step or at the
// time charged to the tasks, whichever is later (a test left between two steps was left at the
// time its tasks were charged for).
std::int64_t PathEndMs(const archive::ExamRecord& r) {
    if (IsFinished(r)) return exam::TestDurationMs;
    std::int64_t end = 0;
    for (const exam::PathStep& s : r.path) end = std::max(end, s.ms);
    double charged = 0;
    for (int k = 1; k <= exam::TaskCount; ++k) charged += std::max(0.0, r.tasks[k].Seconds);
    end = std::max(end, static_cast<std::int64_t>(std::llround(charged * 1000.0)));
    return std::min<std::int64_t>(end, exam::TestDurationMs);
}

}  // namespace

void PaintPath(QPainter& p, const QRectF& chart, const QFont& font,
               const archive::ExamRecord& record) {
    p.save();
    const double em = Em(font);
    // The line needs no legend: the vertical axis says what it shows.
    const Heading heading = LayOutHeading(
        chart, font, p.device(), QStringLiteral("Путь по заданиям"),
        OutcomesShown(record) ? std::vector<LegendItem>{{LegendItem::RightDot, QStringLiteral("ответ верный")},
                                                        {LegendItem::WrongCross, QStringLiteral("неверный")}}
                              : std::vector<LegendItem>{{LegendItem::AnsweredDot, QStringLiteral("ответ")}});
    const QRectF plot = PlotOf(chart, em, heading.height).adjusted(0, -std::round(em * 0.6), 0, 0);
    PaintHeading(p, font, heading);

    const QFont small = Sized(font, em * 0.85);
    const QFontMetricsF smallMetrics = Metrics(small, p.device());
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
    // The vertical axis's caption, along it.
    p.save();
    p.setPen(TextColour);
    p.translate(chart.left() + em * 0.1, plot.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-plot.height() / 2, 0, plot.height(), em * 1.1), Qt::AlignCenter,
               QStringLiteral("задание на экране"));
    p.restore();
    // The test's seven minutes across, a mark each minute; the unit left of the first number.
    for (int s = 0; s <= static_cast<int>(exam::TestDurationMs / 1000); s += 60) {
        const double x = PathPoint(plot, s * 1000LL, 1).x();
        p.setPen(QPen(GridColour, 0));
        if (s > 0) p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        p.setPen(TextColour);
        p.drawText(QRectF(x - em * 2, plot.bottom() + em * 0.2, em * 4, em * 1.2), Qt::AlignCenter,
                   QString::number(s));
    }
    const double zeroHalf = smallMetrics.horizontalAdvance(QStringLiteral("0")) / 2;
    p.drawText(QRectF(chart.left(), plot.bottom() + em * 0.2, plot.left() - zeroHalf - em * 0.4 - chart.left(),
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
    const std::int64_t endMs = PathEndMs(record);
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

    // Every press of an answer, the same answer pressed again too, where and when it was made.
    for (const exam::PathStep& s : record.path) {
        if (s.kind != exam::PathStep::Kind::Answer) continue;
        const QPointF at = PathPoint(plot, s.ms, s.task);
        switch (MarkOf(record, s.task, s.answer)) {
            case Mark::Right: PaintDot(p, at, em * 0.32, em * 0.08, RightColour); break;
            case Mark::Answered: PaintDot(p, at, em * 0.32, em * 0.08, AnsweredColour); break;
            case Mark::Wrong: PaintCross(p, at, em * 0.28, em * 0.16, WrongColour); break;
            case Mark::Unanswered: break;  // a step without an answer of 1 to 5: nothing to mark
        }
    }
    // A test not run to its time-out says so where its path ends: after the end when there is
    // room, else before it, above the line (below it on the top task).
    if (!IsFinished(record)) {
        const QString text = record.status == archive::ExamStatus::Interrupted ? QStringLiteral("прервано")
                                                                                : QStringLiteral("идёт");
        const QPointF end = PathPoint(plot, endMs, onScreen);
        const double w = smallMetrics.horizontalAdvance(text) + 1, h = smallMetrics.height();
        QRectF note(end.x() + em * 0.5, end.y() - h / 2, w, h);
        if (note.right() > chart.right()) {
            const double above = end.y() - em * 0.5 - h;
            note.moveTopLeft(QPointF(end.x() - em * 0.3 - w, above >= plot.top() ? above : end.y() + em * 0.5));
        }
        p.setPen(EndColour);
        p.setFont(small);
        p.drawText(note, Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    p.restore();
}

}  // namespace results

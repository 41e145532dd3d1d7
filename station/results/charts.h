#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <vector>

#include "exam/outcome.h"
#include "station/archive/record.h"

class QPainter;
class QPaintDevice;

namespace results {

// The two charts of one examination. Each is drawn by one function onto any painter: the
// window, a printer page or a PDF page. Sizes are in the painter's logical units and follow the
// font's pixel size, so the same drawing scales from the screen to paper.
//
// An answer's outcome shows by shape and fill as well as by colour, so that a page printed in
// black and white, or read by one who does not tell red from green, says the same: a right
// answer is a solid dark bar and a filled dot, a wrong one a light bar with dark stripes and a
// cross, a task left without an answer a hollow bar. While an examination is in progress its
// answers show as answers only (a solid grey-blue bar and dot), never as right or wrong.

// Colours of an answer's outcome: the right one dark, the wrong one light with stripes of its
// stroke colour, far apart in grey.
inline const QColor RightColour{0x1b, 0x5e, 0x20};
inline const QColor WrongColour{0xc6, 0x28, 0x28};
inline const QColor WrongFillColour{0xf8, 0xc8, 0xc8};
inline const QColor NoAnswerColour{0x75, 0x75, 0x75};
inline const QColor NoAnswerFillColour{0xf0, 0xf0, 0xf0};
// An answer of an examination still in progress, whose outcome is not shown: solid, a middle grey.
inline const QColor AnsweredColour{0x60, 0x7d, 0x8b};
inline const QColor MeanLineColour{0x15, 0x65, 0xc0};
inline const QColor PathColour{0x15, 0x65, 0xc0};

using exam::Outcome;
using exam::OutcomeOf;
QColor ColourOf(Outcome outcome);

// A text of a chart and the rectangle it is drawn in: titles, legends, the mean's value, the
// time-out's note. No two of them overlap, and none overlaps a bar or the mean line.
struct ChartText {
    QString text;
    QRectF rect;
};

// The top of the seconds axis of the task-time chart: a round number at or above the longest time.
double SecondsAxisTop(const archive::ExamRecord& record);

// Seconds per task: tasks 1 to 20 as bars by outcome, a line at the mean time of the answered
// tasks with its value, and the task on screen at the time-out marked.
void PaintTaskTimes(QPainter& painter, const QRectF& chart, const QFont& font,
                    const archive::ExamRecord& record);
// The texts PaintTaskTimes draws and where (measured on `device`, the screen when none).
std::vector<ChartText> TaskTimesTexts(const QRectF& chart, const QFont& font, const archive::ExamRecord& record,
                                      QPaintDevice* device = nullptr);

// The examinee's path: the task on screen (upwards, the axis captioned so) over the test's time
// (across, 0 to 420 s) as a step line, with a mark at every press of an answer: given, changed or
// given again. An examination left before its time-out ends where it was left.
void PaintPath(QPainter& painter, const QRectF& chart, const QFont& font,
               const archive::ExamRecord& record);

}  // namespace results

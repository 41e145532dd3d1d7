#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>

#include "exam/outcome.h"
#include "station/archive/record.h"

class QPainter;

namespace results {

// The two charts of one examination. Each is drawn by one function onto any painter: the
// window, a printer page or a PDF page. Sizes are in the painter's logical units and follow the
// font's pixel size, so the same drawing scales from the screen to paper.

// Colours of an answer's outcome.
inline const QColor RightColour{0x2e, 0x7d, 0x32};
inline const QColor WrongColour{0xc6, 0x28, 0x28};
inline const QColor NoAnswerColour{0x9e, 0x9e, 0x9e};
// An answer of an examination still in progress, whose outcome is not shown.
inline const QColor AnsweredColour{0x60, 0x7d, 0x8b};
inline const QColor MeanLineColour{0x15, 0x65, 0xc0};
inline const QColor PathColour{0x15, 0x65, 0xc0};

using exam::Outcome;
using exam::OutcomeOf;
QColor ColourOf(Outcome outcome);

// Where the data of a chart is drawn inside the chart's rectangle (axes and labels outside it).
QRectF PlotArea(const QRectF& chart, const QFont& font);

// The top of the seconds axis of the task-time chart: a round number at or above the longest time.
double SecondsAxisTop(const archive::ExamRecord& record);

// Seconds per task: tasks 1 to 20 as bars coloured by outcome, a line at the mean time of the
// answered tasks, and the task on screen at the time-out marked.
void PaintTaskTimes(QPainter& painter, const QRectF& chart, const QFont& font,
                    const archive::ExamRecord& record);

// The examinee's path: the task on screen (upwards) over the test's time (across, 0 to 420 s) as
// a step line, with a mark at every answer given or changed.
void PaintPath(QPainter& painter, const QRectF& chart, const QFont& font,
               const archive::ExamRecord& record);

// The point of the path chart for a moment of the test and a task.
QPointF PathPoint(const QRectF& plot, std::int64_t ms, int task);

}  // namespace results

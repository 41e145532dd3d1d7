/*
 * Turns one examination record into an ordered list of labelled figures ready for display. The
 * score is chosen first, and the count, time and spread rows are all taken from it. The last row
 * has the key End and depends on whether the test started and on its status. Numbers pass through
 * the two local helpers, so the decimal separator follows the caller's locale.
 */
#include "summary.h"

#include "exam/constants.h"
#include "exam/format.h"
#include "exam/scoring.h"
#include "station/regional/regional.h"

namespace results {

namespace {

QString Fixed(double value, int decimals, const QLocale& locale) {
    const station::LocaleSettings regional(locale);
    return QString::fromStdString(exam::FormatFixed(value, 0, decimals, regional.DecimalSeparator()));
}

QString Seconds(double value, const QLocale& locale) {
    return QStringLiteral("%1 сек").arg(Fixed(value, 2, locale));
}

}  // namespace

std::vector<SummaryItem> SummaryOf(const archive::ExamRecord& r, const QLocale& locale) {
    std::vector<SummaryItem> items;
    const bool complete = r.status == archive::ExamStatus::Complete;
    // A completed examination's stored score is its result; otherwise what the tasks hold so far.
    const exam::TestScore score = complete && r.score ? *r.score : exam::ScoreAnswers(r.tasks);
    // A completed record counts as started even when it has no instruction time.
    const bool started = r.instructionSeconds.has_value() || complete;

    // The score is computed for a running test too, but its count of right answers is held back
    // here.
    if (r.status != archive::ExamStatus::InProgress)
        items.push_back({QStringLiteral("Correct"), QStringLiteral("Верных ответов"),
                         QStringLiteral("%1 из %2 отвеченных").arg(score.Correct).arg(score.Answered)});
    items.push_back({QStringLiteral("Answered"), QStringLiteral("Отвечено заданий"),
                     QStringLiteral("%1 из %2").arg(score.Answered).arg(exam::TaskCount)});
    // Without answers the Mean row stays, with a dash, and the Spread row is left out, so callers
    // can't count on finding that key.
    if (score.Answered > 0) {
        items.push_back({QStringLiteral("Mean"), QStringLiteral("Среднее время ответа (Tcp)"),
                         Seconds(score.MeanSeconds, locale)});
        // One answer has no spread, so a dash replaces the figure. Otherwise, an SD of 1.5 and a
        // variation of 30 give "1,50 сек, V = 30%" where the separator is a comma.
        items.push_back({QStringLiteral("Spread"), QStringLiteral("Разброс времени (SD)"),
                         score.Answered < 2
                             ? QStringLiteral("— (один ответ)")
                             : QStringLiteral("%1, V = %2%")
                                   .arg(Seconds(score.SdSeconds, locale), Fixed(score.VariationPercent, 0, locale))});
    } else {
        items.push_back({QStringLiteral("Mean"), QStringLiteral("Среднее время ответа (Tcp)"),
                         QStringLiteral("— (нет ответов)")});
    }
    // Returning here keeps currentTask from being shown for a test that never began, including one
    // interrupted before its start.
    if (!started) {
        items.push_back({QStringLiteral("End"), QStringLiteral("Тест"), QStringLiteral("не начат")});
        return items;
    }
    switch (r.status) {
        case archive::ExamStatus::Complete:
            items.push_back({QStringLiteral("End"), QStringLiteral("Время вышло на задании"),
                             QString::number(r.currentTask)});
            break;
        case archive::ExamStatus::Interrupted:
            items.push_back({QStringLiteral("End"), QStringLiteral("Прервано на задании"),
                             QString::number(r.currentTask)});
            break;
        case archive::ExamStatus::InProgress:
            items.push_back({QStringLiteral("End"), QStringLiteral("Сейчас на экране задание"),
                             QString::number(r.currentTask)});
            break;
    }
    return items;
}

}  // namespace results

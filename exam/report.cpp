#include "report.h"

#include "format.h"
#include "outcome.h"

namespace exam {

std::string DateTimeText(const RegionalSettings& regional, const LocalDateTime& t) {
    std::string text = regional.ShortDate(t);
    if (t.hour != 0 || t.minute != 0 || t.second != 0) text += " " + regional.LongTime(t);
    return text;
}

void WriteReportHeader(ReportLines& lines, const RegionalSettings& regional,
                       const std::string& code, const std::string& name, const LocalDateTime& now) {
    lines.push_back("Результаты выполнения теста \"Фигуры\"");
    lines.push_back("Код: " + code + "  Имя: " + name +
                    "  Дата ПФО: " + DateTimeText(regional, now));
    lines.push_back(code);
    lines.push_back("Время задания " +
                    FormatFixed(TestDurationMinutes, 3, 0, regional.DecimalSeparator()) + " мин");
}

void WriteInstructionTime(ReportLines& lines, const RegionalSettings& regional, double seconds) {
    lines.push_back("T-инструкции " + FormatFixed(seconds, 7, 0, regional.DecimalSeparator()) +
                    " сек");
}

void WriteEndTime(ReportLines& lines, const RegionalSettings& regional, const LocalDateTime& now) {
    lines.push_back("Окончание теста: " + regional.LongTime(now));
}

void WriteResultBlock(ReportLines& lines, const RegionalSettings& regional, const TestScore& score,
                      const TaskTable& results) {
    const std::string sep = regional.DecimalSeparator();
    lines.push_back("N+ ответов = " + FormatInt(score.Correct) + " (из " +
                    FormatInt(score.Answered) +
                    "),  Tcp = " + FormatFixed(score.MeanSeconds, 3, 0, sep) +
                    " сек,  SD = " + FormatFixed(score.SdSeconds, 3, 0, sep) +
                    " сек,  V = " + FormatFixed(score.VariationPercent, 2, 0, sep) + "%");
    lines.push_back(FormatInt(score.Correct));
    lines.push_back(FormatInt(score.Answered));
    lines.push_back(FormatFixed(score.MeanSeconds, 4, 2, sep));
    lines.push_back(FormatFixed(score.SdSeconds, 4, 2, sep));
    lines.push_back(PadLeft("Ответ", 5) + PadLeft("Время", 11) + PadLeft("Ключ", 6) +
                    PadLeft("N", 11));
    for (int k = 1; k <= TaskCount; ++k) {
        const TaskResult& r = results[k];
        const int key = AnswerKey[k];
        const char* mark = MarkOf(OutcomeOf(k, r.Answer));
        lines.push_back(FormatInt(r.Answer, 5) + FormatFixed(r.Seconds, 11, 2, sep) +
                        FormatInt(key, 6) + PadLeft(mark, 6) + FormatInt(k, 5));
    }
}

}  // namespace exam

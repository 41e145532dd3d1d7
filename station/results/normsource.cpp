#include "normsource.h"

#include <QFileInfo>
#include <QSaveFile>

#include "station/archive/csvexport.h"
#include "station/archive/resultsdatabase.h"

namespace results {

namespace {

QString Dative(int n, const char* one, const char* many) {
    const bool single = n % 10 == 1 && n % 100 != 11;
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(single ? one : many));
}

QString Optional(const std::optional<double>& value, int decimals, const QLocale& locale) {
    return value ? Decimal(*value, decimals, locale) : QStringLiteral("—");
}

QString Pad(const QString& text, int width) { return text.rightJustified(width); }

}  // namespace

QString ReadGroupExams(const QString& path, std::vector<GroupExam>& exams) {
    exams.clear();
    archive::ListingSnapshot snapshot;
    std::vector<archive::ExamSummary> summaries;
    QString error = snapshot.Open(path);
    if (error.isEmpty()) error = snapshot.ReadSummaries(summaries);
    if (!error.isEmpty()) return error;
    exams.reserve(summaries.size());
    for (archive::ExamSummary& s : summaries) {
        GroupExam& e = exams.emplace_back();
        e.id = s.id;
        e.code = std::move(s.code);
        e.identifiedAt = s.identifiedAt;
        e.complete = s.status == archive::ExamStatus::Complete;
    }
    AssignRoles(exams);
    if (error = ReadGroupTasks(snapshot, exams); !error.isEmpty()) exams.clear();
    return error;
}

QString ReadGroupTasks(archive::ListingSnapshot& snapshot, std::vector<GroupExam>& exams) {
    // The list is newest first, the tasks come oldest first: they meet from the list's end.
    auto at = exams.rbegin();
    return snapshot.ReadTasks([&](qint64 id, const exam::TaskTable& tasks) {
        while (at != exams.rend() && at->id < id) ++at;
        if (at != exams.rend() && at->id == id) at->tasks = tasks;
    });
}

void AssignRoles(std::vector<GroupExam>& exams) {
    std::vector<exam::GroupCandidate> candidates;
    candidates.reserve(exams.size());
    for (const GroupExam& e : exams)
        candidates.push_back({e.code.toStdString(), e.identifiedAt.toMSecsSinceEpoch(), e.id, e.complete});
    const std::vector<exam::GroupRole> roles = exam::AssignGroupRoles(candidates);
    for (std::size_t i = 0; i < exams.size(); ++i) exams[i].role = roles[i];
}

LocalGroup::LocalGroup(std::vector<GroupExam> exams) : m_exams(std::move(exams)) {
    m_index.reserve(m_exams.size());
    for (std::size_t i = 0; i < m_exams.size(); ++i) m_index.emplace(m_exams[i].id, i);
    m_whole = CountChosen(std::vector<char>(m_exams.size(), 1));
}

exam::GroupRole LocalGroup::RoleOf(qint64 id) const {
    const auto found = m_index.find(id);
    return found == m_index.end() ? exam::GroupRole::NotCounted : m_exams[found->second].role;
}

exam::GroupCounts LocalGroup::Count(const std::vector<qint64>& ids, int* retests, std::optional<QDate>* first,
                                    std::optional<QDate>* last) const {
    std::vector<char> chosen(m_exams.size(), 0);
    std::size_t count = 0;
    for (qint64 id : ids) {
        const auto found = m_index.find(id);
        if (found == m_index.end() || chosen[found->second]) continue;
        chosen[found->second] = 1;
        ++count;
    }
    Counted some;
    const Counted& counted = count == m_exams.size() ? m_whole : (some = CountChosen(chosen));
    if (retests) *retests = counted.retests;
    if (first) *first = counted.first;
    if (last) *last = counted.last;
    return counted.counts;
}

LocalGroup::Counted LocalGroup::CountChosen(const std::vector<char>& chosen) const {
    exam::GroupCounter counter;
    std::int32_t counting = 0;
    for (std::size_t i = 0; i < m_exams.size(); ++i) counting += chosen[i] && m_exams[i].role == exam::GroupRole::First;
    counter.Reserve(counting);
    Counted counted;
    for (std::size_t i = 0; i < m_exams.size(); ++i) {
        if (!chosen[i]) continue;
        const GroupExam& e = m_exams[i];
        if (e.role == exam::GroupRole::Retest) ++counted.retests;
        if (e.role != exam::GroupRole::First) continue;
        counter.Add(e.tasks);
        const QDate date = e.identifiedAt.date();
        if (!counted.first || date < *counted.first) counted.first = date;
        if (!counted.last || date > *counted.last) counted.last = date;
    }
    counted.counts = counter.Counts();
    return counted;
}

QString Decimal(double value, int decimals, const QLocale& locale) {
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = l.toString(value, 'f', decimals);
    // No "-0,00" for a value that rounds to zero.
    if (text.startsWith(l.negativeSign()) && l.toDouble(text) == 0) text.remove(0, l.negativeSign().size());
    return text;
}

QString GroupText(const GroupDescription& g, const QLocale& locale) {
    QString text = QStringLiteral("по ") +
                   Dative(g.examinees, "завершённому обследованию", "завершённым обследованиям") +
                   (g.allStations ? QStringLiteral(" всех станций") : QStringLiteral(" этой станции"));
    const auto date = [&](const QDate& d) { return locale.toString(d, QLocale::ShortFormat); };
    if (g.first && g.last)
        text += *g.first == *g.last ? QStringLiteral(", %1").arg(date(*g.first))
                                    : QStringLiteral(", %1–%2").arg(date(*g.first), date(*g.last));
    if (!g.search.trimmed().isEmpty()) text += QStringLiteral(", отбор «%1»").arg(g.search.trimmed());
    return text;
}

QString TooFewText(const GroupDescription& g, const QLocale& locale) {
    return QStringLiteral("Для норм слишком мало обследований: ранги не вычисляются (%1; нужно не меньше %2).")
        .arg(GroupText(g, locale))
        .arg(exam::MinNormGroup);
}

QString ScoreLine(const exam::GroupStatistics& s, int rawScore, const QLocale& locale) {
    QString text = QStringLiteral("Сырой балл %1 из %2").arg(rawScore).arg(s.tasks);
    if (const std::optional<exam::ScoreNorm> norm = s.NormOf(rawScore))
        text += QStringLiteral(" · ПР %1 · стэнайн %2 · T %3")
                    .arg(Decimal(norm->percentileRank, 1, locale))
                    .arg(norm->stanine)
                    .arg(Decimal(norm->t, 1, locale));
    return text;
}

QString NormSentence(const exam::GroupStatistics& s, const GroupDescription& g, int rawScore,
                     const QLocale& locale) {
    if (!s.EnoughForNorms()) return ScoreLine(s, rawScore, locale) + QStringLiteral(". ") + TooFewText(g, locale);
    return ScoreLine(s, rawScore, locale) + QStringLiteral(" — ") + GroupText(g, locale);
}

QString PlacementSentence(const exam::GroupStatistics& s, const GroupDescription& g, int rawScore, bool complete,
                          bool retest, const QLocale& locale) {
    if (!complete)
        return QStringLiteral("Обследование не завершено: сырого балла и рангов нет (нормы — ") + GroupText(g, locale) +
               QStringLiteral(").");
    QString text = NormSentence(s, g, rawScore, locale);
    if (retest && s.EnoughForNorms())
        text += QStringLiteral(". Повторное обследование: в группу не входит, его балл завышен практикой");
    return text;
}

QString NormsFailedText(const QString& error) {
    return QStringLiteral("Нормы не вычислены: не удалось прочитать группу (%1).").arg(error);
}

QString ArchivePlacement(const QString& databasePath, const archive::ExamRecord& record, const QLocale& locale) {
    std::vector<GroupExam> exams;
    if (const QString error = ReadGroupExams(databasePath, exams); !error.isEmpty()) return NormsFailedText(error);
    std::vector<qint64> all;
    all.reserve(exams.size());
    for (const GroupExam& e : exams) all.push_back(e.id);
    const LocalGroup group(std::move(exams));
    GroupDescription d;
    const exam::GroupStatistics statistics = exam::Analyse(group.Count(all, &d.retests, &d.first, &d.last));
    d.examinees = statistics.examinees;
    return PlacementSentence(statistics, d, exam::RawScore(record.tasks),
                             record.status == archive::ExamStatus::Complete,
                             group.RoleOf(record.id) == exam::GroupRole::Retest, locale);
}

QString CorrelationText(const exam::TaskAnalysis& t, const QLocale& locale) {
    if (t.itemTotal) return Decimal(*t.itemTotal, 2, locale);
    switch (t.noCorrelation) {
        case exam::NoCorrelation::TaskConstant:
            return t.right == 0 ? QStringLiteral("нет: никто не решил") : QStringLiteral("нет: решили все");
        case exam::NoCorrelation::RestConstant:
            return QStringLiteral("нет: остальные баллы равны");
        case exam::NoCorrelation::None: break;
    }
    return QStringLiteral("—");
}

QString MarksText(const exam::TaskAnalysis& t) {
    QStringList marks;
    if (t.tooEasy) marks << QStringLiteral("слишком лёгкое");
    if (t.tooHard) marks << QStringLiteral("слишком трудное");
    if (t.weak) marks << QStringLiteral("слабо различает");
    return marks.join(QStringLiteral("; "));
}

QStringList StatisticsLines(const exam::GroupStatistics& s, const GroupDescription& g, const QLocale& locale) {
    QStringList lines;
    lines << QStringLiteral("Статистика теста «Фигуры» ") + GroupText(g, locale);
    if (g.retests > 0)
        lines << QStringLiteral("Повторные обследования тех же кодов не учтены: %1.").arg(g.retests);
    if (s.examinees == 0) {
        lines << QStringLiteral("В группе нет завершённых обследований.");
        return lines;
    }
    lines << QStringLiteral("N = %1   среднее %2   SD %3   медиана %4   KR-20 %5   SEM %6")
                 .arg(s.examinees)
                 .arg(Optional(s.mean, 2, locale), Optional(s.sd, 2, locale), Optional(s.median, 1, locale),
                      Optional(s.kr20, 2, locale), Optional(s.sem, 2, locale));
    if (s.AllEqual())
        lines << QStringLiteral("Все набрали одинаковый балл: разброса нет, поэтому KR-20, SEM и "
                                "корреляции не вычисляются.");
    lines << QString();
    lines << QStringLiteral("Задание      p  Ответили  Tср, сек  Tмед, сек      r  Отметки");
    for (int k = 1; k <= s.tasks; ++k) {
        const exam::TaskAnalysis& t = s.items[static_cast<std::size_t>(k)];
        lines << Pad(QString::number(k), 7) + Pad(Decimal(t.p, 2, locale), 7) +
                     Pad(Decimal(t.answeredShare, 2, locale), 10) + Pad(Optional(t.meanSeconds, 1, locale), 10) +
                     Pad(Optional(t.medianSeconds, 1, locale), 11) +
                     Pad(t.itemTotal ? Decimal(*t.itemTotal, 2, locale) : QStringLiteral("—"), 7) +
                     (t.Marked() ? QStringLiteral("  ") + MarksText(t) : QString());
    }
    lines << QString();
    if (!s.EnoughForNorms()) {
        lines << TooFewText(g, locale);
        return lines;
    }
    lines << QStringLiteral("Перевод сырого балла");
    lines << QStringLiteral(" Балл  Человек     ПР  Стэнайн      T");
    for (const exam::ScoreNorm& n : s.norms)
        lines << Pad(QString::number(n.score), 5) + Pad(QString::number(n.count), 9) +
                     Pad(Decimal(n.percentileRank, 1, locale), 7) + Pad(QString::number(n.stanine), 9) +
                     Pad(Decimal(n.t, 1, locale), 7);
    return lines;
}

QByteArray StatisticsCsv(const exam::GroupStatistics& s, const GroupDescription& g, const QLocale& locale) {
    const archive::CsvWriter w(locale);
    const auto line = [&](const QStringList& fields) {
        QStringList quoted;
        for (const QString& f : fields) quoted << w.Field(f);
        return w.Line(quoted);
    };
    const auto number = [&](const std::optional<double>& v, int decimals) {
        return v ? w.Number(*v, decimals) : QString();
    };
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += line({QStringLiteral("Группа"), QStringLiteral("Статистика теста «Фигуры» ") + GroupText(g, locale)});
    bytes += line({QStringLiteral("N"), QString::number(s.examinees)});
    bytes += line({QStringLiteral("Повторных не учтено"), QString::number(g.retests)});
    bytes += line({QStringLiteral("Среднее"), number(s.mean, 3)});
    bytes += line({QStringLiteral("SD"), number(s.sd, 3)});
    bytes += line({QStringLiteral("Медиана"), number(s.median, 1)});
    bytes += line({QStringLiteral("KR-20"), number(s.kr20, 3)});
    bytes += line({QStringLiteral("SEM"), number(s.sem, 3)});
    bytes += "\r\n";
    bytes += line({QStringLiteral("Задание"), QStringLiteral("p"), QStringLiteral("Доля ответивших"),
                   QStringLiteral("Tср, сек"), QStringLiteral("Tмед, сек"),
                   QStringLiteral("r (задание — остальные)"), QStringLiteral("Отметки")});
    for (int k = 1; k <= s.tasks; ++k) {
        const exam::TaskAnalysis& t = s.items[static_cast<std::size_t>(k)];
        bytes += line({QString::number(k), w.Number(t.p, 3), w.Number(t.answeredShare, 3),
                       number(t.meanSeconds, 3), number(t.medianSeconds, 3),
                       t.itemTotal ? w.Number(*t.itemTotal, 3) : CorrelationText(t, locale), MarksText(t)});
    }
    bytes += "\r\n";
    if (!s.EnoughForNorms()) {
        bytes += line({TooFewText(g, locale)});
        return bytes;
    }
    bytes += line({QStringLiteral("Сырой балл"), QStringLiteral("Человек"), QStringLiteral("ПР"),
                   QStringLiteral("Стэнайн"), QStringLiteral("T")});
    for (const exam::ScoreNorm& n : s.norms)
        bytes += line({QString::number(n.score), QString::number(n.count), w.Number(n.percentileRank, 1),
                       QString::number(n.stanine), w.Number(n.t, 1)});
    return bytes;
}

QString WriteStatisticsCsv(const QString& path, const exam::GroupStatistics& s, const GroupDescription& g,
                           const QLocale& locale) {
    const QByteArray bytes = StatisticsCsv(s, g, locale);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) return file.errorString();
    return {};
}

}  // namespace results

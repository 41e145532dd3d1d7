#include "statscli.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include "normsource.h"
#include "station/archive/archiveconfig.h"
#include "station/central/centralconfig.h"
#include "station/central/centralstats.h"
#include "station/regional/regional.h"

namespace results {

namespace {

// A date as ISO (2026-09-01) or as the day first (01.09.2026).
QDate ParseDate(const QString& text) {
    QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid()) date = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    if (!date.isValid()) date = QDate::fromString(text, QStringLiteral("d.M.yyyy"));
    return date;
}

}  // namespace

int RunStatsCommand(const QStringList&) {
    QTextStream out(stdout), err(stderr);
    // The flags (--central, --from, --to, --csv) are not among the mode's own words.
    return RunStatsCommand(QCoreApplication::arguments(), archive::LoadArchiveConfig().databasePath, central::CentralReadConnection(),
                           station::RegionalLocale(), out, err);
}

int RunStatsCommand(const QStringList& arguments, const QString& databasePath, const QString& centralConnection,
                    const QLocale& locale, QTextStream& out, QTextStream& err) {
    bool central = false;
    QDate from, to;
    QString csv;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& word = arguments[i];
        if (word == QLatin1String("--stats")) continue;
        if (word == QLatin1String("--central")) {
            central = true;
            continue;
        }
        if (word == QLatin1String("--from") || word == QLatin1String("--to") || word == QLatin1String("--csv")) {
            if (i + 1 >= arguments.size()) {
                err << QStringLiteral("После «%1» нужно указать %2.\n")
                           .arg(word, word == QLatin1String("--csv") ? QStringLiteral("файл") : QStringLiteral("дату"));
                return 2;
            }
            const QString value = arguments[++i];
            if (word == QLatin1String("--csv")) {
                csv = value;
                continue;
            }
            const QDate date = ParseDate(value);
            if (!date.isValid()) {
                err << QStringLiteral("Не дата: «%1» (нужно ГГГГ-ММ-ДД или ДД.ММ.ГГГГ).\n").arg(value);
                return 2;
            }
            (word == QLatin1String("--from") ? from : to) = date;
            continue;
        }
        err << QStringLiteral("С --stats нельзя задать «%1».\n").arg(word);
        return 2;
    }
    if (from.isValid() && to.isValid() && from > to) {
        err << QStringLiteral("Дата «с» (%1) позже даты «по» (%2).\n")
                   .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate));
        return 2;
    }

    exam::GroupCounts counts;
    GroupDescription group;
    group.allStations = central;
    if (central) {
        if (centralConnection.isEmpty()) {
            err << QStringLiteral("Центральное хранилище не настроено: задайте connection в группе "
                                  "[central] настроек станции.\n");
            return 3;
        }
        central::CentralGroup read;
        if (const QString error = central::ReadCentralGroup(centralConnection, {from, to, {}}, read); !error.isEmpty()) {
            err << QStringLiteral("Не удалось прочитать центральное хранилище: %1.\n").arg(error);
            return 1;
        }
        counts = read.counts;
        group.retests = read.retests;
        group.first = read.first;
        group.last = read.last;
    } else {
        std::vector<GroupExam> exams;
        if (const QString error = ReadGroupExams(databasePath, exams); !error.isEmpty()) {
            err << QStringLiteral("Не удалось прочитать базу результатов «%1»: %2.\n")
                       .arg(QDir::toNativeSeparators(databasePath), error);
            return 1;
        }
        std::vector<qint64> ids;
        for (const GroupExam& e : exams) {
            const QDate date = e.identifiedAt.date();
            if ((from.isValid() && date < from) || (to.isValid() && date > to)) continue;
            ids.push_back(e.id);
        }
        counts = LocalGroup(std::move(exams)).Count(ids, &group.retests, &group.first, &group.last);
    }
    const exam::GroupStatistics statistics = exam::Analyse(counts);
    group.examinees = statistics.examinees;
    if (csv.isEmpty()) {
        for (const QString& line : StatisticsLines(statistics, group, locale)) out << line << '\n';
        return 0;
    }
    if (const QString error = WriteStatisticsCsv(csv, statistics, group, locale); !error.isEmpty()) {
        err << QStringLiteral("Не удалось записать статистику в файл «%1»: %2.\n")
                   .arg(QDir::toNativeSeparators(csv), error);
        return 1;
    }
    out << QStringLiteral("Статистика %1 записана в файл «%2».\n")
               .arg(GroupText(group, locale), QDir::toNativeSeparators(QFileInfo(csv).absoluteFilePath()));
    return 0;
}

}  // namespace results

#include "statscli.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <utility>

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

int RunStatsCommand(const StatsRequest& request) {
    QTextStream out(stdout), err(stderr);
    return RunStatsCommand(request, archive::LoadArchiveConfig().databasePath, central::CentralReadConnection(),
                           station::RegionalLocale(), out, err);
}

int RunStatsCommand(const StatsRequest& request, const QString& databasePath, const QString& centralConnection,
                    const QLocale& locale, QTextStream& out, QTextStream& err) {
    const bool central = request.central;
    const QString& csv = request.csv;
    QDate from, to;
    for (const auto& [text, date] : {std::pair{&request.from, &from}, std::pair{&request.to, &to}}) {
        if (text->isEmpty()) continue;
        *date = ParseDate(*text);
        if (!date->isValid()) {
            err << QStringLiteral("Не дата: «%1» (нужно ГГГГ-ММ-ДД или ДД.ММ.ГГГГ).\n").arg(*text);
            return 2;
        }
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

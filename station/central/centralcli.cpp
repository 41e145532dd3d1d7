#include "centralcli.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <vector>

#include "centralcsv.h"
#include "centralstore.h"
#include "loginprobe.h"
#include "station/archive/archivecli.h"
#include "station/archive/deliveryledger.h"
#include "station/regional/regional.h"

namespace central {

namespace {

QString AgeText(qint64 seconds) {
    if (seconds < 0) seconds = 0;
    const qint64 days = seconds / 86400, hours = seconds % 86400 / 3600, minutes = seconds % 3600 / 60;
    if (days > 0) return QStringLiteral("%1 дн. %2 ч").arg(days).arg(hours);
    if (hours > 0) return QStringLiteral("%1 ч %2 мин").arg(hours).arg(minutes);
    if (minutes > 0) return QStringLiteral("%1 мин").arg(minutes);
    return QStringLiteral("%1 с").arg(seconds);
}

// A moment kept in UTC as --list writes its dates, in local time.
QString MomentText(const QDateTime& utc, const QLocale& locale) {
    return archive::DateText(utc.toLocalTime(), locale);
}

int Status(const CentralConfig& config, const archive::ArchiveConfig& archiveConfig,
           const QLocale& locale, QTextStream& out, QTextStream& err) {
    out << QStringLiteral("Станция: %1 (%2)\n")
               .arg(archive::Printable(config.stationName),
                    config.stationId.isNull() ? QStringLiteral("номер ещё не выдан")
                                              : config.stationId.toString(QUuid::WithoutBraces));
    // What the station knows of its connection: the centre last met, a refused login.
    archive::DeliveryLedger ledger;
    archive::DeliveryLedger::ConnectionState known;
    const bool archived = QFileInfo::exists(archiveConfig.databasePath);
    QString ledgerError;
    if (archived) {
        ledgerError = ledger.Open(archiveConfig.databasePath, archive::DeliveryLedger::Mode::ReadOnly);
        if (ledgerError.isEmpty()) ledgerError = ledger.State(config.connection, known);
    }

    CentralStore store;
    QString error;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString settingsError =
        config.error.isEmpty() ? ParseConnectionString(config.connection).error : config.error;
    if (!settingsError.isEmpty()) {
        error = settingsError;
        out << QStringLiteral("Отправка невозможна: %1.\n").arg(settingsError);
    } else if (known.retryAt && *known.retryAt > now && !known.refusal.isEmpty()) {
        // The station's own wait holds here too: no login that the server would count as failed.
        error = known.refusal;
        out << QStringLiteral("Центральное хранилище отказало во входе %1: %2.\n"
                              "Следующая попытка входа не раньше %3: до тех пор вход не повторяется, "
                              "чтобы сервер не заблокировал пользователя станции. Проверьте пароль "
                              "в файле паролей PostgreSQL.\n")
                   .arg(known.refusedAt ? MomentText(*known.refusedAt, locale) : QString(), known.refusal,
                        MomentText(*known.retryAt, locale));
    } else {
        const LoginResult login = TryLogin(ParseConnectionString(config.connection));
        error = login.error;
        bool refused = login.outcome == LoginOutcome::Refused;
        if (login.outcome == LoginOutcome::Accepted) {
            error = store.Open(config.connection, false);
            if (!error.isEmpty()) refused = login.probed || GuessOutcome(error) == LoginOutcome::Refused;
        }
        if (error.isEmpty())
            out << QStringLiteral("Центральное хранилище: доступно (таблицы версии %1).\n").arg(store.SchemaVersion());
        else if (refused)
            out << QStringLiteral("Центральное хранилище отказало во входе: %1.\n"
                                  "Станция пробует войти снова не чаще раза в минуту и отправит "
                                  "результаты, когда вход удастся.\n")
                       .arg(error);
        else
            out << QStringLiteral("Центральное хранилище: недоступно: %1.\n"
                                  "Станция продолжает хранить результаты в своей базе и отправит их, "
                                  "когда хранилище станет доступно.\n")
                       .arg(error);
    }

    archive::DeliveryLedger::Backlog backlog;
    if (!archived) {
        out << QStringLiteral("Ждут отправки: 0.\n");
    } else if (ledgerError.isEmpty() &&
               (ledgerError = ledger.Summary(store.IsOpen() ? store.Centre() : known.centre, backlog)).isEmpty()) {
        // What waits for the centre behind the connection; while it cannot be reached, for the
        // one last met through it.
        out << QStringLiteral("Ждут отправки: %1.\n").arg(backlog.count);
        if (backlog.oldestIdentifiedAt) {
            // The archive keeps wall-clock readings; the age is counted on the same clock.
            const QDateTime localNow = QDateTime::currentDateTime();
            const QDateTime wallNow(localNow.date(), localNow.time(), Qt::UTC);
            out << QStringLiteral("Самое старое из них: от %1, ждёт %2.\n")
                       .arg(archive::DateText(*backlog.oldestIdentifiedAt, locale),
                            AgeText(backlog.oldestIdentifiedAt->secsTo(wallNow)));
        }
    } else {
        err << QStringLiteral("Не удалось прочитать базу результатов «%1»: %2.\n")
                   .arg(QDir::toNativeSeparators(archiveConfig.databasePath), ledgerError);
        return 1;
    }
    return error.isEmpty() ? 0 : 1;
}

int Init(const QString& connection, QTextStream& out, QTextStream& err) {
    CentralStore store;
    if (const QString error = store.Open(connection, true); !error.isEmpty()) {
        err << QStringLiteral("Не удалось подготовить центральное хранилище: %1.\n").arg(error);
        return 1;
    }
    out << QStringLiteral("Таблицы центрального хранилища готовы (версия %1).\n").arg(store.SchemaVersion());
    return 0;
}

int OpenForReading(CentralStore& store, const CentralConfig& config, QTextStream& err) {
    if (const QString error = store.Open(config.ReadConnection(), false); !error.isEmpty()) {
        err << QStringLiteral("Не удалось открыть центральное хранилище: %1.\n").arg(error);
        return 1;
    }
    return 0;
}

int List(const CentralConfig& config, const QLocale& locale, QTextStream& out, QTextStream& err) {
    CentralStore store;
    if (const int code = OpenForReading(store, config, err); code != 0) return code;
    QStringList heading = archive::ListHeading();
    heading.insert(1, QStringLiteral("Станция"));
    std::vector<QStringList> rows;
    if (const QString error = store.ForEach([&](const CentralExam& c) {
            QStringList row = archive::ListRow(c.record, locale);
            row.insert(1, archive::Printable(c.stationName));
            rows.push_back(row);
        });
        !error.isEmpty()) {
        err << QStringLiteral("Не удалось прочитать центральное хранилище: %1.\n").arg(error);
        return 1;
    }
    archive::PrintListing(heading, rows, [](qsizetype i) { return i == 0 || i >= 6; }, out);
    return 0;
}

int Show(const QString& number, const CentralConfig& config, const QLocale& locale,
         QTextStream& out, QTextStream& err) {
    bool ok = false;
    const qint64 id = number.toLongLong(&ok);
    if (!ok || id <= 0) {
        err << QStringLiteral("Номер обследования должен быть целым числом больше нуля: «%1».\n")
                   .arg(archive::Printable(number));
        return 2;
    }
    CentralStore store;
    if (const int code = OpenForReading(store, config, err); code != 0) return code;
    std::optional<CentralExam> exam;
    if (const QString error = store.Load(id, exam); !error.isEmpty()) {
        err << QStringLiteral("Не удалось прочитать центральное хранилище: %1.\n").arg(error);
        return 1;
    }
    if (!exam) {
        err << QStringLiteral("Обследования №%1 в центральном хранилище нет.\n").arg(id);
        return 1;
    }
    out << QStringLiteral("Станция: %1, обследование №%2 станции\n")
               .arg(archive::Printable(exam->stationName))
               .arg(exam->localId);
    archive::ShowRecord(exam->record, locale, out);
    return 0;
}

int Export(const QString& path, const CentralConfig& config, const QLocale& locale,
           QTextStream& out, QTextStream& err) {
    CentralStore store;
    if (const int code = OpenForReading(store, config, err); code != 0) return code;
    int rows = 0;
    const QString error = ExportCentralCsv(store, path, locale, {}, &rows);
    return archive::ReportExport(path, error, rows, out, err);
}

}  // namespace

int RunCentralCommand(CentralCommand command, const QString& value) {
    QTextStream out(stdout), err(stderr);
    return RunCentralCommand(command, value, LoadCentralConfig(), archive::LoadArchiveConfig(), station::RegionalLocale(),
                             out, err);
}

int RunCentralCommand(CentralCommand command, const QString& value, const CentralConfig& config,
                      const archive::ArchiveConfig& archiveConfig, const QLocale& locale, QTextStream& out,
                      QTextStream& err) {
    // The owner prepares a store named on the command line before any station is set up for it.
    if (command == CentralCommand::Init && !value.isEmpty()) return Init(value, out, err);
    if (!config.Enabled()) {
        err << QStringLiteral("Центральное хранилище не настроено: задайте connection в группе "
                              "[central] настроек станции.\n");
        return 3;
    }
    switch (command) {
        case CentralCommand::Init:
            return Init(config.connection, out, err);
        case CentralCommand::Status:
            return Status(config, archiveConfig, locale, out, err);
        case CentralCommand::List:
            return List(config, locale, out, err);
        case CentralCommand::Show:
            return Show(value, config, locale, out, err);
        case CentralCommand::ExportCsv:
            return Export(value, config, locale, out, err);
    }
    return 2;
}

}  // namespace central

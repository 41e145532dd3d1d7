/*
 * Opens the kept examinations either in a window or, for the export command, as one examination's
 * page written to a PDF. Both take the archive's path from its settings and the formats from the
 * station's regional locale. The window runs until the event loop ends, while the command works
 * step by step and stops at the first failure with a message on stderr and an exit code.
 */
#include "resultsapp.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

#include "content/content.h"
#include "normsource.h"
#include "reportpage.h"
#include "resultswindow.h"
#include "signingate.h"
#include "station/archive/archiveconfig.h"
#include "station/archive/resultsdatabase.h"
#include "station/central/centralconfig.h"
#include "station/regional/regional.h"
#include "station/regional/translations.h"

namespace results {

int RunResultsWindow() {
    QApplication::setApplicationDisplayName(QStringLiteral("ORVID-Figure — результаты"));
    QApplication::setWindowIcon(QPixmap::fromImage(content::MainIcon()));
    station::LoadQtTranslations(*QCoreApplication::instance());
    // The sign-in comes before the window is made, because the window asks for the list as soon as
    // it is constructed.
    if (!SignIn(station::SignInStore())) return 1;
    // A station of a testing centre also shows the centre's examinations, through the reader's
    // connection of its settings.
    ResultsWindow window(archive::LoadArchiveConfig().databasePath, station::RegionalLocale(),
                         central::CentralReadConnection());
    window.showMaximized();
    return QApplication::exec();
}

int ExportPdfCommand(const QString& number, const QString& file) {
    QTextStream out(stdout), err(stderr);
    bool ok = false;
    const qint64 id = number.toLongLong(&ok);
    // "12a" and an empty text fail the conversion; 0 and -3 convert but are refused here. All of
    // them end with 2.
    if (!ok || id <= 0) {
        err << QStringLiteral("Номер обследования должен быть целым числом больше нуля: «%1».\n").arg(number);
        return 2;
    }
    const QString databasePath = archive::LoadArchiveConfig().databasePath;
    std::optional<archive::ExamRecord> record;
    // An absent database file is not opened: the record stays empty, and the answer is that there
    // is no such examination rather than a read error.
    if (QFileInfo::exists(databasePath)) {
        archive::ResultsDatabase database;
        QString error = database.Open(databasePath, archive::ResultsDatabase::Mode::ReadOnly);
        if (error.isEmpty()) error = database.Load(id, record);
        if (!error.isEmpty()) {
            err << QStringLiteral("Не удалось прочитать базу результатов «%1»: %2.\n")
                       .arg(QDir::toNativeSeparators(databasePath), error);
            return 1;
        }
    }
    if (!record) {
        err << QStringLiteral("Обследования №%1 в базе нет.\n").arg(id);
        return 1;
    }
    // The page places the examination among the station's completed examinations, as the results
    // window does for its whole, un-narrowed list.
    const QLocale locale = station::RegionalLocale();
    const QString norms = ArchivePlacement(databasePath, *record, locale);
    if (const QString error = WriteReportPdf(file, *record, locale, norms); !error.isEmpty()) {
        err << QStringLiteral("Не удалось записать файл «%1»: %2.\n")
                   .arg(QDir::toNativeSeparators(file), error);
        return 1;
    }
    out << QStringLiteral("Отчёт обследования №%1 записан в файл «%2».\n")
               .arg(id)
               .arg(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
    return 0;
}

}  // namespace results

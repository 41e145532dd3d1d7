#include "resultsapp.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <cstring>

#include "content/content.h"
#include "normsource.h"
#include "offscreen.h"
#include "reportpage.h"
#include "resultswindow.h"
#include "signingate.h"
#include "station/archive/archiveconfig.h"
#include "station/archive/resultsdatabase.h"
#include "station/central/centralconfig.h"
#include "station/regional/regional.h"
#include "station/regional/translations.h"

namespace results {

namespace {

constexpr const char* ResultsOption = "--results";
constexpr const char* ExportPdfOption = "--export-pdf";
constexpr const char* ApplicationName = "ORVID-Figure";

}  // namespace

int RunResultsWindow(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(ApplicationName));
    QApplication::setApplicationDisplayName(QStringLiteral("ORVID-Figure — результаты"));
    QApplication::setWindowIcon(QPixmap::fromImage(content::MainIcon()));
    station::LoadQtTranslations(app);
    if (QApplication::arguments().mid(1) != QStringList{QString::fromLatin1(ResultsOption)}) {
        QTextStream(stderr) << QStringLiteral("Использование: orvid-figure --results\n");
        return 2;
    }
    if (!SignIn(station::SignInStore())) return 1;
    // A station of a testing centre also shows the centre's examinations, through the reader's
    // connection of its settings.
    ResultsWindow window(archive::LoadArchiveConfig().databasePath, station::RegionalLocale(),
                         central::CentralReadConnection());
    window.showMaximized();
    return QApplication::exec();
}

int ExportPdfCommand(int argc, char* argv[]) {
    UseOffscreenWithoutDisplay();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QString::fromLatin1(ApplicationName));
    QTextStream out(stdout), err(stderr);
    const QStringList args = QGuiApplication::arguments().mid(1);
    bool ok = false;
    const qint64 id = args.size() == 3 ? args[1].toLongLong(&ok) : 0;
    if (args.size() != 3 || args[0] != QLatin1String(ExportPdfOption) || args[2].isEmpty()) {
        err << QStringLiteral("Использование: orvid-figure --export-pdf N ФАЙЛ\n");
        return 2;
    }
    if (!ok || id <= 0) {
        err << QStringLiteral("Номер обследования должен быть целым числом больше нуля: «%1».\n").arg(args[1]);
        return 2;
    }
    const QString databasePath = archive::LoadArchiveConfig().databasePath;
    std::optional<archive::ExamRecord> record;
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
    if (const QString error = WriteReportPdf(args[2], *record, locale, norms); !error.isEmpty()) {
        err << QStringLiteral("Не удалось записать файл «%1»: %2.\n")
                   .arg(QDir::toNativeSeparators(args[2]), error);
        return 1;
    }
    out << QStringLiteral("Отчёт обследования №%1 записан в файл «%2».\n")
               .arg(id)
               .arg(QDir::toNativeSeparators(QFileInfo(args[2]).absoluteFilePath()));
    return 0;
}

}  // namespace results

#include "archiveconfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace archive {

ArchiveConfig DefaultArchiveConfig() {
    ArchiveConfig config;
    // The local application data: on Windows the database stays on this PC instead of roaming
    // with the profile; elsewhere the same folder as the other application data.
    config.databasePath =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/results.sqlite";
    config.resultsFolder =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/ORVID-Figure";
    config.fallbackFolder = QDir::tempPath();
    return config;
}

ArchiveConfig LoadArchiveConfig(const QSettings& settings) {
    ArchiveConfig config = DefaultArchiveConfig();
    const QString database = settings.value(DatabasePathKey).toString();
    if (!database.isEmpty()) config.databasePath = database;
    const QString folder = settings.value(ResultsFolderKey).toString();
    if (!folder.isEmpty()) config.resultsFolder = folder;
    return config;
}

ArchiveConfig LoadArchiveConfig() {
    QString organization = QCoreApplication::organizationName();
    QString application = QCoreApplication::applicationName();
    if (organization.isEmpty()) {
        organization = QStringLiteral("ORVID");
        application = QStringLiteral("ORVID-Figure");
    }
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, organization, application);
    return LoadArchiveConfig(settings);
}

}  // namespace archive

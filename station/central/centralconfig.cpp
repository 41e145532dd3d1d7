#include "centralconfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QSysInfo>

#include <memory>

#include "station/archive/archiveconfig.h"

namespace central {

CentralConfig LoadCentralConfig(QSettings& settings) {
    CentralConfig config;
    QStringList problems;
    const auto read = [&](const char* key) {
        archive::SettingText value = archive::ReadSettingText(settings, QString::fromLatin1(key));
        if (!value.problem.isEmpty()) problems << value.problem;
        return value.text;
    };
    const qsizetype before = problems.size();
    config.connection = read(ConnectionKey);
    config.present = !config.connection.isEmpty() || problems.size() > before;
    config.readConnection = read(ReadConnectionKey);
    config.stationName = read(StationNameKey);
    const QString id = read(StationIdKey);
    if (config.stationName.isEmpty()) config.stationName = QSysInfo::machineHostName();
    if (!id.isEmpty()) {
        config.stationId = QUuid::fromString(id);
        // Another number would make the station another one to the centre.
        if (config.stationId.isNull())
            problems << QStringLiteral("номер станции (stationId) «%1» в настройках не читается").arg(id);
    }
    if (!problems.isEmpty()) {
        config.error = problems.join(QStringLiteral("; "));
        return config;
    }
    if (!config.Enabled() || !config.stationId.isNull()) return config;

    const QUuid made = QUuid::createUuid();
    settings.setValue(StationIdKey, made.toString(QUuid::WithoutBraces));
    settings.sync();
    if (settings.status() != QSettings::NoError || !settings.isWritable()) {
        config.error = QStringLiteral("не удалось сохранить номер станции в файле настроек «%1»")
                           .arg(QDir::toNativeSeparators(settings.fileName()));
        return config;
    }
    config.stationId = made;
    return config;
}

namespace {

// The station's own settings file, the one its archive and sign-in use.
std::unique_ptr<QSettings> StationSettings() {
    QString organization = QCoreApplication::organizationName();
    QString application = QCoreApplication::applicationName();
    if (organization.isEmpty()) {
        organization = QStringLiteral("ORVID");
        application = QStringLiteral("ORVID-Figure");
    }
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, organization,
                                       application);
}

}  // namespace

CentralConfig LoadCentralConfig() { return LoadCentralConfig(*StationSettings()); }

QString CentralReadConnection(const QSettings& settings) {
    const QString read = archive::ReadSettingText(settings, QString::fromLatin1(ReadConnectionKey)).text;
    return read.isEmpty() ? archive::ReadSettingText(settings, QString::fromLatin1(ConnectionKey)).text : read;
}

QString CentralReadConnection() { return CentralReadConnection(*StationSettings()); }

}  // namespace central

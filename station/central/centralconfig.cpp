#include "centralconfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QSysInfo>

namespace central {

CentralConfig LoadCentralConfig(QSettings& settings) {
    CentralConfig config;
    config.connection = settings.value(ConnectionKey).toString().trimmed();
    config.readConnection = settings.value(ReadConnectionKey).toString().trimmed();
    config.stationName = settings.value(StationNameKey).toString().trimmed();
    if (config.stationName.isEmpty()) config.stationName = QSysInfo::machineHostName();
    config.stationId = QUuid::fromString(settings.value(StationIdKey).toString());
    if (!config.Enabled() || !config.stationId.isNull()) return config;

    const QUuid id = QUuid::createUuid();
    settings.setValue(StationIdKey, id.toString(QUuid::WithoutBraces));
    settings.sync();
    if (settings.status() != QSettings::NoError || !settings.isWritable()) {
        config.error = QStringLiteral("не удалось сохранить номер станции в файле настроек «%1»")
                           .arg(QDir::toNativeSeparators(settings.fileName()));
        return config;
    }
    config.stationId = id;
    return config;
}

CentralConfig LoadCentralConfig() {
    QString organization = QCoreApplication::organizationName();
    QString application = QCoreApplication::applicationName();
    if (organization.isEmpty()) {
        organization = QStringLiteral("ORVID");
        application = QStringLiteral("ORVID-Figure");
    }
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, organization, application);
    return LoadCentralConfig(settings);
}

}  // namespace central

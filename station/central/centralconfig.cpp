#include "centralconfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QSysInfo>

#include <memory>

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
    const QString read = settings.value(ReadConnectionKey).toString().trimmed();
    return read.isEmpty() ? settings.value(ConnectionKey).toString().trimmed() : read;
}

QString CentralReadConnection() { return CentralReadConnection(*StationSettings()); }

}  // namespace central

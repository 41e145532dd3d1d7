#include "archiveconfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <optional>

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

namespace {

// The value of `key` ("group/name") exactly as a line of an INI file writes it, if the file has
// such a line.
std::optional<QString> LineOfIniFile(const QString& path, const QString& key) {
    const qsizetype slash = key.lastIndexOf(u'/');
    const QString group = slash < 0 ? QStringLiteral("General") : key.left(slash);
    const QString name = key.mid(slash + 1);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QString current = QStringLiteral("General");
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            current = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0 && current.compare(group, Qt::CaseInsensitive) == 0 &&
            line.left(equals).trimmed() == name)
            return line.mid(equals + 1).trimmed();
    }
    return std::nullopt;
}

}  // namespace

SettingText ReadSettingText(const QSettings& settings, const QString& key) {
    SettingText result;
    const QVariant value = settings.value(key);
    if (!value.isValid()) return result;
    if (value.typeId() == QMetaType::QString) {
        result.text = value.toString().trimmed();
    } else if (value.typeId() == QMetaType::QStringList) {
        // Unquoted commas: the line as the user wrote it, or the items joined back.
        std::optional<QString> line;
        if (settings.format() == QSettings::IniFormat || settings.format() == QSettings::NativeFormat)
            line = LineOfIniFile(settings.fileName(), key);
        result.text = (line ? *line : value.toStringList().join(QStringLiteral(", "))).trimmed();
    } else if (value.canConvert<QString>() && value.typeId() != QMetaType::QByteArray) {
        result.text = value.toString().trimmed();
    } else {
        result.problem = QStringLiteral("значение «%1» в настройках «%2» не читается как текст")
                             .arg(key, QDir::toNativeSeparators(settings.fileName()));
    }
    return result;
}

ArchiveConfig LoadArchiveConfig(const QSettings& settings) {
    ArchiveConfig config = DefaultArchiveConfig();
    const QString database = ReadSettingText(settings, QString::fromLatin1(DatabasePathKey)).text;
    if (!database.isEmpty()) config.databasePath = database;
    const QString folder = ReadSettingText(settings, QString::fromLatin1(ResultsFolderKey)).text;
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

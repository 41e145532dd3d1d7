#pragma once

#include <QString>

class QSettings;

namespace archive {

// Where the archive keeps its results.
struct ArchiveConfig {
    QString databasePath;    // the SQLite database of all examinations
    QString resultsFolder;   // one report text file per completed examination
    QString fallbackFolder;  // used when the two above cannot be written
};

// A text setting as the user wrote it. The settings file reads a value with an unquoted comma
// as a list ("stationName=Room 2, PC 3"): such a value is read back as the line holds it. A
// value that is no text (a byte array, a number the registry keeps as such and no text can
// stand for) reads as empty with `problem` saying so, so that the caller never takes a default
// in its place unsaid.
struct SettingText {
    QString text;     // trimmed; empty when the setting is missing or cannot be read
    QString problem;  // empty unless the setting is there and cannot be read as text
};
SettingText ReadSettingText(const QSettings& settings, const QString& key);

inline constexpr const char* DatabasePathKey = "archive/databasePath";
inline constexpr const char* ResultsFolderKey = "archive/resultsFolder";

// The database in the user's application data folder, the reports in a folder "ORVID-Figure"
// in the user's documents, the system's temporary folder as the fallback.
ArchiveConfig DefaultArchiveConfig();

// The defaults, with the database path and the results folder taken from the settings where
// they are set.
ArchiveConfig LoadArchiveConfig(const QSettings& settings);
// The same from the station's own settings at the platform's standard place: under the
// application's organization and application names, or "ORVID" and "ORVID-Figure" while the
// application has no organization name.
ArchiveConfig LoadArchiveConfig();

}  // namespace archive

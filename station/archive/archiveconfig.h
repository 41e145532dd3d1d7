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

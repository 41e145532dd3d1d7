#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>
#include <string>
#include <vector>

#include "station/archive/resultsarchive.h"
#include "station/archive/resultsdatabase.h"

namespace archivetest {

// The permission bits of a file as the mode of chmod: 0600, 0700 and so on.
inline int UnixMode(const QString& path) {
    const auto p = static_cast<int>(QFileInfo(path).permissions());
    return (((p >> 12) & 7) << 6) | (((p >> 4) & 7) << 3) | (p & 7);
}

// Each test gets its own folders: the database, the results folder and the fallback.
class ArchiveTest : public ::testing::Test {
protected:
    ArchiveTest() {
        config.databasePath = dir.filePath(QStringLiteral("data/results.sqlite"));
        config.resultsFolder = dir.filePath(QStringLiteral("Documents/ORVID-Figure"));
        config.fallbackFolder = dir.filePath(QStringLiteral("tmp"));
        QDir().mkpath(config.fallbackFolder);
    }

    archive::ResultsArchive::ErrorCallback Collect() {
        return [this](const std::string& message) { errors.push_back(QString::fromStdString(message)); };
    }

    // All examinations of a database, read through a connection of its own.
    static std::vector<archive::ExamRecord> ReadAll(const QString& path) {
        archive::ResultsDatabase db;
        std::vector<archive::ExamRecord> records;
        const QString error = db.Open(path, archive::ResultsDatabase::Mode::ReadOnly);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        db.ForEach([&](const archive::ExamRecord& r) { records.push_back(r); });
        return records;
    }

    // The fallback folders the archive made in the fallback place.
    QStringList FallbackFolders() const {
        QStringList folders;
        for (const QString& name :
             QDir(config.fallbackFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            folders << QDir(config.fallbackFolder).filePath(name);
        return folders;
    }

    QString AllErrors() const { return errors.join(QStringLiteral("\n")); }

    QTemporaryDir dir;
    archive::ArchiveConfig config;
    QStringList errors;
};

// Permission bits checks and read-only folders mean nothing to a process that may ignore them
// (root): for the life of this object the process gives up that override, so a folder without
// write permission refuses it as it would refuse any user.
class ObeyFilePermissions {
public:
    ObeyFilePermissions();
    ~ObeyFilePermissions();
    ObeyFilePermissions(const ObeyFilePermissions&) = delete;
    ObeyFilePermissions& operator=(const ObeyFilePermissions&) = delete;

private:
    bool m_dropped = false;
    unsigned m_saved[2] = {0, 0};
};

// A tiny filesystem, already full, mounted for the life of the object where the process may
// mount one.
class FullFilesystem {
public:
    explicit FullFilesystem(const QString& mountPoint);
    ~FullFilesystem();
    FullFilesystem(const FullFilesystem&) = delete;
    FullFilesystem& operator=(const FullFilesystem&) = delete;
    bool Mounted() const { return m_mounted; }

private:
    QString m_mountPoint;
    bool m_mounted = false;
};

// A small filesystem mounted for the life of the object where the process may mount one, with
// room for a database; Fill takes its last block, Free gives the room back.
class SmallFilesystem {
public:
    explicit SmallFilesystem(const QString& mountPoint);
    ~SmallFilesystem();
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;
    bool Mounted() const { return m_mounted; }
    void Fill();
    void Free();

private:
    QString m_mountPoint;
    bool m_mounted = false;
};

}  // namespace archivetest

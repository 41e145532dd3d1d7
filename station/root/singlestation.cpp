#include "singlestation.h"

#include <QDir>
#include <QFileInfo>

namespace station {

StationLock::StationLock(const QString& folder)
    : m_path(QDir(folder.isEmpty() ? StationLockFolder() : folder).filePath(QStringLiteral("orvid-figure-station.lock"))),
      m_lock(m_path) {
    // Held for as long as the station runs, however long that is; a lock left by a station that
    // no longer runs is taken over.
    m_lock.setStaleLockTime(0);
}

bool StationLock::TryHold() {
    QDir().mkpath(QFileInfo(m_path).path());
    if (m_lock.tryLock(0)) return true;
    // A lock that cannot be made at all (a folder without write permission) stops no station.
    if (m_lock.error() != QLockFile::LockFailedError) return true;
    QString host, application;
    if (!m_lock.getLockInfo(&m_holder, &host, &application)) m_holder = 0;
    return false;
}

}  // namespace station

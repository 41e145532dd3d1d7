#include "stationlease.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace archive {

StationLease::StationLease()
    : m_session(QUuid::createUuid().toString(QUuid::Id128)) {}

StationLease::~StationLease() { Release(); }

QString StationLease::LockPath(const QString& databasePath, const QString& session) {
    return databasePath + QStringLiteral(".station-") + session + QStringLiteral(".lock");
}

bool StationLease::IsSessionText(const QString& session) {
    if (session.size() != 32) return false;
    for (const QChar c : session)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
    return true;
}

QString StationLease::Take(const QString& databasePath) {
    Release();
    auto lock = std::make_unique<QLockFile>(LockPath(databasePath, m_session));
    // A running station's lease never goes stale by its age, only by its holder's end.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        switch (lock->error()) {
        case QLockFile::PermissionError: return QStringLiteral("нет права записи в папку базы");
        case QLockFile::LockFailedError: return QStringLiteral("сеанс станции уже занят");
        default: return QStringLiteral("файл сеанса станции не создаётся");
        }
    }
    m_lock = std::move(lock);
    return {};
}

void StationLease::Release() {
    if (m_lock) m_lock->unlock();
    m_lock.reset();
}

bool StationLease::IsHeld(const QString& databasePath, const QString& session) {
    // The text comes from the database: only our own form may become part of a file name.
    if (!IsSessionText(session)) return false;
    const QString path = LockPath(databasePath, session);
    if (!QFileInfo::exists(path)) return false;
    QLockFile probe(path);
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) {
        // Its holder is gone: the lock was stale and is ours now; let it go with the file.
        probe.unlock();
        return false;
    }
    return probe.error() == QLockFile::LockFailedError;
}

bool StationLease::AnyHeld(const QString& databasePath) {
    const QFileInfo db(databasePath);
    const QString prefix = db.fileName() + QStringLiteral(".station-");
    const QStringList names = db.absoluteDir().entryList({prefix + QStringLiteral("*.lock")},
                                                         QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        if (IsHeld(databasePath, name.mid(prefix.size()).chopped(5))) return true;
    return false;
}

}  // namespace archive

#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace archive {

// The mark of a running station on a database: a lock file beside the database, named after
// the station's session, held for as long as the station runs. The system lets go of it when
// the process ends in any way (a crash, a kill), so another station can tell a record that a
// running station still holds from one that a dead station left behind.
class StationLease {
public:
    StationLease();  // a new session, not yet holding any database
    ~StationLease();
    StationLease(const StationLease&) = delete;
    StationLease& operator=(const StationLease&) = delete;

    const QString& Session() const { return m_session; }
    // Takes the lease on the database at `databasePath`; returns what went wrong, empty on
    // success. Taking it again on another database lets go of the first.
    QString Take(const QString& databasePath);
    void Release();

    // Whether a running station holds `session` on the database. A session text that is not
    // one this program makes is held by nobody. A lease left by a dead station is removed.
    static bool IsHeld(const QString& databasePath, const QString& session);
    static bool IsSessionText(const QString& session);
    // Whether any running station holds a lease on the database.
    static bool AnyHeld(const QString& databasePath);

private:
    static QString LockPath(const QString& databasePath, const QString& session);

    QString m_session;
    std::unique_ptr<QLockFile> m_lock;
};

}  // namespace archive

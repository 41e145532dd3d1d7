#pragma once

// One station per user session. The first start holds a lock in the user's runtime folder for as
// long as it runs; a later start finds the lock held, brings the running station's window to the
// front and ends. The command-line modes and the results window take no lock.

#include <QLockFile>
#include <QString>
#include <QtGlobal>

namespace station {

// Where the lock is kept by default: the user's runtime folder, or where a platform has none, the
// user's own temporary folder. One file per platform: lockfolder_posix.cpp, lockfolder_windows.cpp.
QString StationLockFolder();

class StationLock {
public:
    // The lock in `folder`; by default the user's runtime folder.
    explicit StationLock(const QString& folder = QString());
    // True when this start is the one station; false when another holds the lock (`HolderPid`).
    bool TryHold();
    qint64 HolderPid() const { return m_holder; }
    QString Path() const { return m_path; }

private:
    QString m_path;
    QLockFile m_lock;
    qint64 m_holder = 0;
};

// The running station's main window, found by the process that holds the lock, brought to the
// front (shown again when it was minimized). False when no such window is found. One file per
// platform: frontwindow_x11.cpp, frontwindow_windows.cpp, frontwindow_other.cpp.
bool BringStationWindowToFront(qint64 pid, const QString& title);

// What a second start says, one line.
inline constexpr const char* AlreadyRunningText =
    "orvid-figure: станция уже запущена в этом сеансе; её окно выведено на передний план.\n";
inline constexpr const char* AlreadyRunningNoWindowText =
    "orvid-figure: станция уже запущена в этом сеансе; её окно пока не найдено.\n";

}  // namespace station

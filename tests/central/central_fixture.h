#pragma once

// A PostgreSQL server started for the suite by with_postgres.sh, and stations around it: each
// station a folder with its own settings, archive and password file, run as a process of the
// station's own wiring or of the program itself.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace centraltest {

struct Server {
    QString bin, host, port, admin, passFile, runAs, data;
    static Server& Get();

    // The administrator's psql: one statement or a script, rows as "a|b" lines.
    QString Psql(const QString& database, const QString& sql, bool* ok = nullptr) const;
    // The same as another login, with its password from the suite's logins.
    QString PsqlAs(const QString& user, const QString& database, const QString& sql, bool* ok = nullptr) const;
    void Stop() const;
    void Start() const;
    // "host=… port=… dbname=… user=…"
    QString Connection(const QString& database, const QString& user) const;
};

// The logins made for the suite, each with its own random password.
struct Logins {
    static constexpr const char* StationA = "station_a";
    static constexpr const char* StationB = "station_b";
    static constexpr const char* Reader = "reader1";
    // The centre's owner as the README makes it: no superuser, only CREATEDB and CREATEROLE.
    static constexpr const char* Owner = "orvid_owner";
};

// A new database with the centre's tables, copied from the one the suite prepared.
QString NewCentralDatabase();

// The administrator's password file line.
QString AdminPassLine();
// The password file line for a login, with its real password unless `password` is given.
QString PassLine(const QString& user, const QString& password = {});

// The logins of this process itself (its store, its results window) for as long as the object
// lives: a password file of its own with the lines given, named by PGPASSFILE, which gets its
// former value back at the end, however the test ends.
class ProcessLogins {
public:
    explicit ProcessLogins(const QStringList& passLines);
    ~ProcessLogins();
    ProcessLogins(const ProcessLogins&) = delete;
    ProcessLogins& operator=(const ProcessLogins&) = delete;

private:
    QTemporaryDir m_dir;
    bool m_had = false;
    QByteArray m_former;
};

class Station {
public:
    // connection: the [central] connection; empty for none.
    Station(const QString& name, const QString& connection, const QString& readConnection,
            const QStringList& passLines);

    // Points the station at another centre (its settings' [central] connections); the station
    // id and everything else in the settings stay.
    void SetConnection(const QString& connection, const QString& readConnection);

    QProcessEnvironment Environment() const;
    QString ArchivePath() const;
    QString Home() const { return m_dir.path(); }

    // The program itself in one of its modes without a display.
    struct Run {
        int exitCode = -1;
        QString out, err;
    };
    Run Program(const QStringList& arguments) const;

    // The station's wiring as a process, played by commands.
    void Launch(const QStringList& extra = {});
    QString Send(const QString& command, int timeoutMs = 30000);
    // Waits for the process to end; true when it ended by SIGKILL.
    bool WaitKilled(int timeoutMs = 30000);
    void Quit();

private:
    QTemporaryDir m_dir;
    QString m_name;
    std::unique_ptr<QProcess> m_process;
};

}  // namespace centraltest

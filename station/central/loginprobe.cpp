#include "loginprobe.h"

#include <QLibrary>

#include "clientlibrary.h"

namespace central {

namespace {

// The few entry points of libpq used here, resolved at run time from the library the Qt driver
// itself loads, so that the station needs no development files of it.
struct PgConn;
struct ClientLibrary {
    using ConnectDb = PgConn* (*)(const char*);
    using Status = int (*)(const PgConn*);
    using Flag = int (*)(const PgConn*);
    using ErrorMessage = char* (*)(const PgConn*);
    using Finish = void (*)(PgConn*);

    ConnectDb connectdb = nullptr;
    Status status = nullptr;
    Flag usedPassword = nullptr;
    Flag needsPassword = nullptr;
    ErrorMessage errorMessage = nullptr;
    Finish finish = nullptr;

    bool Loaded() const {
        return connectdb && status && usedPassword && needsPassword && errorMessage && finish;
    }
};

constexpr int ConnectionOk = 0;  // CONNECTION_OK of ConnStatusType

const ClientLibrary& Library() {
    static const ClientLibrary library = [] {
        ClientLibrary l;
        QLibrary lib;
        if (!LoadClientLibrary(lib)) return l;
        l.connectdb = reinterpret_cast<ClientLibrary::ConnectDb>(lib.resolve("PQconnectdb"));
        l.status = reinterpret_cast<ClientLibrary::Status>(lib.resolve("PQstatus"));
        l.usedPassword = reinterpret_cast<ClientLibrary::Flag>(lib.resolve("PQconnectionUsedPassword"));
        l.needsPassword = reinterpret_cast<ClientLibrary::Flag>(lib.resolve("PQconnectionNeedsPassword"));
        l.errorMessage = reinterpret_cast<ClientLibrary::ErrorMessage>(lib.resolve("PQerrorMessage"));
        l.finish = reinterpret_cast<ClientLibrary::Finish>(lib.resolve("PQfinish"));
        return l;
    }();
    return library;
}

}  // namespace

LoginOutcome GuessOutcome(const QString& error) {
    // libpq's and the server's words for a password, in English and in Russian.
    for (const char* word : {"password", "пароль", "парол"})
        if (error.contains(QString::fromUtf8(word), Qt::CaseInsensitive)) return LoginOutcome::Refused;
    return LoginOutcome::Unreachable;
}

LoginResult TryLogin(const ConnectionString& connection) {
    LoginResult result;
    QString conninfo;
    if (const QString error = ConnectionInfo(connection, conninfo); !error.isEmpty()) {
        result.outcome = LoginOutcome::Refused;
        result.error = error;
        return result;
    }
    const ClientLibrary& pq = Library();
    if (!pq.Loaded()) {
        result.outcome = LoginOutcome::Accepted;  // the Qt driver's own login decides
        return result;
    }
    result.probed = true;
    PgConn* conn = pq.connectdb(conninfo.toUtf8().constData());
    if (!conn) {
        result.error = QStringLiteral("не хватает памяти для подключения");
        return result;
    }
    if (pq.status(conn) == ConnectionOk) {
        result.outcome = LoginOutcome::Accepted;
    } else {
        result.error = QString::fromLocal8Bit(pq.errorMessage(conn)).trimmed();
        // The server demanded a password: it is up, and a retry with the same password file
        // would be refused the same way.
        result.outcome = pq.usedPassword(conn) || pq.needsPassword(conn) ? LoginOutcome::Refused
                                                                         : LoginOutcome::Unreachable;
    }
    pq.finish(conn);
    return result;
}

}  // namespace central

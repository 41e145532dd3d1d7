#include "connection.h"

#include <QSqlDatabase>
#include <QStringList>

namespace central {

namespace {

bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

// The value as the driver's option list takes it: always quoted, so no blank or quote in it can
// start another option.
QString Quoted(const QString& value) {
    QString q = value;
    q.replace(u'\\', QStringLiteral("\\\\"));
    q.replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + q + u'\'';
}

}  // namespace

ConnectionString ParseConnectionString(const QString& text) {
    ConnectionString result;
    const auto fail = [&](const QString& error) {
        result.parameters.clear();
        result.error = error;
        return result;
    };
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1String("postgres://")) ||
        trimmed.startsWith(QLatin1String("postgresql://")))
        return fail(QStringLiteral("строку подключения нужно записать в виде «ключ=значение», "
                                   "например «host=сервер dbname=orvid user=станция»"));
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (true) {
        while (i < n && IsBlank(text[i])) ++i;
        if (i >= n) break;
        QString key;
        while (i < n && !IsBlank(text[i]) && text[i] != u'=') key += text[i++];
        while (i < n && IsBlank(text[i])) ++i;
        if (key.isEmpty() || i >= n || text[i] != u'=')
            return fail(QStringLiteral("в строке подключения после «%1» нет знака «=»").arg(key));
        ++i;
        while (i < n && IsBlank(text[i])) ++i;
        QString value;
        if (i < n && text[i] == u'\'') {
            ++i;
            bool closed = false;
            while (i < n) {
                if (text[i] == u'\\' && i + 1 < n) {
                    value += text[i + 1];
                    i += 2;
                } else if (text[i] == u'\'') {
                    ++i;
                    closed = true;
                    break;
                } else {
                    value += text[i++];
                }
            }
            if (!closed)
                return fail(QStringLiteral("в строке подключения не закрыта кавычка у «%1»").arg(key));
        } else {
            while (i < n && !IsBlank(text[i])) {
                if (text[i] == u'\\' && i + 1 < n) ++i;
                value += text[i++];
            }
        }
        key = key.toLower();
        if (key == QLatin1String("password"))
            return fail(QStringLiteral("пароль в настройках станции не хранится: запишите его в файл "
                                       "паролей PostgreSQL (~/.pgpass или файл из PGPASSFILE)"));
        // The driver reads its option list with semicolons as separators.
        if (value.contains(u';'))
            return fail(QStringLiteral("значение «%1» в строке подключения содержит «;»").arg(key));
        result.parameters.emplace_back(key, value);
    }
    if (result.parameters.empty()) return fail(QStringLiteral("строка подключения пуста"));
    return result;
}

namespace {

// The parameters as given, with a connection timeout, keep-alives and the program's name added
// where none are given, so that an unreachable server is noticed in seconds.
QString Effective(const ConnectionString& connection, std::vector<std::pair<QString, QString>>& parameters) {
    if (!connection.error.isEmpty()) return connection.error;
    parameters = connection.parameters;
    bool timeout = false, keepalives = false, application = false;
    for (const auto& [key, value] : connection.parameters) {
        if (key == QLatin1String("port")) {
            bool ok = false;
            const int port = value.toInt(&ok);
            if (!ok || port <= 0 || port > 65535)
                return QStringLiteral("порт «%1» в строке подключения не число от 1 до 65535").arg(value);
        }
        timeout = timeout || key == QLatin1String("connect_timeout");
        keepalives = keepalives || key.startsWith(QLatin1String("keepalives"));
        application = application || key == QLatin1String("application_name");
    }
    if (!timeout) parameters.emplace_back(QStringLiteral("connect_timeout"), QStringLiteral("5"));
    if (!keepalives) {
        parameters.emplace_back(QStringLiteral("keepalives_idle"), QStringLiteral("20"));
        parameters.emplace_back(QStringLiteral("keepalives_interval"), QStringLiteral("5"));
        parameters.emplace_back(QStringLiteral("keepalives_count"), QStringLiteral("3"));
    }
    if (!application) parameters.emplace_back(QStringLiteral("application_name"), QStringLiteral("orvid-figure"));
    return {};
}

}  // namespace

QString Configure(QSqlDatabase& db, const ConnectionString& connection) {
    std::vector<std::pair<QString, QString>> parameters;
    if (QString error = Effective(connection, parameters); !error.isEmpty()) return error;
    QStringList options;
    for (const auto& [key, value] : parameters) {
        if (key == QLatin1String("host")) db.setHostName(value);
        else if (key == QLatin1String("dbname")) db.setDatabaseName(value);
        else if (key == QLatin1String("user")) db.setUserName(value);
        else if (key == QLatin1String("port")) db.setPort(value.toInt());
        else options << key + u'=' + Quoted(value);
    }
    // Never a password here: libpq takes it from the password file or the service file.
    db.setPassword(QString());
    db.setConnectOptions(options.join(u';'));
    return {};
}

QString ConnectionInfo(const ConnectionString& connection, QString& conninfo) {
    conninfo.clear();
    std::vector<std::pair<QString, QString>> parameters;
    if (QString error = Effective(connection, parameters); !error.isEmpty()) return error;
    QStringList pairs;
    for (const auto& [key, value] : parameters) pairs << key + u'=' + Quoted(value);
    conninfo = pairs.join(u' ');
    return {};
}

}  // namespace central

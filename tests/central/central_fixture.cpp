#include "central_fixture.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

#include <csignal>

namespace centraltest {

namespace {

QMap<QString, QString>& Passwords() {
    static QMap<QString, QString> passwords;
    return passwords;
}

QString RandomPassword() {
    QByteArray bytes(18, '\0');
    for (char& b : bytes) b = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(bytes.toHex());
}

QString Env(const char* name) { return qEnvironmentVariable(name); }

// The roles' SQL exactly as the README gives it to a centre's administrator.
QString ReadmeRolesSql() {
    QFile readme(QStringLiteral(ORVID_README));
    if (!readme.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype section = text.indexOf(QStringLiteral("## Several stations"));
    const qsizetype begin = text.indexOf(QStringLiteral("```sql\n"), section);
    const qsizetype end = text.indexOf(QStringLiteral("```"), begin + 7);
    if (section < 0 || begin < 0 || end < 0) return {};
    return text.mid(begin + 7, end - begin - 7);
}

class SuiteServer : public ::testing::Environment {
public:
    void SetUp() override {
        Server& s = Server::Get();
        ASSERT_FALSE(s.bin.isEmpty()) << "run through with_postgres.sh";
        bool ok = false;
        // The centre set up by the README's steps, by an owner who is no superuser.
        const QString owner = QString::fromLatin1(Logins::Owner);
        Passwords()[owner] = RandomPassword();
        s.Psql(QStringLiteral("postgres"),
               QStringLiteral("CREATE ROLE %1 LOGIN CREATEDB CREATEROLE PASSWORD '%2'").arg(owner, Passwords()[owner]), &ok);
        ASSERT_TRUE(ok);
        s.PsqlAs(owner, QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE orvid"), &ok);
        ASSERT_TRUE(ok);
        // The tables as the program's own --central-init makes them.
        Station ownersPc(QStringLiteral("owner"), {}, {}, {PassLine(owner)});
        const Station::Run init =
            ownersPc.Program({QStringLiteral("--central-init"), s.Connection(QStringLiteral("orvid"), owner)});
        ASSERT_EQ(init.exitCode, 0) << init.err.toStdString();
        const QString roles = ReadmeRolesSql();
        ASSERT_FALSE(roles.isEmpty()) << "the README has no SQL for the roles";
        s.PsqlAs(owner, QStringLiteral("orvid"), roles, &ok);
        ASSERT_TRUE(ok) << "the README's SQL for the roles fails";
        for (const auto& [login, group] :
             {std::pair{Logins::StationA, "orvid_station"}, std::pair{Logins::StationB, "orvid_station"},
              std::pair{Logins::Reader, "orvid_reader"}}) {
            const QString password = RandomPassword();
            Passwords()[QString::fromLatin1(login)] = password;
            s.PsqlAs(owner, QStringLiteral("postgres"),
                     QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2' IN ROLE %3")
                         .arg(QLatin1String(login), password, QLatin1String(group)),
                     &ok);
            ASSERT_TRUE(ok);
        }
    }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new SuiteServer);

}  // namespace

Server& Server::Get() {
    static Server s{Env("ORVID_PG_BIN"),   Env("ORVID_PG_HOST"),    Env("ORVID_PG_PORT"),
                    Env("ORVID_PG_ADMIN"), Env("PGPASSFILE"),       Env("ORVID_PG_RUNAS"),
                    Env("ORVID_PG_DATA")};
    return s;
}

QString Server::Connection(const QString& database, const QString& user) const {
    // A test machine may be busy enough (the sanitizer builds' suites side by side) for a login to
    // take longer than the program's own five seconds: the tests' logins wait up to a minute.
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 connect_timeout=60").arg(host, port, database, user);
}

QString Server::Psql(const QString& database, const QString& sql, bool* ok) const {
    return PsqlAs(admin, database, sql, ok);
}

QString Server::PsqlAs(const QString& user, const QString& database, const QString& sql, bool* ok) const {
    QProcess p;
    if (user != admin) {
        // The login's password in a file of its own for this psql.
        static QTemporaryDir dir;
        const QString file = dir.filePath(user + QStringLiteral(".pgpass"));
        QFile pass(file);
        if (pass.open(QIODevice::WriteOnly | QIODevice::Truncate)) pass.write((PassLine(user) + u'\n').toUtf8());
        pass.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSFILE"), file);
        p.setProcessEnvironment(env);
    }
    p.start(bin + QStringLiteral("/psql"),
            {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-At"),
             QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), host,
             QStringLiteral("-p"), port, QStringLiteral("-U"), user, QStringLiteral("-d"), database,
             QStringLiteral("-f"), QStringLiteral("-")});
    p.write(sql.toUtf8());
    p.closeWriteChannel();
    const bool done = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok) *ok = done;
    if (!done) ADD_FAILURE() << "psql: " << sql.toStdString() << "\n" << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void Server::Stop() const {
    QStringList command = runAs.split(u' ', Qt::SkipEmptyParts);
    command << bin + QStringLiteral("/pg_ctl") << QStringLiteral("-D") << data << QStringLiteral("-m")
            << QStringLiteral("fast") << QStringLiteral("-w") << QStringLiteral("stop");
    ASSERT_EQ(QProcess::execute(command.takeFirst(), command), 0) << "pg_ctl stop";
}

void Server::Start() const {
    QStringList command = runAs.split(u' ', Qt::SkipEmptyParts);
    command << bin + QStringLiteral("/pg_ctl") << QStringLiteral("-D") << data << QStringLiteral("-l")
            << data + QStringLiteral("/server.log") << QStringLiteral("-w") << QStringLiteral("start");
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString program = command.takeFirst();
    p.start(program, command);
    ASSERT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << "pg_ctl start";
}

QString NewCentralDatabase() {
    static QAtomicInt counter;
    const QString name = QStringLiteral("centre_%1").arg(counter.fetchAndAddRelaxed(1));
    bool ok = false;
    Server::Get().Psql(QStringLiteral("postgres"),
                       QStringLiteral("CREATE DATABASE %1 TEMPLATE orvid").arg(name), &ok);
    EXPECT_TRUE(ok);
    return name;
}

QString AdminPassLine() {
    static const QString line = [] {
        QFile file(Server::Get().passFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    }();
    return line;
}

QString PassLine(const QString& user, const QString& password) {
    const Server& s = Server::Get();
    return QStringLiteral("%1:%2:*:%3:%4")
        .arg(s.host, s.port, user, password.isEmpty() ? Passwords().value(user) : password);
}

ProcessLogins::ProcessLogins(const QStringList& passLines)
    : m_had(qEnvironmentVariableIsSet("PGPASSFILE")), m_former(qgetenv("PGPASSFILE")) {
    const QString path = m_dir.filePath(QStringLiteral("pgpass"));
    QFile pass(path);
    EXPECT_TRUE(pass.open(QIODevice::WriteOnly)) << path.toStdString();
    pass.write((passLines.join(u'\n') + u'\n').toUtf8());
    // libpq ignores a password file others may read.
    pass.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    pass.close();
    qputenv("PGPASSFILE", path.toLocal8Bit());
}

ProcessLogins::~ProcessLogins() {
    if (m_had)
        qputenv("PGPASSFILE", m_former);
    else
        qunsetenv("PGPASSFILE");
}

Station::Station(const QString& name, const QString& connection, const QString& readConnection,
                 const QStringList& passLines)
    : m_name(name) {
    QDir(m_dir.path()).mkpath(QStringLiteral("config/ORVID"));
    QDir(m_dir.path()).mkpath(QStringLiteral("tmp"));
    QFile settings(m_dir.filePath(QStringLiteral("config/ORVID/ORVID-Figure.conf")));
    EXPECT_TRUE(settings.open(QIODevice::WriteOnly));
    QString text = QStringLiteral("[archive]\ndatabasePath=%1\nresultsFolder=%2\n")
                       .arg(ArchivePath(), m_dir.filePath(QStringLiteral("reports")));
    if (!connection.isEmpty()) {
        text += QStringLiteral("[central]\nconnection=\"%1\"\nstationName=%2\n").arg(connection, name);
        if (!readConnection.isEmpty()) text += QStringLiteral("readConnection=\"%1\"\n").arg(readConnection);
    }
    settings.write(text.toUtf8());
    settings.close();
    QFile pass(m_dir.filePath(QStringLiteral("pgpass")));
    EXPECT_TRUE(pass.open(QIODevice::WriteOnly));
    pass.write((passLines.join(u'\n') + u'\n').toUtf8());
    pass.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void Station::SetConnection(const QString& connection, const QString& readConnection) {
    QSettings settings(m_dir.filePath(QStringLiteral("config/ORVID/ORVID-Figure.conf")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("central/connection"), connection);
    settings.setValue(QStringLiteral("central/readConnection"), readConnection);
    settings.sync();
    EXPECT_EQ(settings.status(), QSettings::NoError);
}

QString Station::ArchivePath() const { return m_dir.filePath(QStringLiteral("results.sqlite")); }

QProcessEnvironment Station::Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("PGPASSFILE"), m_dir.filePath(QStringLiteral("pgpass")));
    // The station's fallback archives go to the temporary folder: each station its own, so that no
    // station of another test (or another suite running beside) finds them at its start.
    env.insert(QStringLiteral("TMPDIR"), m_dir.filePath(QStringLiteral("tmp")));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return env;
}

Station::Run Station::Program(const QStringList& arguments) const {
    QProcess p;
    p.setProcessEnvironment(Environment());
    p.start(QStringLiteral(ORVID_PROGRAM), arguments);
    Run run;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "the program did not end";
        return run;
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

void Station::Launch(const QStringList& extra) {
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(Environment());
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QStringLiteral(STATION_DRIVER), QStringList{QStringLiteral("--retry"), QStringLiteral("100,400")} + extra);
    ASSERT_TRUE(m_process->waitForStarted());
}

QString Station::Send(const QString& command, int timeoutMs) {
    if (!m_process) return {};
    m_process->write((command + u'\n').toUtf8());
    while (!m_process->canReadLine()) {
        if (!m_process->waitForReadyRead(timeoutMs)) {
            ADD_FAILURE() << m_name.toStdString() << ": no answer to " << command.toStdString();
            return {};
        }
    }
    return QString::fromUtf8(m_process->readLine()).trimmed();
}

bool Station::WaitKilled(int timeoutMs) {
    if (!m_process) return false;
    const bool ended = m_process->waitForFinished(timeoutMs);
    const bool killed = ended && m_process->exitStatus() == QProcess::CrashExit;
    m_process.reset();
    return killed;
}

void Station::Quit() {
    if (!m_process) return;
    Send(QStringLiteral("quit"));
    m_process->closeWriteChannel();
    EXPECT_TRUE(m_process->waitForFinished(30000));
    m_process.reset();
}

}  // namespace centraltest

#include "settingssignin.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaType>
#include <QRandomGenerator>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace station {

namespace {

constexpr const char* Group = "SignIn";
constexpr const char* KeyUserName = "UserName";
constexpr const char* KeyMethod = "Method";
constexpr const char* KeySalt = "Salt";
constexpr const char* KeyIterations = "Iterations";
constexpr const char* KeyHash = "Hash";
constexpr std::array<const char*, 5> AllKeys = {KeyUserName, KeyMethod, KeySalt, KeyIterations,
                                                KeyHash};

StoredSignIn Damaged(const QString& problem) {
    StoredSignIn s;
    s.state = StoredSignIn::State::Damaged;
    s.problem = problem;
    return s;
}

QString Field(const char* key) {
    return QString::fromLatin1(key);
}

// A text value as written by Set; anything else (a list, a binary value) is damage.
bool ReadText(const QSettings& settings, const char* key, QString& out) {
    const QVariant v = settings.value(Field(key));
    if (v.typeId() != QMetaType::QString) return false;
    out = v.toString();
    return true;
}

bool ReadBase64(const QSettings& settings, const char* key, int bytes, QByteArray& out) {
    QString text;
    if (!ReadText(settings, key, text)) return false;
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != bytes ||
        text.toLatin1() != decoded.decoded.toBase64())
        return false;
    out = decoded.decoded;
    return true;
}

bool HasControlCharacter(const QString& text) {
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control) return true;
    return false;
}

bool IsUtf8(const QByteArray& bytes) {
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// Groups other than ours that hold a salt or a hash: the sign-in's lines after a lost or damaged
// group header. Taking them for "nothing set" would open the station with empty fields.
QStringList StrayGroups(const QSettings& settings) {
    QStringList groups;
    for (const QString& key : settings.allKeys()) {
        const QString group = key.section(QLatin1Char('/'), 0, -2);
        const QString name = key.section(QLatin1Char('/'), -1);
        if (group != QLatin1String(Group) && (name == Field(KeySalt) || name == Field(KeyHash)) &&
            !groups.contains(group))
            groups.append(group);
    }
    return groups;
}

// Left in place, stray sign-in lines would keep a newly set sign-in damaged.
void RemoveStrayFields(QSettings& settings) {
    for (const QString& group : StrayGroups(settings))
        for (const char* key : AllKeys)
            settings.remove(group.isEmpty() ? Field(key) : group + QLatin1Char('/') + Field(key));
}

// What the settings file holds, read line by line before QSettings reads it. QSettings passes
// over lines it cannot take, so a file overwritten with other bytes, or cut right after its
// [SignIn] line, would read as "nothing set" and let the empty sign-in in. It also reports a
// damaged file only to the first reader in a process and serves later readers its cached
// contents, so each reading looks at the file itself.
enum class FileShape {
    Unset,            // no file, or nothing in it but blank lines and comments
    OtherGroupsOnly,  // well-formed groups, none of them [SignIn]: the sign-in is not set
    SignInGroup,      // well-formed, with a [SignIn] group: it must hold a whole sign-in
    Damaged,          // a line that is neither a group header, a key=value line under a header,
                      // a comment nor blank; or bytes that are not UTF-8 text
};

FileShape ReadShape(const QString& path) {
    QFile file(path);
    if (!file.exists()) return FileShape::Unset;
    if (!file.open(QIODevice::ReadOnly)) return FileShape::Damaged;
    const QByteArray bytes = file.readAll();
    if (bytes.contains('\0') || !IsUtf8(bytes)) return FileShape::Damaged;
    bool anyGroup = false;
    bool signInGroup = false;
    for (const QByteArray& rawLine : bytes.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
        if (line.startsWith('[')) {
            if (!line.endsWith(']') || line.size() < 3) return FileShape::Damaged;
            anyGroup = true;
            signInGroup = signInGroup || line == QByteArray("[") + Group + "]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!anyGroup || equals <= 0) return FileShape::Damaged;
    }
    if (signInGroup) return FileShape::SignInGroup;
    return anyGroup ? FileShape::OtherGroupsOnly : FileShape::Unset;
}

// QSettings writes a file only when a value in it changed, so a file with lines it cannot read,
// or with an empty [SignIn] group, would stay as it is. Setting every value it could read anew
// makes it write the file whole; a file of which nothing could be read goes.
void RewriteWhole(QSettings& settings) {
    const FileShape shape = ReadShape(settings.fileName());
    if (shape == FileShape::Unset || shape == FileShape::OtherGroupsOnly) return;
    std::vector<std::pair<QString, QVariant>> values;
    for (const QString& key : settings.allKeys()) values.emplace_back(key, settings.value(key));
    if (values.empty()) {
        QFile::remove(settings.fileName());
        return;
    }
    settings.clear();
    for (const auto& [key, value] : values) settings.setValue(key, value);
}

QString StatusProblem(QSettings::Status status) {
    return status == QSettings::AccessError
               ? QStringLiteral("файл настроек не читается или не записывается")
               : QStringLiteral("файл настроек испорчен");
}

}  // namespace

bool ConstantTimeEquals(const QByteArray& a, const QByteArray& b) {
    const qsizetype n = std::max(a.size(), b.size());
    unsigned difference = a.size() == b.size() ? 0u : 1u;
    for (qsizetype i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
        const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
        difference |= static_cast<unsigned>(x ^ y);
    }
    return difference == 0;
}

// ---------------------------------------------------------------------------------------------

SignInStore::SignInStore() = default;

SignInStore::SignInStore(const QString& iniFile) : m_iniFile(iniFile) {}

std::unique_ptr<QSettings> SignInStore::Open() const {
    if (!m_iniFile.isEmpty()) return std::make_unique<QSettings>(m_iniFile, QSettings::IniFormat);
    // Until the application names itself, both names are the station's own.
    QString organization = QCoreApplication::organizationName();
    QString application = QCoreApplication::applicationName();
    if (organization.isEmpty()) {
        organization = QString::fromLatin1(DefaultOrganizationName);
        application = QString::fromLatin1(DefaultApplicationName);
    }
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, organization,
                                       application);
}

QString SignInStore::Location() const {
    return Open()->fileName();
}

StoredSignIn SignInStore::Load() const {
    const auto settings = Open();
    if (settings->status() != QSettings::NoError) return Damaged(StatusProblem(settings->status()));
    const FileShape shape = ReadShape(settings->fileName());
    if (shape == FileShape::Damaged) return Damaged(StatusProblem(QSettings::FormatError));

    const QStringList stray = StrayGroups(*settings);
    if (!stray.isEmpty())
        return Damaged(QStringLiteral("поля входа стоят вне раздела [%1]").arg(Field(Group)));

    // Other groups alone leave the sign-in unset; a [SignIn] group, even an empty one, is a
    // sign-in that must be whole.
    if (shape != FileShape::SignInGroup) return StoredSignIn{};
    settings->beginGroup(QLatin1String(Group));
    const QStringList present = settings->childKeys();
    for (const char* key : AllKeys)
        if (!present.contains(Field(key)))
            return Damaged(QStringLiteral("нет поля %1").arg(Field(key)));

    StoredSignIn s;
    s.state = StoredSignIn::State::Configured;
    QString method;
    if (!ReadText(*settings, KeyMethod, method) || method != QLatin1String(SignInHashing::Method))
        return Damaged(QStringLiteral("неизвестный способ хранения пароля"));
    if (!ReadText(*settings, KeyUserName, s.userName) || HasControlCharacter(s.userName))
        return Damaged(QStringLiteral("неверное поле UserName"));
    if (!ReadBase64(*settings, KeySalt, SignInHashing::SaltBytes, s.salt))
        return Damaged(QStringLiteral("неверное поле Salt"));
    if (!ReadBase64(*settings, KeyHash, SignInHashing::HashBytes, s.hash))
        return Damaged(QStringLiteral("неверное поле Hash"));

    const QVariant count = settings->value(Field(KeyIterations));
    bool numeric = false;
    switch (count.typeId()) {
        case QMetaType::QString:
        case QMetaType::Int:
        case QMetaType::LongLong: {
            const QString digits = count.toString();
            bool onlyDigits = !digits.isEmpty();
            for (const QChar c : digits) onlyDigits = onlyDigits && c >= u'0' && c <= u'9';
            const qlonglong value = digits.toLongLong(&numeric);
            numeric = numeric && onlyDigits && value >= SignInHashing::MinIterations &&
                      value <= SignInHashing::MaxIterations;
            if (numeric) s.iterations = static_cast<int>(value);
            break;
        }
        default:
            break;
    }
    if (!numeric) return Damaged(QStringLiteral("неверное поле Iterations"));
    return s;
}

QString SignInStore::Set(const QString& userName, const QByteArray& passwordUtf8,
                         int iterations) const {
    if (HasControlCharacter(userName))
        return QStringLiteral("Имя пользователя содержит управляющие символы.");
    if (passwordUtf8.isEmpty())
        return QStringLiteral(
            "Пароль не может быть пустым. Вход с пустыми полями возвращает --clear-sign-in.");
    if (!IsUtf8(passwordUtf8))
        return QStringLiteral("Пароль не является текстом в кодировке UTF-8.");
    if (iterations < SignInHashing::MinIterations || iterations > SignInHashing::MaxIterations)
        return QStringLiteral("Недопустимое число итераций.");

    // A damaged file is rewritten whole from what could be read of it; one that cannot be read
    // must not be replaced by what little is known.
    const auto settings = Open();
    if (settings->status() == QSettings::AccessError)
        return QStringLiteral("Настройки не изменены: %1 (%2).")
            .arg(StatusProblem(settings->status()), settings->fileName());

    std::array<quint32, SignInHashing::SaltBytes / sizeof(quint32)> words{};
    QRandomGenerator::system()->generate(words.begin(), words.end());
    const QByteArray salt(reinterpret_cast<const char*>(words.data()), SignInHashing::SaltBytes);
    const QByteArray hash = DerivePasswordHash(passwordUtf8, salt, iterations);
    RewriteWhole(*settings);
    RemoveStrayFields(*settings);
    settings->remove(QLatin1String(Group));
    settings->beginGroup(QLatin1String(Group));
    settings->setValue(Field(KeyUserName), userName);
    settings->setValue(Field(KeyMethod), QString::fromLatin1(SignInHashing::Method));
    settings->setValue(Field(KeySalt), QString::fromLatin1(salt.toBase64()));
    settings->setValue(Field(KeyIterations), iterations);
    settings->setValue(Field(KeyHash), QString::fromLatin1(hash.toBase64()));
    settings->endGroup();
    settings->sync();
    if (settings->status() == QSettings::AccessError ||
        ReadShape(settings->fileName()) == FileShape::Damaged)
        return QStringLiteral("Настройки не записаны: %1 (%2).")
            .arg(StatusProblem(settings->status()), settings->fileName());
    // The hash is no secret, but nobody else needs to read it either.
    QFile::setPermissions(settings->fileName(), QFile::ReadOwner | QFile::WriteOwner);
    return {};
}

QString SignInStore::Clear() const {
    // A damaged file is rewritten whole from what could be read of it; one that cannot be read
    // must not be replaced by what little is known.
    const auto settings = Open();
    if (settings->status() == QSettings::AccessError)
        return QStringLiteral("Настройки не изменены: %1 (%2).")
            .arg(StatusProblem(settings->status()), settings->fileName());
    RewriteWhole(*settings);
    RemoveStrayFields(*settings);
    settings->remove(QLatin1String(Group));
    settings->sync();
    if (settings->status() == QSettings::AccessError ||
        ReadShape(settings->fileName()) == FileShape::Damaged)
        return QStringLiteral("Настройки не записаны: %1 (%2).")
            .arg(StatusProblem(settings->status()), settings->fileName());
    return {};
}

// ---------------------------------------------------------------------------------------------

std::string DamagedSignInMessage(const StoredSignIn& stored, const QString& location) {
    const QString text =
        QStringLiteral(
            "Настройки входа повреждены (%1), поэтому вход в программу закрыт. Файл настроек: "
            "%2. Чтобы восстановить вход, выполните в терминале команду %3 --set-sign-in (задать "
            "имя пользователя и пароль заново) или %3 --clear-sign-in (вход с пустыми полями).")
            .arg(stored.problem, location, QString::fromLatin1(ProgramCommandName));
    return text.toStdString();
}

SettingsSignIn::SettingsSignIn(SignInStore store, ErrorReport report)
    : m_store(std::move(store)), m_report(std::move(report)) {}

bool SettingsSignIn::Accepts(const std::string& userName, const std::string& password) {
    const StoredSignIn stored = m_store.Load();
    switch (stored.state) {
        case StoredSignIn::State::Default:
            return userName.empty() && password.empty();
        case StoredSignIn::State::Damaged:
            if (m_report) m_report(DamagedSignInMessage(stored, m_store.Location()));
            return false;
        case StoredSignIn::State::Configured:
            break;
    }
    // The hash is always derived, so that a wrong user name takes as long as a wrong password.
    const QByteArray given =
        DerivePasswordHash(QByteArray(password.data(), static_cast<qsizetype>(password.size())),
                           stored.salt, stored.iterations);
    const bool userMatches =
        ConstantTimeEquals(QByteArray(userName.data(), static_cast<qsizetype>(userName.size())),
                           stored.userName.toUtf8());
    const bool passwordMatches = ConstantTimeEquals(given, stored.hash);
    return userMatches & passwordMatches;
}

}  // namespace station

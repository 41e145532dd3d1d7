#include "systemerror.h"

#include <QSqlError>

#include <cerrno>
#include <cstring>

namespace sqlbase {

namespace {

struct Known {
    int code;
    const char* text;  // UTF-8
    const char* qtText;  // what Qt says for it where it has a text of its own
};

const Known KnownErrors[] = {
    {ENOSPC, "на диске нет места", "No space left on device"},
#ifdef EDQUOT
    {EDQUOT, "превышена квота на диске", nullptr},
#endif
    {EACCES, "нет прав доступа", "Permission denied"},
    {EPERM, "операция не разрешена", nullptr},
    {ENOENT, "нет такого файла или папки", "No such file or directory"},
    {EROFS, "диск доступен только для чтения", nullptr},
    {EEXIST, "файл уже существует", nullptr},
    {ENOTDIR, "в пути есть файл вместо папки", nullptr},
    {EISDIR, "это папка, а не файл", nullptr},
    {ENAMETOOLONG, "слишком длинное имя файла", nullptr},
    {EMFILE, "открыто слишком много файлов", "Too many open files"},
    {EIO, "ошибка ввода-вывода", nullptr},
};

// SQLite's primary result codes.
constexpr int SqlitePerm = 3, SqliteBusy = 5, SqliteLocked = 6, SqliteReadOnly = 8, SqliteFull = 13,
              SqliteCantOpen = 14;

}  // namespace

QString SystemErrorText(int errorCode) {
    for (const Known& k : KnownErrors)
        if (k.code == errorCode) return QString::fromUtf8(k.text);
    return {};
}

QString SystemErrorText(const QString& systemText) {
    const QString text = systemText.trimmed();
    for (const Known& k : KnownErrors) {
        if ((k.qtText && text == QLatin1String(k.qtText)) || text == QString::fromLocal8Bit(std::strerror(k.code)))
            return QString::fromUtf8(k.text);
    }
    return systemText;
}

// SQLite's own text for each of those codes (sqlite3_errstr), for errors that Qt passes on
// without the code (a failed commit, say).
struct SqliteText {
    int code;
    const char* text;
};
const SqliteText SqliteTexts[] = {
    {SqliteFull, "database or disk is full"},
    {SqlitePerm, "access permission denied"},
    {SqliteReadOnly, "attempt to write a readonly database"},
    {SqliteCantOpen, "unable to open database file"},
    {SqliteBusy, "database is locked"},
    {SqliteLocked, "database table is locked"},
};

QString SqlErrorText(const QSqlError& error) {
    // SQLite's codes are numbers of up to four digits; a server's SQLSTATE has five characters
    // (often all digits) and names something else.
    const QString native = error.nativeErrorCode();
    bool isNumber = false;
    int code = native.size() < 5 ? native.toInt(&isNumber) & 0xFF : 0;
    const QString databaseText = error.databaseText().trimmed();
    if (!isNumber) {
        for (const SqliteText& t : SqliteTexts) {
            if (databaseText.compare(QLatin1String(t.text), Qt::CaseInsensitive) == 0) {
                code = t.code;
                isNumber = true;
            }
        }
    }
    if (isNumber) {
        switch (code) {
            case SqliteFull: return SystemErrorText(ENOSPC);
            case SqlitePerm: return SystemErrorText(EACCES);
            case SqliteReadOnly: return QStringLiteral("базу нельзя изменить: файл или папка только для чтения");
            case SqliteCantOpen: return QStringLiteral("файл базы не удаётся открыть");
            case SqliteBusy:
            case SqliteLocked: return QStringLiteral("база заблокирована другой программой");
            default: break;
        }
    }
    QString text = databaseText;
    if (text.isEmpty()) text = error.driverText().trimmed();
    return text.isEmpty() ? QStringLiteral("неизвестная ошибка") : SystemErrorText(text);
}

}  // namespace sqlbase

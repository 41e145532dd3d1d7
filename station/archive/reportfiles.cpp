#include "systemerror.h"
#include "reportfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include "filenames.h"
#include "platformfiles.h"

namespace archive {

namespace {

constexpr QFileDevice::Permissions OwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions OwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Enough for every examination of a day under the same code and second.
constexpr int MaxAttempts = 1000;

bool Taken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

}  // namespace

QString WriteAll(QFileDevice& file, const QByteArray& bytes) {
    if (file.write(bytes) != bytes.size()) return SystemErrorText(file.errorString());
    if (!file.flush()) return SystemErrorText(file.errorString());
    return {};
}

QString PrepareFolder(const QString& folder) {
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir()) return QStringLiteral("на этом месте файл, а не папка");
    if (info.exists()) return {};
    if (!QDir().mkpath(folder)) return QStringLiteral("папку не удалось создать");
    QFile::setPermissions(folder, OwnerOnlyFolder);
    return {};
}

QByteArray ReportFileStore::Encode(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) bytes += line.toUtf8() + ReportLineEnd;
    return bytes;
}

SavedFile ReportFileStore::Save(const QString& folder, const QDateTime& identifiedAt,
                                const QString& code, const QStringList& lines) const {
    if (QString error = PrepareFolder(folder); !error.isEmpty()) return {{}, error};

    // The report is written whole under a name nobody else uses, then given its final name
    // by a rename that refuses to replace an existing file.
    const QDir dir(folder);
    const QString partial = dir.filePath(
        QStringLiteral(".report-%1-%2.part")
            .arg(m_session.isEmpty() ? QStringLiteral("0") : m_session)
            .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
    QSaveFile file(partial);
    if (!file.open(QIODevice::WriteOnly)) return {{}, SystemErrorText(file.errorString())};
    file.setPermissions(OwnerOnlyFile);
    if (QString error = m_write(file, Encode(lines)); !error.isEmpty()) {
        file.cancelWriting();
        return {{}, SystemErrorText(error)};
    }
    if (!file.commit()) return {{}, SystemErrorText(file.errorString())};
    Step(WriteStep::ReportWritten);

    for (int attempt = 1; attempt <= MaxAttempts; ++attempt) {
        const QString path = dir.filePath(ReportFileName(identifiedAt, code, attempt));
        if (Taken(path)) continue;
        QFile written(partial);
        if (written.rename(path)) {
            Step(WriteStep::ReportNamed);
            return {path, {}};
        }
        if (!Taken(path)) {
            const QString error = SystemErrorText(written.errorString());
            QFile::remove(partial);
            return {{}, error};
        }
    }
    QFile::remove(partial);
    return {{}, QStringLiteral("все имена файла для этого кода и времени уже заняты")};
}

QString ReportFileStore::FindSaved(const QString& folder, const QDateTime& identifiedAt,
                                  const QString& code, const QStringList& lines) {
    const QByteArray bytes = Encode(lines);
    const QDir dir(folder);
    for (int attempt = 1; attempt <= MaxAttempts; ++attempt) {
        const QString path = dir.filePath(ReportFileName(identifiedAt, code, attempt));
        const QFileInfo info(path);
        if (!info.exists()) return {};  // names are taken in order: none after a free one
        if (!info.isFile() || info.isSymLink() || info.size() != bytes.size()) continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll() == bytes) return path;
    }
    return {};
}

}  // namespace archive

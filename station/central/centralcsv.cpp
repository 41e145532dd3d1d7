#include "centralcsv.h"

#include <QFileInfo>
#include <QSaveFile>

#include "station/archive/csvexport.h"

namespace central {

QString ExportCentralCsv(CentralStore& store, const QString& path, const QLocale& locale,
                         const std::function<bool(const CentralExam&)>& wanted, int* rows) {
    const archive::CsvWriter writer(locale);
    const bool existed = QFileInfo::exists(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    // Examinees' names: readable by the user only, unless the file it replaces said otherwise.
    if (!existed) file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray station = (writer.Field(QStringLiteral("Станция")) + writer.Separator()).toUtf8();
    QByteArray text = QByteArray("\xEF\xBB\xBF") + station + archive::CsvWriter::Header(writer);
    int count = 0;
    QString error = store.ForEach([&](const CentralExam& c) {
        if (wanted && !wanted(c)) return;
        text += (writer.TextField(c.stationName) + writer.Separator()).toUtf8() + writer.Row(c.record);
        ++count;
    });
    if (error.isEmpty() && file.write(text) != text.size()) error = file.errorString();
    if (error.isEmpty() && !file.commit()) error = file.errorString();
    if (!error.isEmpty()) {
        file.cancelWriting();
        return error;
    }
    if (rows) *rows = count;
    return {};
}

}  // namespace central

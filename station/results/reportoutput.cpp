#include "reportoutput.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>

#include "reportpage.h"

namespace results {

QString SuggestedFileName(const archive::ExamRecord* record, const QString& extension) {
    QString base = QStringLiteral("ORVID-Figure");
    if (record) {
        QString code = record->code;
        for (QChar& c : code)
            if (!c.isLetterOrNumber() && c != u'-' && c != u'_') c = u'_';
        base = QStringLiteral("%1_%2_%3")
                   .arg(record->identifiedAt.toString(QStringLiteral("yyyy-MM-dd_HH-mm")), code)
                   .arg(record->id);
    } else if (extension == QLatin1String("csv")) {
        base = QStringLiteral("ORVID-Figure_обследования");
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(folder).filePath(base + u'.' + extension);
}

void PrintWithDialog(QWidget* parent, const archive::ExamRecord& record, const QLocale& locale,
                     const QString& norms) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
    printer.setDocName(QStringLiteral("ORVID-Figure №%1").arg(record.id));
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Печать отчёта"));
    if (dialog.exec() != QDialog::Accepted) return;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const QString error = PrintReport(printer, record, locale, norms);
    QApplication::restoreOverrideCursor();
    if (!error.isEmpty())
        QMessageBox::warning(parent, parent->windowTitle(),
                             QStringLiteral("Не удалось напечатать отчёт: %1.").arg(error));
}

QString SavePdfWithDialog(QWidget* parent, const archive::ExamRecord& record, const QLocale& locale,
                          const QString& norms) {
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Сохранить отчёт в PDF"),
                                                      SuggestedFileName(&record, QStringLiteral("pdf")),
                                                      QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty()) return {};
    if (const QString error = WriteReportPdf(path, record, locale, norms); !error.isEmpty()) {
        QMessageBox::warning(parent, parent->windowTitle(),
                             QStringLiteral("Не удалось сохранить «%1»: %2.").arg(QDir::toNativeSeparators(path), error));
        return {};
    }
    return path;
}

}  // namespace results

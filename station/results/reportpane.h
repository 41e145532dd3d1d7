#pragma once

#include <QLocale>
#include <QWidget>

#include <vector>

#include "station/archive/record.h"
#include "summary.h"

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace results {

// The report of the shown examination for a reader: a labelled summary of its figures on top,
// room for further lines about the examination below it, and the report itself exactly as it
// was kept, in the report's monospace face. Lines wider than the pane wrap instead of running
// off its edge; at the window's usual width a usual report needs no wrapping.
class ReportPane final : public QWidget {
public:
    explicit ReportPane(QLocale locale = QLocale::system(), QWidget* parent = nullptr);

    // Shows the examination; nullptr empties the pane.
    void SetRecord(const archive::ExamRecord* record);
    // The labelled figures as shown, "label: value" one a line (for tests and the clipboard).
    QString SummaryText() const;

    QPlainTextEdit* Report() const { return m_report; }
    // Lines about the examination that other parts add go here, between the summary and the report.
    QVBoxLayout* Extra() const { return m_extra; }

    QSize sizeHint() const override;

private:
    QLocale m_locale;
    QLabel* m_summary = nullptr;
    std::vector<SummaryItem> m_items;
    QVBoxLayout* m_extra = nullptr;
    QPlainTextEdit* m_report = nullptr;
};

}  // namespace results

#pragma once

#include <QAbstractTableModel>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>
#include <vector>

#include "exam/norms.h"
#include "station/archive/examlisting.h"
#include "station/archive/record.h"

namespace results {

// One examination as the list shows it: what the archive summarises, and the keys the list sorts
// and narrows by.
struct ExamListRow : archive::ExamSummary {
    qint64 sortTime = 0;  // identifiedAt as a number, for sorting
    QString codeKey;      // case-folded, for sorting and the filter
    QString nameKey;
    QString station;      // the station that kept it, in a centre's list
    QString stationKey;
    // A later completed examination of a code already examined: not in the norms (SetRows).
    bool retest = false;
};

// The examinations of the archive at `path` as the list's rows, newest first (see
// archive::ReadExamSummaries). Returns what went wrong, empty on success.
QString ReadExamList(const QString& path, std::vector<ExamListRow>& rows);

// A text as the list compares it in search: case-folded, with ё as е.
QString SearchKey(const QString& text);

// Fills the row's sort and search keys from its fields.
void FillKeys(ExamListRow& row);

// Marks the retests among the rows (of the completed examinations of a code, all but the first)
// and gives each row's role in a norm group, in the rows' order.
std::vector<exam::GroupRole> MarkRetests(std::vector<ExamListRow>& rows);

// The list's row of a record read elsewhere (a centre's store): its stored score when complete,
// else what its recorded tasks give.
ExamListRow ListRowOf(const archive::ExamRecord& record);

// The examinations of the archive as a table: sorted by any column, narrowed by a text that
// matches the code or the name and by a range of dates. Sorting and narrowing work on an index
// of the rows; the rows themselves are read once per reload.
class ExamListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    // The station's column is filled only in a centre's list.
    enum Column { DateColumn, CodeColumn, NameColumn, StatusColumn, ScoreColumn, MeanColumn,
                  NumberColumn, StationColumn, ColumnCount };
    static constexpr int IdRole = Qt::UserRole + 1;

    explicit ExamListModel(QLocale locale = QLocale::system(), QObject* parent = nullptr);

    // Replaces the rows (a reload keeps the sort and the filter), and marks the retests among them
    // (MarkRetests) unless `retestsMarked` says that their reader has.
    void SetRows(std::vector<ExamListRow> rows, bool retestsMarked = false);
    const std::vector<ExamListRow>& AllRows() const { return m_rows; }

    void SetFilterText(const QString& text);
    // The filter's text matches the code, the name or the station.
    // An invalid date leaves that end of the range open.
    void SetDateRange(const QDate& from, const QDate& to);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

    const ExamListRow& RowAt(int row) const { return m_rows[m_visible[static_cast<size_t>(row)]]; }
    // The shown row of an examination, -1 when it is not shown.
    int RowOfId(qint64 id) const;
    // The ids of the shown rows, in the shown order.
    std::vector<qint64> VisibleIds() const;

    QString DateTimeText(const QDateTime& t) const;

private:
    void Reorder();
    // Narrows the list anew; `within` when the new narrowing only takes rows away from the shown
    // ones (a longer search text): then only the shown rows are looked at.
    void Refilter(bool within = false);
    bool Accepts(const ExamListRow& row) const;

    QLocale m_locale;
    QString m_dateFormat;
    QString m_timeFormat;
    std::vector<ExamListRow> m_rows;
    std::vector<int> m_order;    // every row, sorted
    std::vector<int> m_visible;  // the accepted rows, sorted
    int m_sortColumn = DateColumn;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
    QString m_filter;  // case-folded
    QDate m_from, m_to;
    // The shown rows of the texts searched for since the rows, the sort or the dates last changed:
    // Backspace or a text pasted again finds its rows here instead of looking at every row.
    struct Narrowing {
        QString filter;
        std::vector<int> visible;
    };
    std::vector<Narrowing> m_searched;  // the latest last
    static constexpr std::size_t KeptNarrowings = 32;
};

}  // namespace results

#include "examlist.h"

#include <QColor>

#include <algorithm>

#include "exam/norms.h"
#include "exam/outcome.h"
#include "examprogress.h"
#include "station/regional/regional.h"
#include "station/sqlbase/sqlbase.h"

namespace results {

QString ReadExamList(const QString& path, std::vector<ExamListRow>& rows) {
    rows.clear();
    std::vector<archive::ExamSummary> exams;
    const QString error = archive::ReadExamSummaries(path, exams);
    if (!error.isEmpty()) return error;
    rows.reserve(exams.size());
    for (archive::ExamSummary& summary : exams) {
        ExamListRow& row = rows.emplace_back();
        static_cast<archive::ExamSummary&>(row) = std::move(summary);
        FillKeys(row);
    }
    return {};
}

QString SearchKey(const QString& text) {
    // Case-folded, and ё read as е: a name is written with either.
    QString key = text.toCaseFolded();
    key.replace(u'ё', u'е');
    return key;
}

void FillKeys(ExamListRow& row) {
    // The list neither shows nor sorts by what is right before the examination has ended.
    if (!OutcomesShown(row.status)) row.correct = -1;
    row.sortTime = row.identifiedAt.toMSecsSinceEpoch();
    row.codeKey = SearchKey(row.code);
    row.nameKey = SearchKey(row.name);
    row.stationKey = SearchKey(row.station);
}

std::vector<exam::GroupRole> MarkRetests(std::vector<ExamListRow>& rows) {
    std::vector<exam::GroupCandidate> candidates;
    candidates.reserve(rows.size());
    for (const ExamListRow& r : rows)
        candidates.push_back({r.code.toStdString(), r.sortTime, r.id, r.status == archive::ExamStatus::Complete});
    std::vector<exam::GroupRole> roles = exam::AssignGroupRoles(candidates);
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].retest = roles[i] == exam::GroupRole::Retest;
    return roles;
}

ExamListRow ListRowOf(const archive::ExamRecord& record) {
    ExamListRow r;
    r.id = record.id;
    r.code = record.code;
    r.name = record.name;
    r.identifiedAt = record.identifiedAt;
    r.status = record.status;
    if (record.status == archive::ExamStatus::Complete && record.score) {
        r.correct = record.score->Correct;
        r.answered = record.score->Answered;
        if (r.answered > 0) r.meanSeconds = record.score->MeanSeconds;
    } else {
        // What the recorded tasks give so far, as the archive's own list counts it.
        int correct = 0, answered = 0;
        double seconds = 0;
        for (int k = 1; k <= exam::TaskCount; ++k) {
            const exam::TaskResult& t = record.tasks[k];
            const exam::Outcome outcome = exam::OutcomeOf(k, t.Answer);
            if (!exam::IsAnswered(outcome)) continue;
            ++answered;
            seconds += t.Seconds;
            if (exam::IsRight(outcome)) ++correct;
        }
        r.correct = correct;
        r.answered = answered;
        if (answered > 0) r.meanSeconds = seconds / answered;
    }
    FillKeys(r);
    return r;
}

// ---------------------------------------------------------------------------------------------

ExamListModel::ExamListModel(QLocale locale, QObject* parent)
    : QAbstractTableModel(parent), m_locale(std::move(locale)) {
    const station::LocaleSettings formats(m_locale);
    m_dateFormat = formats.DateFormat();
    m_timeFormat = formats.TimeFormat();
    m_locale.setNumberOptions(QLocale::OmitGroupSeparator);
}

QString ExamListModel::DateTimeText(const QDateTime& t) const {
    return m_locale.toString(t.date(), m_dateFormat) + u' ' + m_locale.toString(t.time(), m_timeFormat);
}

void ExamListModel::SetRows(std::vector<ExamListRow> rows, bool retestsMarked) {
    beginResetModel();
    m_searched.clear();
    m_rows = std::move(rows);
    if (!retestsMarked) MarkRetests(m_rows);
    m_order.resize(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i) m_order[i] = static_cast<int>(i);
    Reorder();
    m_visible.clear();
    for (int i : m_order)
        if (Accepts(m_rows[static_cast<size_t>(i)])) m_visible.push_back(i);
    endResetModel();
}

void ExamListModel::SetFilterText(const QString& text) {
    const QString folded = SearchKey(text.trimmed());
    if (folded == m_filter) return;
    const auto known = [](const std::vector<Narrowing>& list, const QString& filter) {
        return std::find_if(list.begin(), list.end(), [&](const Narrowing& n) { return n.filter == filter; });
    };
    if (known(m_searched, m_filter) == m_searched.end()) {
        if (m_searched.size() >= KeptNarrowings) m_searched.erase(m_searched.begin());
        m_searched.push_back({m_filter, m_visible});
    }
    if (const auto before = known(m_searched, folded); before != m_searched.end()) {
        beginResetModel();
        m_filter = folded;
        m_visible = before->visible;
        endResetModel();
        return;
    }
    // Every row a longer text matches is among those the shorter one matched.
    const bool within = folded.contains(m_filter);
    m_filter = folded;
    Refilter(within);
}

void ExamListModel::SetDateRange(const QDate& from, const QDate& to) {
    if (from == m_from && to == m_to) return;
    m_from = from;
    m_to = to;
    m_searched.clear();
    Refilter();
}

bool ExamListModel::Accepts(const ExamListRow& row) const {
    if (m_from.isValid() && row.identifiedAt.date() < m_from) return false;
    if (m_to.isValid() && row.identifiedAt.date() > m_to) return false;
    return m_filter.isEmpty() || row.codeKey.contains(m_filter) || row.nameKey.contains(m_filter) ||
           row.stationKey.contains(m_filter);
}

void ExamListModel::Refilter(bool within) {
    beginResetModel();
    if (within) {
        std::erase_if(m_visible, [this](int i) { return !Accepts(m_rows[static_cast<size_t>(i)]); });
    } else {
        m_visible.clear();
        for (int i : m_order)
            if (Accepts(m_rows[static_cast<size_t>(i)])) m_visible.push_back(i);
    }
    endResetModel();
}

void ExamListModel::Reorder() {
    const auto less = [this](int a, int b) {
        const ExamListRow& x = m_rows[static_cast<size_t>(a)];
        const ExamListRow& y = m_rows[static_cast<size_t>(b)];
        int c = 0;
        switch (m_sortColumn) {
            case DateColumn:
                c = x.sortTime < y.sortTime ? -1 : (y.sortTime < x.sortTime ? 1 : 0);
                break;
            case CodeColumn: c = QString::localeAwareCompare(x.codeKey, y.codeKey); break;
            case NameColumn: c = QString::localeAwareCompare(x.nameKey, y.nameKey); break;
            case StationColumn: c = QString::localeAwareCompare(x.stationKey, y.stationKey); break;
            case StatusColumn:
                c = QString::compare(archive::StatusText(x.status), archive::StatusText(y.status));
                break;
            case ScoreColumn:
                c = x.correct != y.correct ? (x.correct < y.correct ? -1 : 1)
                                           : (x.answered != y.answered ? (x.answered < y.answered ? -1 : 1) : 0);
                break;
            case MeanColumn: {
                const double mx = x.meanSeconds.value_or(-1.0), my = y.meanSeconds.value_or(-1.0);
                c = mx < my ? -1 : (my < mx ? 1 : 0);
                break;
            }
            default: break;
        }
        if (c == 0) c = x.id < y.id ? -1 : (x.id > y.id ? 1 : 0);
        return m_sortOrder == Qt::AscendingOrder ? c < 0 : c > 0;
    };
    std::sort(m_order.begin(), m_order.end(), less);
}

void ExamListModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= ColumnCount) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<qint64> ids;
    ids.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex& i : before) ids.push_back(RowAt(i.row()).id);
    m_sortColumn = column;
    m_sortOrder = order;
    m_searched.clear();
    Reorder();
    m_visible.clear();
    for (int i : m_order)
        if (Accepts(m_rows[static_cast<size_t>(i)])) m_visible.push_back(i);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype k = 0; k < before.size(); ++k)
        after << index(RowOfId(ids[static_cast<size_t>(k)]), before[k].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int ExamListModel::RowOfId(qint64 id) const {
    for (size_t k = 0; k < m_visible.size(); ++k)
        if (m_rows[static_cast<size_t>(m_visible[k])].id == id) return static_cast<int>(k);
    return -1;
}

std::vector<qint64> ExamListModel::VisibleIds() const {
    std::vector<qint64> ids;
    ids.reserve(m_visible.size());
    for (int i : m_visible) ids.push_back(m_rows[static_cast<size_t>(i)].id);
    return ids;
}

int ExamListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_visible.size());
}

int ExamListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ExamListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const ExamListRow& r = RowAt(index.row());
    const bool complete = r.status == archive::ExamStatus::Complete;
    switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
                case DateColumn: return DateTimeText(r.identifiedAt);
                case CodeColumn: return r.code;
                case NameColumn: return r.name;
                case StatusColumn:
                    // Only a completed examination is a retest.
                    return r.retest ? QStringLiteral("повторное") : archive::StatusText(r.status);
                case ScoreColumn:
                    if (r.answered < 0) return QString();
                    if (!OutcomesShown(r.status)) return QStringLiteral("отвечено %1").arg(r.answered);
                    return QStringLiteral("%1 из %2").arg(r.correct).arg(r.answered);
                case MeanColumn:
                    return r.meanSeconds ? m_locale.toString(*r.meanSeconds, 'f', 2) : QString();
                case NumberColumn: return QString::number(r.id);
                case StationColumn: return r.station;
                default: return {};
            }
        case Qt::TextAlignmentRole:
            if (index.column() >= ScoreColumn && index.column() <= NumberColumn)
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::ForegroundRole:
            // What an unfinished examination recorded is not a result: shown, but greyed.
            if (!complete && (index.column() == ScoreColumn || index.column() == MeanColumn))
                return QColor(Qt::darkGray);
            return {};
        case Qt::ToolTipRole:
            if (r.retest && index.column() == StatusColumn)
                return QStringLiteral("Завершено. Повторное обследование кода %1: в нормы не входит "
                                      "(входит первое завершённое), его балл завышен практикой").arg(r.code);
            if (!complete && (index.column() == ScoreColumn || index.column() == MeanColumn))
                return r.status == archive::ExamStatus::Interrupted
                           ? QStringLiteral("Обследование не завершено: по ответам, записанным до прерывания")
                           : QStringLiteral("Обследование идёт: ответы, записанные к этой минуте; "
                                            "верные будут видны после его окончания");
            return {};
        case IdRole: return r.id;
        default: return {};
    }
}

QVariant ExamListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case DateColumn: return QStringLiteral("Дата и время");
        case CodeColumn: return QStringLiteral("Код");
        case NameColumn: return QStringLiteral("Имя");
        case StatusColumn: return QStringLiteral("Состояние");
        case ScoreColumn: return QStringLiteral("Верно из ответов");
        case MeanColumn: return QStringLiteral("Tcp, сек");
        case NumberColumn: return QStringLiteral("№");
        case StationColumn: return QStringLiteral("Станция");
        default: return {};
    }
}

}  // namespace results

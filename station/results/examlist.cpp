#include "examlist.h"

#include <QAtomicInt>
#include <QColor>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <unordered_map>

#include "exam/norms.h"
#include "exam/outcome.h"
#include "station/regional/regional.h"

namespace results {

namespace {

QString NewConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("orvid-results-list-%1").arg(counter.fetchAndAddRelaxed(1));
}

QString ErrorText(const QSqlError& error) {
    QString text = error.databaseText();
    if (text.isEmpty()) text = error.driverText();
    return text.isEmpty() ? QStringLiteral("неизвестная ошибка") : text;
}

// The archive keeps wall-clock readings as "yyyy-MM-ddTHH:mm:ss.zzz" without a zone. Read by
// hand: ten thousand of them through QDate/QTime::fromString cost more than the query.
QDateTime TimeFromText(const QString& text) {
    const auto number = [&text](qsizetype at, qsizetype digits, bool* ok) {
        int value = 0;
        for (qsizetype i = at; i < at + digits; ++i) {
            const int d = i < text.size() ? text[i].digitValue() : -1;
            if (d < 0) *ok = false;
            value = value * 10 + std::max(d, 0);
        }
        return value;
    };
    bool ok = text.size() >= 19 && text[4] == u'-' && text[7] == u'-' && text[10] == u'T' &&
              text[13] == u':' && text[16] == u':';
    const QDate date(number(0, 4, &ok), number(5, 2, &ok), number(8, 2, &ok));
    const int ms = text.size() >= 23 && text[19] == u'.' ? number(20, 3, &ok) : 0;
    const QTime time(number(11, 2, &ok), number(14, 2, &ok), number(17, 2, &ok), ms);
    if (!ok || !date.isValid() || !time.isValid())
        return archive::WallTime(QDate::fromString(text.left(10), Qt::ISODate),
                                 QTime::fromString(text.mid(11), Qt::ISODateWithMs));
    return archive::WallTime(date, time);
}

// Reads in one snapshot; the connection is read-only, so a station writing beside it is never
// held up by more than the reading of one snapshot.
QString ReadRows(QSqlDatabase& db, std::vector<ExamListRow>& rows) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                               "name = 'examination'")) ||
        !q.next())
        return ErrorText(q.lastError());
    if (q.value(0).toInt() == 0) {
        q.finish();
        if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !q.next())
            return ErrorText(q.lastError());
        return q.value(0).toInt() == 0 ? QString() : QStringLiteral("это не база результатов");
    }
    q.finish();
    if (!q.exec(QStringLiteral("SELECT id, code, name, identified_at, status, correct, answered, "
                               "mean_seconds FROM examination ORDER BY id DESC")))
        return ErrorText(q.lastError());
    std::unordered_map<qint64, size_t> unscored;
    while (q.next()) {
        ExamListRow r;
        r.id = q.value(0).toLongLong();
        r.code = q.value(1).toString();
        r.name = q.value(2).toString();
        r.identifiedAt = TimeFromText(q.value(3).toString());
        r.sortTime = r.identifiedAt.toMSecsSinceEpoch();
        r.status = archive::StatusFromKey(q.value(4).toString())
                       .value_or(archive::ExamStatus::Interrupted);
        if (!q.value(5).isNull() && r.status == archive::ExamStatus::Complete) {
            r.correct = q.value(5).toInt();
            r.answered = q.value(6).toInt();
            if (r.answered > 0) r.meanSeconds = q.value(7).toDouble();
        } else {
            unscored.emplace(r.id, rows.size());
        }
        r.codeKey = r.code.toCaseFolded();
        r.nameKey = r.name.toCaseFolded();
        rows.push_back(std::move(r));
    }
    if (q.lastError().isValid()) return ErrorText(q.lastError());
    q.finish();
    if (unscored.empty()) return {};
    // Examinations without a stored score: what their recorded tasks give so far.
    static const QString unscoredTotals =
        QStringLiteral("SELECT t.examination_id, sum(%1), sum(%2), avg(CASE WHEN %2 THEN t.seconds END) "
                       "FROM task_result t JOIN examination e ON e.id = t.examination_id "
                       "WHERE e.status <> 'complete' OR e.correct IS NULL GROUP BY t.examination_id")
            .arg(QString::fromStdString(exam::RightSql("t.answer", "t.answer_key")),
                 QString::fromStdString(exam::AnsweredSql("t.answer", "t.answer_key")));
    if (!q.exec(unscoredTotals))
        return ErrorText(q.lastError());
    while (q.next()) {
        const auto found = unscored.find(q.value(0).toLongLong());
        if (found == unscored.end()) continue;
        ExamListRow& r = rows[found->second];
        r.correct = q.value(1).toInt();
        r.answered = q.value(2).toInt();
        if (!q.value(3).isNull()) r.meanSeconds = q.value(3).toDouble();
    }
    if (q.lastError().isValid()) return ErrorText(q.lastError());
    return {};
}

}  // namespace

QString ReadExamList(const QString& path, std::vector<ExamListRow>& rows) {
    rows.clear();
    const QFileInfo info(path);
    if (!info.exists()) return {};
    if (info.isDir()) return QStringLiteral("на этом месте папка, а не файл базы");
    const QString connection = NewConnectionName();
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=1000;QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            error = ErrorText(db.lastError());
        } else {
            // Mapped rather than read page by page: the list scans the whole examination table.
            QSqlQuery(db).exec(QStringLiteral("PRAGMA mmap_size=268435456"));
            if (!db.transaction()) error = ErrorText(db.lastError());
            if (error.isEmpty()) error = ReadRows(db, rows);
            db.rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (!error.isEmpty()) rows.clear();
    return error;
}

ExamListRow ListRowOf(const archive::ExamRecord& record) {
    ExamListRow r;
    r.id = record.id;
    r.code = record.code;
    r.name = record.name;
    r.identifiedAt = record.identifiedAt;
    r.sortTime = r.identifiedAt.toMSecsSinceEpoch();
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
    r.codeKey = r.code.toCaseFolded();
    r.nameKey = r.name.toCaseFolded();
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

void ExamListModel::SetRows(std::vector<ExamListRow> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    std::vector<exam::GroupCandidate> candidates;
    candidates.reserve(m_rows.size());
    for (const ExamListRow& r : m_rows)
        candidates.push_back({r.code.toStdString(), r.sortTime, r.id, r.status == archive::ExamStatus::Complete});
    const std::vector<exam::GroupRole> roles = exam::AssignGroupRoles(candidates);
    for (std::size_t i = 0; i < m_rows.size(); ++i) m_rows[i].retest = roles[i] == exam::GroupRole::Retest;
    m_order.resize(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i) m_order[i] = static_cast<int>(i);
    Reorder();
    m_visible.clear();
    for (int i : m_order)
        if (Accepts(m_rows[static_cast<size_t>(i)])) m_visible.push_back(i);
    endResetModel();
}

void ExamListModel::SetFilterText(const QString& text) {
    const QString folded = text.trimmed().toCaseFolded();
    if (folded == m_filter) return;
    m_filter = folded;
    Refilter();
}

void ExamListModel::SetDateRange(const QDate& from, const QDate& to) {
    if (from == m_from && to == m_to) return;
    m_from = from;
    m_to = to;
    Refilter();
}

bool ExamListModel::Accepts(const ExamListRow& row) const {
    if (m_from.isValid() && row.identifiedAt.date() < m_from) return false;
    if (m_to.isValid() && row.identifiedAt.date() > m_to) return false;
    return m_filter.isEmpty() || row.codeKey.contains(m_filter) || row.nameKey.contains(m_filter) ||
           row.stationKey.contains(m_filter);
}

void ExamListModel::Refilter() {
    beginResetModel();
    m_visible.clear();
    for (int i : m_order)
        if (Accepts(m_rows[static_cast<size_t>(i)])) m_visible.push_back(i);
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
                    return r.answered < 0 ? QString()
                                          : QStringLiteral("%1 из %2").arg(r.correct).arg(r.answered);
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
                return QStringLiteral("Обследование не завершено: по ответам, записанным до %1")
                    .arg(r.status == archive::ExamStatus::Interrupted ? QStringLiteral("прерывания")
                                                                       : QStringLiteral("этой минуты"));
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

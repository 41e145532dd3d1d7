#include "statsview.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "background.h"
#include "datebound.h"
#include "examlist.h"
#include "resultswindow.h"
#include "station/central/centralstats.h"

namespace results {

namespace {

// The centre is asked this long after the last change of the narrowing: typing a name asks once.
constexpr int CentreAfterMs = 250;

const QColor Bar(70, 110, 170);
const QColor Chosen(214, 112, 0);
const QColor Marked(190, 40, 40);
const QColor Grid(220, 220, 220);

}  // namespace

// ---------------------------------------------------------------------------------------------

NormGroup::NormGroup(QString centralConnection, QObject* parent)
    : QObject(parent), m_central(std::move(centralConnection)) {
    m_settled = new QTimer(this);
    m_settled->setSingleShot(true);
    m_settled->setInterval(CentreAfterMs);
    connect(m_settled, &QTimer::timeout, this, &NormGroup::AskCentre);
}

NormGroup::~NormGroup() = default;

void NormGroup::ExpectLocal() {
    m_localPending = true;
    if (!m_allStations) m_ready = false;
}

void NormGroup::SetLocal(std::shared_ptr<const LocalGroup> exams, const QString& error) {
    m_localPending = false;
    m_local = std::move(exams);
    m_counted.clear();
    m_countingAside = false;
    m_error = error;
    if (!m_allStations) RecountSoon();
}

void NormGroup::RecountSoon() {
    if (m_recountPosted) return;
    m_recountPosted = true;
    // A posted call rather than a timer: it runs before the window's pending paint (a low
    // priority event), so that a keystroke's list and its norms are drawn in one frame.
    QMetaObject::invokeMethod(this, [this] {
        m_recountPosted = false;
        Recompute();
    }, Qt::QueuedConnection);
}

bool NormGroup::Recounting() const {
    return !m_allStations && m_local && !m_localPending &&
           (m_recountPosted || (m_countingAside && m_asideFor == m_narrowing));
}

void NormGroup::Narrow(bool allStations, std::vector<qint64> visible, GroupFilter filter) {
    m_allStations = allStations;
    m_visible = std::move(visible);
    m_filter = std::move(filter);
    m_ready = false;
    ++m_narrowing;
    if (allStations) {
        ++m_centralRequest;
        m_settled->start();
    } else {
        RecountSoon();
    }
}

const NormGroup::Counted& NormGroup::Keep(Counted counted) {
    // Counted twice when the list came back to a narrowing still being counted off the UI thread.
    const auto kept = std::find_if(m_counted.begin(), m_counted.end(),
                                   [&](const Counted& c) { return c.ids == counted.ids; });
    if (kept != m_counted.end()) {
        std::rotate(m_counted.begin(), kept, kept + 1);
        return m_counted.front();
    }
    m_counted.push_front(std::move(counted));
    ++m_countings;
    if (m_counted.size() > KeptCounts) m_counted.pop_back();
    return m_counted.front();
}

void NormGroup::Recompute() {
    m_countingAside = false;
    if (m_allStations || m_localPending || !m_local) return;
    const auto kept = std::find_if(m_counted.begin(), m_counted.end(),
                                   [this](const Counted& c) { return c.ids == m_visible; });
    if (kept != m_counted.end()) {
        std::rotate(m_counted.begin(), kept, kept + 1);
        Publish(m_counted.front());
    } else if (m_visible.size() >= CountAsideFrom) {
        // Thousands of examinations are counted on a thread of their own while the narrowed list
        // is drawn; the sentence shown stays until their figures are there.
        m_countingAside = true;
        m_asideFor = m_narrowing;
        InBackground(this, [local = m_local, ids = m_visible] {
            Counted c;
            c.ids = ids;
            c.statistics = exam::Analyse(local->Count(ids, &c.retests, &c.first, &c.last));
            return c;
        }, [this, local = m_local, narrowing = m_narrowing](Counted counted) {
            // Counted for an archive read again since: of no use.
            if (local != m_local) return;
            const Counted& figures = Keep(std::move(counted));
            // Unless the list has been narrowed again since, these are the figures to show.
            if (narrowing != m_narrowing || !m_countingAside || m_asideFor != narrowing) return;
            m_countingAside = false;
            Publish(figures);
        });
    } else {
        Counted c;
        c.ids = m_visible;
        c.statistics = exam::Analyse(m_local->Count(m_visible, &c.retests, &c.first, &c.last));
        Publish(Keep(std::move(c)));
    }
}

void NormGroup::Publish(const Counted& counted) {
    if (m_allStations || m_localPending || !m_local) return;
    m_statistics = counted.statistics;
    GroupDescription d;
    d.retests = counted.retests;
    d.first = counted.first;
    d.last = counted.last;
    d.examinees = m_statistics.examinees;
    d.search = m_filter.text;
    m_description = d;
    m_ready = true;
    emit Changed();
}

void NormGroup::AskCentre() {
    if (!m_allStations || m_central.isEmpty()) return;
    const quint64 request = m_centralRequest;
    struct CentralRead {
        central::CentralGroup group;
        QString error;
    };
    InBackground(this, [connection = m_central, filter = m_filter] {
        CentralRead read;
        read.error = central::ReadCentralGroup(connection, {filter.from, filter.to, filter.text}, read.group);
        return read;
    }, [this, request, search = m_filter.text](CentralRead read) {
        if (request != m_centralRequest || !m_allStations) return;
        m_error = read.error;
        m_statistics = exam::Analyse(read.group.counts);
        GroupDescription d;
        d.allStations = true;
        d.examinees = m_statistics.examinees;
        d.retests = read.group.retests;
        d.first = read.group.first;
        d.last = read.group.last;
        d.search = search;
        m_description = d;
        m_ready = true;
        emit Changed();
    });
}

QString PlacementText(const NormGroup& group, std::optional<int> rawScore, bool complete, bool retest,
                      const QLocale& locale) {
    if (!group.Error().isEmpty()) return NormsFailedText(group.Error());
    if (!group.Ready()) return QStringLiteral("Нормы вычисляются…");
    if (!rawScore) return {};
    return PlacementSentence(group.Statistics(), group.Description(), *rawScore, complete, retest, locale);
}

// ---------------------------------------------------------------------------------------------
// The distribution of raw scores.

class StatisticsView::Histogram final : public QWidget {
public:
    explicit Histogram(QWidget* parent) : QWidget(parent) {
        setMinimumSize(420, 190);
        setObjectName(QStringLiteral("ScoreHistogram"));
    }
    void Set(std::vector<std::int32_t> counts, std::optional<int> chosen) {
        m_counts = std::move(counts);
        m_chosen = chosen;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), Qt::white);
        QFont f = font();
        f.setPixelSize(11);
        p.setFont(f);
        const QFontMetrics m(f);
        const QRectF area = QRectF(rect()).adjusted(34, 22, -8, -m.height() - 22);
        p.setPen(Qt::black);
        p.drawText(QRectF(8, 2, width() - 16, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Распределение сырых баллов (число обследуемых)"));
        if (m_counts.empty()) return;
        // A scale of four equal steps of a round size.
        const int most = std::max(1, *std::max_element(m_counts.begin(), m_counts.end()));
        int step = 1;
        for (int round : {1, 2, 5, 10, 20, 25, 50, 100, 200, 250, 500, 1000, 2000, 5000}) {
            step = round;
            if (round * 4 >= most) break;
        }
        while (step * 4 < most) step *= 2;
        const int top = step * 4;
        const int bars = static_cast<int>(m_counts.size());
        const double w = area.width() / bars;
        p.setPen(Grid);
        for (int g = 0; g <= 4; ++g) {
            const double y = area.bottom() - area.height() * g / 4;
            p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
            p.setPen(Qt::darkGray);
            p.drawText(QRectF(0, y - 8, area.left() - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(step * g));
            p.setPen(Grid);
        }
        for (int s = 0; s < bars; ++s) {
            const double h = area.height() * m_counts[static_cast<std::size_t>(s)] / top;
            const QRectF bar(area.left() + s * w + w * 0.12, area.bottom() - h, w * 0.76, h);
            p.fillRect(bar, m_chosen == s ? Chosen : Bar);
            p.setPen(m_chosen == s ? Chosen : Qt::black);
            p.drawText(QRectF(area.left() + s * w, area.bottom() + 2, w, m.height()), Qt::AlignCenter, QString::number(s));
        }
        p.setPen(Qt::black);
        p.drawText(QRectF(area.left(), area.bottom() + m.height() + 4, area.width(), m.height()), Qt::AlignCenter,
                   QStringLiteral("верных ответов из 20"));
        if (m_chosen && *m_chosen >= 0 && *m_chosen < bars) {
            const double x = area.left() + (*m_chosen + 0.5) * w;
            const double h = area.height() * m_counts[static_cast<std::size_t>(*m_chosen)] / top;
            const double y = area.bottom() - h - 4;
            QPainterPath arrow;
            arrow.moveTo(x, y);
            arrow.lineTo(x - 5, y - 8);
            arrow.lineTo(x + 5, y - 8);
            arrow.closeSubpath();
            p.fillPath(arrow, Chosen);
            p.setPen(Chosen);
            const QString label = QStringLiteral("выбранный обследуемый");
            const double lw = m.horizontalAdvance(label) + 6;
            const double lx = std::clamp(x - lw / 2, area.left(), area.right() - lw);
            const QRectF box(lx, y - 9 - m.height(), lw, m.height());
            p.fillRect(box, QColor(255, 255, 255, 230));
            p.drawText(box, Qt::AlignCenter, label);
        }
    }

private:
    std::vector<std::int32_t> m_counts;
    std::optional<int> m_chosen;
};

// ---------------------------------------------------------------------------------------------
// p of each task in task order.

class StatisticsView::Difficulty final : public QWidget {
public:
    Difficulty(QLocale locale, QWidget* parent) : QWidget(parent), m_locale(std::move(locale)) {
        setMinimumSize(420, 170);
        setObjectName(QStringLiteral("DifficultyChart"));
    }
    void Set(const exam::GroupStatistics& s) {
        m_p.clear();
        m_marked.clear();
        if (s.examinees > 0)
            for (int k = 1; k <= s.tasks; ++k) {
                m_p.push_back(s.items[static_cast<std::size_t>(k)].p);
                m_marked.push_back(s.items[static_cast<std::size_t>(k)].Marked());
            }
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), Qt::white);
        QFont f = font();
        f.setPixelSize(11);
        p.setFont(f);
        const QFontMetrics m(f);
        p.setPen(Qt::black);
        p.drawText(QRectF(8, 2, width() - 16, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Доля решивших (p) по порядку заданий"));
        const QRectF area = QRectF(rect()).adjusted(34, 22, -8, -m.height() - 8);
        for (double level : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            const double y = area.bottom() - area.height() * level;
            p.setPen(Grid);
            p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
            p.setPen(Qt::darkGray);
            p.drawText(QRectF(0, y - 8, area.left() - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
                       m_locale.toString(level, 'f', 2));
        }
        // The limits of the marks.
        QPen limit(Marked, 1, Qt::DashLine);
        p.setPen(limit);
        for (double level : {exam::TooHardBelow, exam::TooEasyAbove}) {
            const double y = area.bottom() - area.height() * level;
            p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        }
        if (m_p.empty()) return;
        const double w = area.width() / static_cast<double>(m_p.size());
        QPolygonF line;
        for (std::size_t k = 0; k < m_p.size(); ++k) {
            const QPointF point(area.left() + (static_cast<double>(k) + 0.5) * w, area.bottom() - area.height() * m_p[k]);
            line << point;
            p.setPen(Qt::black);
            p.drawText(QRectF(area.left() + static_cast<double>(k) * w, area.bottom() + 2, w, m.height()),
                       Qt::AlignCenter, QString::number(k + 1));
        }
        p.setPen(QPen(Bar, 1.5));
        p.drawPolyline(line);
        for (std::size_t k = 0; k < m_p.size(); ++k) {
            p.setPen(Qt::NoPen);
            p.setBrush(m_marked[k] ? Marked : Bar);
            p.drawEllipse(line[static_cast<int>(k)], 3.5, 3.5);
        }
    }

private:
    QLocale m_locale;
    std::vector<double> m_p;
    std::vector<bool> m_marked;
};

// ---------------------------------------------------------------------------------------------

StatisticsView::StatisticsView(QLocale locale, QWidget* parent) : QWidget(parent), m_locale(std::move(locale)) {
    setObjectName(QStringLiteral("StatisticsView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* inner = new QWidget(scroll);
    scroll->setWidget(inner);
    auto* grid = new QGridLayout(inner);
    grid->setContentsMargins(4, 4, 4, 4);

    m_heading = new QLabel(inner);
    m_heading->setObjectName(QStringLiteral("StatisticsGroup"));
    m_heading->setWordWrap(true);
    m_heading->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);
    grid->addWidget(m_heading, 0, 0, 1, 2);

    m_summary = new QLabel(inner);
    m_summary->setObjectName(QStringLiteral("StatisticsSummary"));
    m_summary->setWordWrap(true);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(m_summary, 1, 0, 1, 2);

    m_histogram = new Histogram(inner);
    m_difficulty = new Difficulty(m_locale, inner);
    grid->addWidget(m_histogram, 2, 0);
    grid->addWidget(m_difficulty, 3, 0);

    m_tasks = new QTableWidget(0, 7, inner);
    m_tasks->setObjectName(QStringLiteral("TaskTable"));
    m_tasks->setHorizontalHeaderLabels({QStringLiteral("Задание"), QStringLiteral("p"), QStringLiteral("Ответили"),
                                        QStringLiteral("Tср, с"), QStringLiteral("Tмед, с"), QStringLiteral("r"),
                                        QStringLiteral("Отметки")});
    m_tasks->verticalHeader()->hide();
    m_tasks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tasks->setSelectionMode(QAbstractItemView::NoSelection);
    m_tasks->horizontalHeader()->setStretchLastSection(true);
    m_tasks->verticalHeader()->setDefaultSectionSize(m_tasks->fontMetrics().height() + 4);
    m_tasks->setMinimumWidth(560);
    grid->addWidget(m_tasks, 2, 1, 2, 1);

    auto* legend = new QLabel(inner);
    legend->setObjectName(QStringLiteral("StatisticsLegend"));
    legend->setWordWrap(true);
    legend->setText(QStringLiteral(
        "<b>Как читать.</b> Группа для норм — обследования списка, как он отобран, каждый код один раз, "
        "по первому завершённому обследованию; повторные (завышены практикой) и прерванные не входят. "
        "<b>ПР</b> (процентильный ранг) — какой процент группы набрал меньше (и половина набравших столько же). "
        "<b>Стэнайн</b> — ступень от 1 до 9 по ПР (4-7-12-17-20-17-12-7-4 %), 5 — середина. "
        "<b>T</b> — нормализованный балл со средним 50 и отклонением 10. "
        "<b>SD</b> — разброс баллов; <b>KR-20</b> — надёжность теста (от 0 до 1, хорошо выше 0,7); "
        "<b>SEM</b> — на сколько баллов результат может отличаться от истинного. "
        "<b>p</b> — доля решивших задание: чем меньше, тем задание труднее; к концу теста задания должны становиться труднее. "
        "<b>Ответили</b> — доля давших любой ответ; <b>Tср</b>, <b>Tмед</b> — среднее и медиана секунд у ответивших. "
        "<b>r</b> — насколько решение задания согласуется с остальными 19 заданиями; ниже 0,2 — задание плохо "
        "отличает сильных от слабых. Отмечены задания, которые решают почти все (p выше 0,95), почти никто "
        "(p ниже 0,05) или с r ниже 0,2. Меньше 30 обследований — норм нет."));
    grid->addWidget(legend, 4, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
}

StatisticsView::~StatisticsView() = default;

QString StatisticsView::Summary() const {
    Fill();
    return m_heading->text() + u'\n' + m_summary->text();
}

QTableWidget* StatisticsView::Tasks() const {
    Fill();
    return m_tasks;
}

void StatisticsView::showEvent(QShowEvent* event) {
    Fill();
    QWidget::showEvent(event);
}

void StatisticsView::Show(const NormGroup& group, std::optional<int> chosen) {
    m_group = &group;
    m_chosen = chosen;
    m_stale = true;
    if (isVisible()) Fill();
}

void StatisticsView::Fill() const {
    if (!m_stale || !m_group) return;
    m_stale = false;
    const NormGroup& group = *m_group;
    const std::optional<int> chosen = m_chosen;
    const exam::GroupStatistics& s = group.Statistics();
    const GroupDescription& d = group.Description();
    if (!group.Error().isEmpty()) {
        m_heading->setText(QStringLiteral("Статистика не вычислена: %1.").arg(group.Error()));
        m_summary->clear();
        m_histogram->Set({}, std::nullopt);
        m_difficulty->Set(exam::GroupStatistics{});
        m_tasks->setRowCount(0);
        return;
    }
    if (!group.Ready()) {
        m_heading->setText(QStringLiteral("Статистика вычисляется…"));
        return;
    }
    m_heading->setText(QStringLiteral("Статистика ") + GroupText(d, m_locale) +
                       (d.retests > 0 ? QStringLiteral(" (повторных не учтено: %1)").arg(d.retests) : QString()));
    const auto number = [&](const std::optional<double>& v, int decimals) {
        return v ? Decimal(*v, decimals, m_locale) : QStringLiteral("—");
    };
    QString summary;
    if (s.examinees == 0) {
        summary = QStringLiteral("В группе нет завершённых обследований.");
    } else {
        summary = QStringLiteral("N = %1 · среднее %2 · SD %3 · медиана %4 · KR-20 %5 · SEM %6")
                      .arg(s.examinees)
                      .arg(number(s.mean, 2), number(s.sd, 2), number(s.median, 1), number(s.kr20, 2), number(s.sem, 2));
        if (s.AllEqual())
            summary += QStringLiteral("<br>Все набрали одинаковый балл: разброса нет, поэтому надёжность, SEM и "
                                      "корреляции заданий не вычисляются.");
        else if (s.examinees < 2)
            summary += QStringLiteral("<br>Одного обследования мало для разброса и надёжности.");
        if (!s.EnoughForNorms())
            summary += QStringLiteral("<br><span style='color:#8e1b1b'>Для норм слишком мало обследований "
                                      "(%1, нужно не меньше %2): ПР, стэнайны и T не вычисляются.</span>")
                           .arg(s.examinees)
                           .arg(exam::MinNormGroup);
    }
    m_summary->setText(summary);
    m_histogram->Set(s.examinees > 0 ? s.distribution : std::vector<std::int32_t>{}, chosen);
    m_difficulty->Set(s);

    m_tasks->setRowCount(s.examinees > 0 ? s.tasks : 0);
    if (s.examinees == 0) return;
    for (int k = 1; k <= s.tasks; ++k) {
        const exam::TaskAnalysis& t = s.items[static_cast<std::size_t>(k)];
        const QStringList cells = {QString::number(k),
                                   Decimal(t.p, 2, m_locale),
                                   Decimal(t.answeredShare, 2, m_locale),
                                   number(t.meanSeconds, 1),
                                   number(t.medianSeconds, 1),
                                   t.itemTotal ? Decimal(*t.itemTotal, 2, m_locale) : QStringLiteral("—"),
                                   MarksText(t)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(c == 6 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
            if (t.Marked()) item->setForeground(Marked);
            if (c == 5 && !t.itemTotal) item->setToolTip(CorrelationText(t, m_locale));
            m_tasks->setItem(k - 1, c, item);
        }
    }
    m_tasks->resizeColumnsToContents();
}

// ---------------------------------------------------------------------------------------------

NormsPanel* NormsPanel::Attach(ResultsWindow* window, const QString& centralConnection, const QLocale& locale) {
    return new NormsPanel(window, centralConnection, locale);
}

NormsPanel::NormsPanel(ResultsWindow* window, const QString& centralConnection, const QLocale& locale)
    : QObject(window), m_window(window), m_locale(locale) {
    setObjectName(QStringLiteral("Norms"));
    m_group = new NormGroup(centralConnection, this);
    m_view = new StatisticsView(locale);

    // The examination's part of the window becomes the first tab, with the placement above it.
    auto* split = qobject_cast<QSplitter*>(window->List()->parentWidget());
    if (split && split->count() >= 2) {
        auto* tabs = new QTabWidget;
        tabs->setObjectName(QStringLiteral("DetailTabs"));
        QWidget* detail = split->replaceWidget(1, tabs);
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 2, 0, 0);
        m_placement = new QLabel(page);
        m_placement->setObjectName(QStringLiteral("Placement"));
        m_placement->setWordWrap(true);
        m_placement->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_placement->setStyleSheet(QStringLiteral("QLabel { background: #eef3fa; border: 1px solid #c9d6ea; padding: 4px; }"));
        layout->addWidget(m_placement);
        layout->addWidget(detail, 1);
        tabs->addTab(page, QStringLiteral("Обследование"));
        tabs->addTab(m_view, QStringLiteral("Статистика"));
    }
    if (auto* actions = window->findChild<QToolBar*>(QStringLiteral("Actions"))) {
        m_export = actions->addAction(QStringLiteral("Экспорт статистики…"), this, &NormsPanel::AskExport);
        m_export->setToolTip(QStringLiteral("Таблица заданий и перевод сырого балла в ПР, стэнайн и T "
                                            "по группе списка, как он отобран, в CSV"));
        m_export->setEnabled(false);
    }

    connect(window, &ResultsWindow::ListRead, this, [this] {
        if (m_window->CurrentScope() == ResultsWindow::Scope::ThisStation) m_group->ExpectLocal();
        Narrowed();
    });
    connect(window->Source(), &ExamSource::GroupRead, this, [this](const QString& error) {
        m_group->SetLocal(m_window->Source()->TakeGroup(), error);
    });
    connect(window->Model(), &QAbstractItemModel::modelReset, this, &NormsPanel::Narrowed);
    connect(window, &ResultsWindow::ExamShown, this, &NormsPanel::Update);
    connect(m_group, &NormGroup::Changed, this, &NormsPanel::Update);
    Narrowed();
}

void NormsPanel::Narrowed() {
    GroupFilter filter;
    const auto bound = [](const DateBoundEdit* edit) { return edit ? edit->Date() : QDate(); };
    filter.from = bound(m_window->findChild<DateBoundEdit*>(QStringLiteral("DateFrom")));
    filter.to = bound(m_window->findChild<DateBoundEdit*>(QStringLiteral("DateTo")));
    if (const auto* text = m_window->findChild<QLineEdit*>(QStringLiteral("Filter"))) filter.text = text->text().trimmed();
    m_group->Narrow(m_window->CurrentScope() == ResultsWindow::Scope::AllStations, m_window->Model()->VisibleIds(),
                    filter);
    // A count of this station's examinations follows in this turn: what is shown stays until then,
    // so that the window is laid out once per keystroke, not once for "вычисляются" and once more.
    if (!m_group->Recounting()) Update();
}

QString NormsPanel::Placement() const {
    const std::optional<archive::ExamRecord>& shown = m_window->Shown();
    if (!shown) return {};
    bool retest = false;
    for (const ExamListRow& row : m_window->Model()->AllRows())
        if (row.id == shown->id) retest = row.retest;
    const bool complete = shown->status == archive::ExamStatus::Complete;
    return PlacementText(*m_group, exam::RawScore(shown->tasks), complete, retest, m_locale);
}

void NormsPanel::Update() {
    const std::optional<archive::ExamRecord>& shown = m_window->Shown();
    std::optional<int> chosen;
    if (shown && shown->status == archive::ExamStatus::Complete) chosen = exam::RawScore(shown->tasks);
    if (m_placement) {
        const QString text = Placement();
        m_placement->setText(text);
        m_placement->setVisible(!text.isEmpty());
        // A sentence of another length moves the report below it. The page, its tabs and the
        // splitter each pass the new height up by a posted request: laid out now, not at the next
        // turn of the event loop, the window draws the change in one frame instead of two.
        for (int pass = 0; pass < 3; ++pass) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    m_view->Show(*m_group, chosen);
    if (m_export) m_export->setEnabled(m_group->Ready() && m_group->Error().isEmpty());
}

QString NormsPanel::ExportStatistics(const QString& path) const {
    if (!m_group->Ready()) return QStringLiteral("статистика ещё вычисляется");
    if (!m_group->Error().isEmpty()) return m_group->Error();
    return WriteStatisticsCsv(path, m_group->Statistics(), m_group->Description(), m_locale);
}

void NormsPanel::AskExport() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = QFileDialog::getSaveFileName(
        m_window, QStringLiteral("Экспорт статистики в CSV"), QDir(folder).filePath(QStringLiteral("ORVID-Figure_нормы.csv")),
        QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty()) return;
    if (const QString error = ExportStatistics(path); !error.isEmpty())
        QMessageBox::warning(m_window, m_window->windowTitle(),
                             QStringLiteral("Не удалось записать «%1»: %2.").arg(QDir::toNativeSeparators(path), error));
    else
        m_window->statusBar()->showMessage(
            QStringLiteral("Статистика записана: %1").arg(QDir::toNativeSeparators(path)), 8000);
}

QString NormsPlacement(const ResultsWindow* window) {
    const auto* panel = window->findChild<const NormsPanel*>(QStringLiteral("Norms"));
    return panel ? panel->Placement() : QString();
}

}  // namespace results

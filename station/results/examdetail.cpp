#include "examdetail.h"

#include <QEvent>
#include <QPainter>
#include <QSplitter>
#include <QVBoxLayout>

#include "charts.h"
#include "elidedlabel.h"
#include "reportpage.h"
#include "reportpane.h"

namespace results {

ChartView::ChartView(Kind kind, QWidget* parent) : QWidget(parent), m_kind(kind) {
    setMinimumSize(360, 200);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ChartView::SetRecord(const archive::ExamRecord* record) {
    m_record = record;
    m_drawing = QPixmap();
    update();
}

void ChartView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::StyleChange)
        m_drawing = QPixmap();
    QWidget::changeEvent(event);
}

void ChartView::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_drawing.isNull() || m_drawing.size() != pixels || m_drawing.devicePixelRatio() != ratio) {
        m_drawing = QPixmap(pixels);
        m_drawing.setDevicePixelRatio(ratio);
        m_drawing.fill(Qt::white);
        if (m_record) {
            QPainter p(&m_drawing);
            QFont font = this->font();
            font.setPixelSize(12);
            const QRectF area = QRectF(rect()).adjusted(8, 6, -8, -4);
            if (m_kind == Kind::TaskTimes)
                PaintTaskTimes(p, area, font, *m_record);
            else
                PaintPath(p, area, font, *m_record);
        }
        ++m_drawn;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_drawing);
}

// ---------------------------------------------------------------------------------------------

ExamDetailView::ExamDetailView(QLocale locale, int width, QWidget* parent)
    : QWidget(parent), m_locale(std::move(locale)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    m_heading = new ElidedLabel(this);
    m_heading->setObjectName(QStringLiteral("Heading"));
    QFont headingFont = m_heading->font();
    headingFont.setBold(true);
    m_heading->setFont(headingFont);
    m_heading->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_heading);

    auto* sides = new QSplitter(Qt::Horizontal, this);
    m_report = new ReportPane(m_locale, sides);
    auto* charts = new QWidget(sides);
    auto* chartsLayout = new QVBoxLayout(charts);
    chartsLayout->setContentsMargins(0, 0, 0, 0);
    chartsLayout->setSpacing(4);
    m_times = new ChartView(ChartView::Kind::TaskTimes, charts);
    m_times->setObjectName(QStringLiteral("TaskTimesChart"));
    m_pathChart = new ChartView(ChartView::Kind::Path, charts);
    m_pathChart->setObjectName(QStringLiteral("PathChart"));
    chartsLayout->addWidget(m_times);
    chartsLayout->addWidget(m_pathChart);
    sides->addWidget(m_report);
    sides->addWidget(charts);
    // The report as wide as its usual lines, the charts the rest (sizes grow in proportion).
    const int reportWidth = m_report->sizeHint().width();
    sides->setSizes({reportWidth, width - 24 - reportWidth});
    layout->addWidget(sides, 1);
}

void ExamDetailView::ShowExam(const archive::ExamRecord& r, const QString& station) {
    m_times->SetRecord(&r);
    m_pathChart->SetRecord(&r);
    QString heading = QStringLiteral("№ %1 · %2, код %3 · %4 · %5")
                          .arg(r.id)
                          .arg(r.name, r.code, IdentifiedText(r, m_locale), archive::StatusText(r.status));
    if (!station.isEmpty()) heading += QStringLiteral(" · станция «%1»").arg(station);
    m_heading->setText(heading);
    m_report->SetRecord(&r);
}

void ExamDetailView::ShowNothing(const QString& heading) {
    m_times->SetRecord(nullptr);
    m_pathChart->SetRecord(nullptr);
    m_heading->setText(heading);
    m_report->SetRecord(nullptr);
}

void ExamDetailView::SetHeading(const QString& heading) { m_heading->setText(heading); }

QString ExamDetailView::Heading() const { return m_heading->text(); }

}  // namespace results

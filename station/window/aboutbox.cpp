#include "aboutbox.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "application.h"
#include "content/content.h"
#include "fonts.h"
#include "mainform.h"
#include "widgets.h"
#include "windowplatform.h"

namespace station {

TAboutBox::TAboutBox(TForm1& form1)
    : QDialog(&form1, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_form1(form1) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QString::fromUtf8("О программе"));
    setWindowIcon(QPixmap::fromImage(StationIcon()));
    setModal(false);
    setFont(DesignFont(Face::MsSansSerif, 11));
    setFixedSize(ClientWidth, ClientHeight);

    auto* panel = new BevelPanel(this);
    panel->setObjectName(QStringLiteral("Panel2"));
    panel->setGeometry(8, 8, 281, 185);

    auto* title = new ShadowLabel(panel, QString::fromUtf8("ORVID-Фигуры"));
    title->setObjectName(QStringLiteral("WebLabel"));
    title->setGeometry(56, 10, 185, 15);
    title->setFont(DesignFont(Face::MsSansSerif, 11, true));

    auto* emblem = new QLabel(panel);
    emblem->setObjectName(QStringLiteral("AppIcon"));
    const QImage emblemImage = content::AboutEmblem();
    emblem->setPixmap(QPixmap::fromImage(emblemImage));
    emblem->setGeometry(12, 8, emblemImage.width(), emblemImage.height());

    auto makeLabel = [panel](const char* name, int left, int top, const QString& text) {
        auto* label = new QLabel(text, panel);
        label->setObjectName(QString::fromLatin1(name));
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->move(left, top);
        label->adjustSize();
        return label;
    };
    makeLabel("Label3", 53, 28,
              QString::fromUtf8("     Методика диагностики процессов\n"
                                "       пространственного мышления\n"
                                "(Корвинг, раздел VII, задания 117-136)"));
    // The program's one version, the same that --version prints.
    makeLabel("Label1", 13, 76, QStringLiteral(" Version " ORVID_VERSION));

    auto* bevel = new QFrame(panel);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    bevel->setGeometry(5, 120, 271, 2);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OKButton"));
    m_ok->setGeometry(111, 196, 75, 25);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, [this] { m_form1.AboutOk(); });

    form1.SetAboutBox(this);
}

void TAboutBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TAboutBox::showEvent(QShowEvent* event) {
    if (!m_placed) {
        m_placed = true;
        QScreen* screen = m_form1.screen() ? m_form1.screen() : this->screen();
        if (screen) move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(event);
    // Once the toolkit has described the frame to the window manager.
    QTimer::singleShot(0, this, [this] { m_form1.Platform().FixDialogBorder(*this); });
}

}  // namespace station

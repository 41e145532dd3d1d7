#include "application.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>

#include "content/content.h"
#include "errorbox.h"
#include "station/regional/translations.h"

namespace station {

namespace {

// The Windows look, with the password field showing each character as "*".
class StationStyle final : public QProxyStyle {
public:
    StationStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Windows"))) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

const QImage& StationIcon() {
    static const QImage icon = content::MainIcon();
    return icon;
}

void PrepareApplication(QApplication& app) {
    QApplication::setApplicationName(QString::fromLatin1(ApplicationTitle));
    auto* style = new StationStyle;
    QApplication::setStyle(style);
    QApplication::setPalette(style->standardPalette());
    QApplication::setWindowIcon(QPixmap::fromImage(StationIcon()));
    app.setQuitOnLastWindowClosed(true);
    LoadQtTranslations(app);
}

}  // namespace station

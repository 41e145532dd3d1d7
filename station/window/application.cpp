#include "application.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>
#include <QProxyStyle>
#include <QStyleFactory>

#include "content/content.h"
#include "errorbox.h"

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

void PrepareApplication(QApplication& app) {
    QApplication::setApplicationName(QString::fromLatin1(ApplicationTitle));
    auto* style = new StationStyle;
    QApplication::setStyle(style);
    QApplication::setPalette(style->standardPalette());
    QApplication::setWindowIcon(QPixmap::fromImage(content::MainIcon()));
    app.setQuitOnLastWindowClosed(true);
    LoadQtTranslations(app);
}

bool LoadQtTranslations(QCoreApplication& app) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ru"), folder)) {
        delete translator;
        std::fprintf(stderr, "%s\n",
                     QStringLiteral("Переводы Qt (qtbase_ru.qm) не найдены в «%1»: окна выбора файла и "
                                    "печати будут на английском.")
                         .arg(QDir::toNativeSeparators(folder))
                         .toLocal8Bit()
                         .constData());
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

}  // namespace station

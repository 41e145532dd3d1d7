#include "translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>

namespace station {

bool LoadQtTranslations(QCoreApplication& app) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ru"), folder)) {
        delete translator;
        // In UTF-8, as everything else the program writes (on Windows too).
        std::fprintf(stderr, "%s\n",
                     QStringLiteral("Переводы Qt (qtbase_ru.qm) не найдены в «%1»: стандартные кнопки и "
                                    "меню Qt будут на английском.")
                         .arg(QDir::toNativeSeparators(folder))
                         .toUtf8()
                         .constData());
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

}  // namespace station

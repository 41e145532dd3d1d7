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

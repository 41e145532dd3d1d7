#pragma once

class QCoreApplication;

namespace station {

// Qt's own texts (the file and print dialogs, the standard buttons) in Russian, as the rest of
// the station: qtbase_ru from Qt's translations folder (QLibraryInfo::TranslationsPath; the
// Windows build's qt.conf points it at the "translations" folder beside the program). Returns
// false, saying so on stderr, when they cannot be loaded: Qt's texts stay in English then.
bool LoadQtTranslations(QCoreApplication& app);

}  // namespace station

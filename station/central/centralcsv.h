#pragma once

#include <QLocale>
#include <QString>

#include <functional>

#include "centralstore.h"

namespace central {

// Writes the centre's examinations to a table for spreadsheets: the archive's columns with the
// station's name in front. Only those `wanted` accepts, all when it is empty. The file takes the
// place of the one at `path` only when it is written whole. Returns what went wrong, empty on
// success.
QString ExportCentralCsv(CentralStore& store, const QString& path, const QLocale& locale,
                         const std::function<bool(const CentralExam&)>& wanted = {},
                         int* rows = nullptr);

}  // namespace central

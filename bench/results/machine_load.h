// The machine's load beside a benchmark's figures: they grow with it.
#pragma once

#include <QFile>
#include <QString>
#include <QThread>

namespace benchload {

// The load average of the last minute and the number of processors.
inline QString LoadText() {
    QFile file(QStringLiteral("/proc/loadavg"));
    QString load = QStringLiteral("?");
    if (file.open(QIODevice::ReadOnly)) load = QString::fromLatin1(file.readAll()).section(u' ', 0, 0);
    return QStringLiteral("load %1 on %2 processors").arg(load).arg(QThread::idealThreadCount());
}

}  // namespace benchload

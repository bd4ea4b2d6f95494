/*
 * Works out, once per process, the folder a menu-started run works in, and makes it the working
 * folder.
 */
#include "ui/menu_start.h"

#include <QDir>
#include <QStandardPaths>

namespace dramolex::ui {

QString menuStartFolder()
{
    static const QString folder = [] {
        if (qEnvironmentVariable("DRAMOLEX_MENU_START") != QLatin1String("1")) return QString();
        QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (documents.isEmpty()) documents = QDir::homePath();
        const QString path = QDir(documents).filePath(QStringLiteral("dramolex"));
        // A folder that cannot be made or entered gives an empty answer, and the working folder
        // stays as it was.
        if (!QDir().mkpath(path) || !QDir::setCurrent(path)) return QString();
        return QDir::toNativeSeparators(path);
    }();
    return folder;
}

} // namespace dramolex::ui

#include "germanlocale.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace talvika {

bool useGermanLocale()
{
    const QLocale german(QLocale::German, QLocale::Germany);
    QLocale::setDefault(german);
    // Qt's own folder on Debian; beside the program where Qt is shipped with it (Windows).
    const QStringList folders{QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                              QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))};
    for (const QString& folder : folders) {
        auto* qt = new QTranslator(QCoreApplication::instance());
        if (qt->load(german, QStringLiteral("qtbase"), QStringLiteral("_"), folder) && QCoreApplication::installTranslator(qt))
            return true;
        delete qt;
    }
    return false;
}

} // namespace talvika

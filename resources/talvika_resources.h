#pragma once

// The pictures of the screens are compiled into the program by the
// talvika_resources library (resources/CMakeLists.txt). They are found under
// the resource prefix below, e.g. QIcon(QStringLiteral(":/bmps/neu.png")).
// Linking talvika_resources is all that is needed; no Q_INIT_RESOURCE call.

namespace talvika::resources {

// ":/bmps/"
const char *picturePrefix();

} // namespace talvika::resources

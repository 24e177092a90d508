#pragma once
// The program runs in German: Qt's own texts (standard buttons, file and input dialogs)
// come from its German translations, numbers and dates follow the German locale.

namespace talvika {

// Call once the application object exists. False when Qt's German translations are missing.
bool useGermanLocale();

} // namespace talvika

#pragma once
// Interface language: "fr" or "en" (every other code is "en"). The interface
// is written in French; English comes from the embedded translation.
// Interface thread only.

#include <QString>

#include <functional>

namespace vantorel {

// "fr" when the setting "interface/langue" is exactly "fr", else "en".
QString lireLangueInterface();

// Asks the language in a modal dialog when "interface/langue" is absent,
// stores the choice and installs it. False only when the user cancelled;
// then nothing is stored.
bool demanderLanguePremierLancement();

namespace langue {

// Installs the translators of `code` ("fr" exactly, else "en"): Qt's French
// texts for "fr", the application's English texts for "en". Sets the
// application property arlLangueInterface and the default locale in any case;
// false when the translation file did not load (nothing installed then).
bool installer(const QString& code);

// The live switch: a process-wide function given "fr" or "en". Empty until
// start-up installs it and after start-up empties it.
std::function<void(const QString&)>& gesteBascule();

// Asks the installed switch for "fr" when `code` is exactly "fr", else for
// "en"; false when none is installed.
bool demanderBascule(const QString& code);

} // namespace langue

} // namespace vantorel

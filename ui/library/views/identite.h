#pragma once
// The photographer's identity as import and export fill it in: default author
// and copyright from the settings. Interface thread.

#include <QString>

namespace vantorel::identite {

// "import/auteurDefaut", trimmed; empty when absent.
QString auteurParDefaut();
// "import/copyrightDefaut", trimmed, or "© <year> <author>" when only an
// author is set; empty when neither.
QString copyrightParDefaut();
// copyrightParDefaut, or "© <year> Votre nom" (translated) when it is empty.
QString indicationCopyright();

}  // namespace vantorel::identite

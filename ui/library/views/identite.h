#pragma once
// The photographer's identity as import and export fill it in: default author
// and copyright from the settings. Interface thread.

#include <QString>

#include <functional>

class QWidget;

namespace vantorel::identite {

// "import/auteurDefaut", trimmed; empty when absent.
QString auteurParDefaut();
// "import/copyrightDefaut", trimmed, or "© <year> <author>" when only an
// author is set; empty when neither.
QString copyrightParDefaut();
// copyrightParDefaut, or "© <year> Votre nom" (translated) when it is empty.
QString indicationCopyright();

// Stores both texts trimmed as the defaults (an empty copyright as empty).
void memoriserParDefaut(const QString& auteur, const QString& copyright);
// The modal "Identité du photographe" dialog; on "Enregistrer" with a name,
// the trimmed name and copyright in the outputs and true; else false, the
// outputs untouched.
bool demanderParDialogue(QWidget* parent, QString* auteur, QString* copyright);
// The asker of demanderUneFois: empty unless a test fills it; empty means
// demanderParDialogue.
std::function<bool(QWidget*, QString*, QString*)>& demandeurCourant();
// "identite/demandee": the one-time question was shown.
bool dejaDemandee();
// Asks the photographer's name once, when no author is stored and it was
// never asked; skipped (and not marked) on the "offscreen" platform with no
// asker. Marked as asked before asking. True when an identity was stored.
bool demanderUneFois(QWidget* parent);

}  // namespace vantorel::identite

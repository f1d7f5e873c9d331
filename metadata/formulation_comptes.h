#pragma once
// Counts and agreements in French or English, chosen at run time from the
// application property arlLangueInterface ("en" is English; anything else,
// or no application, is French). Qt Core only, so that every library from
// this one up words its counts the same way. Any thread that may read the
// application's properties (in practice the interface thread and workers
// started after the application).

#include <QString>

namespace vantorel {

// The word in the form that agrees with n: French plural from 2 up, English
// for every n but 1; a few irregular forms of each language.
QString accorderPluriel(int n, const QString& mot);
// "3 photos", "1 photo", "0 photo" (French) or "0 photos" (English).
QString compteEtNom(int n, const QString& nom);
// English adjectives never agree; French ones take the noun's rules.
QString accorderAdjectif(int n, const QString& adjectif);
// "3 photos sélectionnées" in French, "3 selected photos" in English.
QString compteNomEtAdjectif(int n, const QString& nom, const QString& adjectif);
// The percent sign as the language writes it after a number: "%" in English,
// a no-break space and "%" otherwise.
QString suffixePourcentage();
// "58 %" (no-break space) in French, "58%" in English.
QString textePourcentage(int n);

}  // namespace vantorel

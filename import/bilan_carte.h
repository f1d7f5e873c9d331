#pragma once
// The summary of a memory-card import and the French sentences made of
// counts, sizes and ages that the import dialog, the worker and the window
// show. Translation context "vantorel::import_logic".

#include <QDateTime>
#include <QLocale>
#include <QMetaType>
#include <QString>

class QMimeData;

namespace vantorel {

namespace import_logic {

// What a card import did; the worker fills it and sends it by value.
struct BilanCarte {
    int trouvees = 0;          // card files gathered
    int dejaAuCatalogue = 0;   // whose content the catalogue already holds (not copied)
    int aCopier = 0;           // left to copy
    int copiees = 0;           // reached their final name
    int verifiees = 0;         // of those, verified with SHA-256
    int enEchec = 0;
    qint64 octetsACopier = 0;
    qint64 octetsLibres = -1;  // free bytes on the destination; negative: unknown
    bool espaceInsuffisant = false;  // the copy did not start for lack of space
    bool carteDeconnectee = false;   // the card went away during the copy
    bool arreteParUtilisateur = false;
    bool verification = true;  // copies were verified with SHA-256
    QString destination;
};

// The one-paragraph summary of a card import. Interface thread.
QString resumeBilanCarte(const BilanCarte& bilan, const QLocale& locale);

// True when ejecting the card may be offered: nothing stopped the copy,
// nothing failed, every photo to copy was copied and, when verifying, every
// copy verified. A card whose photos were all catalogued already qualifies.
bool ejectionProposee(const BilanCarte& bilan);

// The sentence of a card pulled out during the copy. Any thread.
QString messageDeconnexion(int copiees, int verifiees, int aCopier, bool verification);

// The sentence of a copy that did not start for lack of space. Any thread.
QString messageEspaceInsuffisant(qint64 octetsACopier, qint64 libres, const QLocale& locale);

// A size in decimal units ("o", "Ko", "Mo", "Go", "To", "Po"; steps of 1000),
// one decimal below 10, a no-break space before the unit: "10,0 Ko" for
// 9,960 bytes in French. Negative sizes count as 0. Any thread.
QString formaterVolume(qint64 octets, const QLocale& locale);

// How long ago `depuis` was, seen from `jusque` ("à l'instant", "il y a 2
// heures"...); empty when either is invalid or `depuis` comes later.
QString ageEnClair(const QDateTime& depuis, const QDateTime& jusque);

// The warning before importing photos not yet downloaded from a cloud drive;
// empty when `surLeNuage` is 0 or less. `inconnues`: photos whose state is
// not known yet.
QString avertissementRapatriement(int surLeNuage, int selectionnees, int inconnues);

}  // namespace import_logic

// True when a drag carries at least one photo file (RAW or rendered-image
// suffix) or a folder. The last drag's answer is remembered: the same URL
// list is answered without looking at the disk. Interface thread only.
bool depotPorteDesPhotos(const QMimeData* mime);

// Forgets the drag remembered by depotPorteDesPhotos.
void oublierLeSurvol();

}  // namespace vantorel

Q_DECLARE_METATYPE(vantorel::import_logic::BilanCarte)

#pragma once
// The develop page's cursor tools: which tool owns the pointer, arming and
// disarming the four pickers and the targeted-adjustment tool, the hand, and
// the heal, masks and annotation modes they leave. It holds no state of its
// own: each tool keeps its mode, this class keeps the rules between them.
// UI thread.

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace vantorel {

class DevelopCanvas;
class OutilAnnotations;
class OutilAvantApres;
class OutilCorrecteur;
class OutilMasques;
class OutilPipettes;
class OutilRecadrage;
class OutilRemplissageGeneratif;
class OutilSelectionsIA;

class OutilsCurseur : public QObject {
    Q_OBJECT

public:
    // The tools whose modes the cursor tools switch (none null).
    struct Outils {
        OutilPipettes* pipettes = nullptr;
        OutilRecadrage* recadrage = nullptr;
        OutilCorrecteur* correcteur = nullptr;
        OutilRemplissageGeneratif* remplissage = nullptr;
        OutilMasques* masques = nullptr;
        OutilAnnotations* annotations = nullptr;
        OutilSelectionsIA* selections = nullptr;
        DevelopCanvas* toile = nullptr;
        OutilAvantApres* avantApres = nullptr;
    };
    // What the page around them does (each may be empty).
    struct Liens {
        QWidget* hote = nullptr;  // gets the cursor and the repaints
        std::function<bool()> zoomeAuDelaAjuste;
        std::function<void()> entrerRecadrage;
        std::function<void()> quitterRecadrage;  // leaves crop mode keeping the frame
        std::function<void()> terminerPages;     // makes the tool pages not made yet
        std::function<void(const QString& id)> choisirPage;
    };

    explicit OutilsCurseur(const Outils& outils, QObject* parent = nullptr);
    void poserLiens(Liens liens) { liens_ = std::move(liens); }

    // "pipette", "crop", "heal", "genfill", "hand" or "select".
    QString outil() const;
    // Ids: "hand", "crop", "heal", "pipette"; any other id selects.
    void choisirOutil(const QString& id);
    void annoncer();
    // A picker is effectively armed: outside crop, mask and heal modes.
    bool pipetteArmee() const;
    // Something other than a picker keeps a cursor of its own.
    bool armesSansPipette() const;
    // The resting cursor: an open hand when the photo can be panned.
    void curseurRepos();
    void quitterMain();

    // Picker kinds: "harmonisation", "negatif", "tsl"; anything else is white balance.
    void armerPipette(const QString& sorte);
    void desarmerPipettes();
    void basculerBlancs();
    void basculerCiblee();
    void basculerHarmonisation();
    void basculerNegatif();
    void armerOutilCible(int outil);

    // Masks mode on or off; without a mask it only shows the masks page.
    void basculerMasques();
    void quitterMasques();
    // Crop mode, leaving the other modes without their commits.
    void entrerRecadrage();
    void entrerAnnotations();
    void quitterAnnotations(bool enregistrer);
    void entrerCorrecteur();
    void quitterCorrecteur();
    // Heal mode, or the generative fill when the heal page's tool is it.
    void ouvrirCorrecteur();

signals:
    void outilChange(const QString& outil);

private:
    void poserCurseur(Qt::CursorShape forme) const;
    void repeindre() const;
    // Arming one of the targeted, normalise and negative pickers disarms the
    // other pickers (all but `garde`), the target tool and the click designation.
    void desarmerAutresQue(int garde);
    // The cursor and the loupe once a picker flipped (`arme`: its new state).
    void finirBascule(bool arme, bool armee);
    void appeler(const std::function<void()>& f) const {
        if (f) f();
    }

    Outils o_;
    Liens liens_;
};

}  // namespace vantorel

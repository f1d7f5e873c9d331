#pragma once
// The job stack of a window: one small passenger widget per background job
// (usually a corner loading bar, 140 x 10 px), docked in a row inside an
// anchor rectangle or in a column in the host's bottom right corner, and a
// detail card that opens above a passenger on hover, click or focus. The card
// keeps clear of the host's obstacle rectangles and closes by itself once the
// pointer and the focus have left it and its passenger, unless pinned.
// Interface thread only.

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

#include <functional>

class QFrame;
class QLabel;
class QTimer;
class QToolButton;
class QWidget;

namespace vantorel {

class AttenteRonde;
class FonduSurface;

// One extra button of a job's card.
struct ActionTravail {
    QString texte;
    QString nomObjet;
    std::function<void()> declencher;
};

// What a job reports about itself, built each time its card is filled. The
// empty record stands for a job without a detail callback.
struct DetailTravail {
    QString titre;
    QString etat;
    bool attente = false;
    bool annulable = false;
    bool annulationEnCours = false;
    bool ininterruptible = false;
    std::function<void()> annuler;
    QString aideAnnuler;
    QList<ActionTravail> actions;
};

class PileTravaux : public QObject {
    Q_OBJECT
public:
    struct Travail {
        int rang = 0;
        QWidget* trait = nullptr;
        std::function<DetailTravail()> detail;
        FonduSurface* fondu = nullptr;
        bool montre = false;
    };

    explicit PileTravaux(QWidget* hote);
    ~PileTravaux() override;

    // Registers a job: `trait` becomes a hidden corner passenger of the host.
    // Numbers are the caller's, one per job kind; the first entry wins a tie.
    void ajouter(int rang, QWidget* trait, std::function<DetailTravail()> detail);
    // Fades the job's passenger in and lays the passengers out.
    void montrer(int rang);
    // Hides the passenger at once (failure, cancellation).
    void retirer(int rang);
    // Fades the passenger out, and closes the gap 200 ms later unless the job
    // was shown again meanwhile.
    void retirerApresSucces(int rang);
    bool present(int rang) const;

    // Refills the open card from its job, or closes it when the job is hidden.
    void rafraichir();
    // Lays the passengers out, then the open card.
    void placer();
    // Sizes the card and places it above the passengers and obstacles.
    void placerCarte();
    void definirObstacles(std::function<QList<QRect>()> f);
    void definirAncre(std::function<QRect()> f);
    // Union of the passengers that are not hidden; invalid when none.
    QRect zoneTraits() const;

    void ouvrirInterne(int rang, bool epingler);
    void remplirCarte(const DetailTravail& d);
    void fermerDetail();
    void verifierCouloir();

    Travail* parRang(int rang);
    const Travail* parRang(int rang) const;
    Travail* parTrait(QObject* objet);

    bool eventFilter(QObject* objet, QEvent* evenement) override;

    QFrame* carte() const { return carte_; }
    FonduSurface* fonduCarte() const { return fonduCarte_; }
    bool enLigne() const { return enLigne_; }
    bool compacte() const { return compacte_; }
    bool epinglee() const { return epinglee_; }
    int ouvert() const { return ouvert_; }

signals:
    void geometrieChangee();

private:
    void cliquerAnnuler();
    bool filtrerTrait(Travail& t, QEvent* evenement);
    void montrerTrait(Travail& t);

    QWidget* hote_;
    QList<Travail> travaux_;
    std::function<QList<QRect>()> obstacles_;
    std::function<QRect()> ancre_;
    bool enLigne_ = false;
    QFrame* carte_ = nullptr;
    FonduSurface* fonduCarte_ = nullptr;
    QLabel* texteCarte_ = nullptr;
    QLabel* etatCarte_ = nullptr;
    AttenteRonde* rondCarte_ = nullptr;
    QToolButton* annulerCarte_ = nullptr;
    QWidget* actionsCarte_ = nullptr;
    QTimer* minuteurCouloir_ = nullptr;
    int ouvert_ = -1;
    bool compacte_ = false;
    bool epinglee_ = false;
    std::function<void()> annulerOuvert_;
};

} // namespace vantorel

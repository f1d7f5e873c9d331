#pragma once
// The status area of the main window: the bubble (confirmations, errors and
// their actions), the discreet line, the job stack's bars and the texts of
// their cards. It builds the widgets and draws the bubble; the bubble's rules
// are `bulle`. Owned by the window's private side (main_window_p.h).
// Interface thread only.

#include "ui/shell/main_window.h"
#include "ui/shell/controleur_etat.h"
#include <QCoreApplication>
#include <QString>

class QFrame;
class QLabel;
class QTimer;
class QToolButton;
class QWidget;

namespace vantorel {

class BarreChargement;
class FonduSurface;
class LibelleBulle;


class ControleurZoneEtat {
public:
    ControleurZoneEtat(MainWindow& fenetre, MainWindow::Private& prive);
    ControleurZoneEtat(const ControleurZoneEtat&) = delete;
    ControleurZoneEtat& operator=(const ControleurZoneEtat&) = delete;
    using ActionNotification = MainWindow::ActionNotification;
    using ElementEnregistre = MainWindow::ElementEnregistre;
    using EtatBascule = MainWindow::EtatBascule;
    using EtatMenuGrille = MainWindow::EtatMenuGrille;
    using GenreEtat = MainWindow::GenreEtat;
    using GenreLot = MainWindow::GenreLot;
    using LotEnregistre = MainWindow::LotEnregistre;
    using RetouchesHeritees = MainWindow::RetouchesHeritees;
    using enum MainWindow::GenreEtat;
    using enum MainWindow::Page;

    // The window's texts keep their translation context.
    Q_DECLARE_TR_FUNCTIONS(vantorel::MainWindow)
public:

    // ---- status
    void updateStatus(const QString& text, GenreEtat genre = Ordinaire);
    void montrerConfirmation(const QString& texte, const QList<ActionNotification>& actions, bool forcer);
    void montrerErreur(const QString& texte, const QString& titreDetails, const QList<QString>& details,
                       const QList<ActionNotification>& actions);
    void montrerEtatDiscret(const QString& texte, int dureeMs);
    void montrerMessageEtat(const QString& texte);
    void montrerConfirmationEnAttente();
    void majVisibiliteBulle();
    bool bulleDeDemandeAffichee() const;
    // The status bubble on screen and not fading out.
    bool bulleEtatPresente() const;
    void positionnerBulleEtat();
    void positionnerEtatDiscret();
    QList<QRect> ilotsDeCommandes() const;
    bool relayerBulleInfo(QWidget* source, const QString& texte, int dureeMs);
    static BarreChargement* creerBarrePassagere(QWidget* fenetre, const QString& texte, const QString& nom);
    void fermerNotification();
    void rafraichirRetourConstruction();
    void construireZoneEtat();
    void construireBulleEtat();
    void construireEtatDiscret();
    void construirePileTravaux();
    void construireBarresTravaux();
    void construirePreparation();
    void majCompte();
    void appliquerBulleExpiree();
    void reconstruireActionsBulle(const QList<ActionNotification>& actions);
    void gererPauseBulle(QObject* objet, QEvent* evenement);
    // ---- state
    // ---- the bubble
    QFrame* statusBubble = nullptr;
    LibelleBulle* statusMessage = nullptr;
    QWidget* statusBubbleActions = nullptr;
    QToolButton* statusBubbleFermer = nullptr;
    QTimer* minuterieBulle = nullptr;
    FonduSurface* fonduBulle = nullptr;
    ControleurEtat bulle;  // the bubble's kind, countdown and waiting confirmation
    // ---- the discreet line
    QLabel* statusDiscret = nullptr;
    FonduSurface* fonduDiscret = nullptr;
    QTimer* minuterieDiscret = nullptr;
    // ---- the job stack's bars and card texts
    BarreChargement* barreImport = nullptr;
    BarreChargement* statusExportProgression = nullptr;
    BarreChargement* statusGalerieProgression = nullptr;
    BarreChargement* statusConstructionApercus = nullptr;
    BarreChargement* statusEtapeSynchrone = nullptr;
    QTimer* minuterieRetourConstruction = nullptr;
    bool retourConstructionAffiche = false;
    QString libelleExport;
    bool annulationExportDemandee = false;
    QString texteGalerie;
    bool galerieIndeterminee = false;
    bool galerieAnnulee = false;
    QString etapeGalerie;
    QString libelleEtapeSynchrone;
    QString echecSauvegardeTexte;

private:
    MainWindow* const fenetre_;
    MainWindow::Private* const d;
};

}  // namespace vantorel

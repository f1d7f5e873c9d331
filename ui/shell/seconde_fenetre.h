#pragma once
// The library's second window, meant for a second display: the grid, the
// current photo alone (detail) or two photos of the selection side by side
// (comparison). Linked, it mirrors the main grid's current photo and
// selection and ignores its own input; independent, it keeps its own and
// never changes the main window. The detail page shows the develop view's
// live render of the current photo, else a faithful preview rendered in the
// background. Page and link are kept in the settings; at opening the window
// goes full screen on a screen other than the main window's. Deletes itself
// on close and when the library model is destroyed. Interface thread only.

#include <QAbstractButton>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QScreen>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "catalog/photo_record.h"
#include "ui/tasks/taches.h"

class QFileSystemWatcher;
class QItemSelectionModel;
class QLabel;

class QStackedWidget;

namespace vantorel {

class CompareView;
class JustifiedGridView;
class LibraryModel;

namespace resources {
class CatalogResources;
}

class SecondeFenetre : public QWidget {
    Q_OBJECT

public:
    enum Mode { Grille = 0, Detail = 1, Comparaison = 2 };
    Q_ENUM(Mode)
    enum Liaison { Liee = 0, Independante = 1 };
    Q_ENUM(Liaison)

    // What a background render of the detail page returns.
    struct ResultatDetail {
        QImage image;
        QString erreur;
        std::shared_ptr<const resources::CatalogResources> ressources;
        int generation = 0;
        quint64 generationRessources = 0;  // seen when the render started
        bool provisoire = false;           // a smaller cached preview; the render follows
    };
    // Renders the detail preview of a photo for a generation, handing over
    // one result, or a provisional one then the final one. Any thread.
    using FonctionRendu =
        std::function<void(const PhotoRecord&, int generation, const taches::Envois<ResultatDetail>&)>;
    static constexpr int kCoteDetail = 2560;

    // The top bar, painted.
    class BarreHaute : public QWidget {
    public:
        explicit BarreHaute(QWidget* parent);

    protected:
        void paintEvent(QPaintEvent* event) override;
    };

    // A painted bar button, with or without a tool pictogram.
    class BoutonBarre : public QAbstractButton {
    public:
        BoutonBarre(const QString& texte, qint32 pictogramme, bool avecPictogramme, QWidget* parent);
        // The fixed size from the font (text advance, pictogram room).
        QSize tailleCalculee() const;

    protected:
        bool event(QEvent* event) override;
        void changeEvent(QEvent* event) override;
        void paintEvent(QPaintEvent* event) override;

    private:
        void recalculer();
        qint32 pictogramme_;
        bool avecPictogramme_;
    };

    // The detail page: an image fitted inside, else a centred text.
    class PlanDetail : public QWidget {
    public:
        explicit PlanDetail(QWidget* parent);
        void poser(const QImage& image, const QString& texte);
        const QImage& image() const { return image_; }
        const QString& texte() const { return texte_; }

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        QImage image_;
        QString texte_;
    };

    // `selectionPrincipale`: the main grid's selection model (may be null);
    // `fenetrePrincipale`: only used to find the main window's screen;
    // `rendu`: its detail renders, empty for rendreParDefaut.
    SecondeFenetre(LibraryModel* modele, QItemSelectionModel* selectionPrincipale, QWidget* fenetrePrincipale,
                   FonctionRendu rendu = {});
    ~SecondeFenetre() override;

    static QString cleMode();
    static QString cleLiaison();

    Mode mode() const { return mode_; }
    Liaison liaison() const { return liaison_; }
    void setMode(Mode m);
    void setLiaison(Liaison l);
    void appliquerLiaison();
    void appliquerMode();
    void synchroniserDepuisPrincipale();
    void majDetail();
    void majComparaison();
    void majBarre();
    void contenuChange();
    // Makes the clamped row current in the window's grid (nothing without rows).
    void naviguer(int ligne);
    // The develop view's display image of photo `id` (-1: no photo).
    void recevoirRenduDeveloppement(qint64 id, const QImage& image);

    // Screens.
    void placerSur(QScreen* ecran, bool pleinEcran);
    void placerALOuverture();
    void deplacerSurEcranSuivant();
    void basculerPleinEcran();
    void replierSurEcranPrincipal();
    void ecranRetire(QScreen* ecran);
    QScreen* ecranCourant() const;
    QScreen* ecranPrincipale() const;
    bool autreEcranDisponible() const;

    // Queries.
    int ligneCourante() const;
    qint64 photoCourante() const;
    QList<int> lignesSelectionnees() const;
    QList<qint64> selection() const;
    QImage imageDetail() const;
    QString texteDetail() const;
    QString texteEtat() const;
    int indexPaire() const { return indexPaire_; }
    int generation() const { return generation_; }
    bool detailEnAttente() const { return detailEnAttente_; }
    bool afficheRenduDeveloppement() const { return afficheRendu_; }
    QString erreurDetail() const { return erreurDetail_; }
    JustifiedGridView* grille() const { return grille_; }
    PlanDetail* planDetail() const { return plan_; }
    CompareView* vueComparaison() const { return comparaison_; }
    // A detail render's work is running.
    bool renduDetailEnCours() const { return renduDetail_.enCours(); }
    QFileSystemWatcher* surveillanceFichiers() const { return surveillant_; }
    QScreen* ecranDePlacement() const { return ecranPlacement_; }

    // The cached faithful preview when it is as large as the page needs;
    // else that preview first (provisional, when there is one), then the
    // original rendered and fitted in kCoteDetail. Any thread.
    static void rendreParDefaut(const PhotoRecord& photo, int generation, const taches::Envois<ResultatDetail>& envois);

signals:
    void fermee();
    void modeChange(vantorel::SecondeFenetre::Mode m);
    void liaisonChange(vantorel::SecondeFenetre::Liaison l);

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void construireBarre();
    QWidget* separateur();
    BoutonBarre* bouton(const QString& nom, const QString& texte, const QString& description, int pictogramme,
                        bool checkable);
    void resultatDetail(const ResultatDetail& r);
    void ressourceModifiee();
    // Watches the detail photo's resource files and its own file.
    void surveillerFichiers();
    void modeleDetruit();
    void avantReinitialisation();
    void apresReinitialisation();
    void donneesModifiees(const QModelIndex& hautGauche, const QModelIndex& basDroite);
    void poserCurseurPlan();
    bool toucheDetail(int touche);
    bool toucheComparaison(int touche);

    LibraryModel* modele_ = nullptr;
    QPointer<QItemSelectionModel> selectionPrincipale_;
    QPointer<QWidget> fenetrePrincipale_;
    Mode mode_ = Detail;
    Liaison liaison_ = Liee;
    BarreHaute* barre_ = nullptr;
    BoutonBarre* boutonGrille_ = nullptr;
    BoutonBarre* boutonDetail_ = nullptr;
    BoutonBarre* boutonComparaison_ = nullptr;
    BoutonBarre* boutonLiee_ = nullptr;
    BoutonBarre* boutonIndependante_ = nullptr;
    BoutonBarre* boutonPleinEcran_ = nullptr;
    BoutonBarre* boutonEcranSuivant_ = nullptr;
    QLabel* etat_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    JustifiedGridView* grille_ = nullptr;
    PlanDetail* plan_ = nullptr;
    QWidget* pageComparaison_ = nullptr;
    QStackedWidget* pileComparaison_ = nullptr;
    CompareView* comparaison_ = nullptr;
    QLabel* messageComparaison_ = nullptr;
    qint64 idRendu_ = -1;
    QImage imageRendu_;
    qint64 idDetail_ = -1;
    std::string reglagesDetail_;  // what the detail render read
    std::string cheminDetail_;
    QImage imageDetail_;
    bool afficheRendu_ = false;
    bool detailEnAttente_ = false;
    int generation_ = 0;
    // The detail render, the newest only; a render still running when the
    // window closes is neither waited for nor used.
    taches::DerniereTache renduDetail_{this, taches::Pool::RendusInteractifs};
    QString erreurDetail_;
    std::shared_ptr<const resources::CatalogResources> ressources_;
    QFileSystemWatcher* surveillant_ = nullptr;
    int indexPaire_ = 0;
    qint64 idGauche_ = -1;
    qint64 idDroite_ = -1;
    QList<qint64> idsRetenus_;
    qint64 courantRetenu_ = -1;
    QPointer<QScreen> ecranPlacement_;
    bool synchronisation_ = false;
    bool fermetureAnnoncee_ = false;
    FonctionRendu rendu_;
};

}  // namespace vantorel

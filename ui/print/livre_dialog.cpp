/*
 * Edits a photo book held in one LivreProjet and exports it to PDF. Widget signals write into the
 * project, and the reload methods copy it back to the widgets, with rechargement or
 * rechargementTextes set so that this is not taken for user input. Index 0 means the cover, and
 * page k is projet.pages[k - 1]. Cells refer to photos by their place in projet.photos, which
 * photosResolues follows, while the strip counts in photosContexte. Background tasks work on
 * copies, and their results are checked against the current state before use.
 */
#include "ui/print/livre_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "engine/preview/faithful_preview.h"
#include "export/output_render.h"
#include "metadata/formulation_comptes.h"
#include "platform/fil_calcul.h"
#include "print/free_print.h"
#include "print/livre_fichier.h"
#include "print/livre_gabarits.h"
#include "print/print_render.h"
#include "print/ressources_impression.h"
#include "ui/print/livre_apercu.h"
#include "ui/print/options_impression.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/feuilles_style.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/taches.h"

namespace vantorel {

namespace {

// Outside demonstration mode the strip lists the first 60 context photos at most; later ones have
// no item and no thumbnail.
constexpr int kBandeMax = 60;
// Longest side, in pixels, of the images kept for the strip and the preview.
constexpr int kImageBandeMax = 600;
constexpr char kTypeIndexPhoto[] = "application/x-ardelune-photo-index";
const QChar kInsecable(0x00a0);

// The strip: an item's drag carries its context photo index.
class BandePhotos final : public QListWidget {
public:
    using QListWidget::QListWidget;
    ~BandePhotos() override = default;

protected:
    // The first item is enough because the strip allows a single selection. Returning null starts
    // no drag.
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override {
        if (items.isEmpty() || items.first() == nullptr) return nullptr;
        auto* d = new QMimeData;
        d->setData(QString::fromLatin1(kTypeIndexPhoto), QByteArray::number(items.first()->data(Qt::UserRole).toInt()));
        return d;
    }
};

// The book preview with the dropped context index turned into a book index.
class ApercuLivreDepot final : public LivreApercu {
public:
    ApercuLivreDepot(QWidget* parent, std::function<int(int)> convertir)
        : LivreApercu(parent), convertir_(std::move(convertir)) {}

protected:
    // Replays the drop on the base class with another number in it. The strip sends a context
    // index, say 7, while cells need the photo's index in the book, say 2.
    void dropEvent(QDropEvent* event) override {
        bool ok = false;
        const int indexContexte = event->mimeData()->data(QString::fromLatin1(kTypeIndexPhoto)).toInt(&ok);
        // Tested before the conversion, because converting may add the photo to the book: a drop
        // beside the cells must leave the book unchanged.
        if (!freeMode() || !ok || indexContexte < 0 || cellAt(event->position()) < 0) return event->ignore();
        const int indexLivre = convertir_ ? convertir_(indexContexte) : indexContexte;
        if (indexLivre < 0) return event->ignore();
        QMimeData donnees;
        donnees.setData(QString::fromLatin1(kTypeIndexPhoto), QByteArray::number(indexLivre));
        // The copy refers to the local mime data, which lives until the end of this method; the
        // base has to read it during the call.
        QDropEvent copie(event->position(), event->possibleActions(), &donnees, event->buttons(), event->modifiers());
        copie.setDropAction(event->proposedAction());
        PrintLayoutPreview::dropEvent(&copie);
        // The view that started the drag sees the original event, so the outcome of the copy is
        // carried over to it.
        if (copie.isAccepted()) event->acceptProposedAction();
        else event->ignore();
    }

private:
    std::function<int(int)> convertir_;
};

// What the strip's worker hands back. images follows photos by position, and valide stays false
// when the preparation failed or the work was cancelled, so that a partial result can be dropped.
struct ResultatBande {
    QList<QImage> images;
    QList<PhotoRecord> photos;
    std::shared_ptr<print::RessourcesImpression> ressources;
    bool valide = false;
};

QDoubleSpinBox* boiteMm(QWidget* parent, double min, double max, double pas, int decimales, const QString& suffixe) {
    auto* b = new QDoubleSpinBox(parent);
    b->setRange(min, max);
    b->setSingleStep(pas);
    b->setDecimals(decimales);
    b->setSuffix(suffixe);
    return b;
}

// Compares absolute paths without opening the files. An empty path equals nothing, so a book that
// was never saved does not count as the file already there.
bool memeDossierFichier(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

}  // namespace

LivreDialog::LivreDialog(QWidget* parent) : QDialog(parent) {
    // Both task objects come first because rechargerTout ends in rechargerBande, which uses
    // tacheBande at once.
    tacheBande = std::make_unique<taches::DerniereTache>(this, taches::Pool::Vignettes);
    tacheExport = std::make_unique<taches::GroupeTaches>(this, taches::Pool::Exports);
    construireInterface();
    projet = print::livreNouveau(tr("Livre sans titre"), QStringLiteral("carre-20"), 20);
    rechargerTout();
}

LivreDialog::~LivreDialog() {
    // The export worker watches this token and ignores the one its task group passes, so it has to
    // be cancelled here, before the group is destroyed.
    if (travailExport) travailExport->annule.cancel();
    // Cancels and waits: no worker outlives the members it was given copies beside.
    tacheExport.reset();
    tacheBande.reset();
}

// The table exists so that the translation tools find these texts, which reach tr as variables. A
// text that is not listed comes back unchanged, so a new format or template needs an entry here to
// be translated.
QString LivreDialog::libelleTraduit(const QString& texte) {
    static const char* const kLibelles[] = {
        QT_TRANSLATE_NOOP("vantorel::LivreDialog", "Carré 20 × 20 cm"),
        QT_TRANSLATE_NOOP("vantorel::LivreDialog", "Carré 21 × 21 cm"),
        QT_TRANSLATE_NOOP("vantorel::LivreDialog", "A4 paysage (28 × 21 cm)"),
        QT_TRANSLATE_NOOP("vantorel::LivreDialog", "A4 portrait (21 × 28 cm)"),
        QT_TRANSLATE_NOOP("vantorel::LivreDialog", "Une grande et deux petites"),
        QT_TRANSLATE_NOOP("vantorel::LivreDialog", "Trois bandes"),
        QT_TRANSLATE_NOOP("vantorel::LivreDialog", "Mosaïque de cinq"),
        QT_TRANSLATE_NOOP("vantorel::LivreDialog", "Pleine page à fond perdu"),
        QT_TRANSLATE_NOOP("vantorel::LivreDialog", "Deux côte à côte"),
        QT_TRANSLATE_NOOP("vantorel::LivreDialog", "Texte seul"),
        QT_TRANSLATE_NOOP("vantorel::LivreDialog", "Titre avec une photo"),
    };
    for (const char* l : kLibelles)
        if (texte == QString::fromUtf8(l)) return tr(l);
    return texte;
}

// Builds the widgets first and connects them at the end. Filling a combo box changes its current
// index, so with this order the first entries do not set off handlers that would write to the
// project.
void LivreDialog::construireInterface() {
    setWindowTitle(tr("Livre photo"));
    resize(1200, 780);
    auto* racine = new QVBoxLayout(this);
    auto* corps = new QHBoxLayout;
    racine->addLayout(corps, 1);

    auto* boitePages = new QGroupBox(tr("Pages"), this);
    boitePages->setObjectName(QStringLiteral("livrePagesBox"));
    auto* colPages = new QVBoxLayout(boitePages);
    listePages = new QListWidget(boitePages);
    listePages->setObjectName(QStringLiteral("livrePagesListe"));
    listePages->setIconSize(QSize(56, 56));
    listePages->setDragDropMode(QAbstractItemView::InternalMove);
    listePages->setDefaultDropAction(Qt::MoveAction);
    listePages->setMovement(QListView::Static);
    colPages->addWidget(listePages, 1);
    auto* rang1 = new QHBoxLayout;
    auto* monter = new QPushButton(tr("Monter"), boitePages);
    auto* descendre = new QPushButton(tr("Descendre"), boitePages);
    rang1->addWidget(monter);
    rang1->addWidget(descendre);
    colPages->addLayout(rang1);
    auto* rang2 = new QHBoxLayout;
    auto* ajouter = new QPushButton(tr("Ajouter une feuille"), boitePages);
    ajouter->setToolTip(tr("Ajoute deux pages vides\u00a0: un livre a toujours un nombre pair de pages"));
    auto* supprimer = new QPushButton(tr("Supprimer la page"), boitePages);
    rang2->addWidget(ajouter);
    rang2->addWidget(supprimer);
    colPages->addLayout(rang2);
    corps->addWidget(boitePages, 0);

    auto* milieu = new QWidget(this);
    auto* colMilieu = new QVBoxLayout(milieu);
    // The preview converts dropped indexes through the dialog, since only the dialog knows both
    // the context photos and the book's.
    apercu = new ApercuLivreDepot(milieu, [this](int i) { return indexLivrePourContexte(i); });
    apercu->setObjectName(QStringLiteral("livreApercu"));
    colMilieu->addWidget(apercu, 1);
    auto* bande = new BandePhotos(milieu);
    bandePhotos = bande;
    bande->setObjectName(QStringLiteral("livreBandePhotos"));
    bande->setViewMode(QListView::IconMode);
    bande->setFlow(QListView::LeftToRight);
    bande->setWrapping(false);
    bande->setIconSize(QSize(64, 64));
    bande->setFixedHeight(84);
    bande->setSpacing(4);
    bande->setMovement(QListView::Static);
    bande->setStyleSheet(QStringLiteral("QListWidget::item { padding: 2px; }"));
    bande->setDragEnabled(true);
    bande->setDragDropMode(QAbstractItemView::DragOnly);
    bande->setSelectionMode(QAbstractItemView::SingleSelection);
    colMilieu->addWidget(bande);
    corps->addWidget(milieu, 1);
    // The preview edits its own copy of the layout, so moved or dropped cells have to be read back
    // into the project.
    apercu->onLayoutChanged = [this] { relirePageDepuisApercu(); };
    apercu->onSelectionChanged = [this] { rechargerControles(); };

    auto* defile = new QScrollArea(this);
    defile->setWidgetResizable(true);
    defile->setFixedWidth(330);
    auto* droite = new QWidget(defile);
    auto* colDroite = new QVBoxLayout(droite);
    colDroite->setSpacing(8);
    defile->setWidget(droite);
    corps->addWidget(defile, 0);

    auto* boiteLivre = new QGroupBox(tr("Livre"), droite);
    auto* formLivre = new QFormLayout(boiteLivre);
    editNom = new QLineEdit(boiteLivre);
    editNom->setObjectName(QStringLiteral("livreNom"));
    formLivre->addRow(tr("Nom"), editNom);
    comboFormat = new QComboBox(boiteLivre);
    // The label is translated for display, while the item's data keeps the id that the project
    // stores.
    for (const print::LivreFormat& f : print::livreFormats()) comboFormat->addItem(libelleTraduit(f.libelle), f.id);
    formLivre->addRow(tr("Format"), comboFormat);
    spinFondPerdu = boiteMm(boiteLivre, 0, 10, 0.5, 1, QStringLiteral(" mm"));
    formLivre->addRow(tr("Fond perdu"), spinFondPerdu);
    spinMarge = boiteMm(boiteLivre, 0, 20, 0.5, 1, QStringLiteral(" mm"));
    formLivre->addRow(tr("Marge de sécurité"), spinMarge);
    spinEpaisseur = boiteMm(boiteLivre, 0.01, 2, 0.01, 2, QStringLiteral(" mm"));
    spinEpaisseur->setToolTip(tr("Épaisseur d'une feuille du livre, pour la largeur du dos"));
    formLivre->addRow(tr("Épaisseur par feuille"), spinEpaisseur);
    labelDos = new QLabel(boiteLivre);
    formLivre->addRow(tr("Dos calculé"), labelDos);
    comboResolution = new QComboBox(boiteLivre);
    comboResolution->addItem(tr("150 ppp"), 150);
    comboResolution->addItem(tr("300 ppp"), 300);
    comboResolution->addItem(tr("600 ppp"), 600);
    formLivre->addRow(tr("Résolution d'export"), comboResolution);
    colDroite->addWidget(boiteLivre);

    auto* boiteCouv = new QGroupBox(tr("Couverture et export"), droite);
    auto* colCouv = new QVBoxLayout(boiteCouv);
    caseCouverturePlate = new QCheckBox(tr("Couverture à plat (dos entre les deux plats)"), boiteCouv);
    caseFondPerduCompris = new QCheckBox(tr("Fond perdu compris dans la page PDF"), boiteCouv);
    caseTraitsCoupe = new QCheckBox(tr("Traits de coupe hors zone rognée"), boiteCouv);
    caseTraitsCoupe->setToolTip(
        tr("Dessine les traits de coupe dans le fond perdu, qui doit être compris dans la page PDF"));
    colCouv->addWidget(caseCouverturePlate);
    colCouv->addWidget(caseFondPerduCompris);
    colCouv->addWidget(caseTraitsCoupe);
    colDroite->addWidget(boiteCouv);

    auto* boiteProjet = new QGroupBox(tr("Projet"), droite);
    auto* colProjet = new QVBoxLayout(boiteProjet);
    auto* boutonEnregistrer = new QPushButton(tr("Enregistrer le projet"), boiteProjet);
    auto* boutonOuvrir = new QPushButton(tr("Ouvrir un projet"), boiteProjet);
    auto* boutonExporter = new QPushButton(tr("Exporter en PDF…"), boiteProjet);
    boutonExporter->setObjectName(QStringLiteral("livreExporter"));
    colProjet->addWidget(boutonEnregistrer);
    colProjet->addWidget(boutonOuvrir);
    colProjet->addWidget(boutonExporter);
    colDroite->addWidget(boiteProjet);

    auto* boiteGabarit = new QGroupBox(tr("Gabarit de page"), droite);
    auto* colGabarit = new QVBoxLayout(boiteGabarit);
    comboGabarit = new QComboBox(boiteGabarit);
    auto* appliquer = new QPushButton(tr("Appliquer à la page"), boiteGabarit);
    colGabarit->addWidget(comboGabarit);
    colGabarit->addWidget(appliquer);
    colDroite->addWidget(boiteGabarit);

    auto* boiteTextes = new QGroupBox(tr("Textes"), droite);
    boiteTextes->setObjectName(QStringLiteral("livreTextesBox"));
    auto* colTextes = new QVBoxLayout(boiteTextes);
    comboTextes = new QComboBox(boiteTextes);
    colTextes->addWidget(comboTextes);
    auto* rangTextes = new QHBoxLayout;
    auto* ajouterTxt = new QPushButton(tr("Ajouter"), boiteTextes);
    auto* retirerTxt = new QPushButton(tr("Retirer"), boiteTextes);
    rangTextes->addWidget(ajouterTxt);
    rangTextes->addWidget(retirerTxt);
    colTextes->addLayout(rangTextes);
    editTexte = new QPlainTextEdit(boiteTextes);
    editTexte->setFixedHeight(64);
    colTextes->addWidget(editTexte);
    auto* formTextes = new QFormLayout;
    comboPolice = new QComboBox(boiteTextes);
    // The data has to equal the enumerator's number: rechargerPanneauTextes searches for
    // int(police), and relireControlesTexte casts the data back to a LivrePolice.
    comboPolice->addItem(print::livrePoliceNom(print::Produit), 0);
    comboPolice->addItem(print::livrePoliceNom(print::Systeme), 1);
    formTextes->addRow(tr("Police"), comboPolice);
    spinTaille = boiteMm(boiteTextes, 8, 72, 1, 1, QStringLiteral(" pt"));
    formTextes->addRow(tr("Taille"), spinTaille);
    comboAlignH = new QComboBox(boiteTextes);
    comboAlignH->addItem(tr("Gauche"), 0);
    comboAlignH->addItem(tr("Centre"), 1);
    comboAlignH->addItem(tr("Droite"), 2);
    formTextes->addRow(tr("Alignement"), comboAlignH);
    comboAlignV = new QComboBox(boiteTextes);
    comboAlignV->addItem(tr("Haut"), 0);
    comboAlignV->addItem(tr("Milieu"), 1);
    comboAlignV->addItem(tr("Bas"), 2);
    formTextes->addRow(tr("Position verticale"), comboAlignV);
    boutonCouleur = new QPushButton(boiteTextes);
    formTextes->addRow(tr("Couleur"), boutonCouleur);
    colTextes->addLayout(formTextes);
    auto* rangXY = new QHBoxLayout;
    // Negative positions are allowed so that a block may begin left of the page or above it, in
    // the bleed.
    spinX = boiteMm(boiteTextes, -30, 600, 1, 1, QStringLiteral(" mm"));
    spinY = boiteMm(boiteTextes, -30, 600, 1, 1, QStringLiteral(" mm"));
    rangXY->addWidget(new QLabel(tr("X"), boiteTextes));
    rangXY->addWidget(spinX);
    rangXY->addWidget(new QLabel(tr("Y"), boiteTextes));
    rangXY->addWidget(spinY);
    colTextes->addLayout(rangXY);
    auto* rangLH = new QHBoxLayout;
    spinLargeur = boiteMm(boiteTextes, 1, 600, 1, 1, QStringLiteral(" mm"));
    spinHauteur = boiteMm(boiteTextes, 1, 600, 1, 1, QStringLiteral(" mm"));
    rangLH->addWidget(new QLabel(tr("Largeur"), boiteTextes));
    rangLH->addWidget(spinLargeur);
    rangLH->addWidget(new QLabel(tr("Hauteur"), boiteTextes));
    rangLH->addWidget(spinHauteur);
    colTextes->addLayout(rangLH);
    colDroite->addWidget(boiteTextes);
    colDroite->addStretch(1);

    labelStatut = new QLabel(this);
    labelStatut->setObjectName(QStringLiteral("livreStatut"));
    labelStatut->setWordWrap(true);
    labelStatut->setMinimumHeight(34);
    racine->addWidget(labelStatut);

    connect(monter, &QPushButton::clicked, this, [this] { monterPage(); });
    connect(descendre, &QPushButton::clicked, this, [this] { descendrePage(); });
    connect(ajouter, &QPushButton::clicked, this, [this] { ajouterFeuille(); });
    connect(supprimer, &QPushButton::clicked, this, [this] { supprimerPageCourante(); });
    connect(listePages, &QListWidget::itemSelectionChanged, this, [this] {
        if (rechargement) return;
        const int r = listePages->currentRow();
        // The upper bound is inclusive because row 0 is the cover: 20 pages give rows 0 to 20.
        if (r < 0 || r > projet.pages.size()) return;
        indexPage = r;
        rechargerApercu();
        rechargerPanneauTextes();
    });
    // Each row still carries the page number it had before the move, so the new order can be read
    // from the rows. Rows 0, 2, 1, 3 give pages 2, 1, 3.
    connect(listePages->model(), &QAbstractItemModel::rowsMoved, this, [this] {
        if (rechargement) return;
        QList<print::LivrePage> nouvelles;
        for (int r = 1; r < listePages->count(); ++r) {
            const int v = listePages->item(r)->data(Qt::UserRole).toInt();
            if (v >= 1 && v <= projet.pages.size()) nouvelles.append(projet.pages[v - 1]);
        }
        // A page dropped above the cover, or a row lost: the book stays as it was.
        bool complet = nouvelles.size() == projet.pages.size() && listePages->item(0) != nullptr &&
                       listePages->item(0)->data(Qt::UserRole).toInt() == 0;
        if (complet) {
            projet.pages = nouvelles;
            // The moved page stays the current one; the lower bound 1 keeps the index off the
            // cover.
            indexPage = std::clamp(listePages->currentRow(), 1, int(projet.pages.size()));
        }
        // Done in both cases: after a valid move it renumbers the rows, after a refused one it
        // brings the old order back.
        reconstruireListePages();
        rechargerApercu();
    });
    connect(editNom, &QLineEdit::textEdited, this, [this](const QString& t) { projet.nom = t; });
    connect(comboFormat, &QComboBox::currentIndexChanged, this,
            [this] { changerFormat(comboFormat->currentData().toString()); });
    connect(spinFondPerdu, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        // Stored even during a reload, so the project keeps what the box shows after rounding and
        // limiting: 3.27 becomes 3.3. Only the redrawing is skipped then.
        projet.fond_perdu_mm = v;
        if (rechargement) return;
        rechargerApercu();
        rechargerControles();
    });
    connect(spinMarge, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        projet.marge_securite_mm = v;
        if (rechargement) return;
        rechargerApercu();
        rechargerControles();
    });
    connect(spinEpaisseur, &QDoubleSpinBox::valueChanged, this, [this](double v) { changerEpaisseur(v); });
    connect(caseCouverturePlate, &QCheckBox::toggled, this, [this](bool b) {
        projet.couverture_a_plat = b;
        if (!rechargement) rechargerApercu();
    });
    connect(caseFondPerduCompris, &QCheckBox::toggled, this, [this](bool b) {
        projet.fond_perdu_compris = b;
        // Crop marks are drawn in the bleed, so the box is locked while the bleed is not part of
        // the page. Its tick is kept for later.
        caseTraitsCoupe->setEnabled(b);
    });
    connect(caseTraitsCoupe, &QCheckBox::toggled, this, [this](bool b) {
        projet.traits_de_coupe = b;
        if (!rechargement) rechargerControles();
    });
    connect(comboResolution, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0) projet.dpi = comboResolution->itemData(i).toInt();
    });
    connect(appliquer, &QPushButton::clicked, this, [this] {
        const int r = comboGabarit->currentIndex();
        // The list is asked for again and matched by row, which works because rechargerGabarits
        // filled the combo box from the same list in the same order.
        const QList<print::LivreGabarit> g = print::livreGabarits(projet);
        if (r >= 0 && r < g.size()) appliquerGabaritNomme(g[r].nom);
    });
    connect(ajouterTxt, &QPushButton::clicked, this, [this] { ajouterTexte(print::Libre); });
    connect(retirerTxt, &QPushButton::clicked, this, [this] { retirerTexteCourant(); });
    connect(comboTextes, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Clearing and refilling the combo box changes its index too; without this test such a
        // step would overwrite indexTexte.
        if (rechargementTextes) return;
        indexTexte = i;
        rechargerPanneauTextes();
    });
    connect(editTexte, &QPlainTextEdit::textChanged, this, [this] {
        if (rechargementTextes || indexTexte < 0) return;
        print::LivreTexte t = texteCourant();
        t.texte = editTexte->toPlainText();
        changerTexteCourant(t);
    });
    for (QComboBox* c : {comboPolice, comboAlignH, comboAlignV})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { relireControlesTexte(); });
    for (QDoubleSpinBox* b : {spinTaille, spinX, spinY, spinLargeur, spinHauteur})
        connect(b, &QDoubleSpinBox::valueChanged, this, [this] { relireControlesTexte(); });
    connect(boutonCouleur, &QPushButton::clicked, this, [this] { choisirCouleur(); });
    connect(boutonEnregistrer, &QPushButton::clicked, this, [this] { enregistrer(); });
    connect(boutonOuvrir, &QPushButton::clicked, this, [this] { ouvrir(); });
    connect(boutonExporter, &QPushButton::clicked, this, [this] { exporter(); });
}

// Starts a new 20-page book on the given photos. The book first lists them in the same order, so a
// context index and a book index agree until another project is opened.
void LivreDialog::setContexte(const QString& catalogue, const QList<PhotoRecord>& photos) {
    cheminCatalogue = catalogue;
    photosContexte = photos;
    photosDemo = 0;
    // Placeholder photos stand in when there are none, or when the option asks for a
    // demonstration: six for an empty list, else as many as were given.
    if (photos.isEmpty() || optionsImpression().livreDemo) {
        const int n = photos.isEmpty() ? 6 : int(photos.size());
        photosContexte.clear();
        for (int k = 1; k <= n; ++k) {
            PhotoRecord r;
            // Numbered from 90000 upwards, so each placeholder has its own id;
            // fournirVignettesApercu and indexLivrePourContexte tell photos apart by it.
            r.id = 90000 + k - 1;
            r.file_path = "/demonstration/Photo-" + std::to_string(k) + ".jpg";
            r.file_name = "Photo " + std::to_string(k) + ".jpg";
            r.width = 4800;
            r.height = 3200;
            photosContexte.append(r);
        }
        photosDemo = n;
    }
    projet = print::livreNouveau(tr("Livre sans titre"), QStringLiteral("carre-20"), 20);
    projet.photos.clear();
    for (const PhotoRecord& r : photosContexte) {
        print::LivrePhoto p;
        p.id = r.id;
        p.empreinte = r.file_size;
        p.chemin = QString::fromStdString(r.file_path);
        p.nom = QString::fromStdString(r.file_name);
        projet.photos.append(p);
    }
    // Must come before rechargerTout, whose thumbnails and checks read photosResolues.
    resoudrePhotos();
    // The new book has no file yet, so saving onto an existing one will ask first.
    cheminProjet.clear();
    rechargerTout();
}

// Has to run again after a change to projet.photos or photosContexte, since the cells' photo
// indexes are used on both projet.photos and the result of this call.
void LivreDialog::resoudrePhotos() { photosResolues = print::livreResoudrePhotos(projet, photosContexte); }

// An index outside the pages gives the cover, so there is a page to return in any case. The
// reference points into projet and must not be kept across a change to the page list.
print::LivrePage& LivreDialog::pageCouranteRef() {
    if (indexPage <= 0 || indexPage > projet.pages.size()) return projet.couverture;
    return projet.pages[indexPage - 1];
}

// The flag spans just the part that sets the widgets. It is cleared before the helper methods run,
// because rafraichirVignettePage and others do nothing while it is set. The text panel is not
// refreshed here; ouvrirDepuis does that itself.
void LivreDialog::rechargerTout() {
    rechargement = true;
    editNom->setText(projet.nom);
    for (int i = 0; i < comboFormat->count(); ++i)
        if (comboFormat->itemData(i).toString() == projet.format) comboFormat->setCurrentIndex(i);
    spinFondPerdu->setValue(projet.fond_perdu_mm);
    spinMarge->setValue(projet.marge_securite_mm);
    spinEpaisseur->setValue(projet.epaisseur_feuille_mm);
    caseCouverturePlate->setChecked(projet.couverture_a_plat);
    caseFondPerduCompris->setChecked(projet.fond_perdu_compris);
    // Set explicitly, because setChecked emits nothing when the tick does not change, and the
    // handler that enables this box would then not run.
    caseTraitsCoupe->setEnabled(projet.fond_perdu_compris);
    caseTraitsCoupe->setChecked(projet.traits_de_coupe);
    for (int i = 0; i < comboResolution->count(); ++i)
        if (comboResolution->itemData(i).toInt() == projet.dpi) comboResolution->setCurrentIndex(i);
    rechargement = false;
    rechargerDos();
    rechargerGabarits();
    reconstruireListePages();
    rechargerApercu();
    rechargerBande();
}

void LivreDialog::rechargerDos() {
    // Two pages make one sheet: 20 pages count as 10.
    const int feuilles = int(projet.pages.size()) / 2;
    labelDos->setText(QStringLiteral("%1 mm (%2)")
                          .arg(QLocale().toString(print::livreDosMm(projet), 'f', 2),
                               compteEtNom(feuilles, tr("feuille"))));
}

void LivreDialog::rechargerGabarits() {
    comboGabarit->clear();
    for (const print::LivreGabarit& g : print::livreGabarits(projet)) comboGabarit->addItem(libelleTraduit(g.nom));
}

// Rebuilds the whole list with fresh numbers and thumbnails. Selecting the current row happens
// under the flag, so the preview is not reloaded from here; callers do that afterwards.
void LivreDialog::reconstruireListePages() {
    rechargement = true;
    listePages->clear();
    auto* couv = new QListWidgetItem(QIcon(QPixmap::fromImage(vignettePage(0))), tr("Couverture"));
    // The number 0 marks the cover. The rowsMoved handler requires it in row 0 and refuses the
    // move otherwise.
    couv->setData(Qt::UserRole, 0);
    // The cover cannot be dragged away, but a page could still be dropped above it, which the
    // rowsMoved handler catches.
    couv->setFlags(couv->flags() & ~Qt::ItemIsDragEnabled);
    listePages->addItem(couv);
    for (int k = 1; k <= projet.pages.size(); ++k) {
        auto* it = new QListWidgetItem(QIcon(QPixmap::fromImage(vignettePage(k))), QString::number(k));
        it->setData(Qt::UserRole, k);
        listePages->addItem(it);
    }
    listePages->setCurrentRow(std::clamp(indexPage, 0, listePages->count() - 1));
    rechargement = false;
}

// Draws a plan of the page and not its photos: cells are coloured by whether their photo was
// found, texts are dashed frames. An index without a page gives an empty sheet.
QImage LivreDialog::vignettePage(int index) const {
    const QSizeF mm = index == 0 ? print::livreCouverturePlateMm(projet) : print::livreFormatFermeMm(projet);
    // Scales the longer side to 56 pixels. A page of 280 by 210 mm has k = 0.2 and becomes 56 by
    // 42, plus a 1 pixel rim on each side: 58 by 44. The tiny third value prevents a division by
    // zero.
    const double k = 56.0 / std::max({mm.width(), mm.height(), 1e-6});
    QImage image(int(mm.width() * k) + 2, int(mm.height() * k) + 2, QImage::Format_ARGB32_Premultiplied);
    const bool classique = theme::detail::gTheme == 0;
    const QColor fond = classique ? QColor(0xfa, 0xfa, 0xfa) : QColor(0xff, 0xff, 0xff);
    const QColor bord = classique ? QColor(0x8c, 0x8e, 0x92) : QColor(0x8e, 0x8e, 0x8e);
    const QColor trouvee = classique ? QColor(0xb0, 0xc6, 0xe2) : QColor(0xcc, 0xe0, 0xff);
    const QColor vide = classique ? QColor(0xe4, 0xe5, 0xe7) : QColor(0xe5, 0xe5, 0xe5);
    const QColor texte = classique ? QColor(0x78, 0x7a, 0x7e) : QColor(0x8e, 0x8e, 0x8e);
    image.fill(fond);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(bord, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(1, 1), QPoint(image.width() - 2, image.height() - 2)));
    const print::LivrePage* page = nullptr;
    if (index == 0) page = &projet.couverture;
    else if (index >= 1 && index <= projet.pages.size()) page = &projet.pages[index - 1];
    if (page == nullptr) return image;
    auto carte = [&](const QRectF& r) { return QRectF(1 + r.x() * k, 1 + r.y() * k, r.width() * k, r.height() * k); };
    for (const print::FreeCell& c : page->cellules) {
        // The index is tested against the resolved list, and a negative id there means the photo
        // was not found.
        const bool ok = c.photo >= 0 && c.photo < photosResolues.photos.size() && photosResolues.photos[c.photo].id >= 0;
        p.setPen(Qt::NoPen);
        p.setBrush(ok ? trouvee : vide);
        p.drawRect(carte(c.rect));
        p.setPen(QPen(bord, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(carte(c.rect));
    }
    p.setPen(QPen(texte, 1, Qt::DashLine));
    for (const print::LivreTexte& t : page->textes) p.drawRect(carte(t.rect));
    return image;
}

// Hands the current page to the preview. Settings and layout go to the base class, then the book's
// copies to setPageLivre, and last the measures, which are matched to the cells just set.
void LivreDialog::rechargerApercu() {
    // A running export compares this number with the one it started with, so a reload during an
    // export makes its next progress report cancel it.
    ++generationApercu;
    print::PrintSettings s;
    const QSizeF mm = indexPage == 0 ? print::livreCouverturePlateMm(projet) : print::livreFormatFermeMm(projet);
    // ExactMatch keeps Qt from replacing the book's size by a standard paper size close to it.
    s.paper = QPageSize(mm, QPageSize::Millimeter, QStringLiteral("livre"), QPageSize::ExactMatch);
    s.orientation = 0;
    s.margin = projet.marge_securite_mm;
    s.layout = print::Free;
    apercu->setSettings(s);
    print::FreeLayout l;
    print::FreePage fp;
    fp.cells = pageCouranteRef().cellules;
    l.pages.append(fp);
    apercu->setFreeLayout(l);
    apercu->setPageLivre(projet, indexPage == 0, pageCouranteRef());
    rechargerControles();
}

// Changing the row runs the list's own handler as well. The direct calls are still needed, because
// the row may already be the current one and then no signal comes.
void LivreDialog::choisirPage(int index) {
    if (index < 0 || index > projet.pages.size()) return;
    indexPage = index;
    if (listePages->currentRow() != index && !rechargement) listePages->setCurrentRow(index);
    rechargerApercu();
    rechargerPanneauTextes();
}

void LivreDialog::monterPage() {
    // Stops for the cover and for page 1, which has only the cover above it.
    if (indexPage < 2) return;
    // Page k sits at k - 1: moving page 3 up swaps positions 2 and 1, and it becomes page 2.
    projet.pages.swapItemsAt(indexPage - 1, indexPage - 2);
    --indexPage;
    reconstruireListePages();
    rechargerApercu();
}

void LivreDialog::descendrePage() {
    // Stops for the cover and for the last page; with 20 pages, page 19 is the last one that can
    // go down.
    if (indexPage == 0 || indexPage >= projet.pages.size()) return;
    projet.pages.swapItemsAt(indexPage - 1, indexPage);
    ++indexPage;
    reconstruireListePages();
    rechargerApercu();
}

void LivreDialog::ajouterFeuille() {
    // Measured before the pages are added. The new sheet changes the spine, and decalerPremiere
    // must sort the cover's contents by where the front began until now.
    const double x = print::livreZonesCouverture(projet).premiere.left();
    projet.pages.append(print::LivrePage());
    projet.pages.append(print::LivrePage());
    // One more sheet moves the front by one sheet's thickness, so what lies on it has to move
    // along to keep its place there.
    decalerPremiere(x, projet.epaisseur_feuille_mm);
    rechargerDos();
    reconstruireListePages();
    rechargerApercu();
}

void LivreDialog::supprimerPageCourante() {
    if (indexPage == 0) {
        labelStatut->setText(tr("La couverture fait partie du livre\u00a0: elle ne se supprime pas."));
        return;
    }
    if (projet.pages.size() <= 2) {
        labelStatut->setText(tr("Un livre garde au moins deux pages\u00a0: ajoutez-en plutôt d'autres."));
        return;
    }
    if (indexPage > projet.pages.size()) return;
    projet.pages.removeAt(indexPage - 1);
    // An empty page at the end restores the even number: 20 pages become 19, then 20 again. The
    // sheet count therefore stays the same and the cover's contents need no shift.
    if (projet.pages.size() % 2 != 0) projet.pages.append(print::LivrePage());
    // Moves to the page before the removed one; removing page 1 leads to the cover.
    indexPage = std::clamp(indexPage - 1, 0, int(projet.pages.size()));
    rechargerDos();
    reconstruireListePages();
    rechargerApercu();
}

void LivreDialog::retirerTexteCourant() {
    print::LivrePage& page = pageCouranteRef();
    if (indexTexte < 0 || indexTexte >= page.textes.size()) return;
    page.textes.removeAt(indexTexte);
    // With no text chosen, rechargerPanneauTextes picks the first remaining block or, if none is
    // left, disables the controls.
    indexTexte = -1;
    rechargerApercu();
    rechargerPanneauTextes();
}

// ---- Photo strip ----

QImage LivreDialog::imageDemo(int i, bool paysage) {
    QImage image(paysage ? 300 : 200, paysage ? 200 : 300, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, image.width(), image.height());
    // The hue advances by 47 degrees per photo and wraps at 360: photo 8 has 376 % 360 = 16.
    // Neighbours in the strip thus differ clearly.
    const int h = (47 * i) % 360;
    g.setColorAt(0, QColor::fromHsv(h, 90, 235, 255));
    g.setColorAt(1, QColor::fromHsv((h + 40) % 360, 130, 150, 255));
    p.fillRect(image.rect(), g);
    QFont f;
    f.setPointSize(48);
    f.setWeight(QFont::Bold);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255, 200));
    p.drawText(image.rect(), Qt::AlignCenter, QString::number(i + 1));
    return image;
}

void LivreDialog::fournirVignettesApercu() {
    // Cells index the book's photos: image k is that of the context photo
    // the book's photo k resolved to.
    QList<QImage> images;
    // A photo that was not found, or whose image is not loaded, still adds an empty image. Leaving
    // it out would shift the images after it onto the wrong cells.
    for (const PhotoRecord& r : photosResolues.photos) {
        QImage image;
        if (r.id >= 0)
            for (int j = 0; j < photosContexte.size() && j < imagesBande.size(); ++j)
                if (photosContexte[j].id == r.id) {
                    image = imagesBande[j];
                    break;
                }
        images.append(image);
    }
    apercu->setPhotoThumbnails(images);
}

// Gives the book's index for a context photo and adds the photo to the book when it is not there
// yet. A bad index gives -1, which makes the drop fail.
int LivreDialog::indexLivrePourContexte(int indexContexte) {
    if (indexContexte < 0 || indexContexte >= photosContexte.size()) return -1;
    // The resolved records are searched first, because a book from a file may have been matched to
    // a catalogue photo under another id. The stored ids come second, so that an entry left
    // unresolved is not added twice.
    const PhotoRecord& r = photosContexte[indexContexte];
    for (int k = 0; k < photosResolues.photos.size(); ++k)
        if (photosResolues.photos[k].id >= 0 && photosResolues.photos[k].id == r.id) return k;
    for (int k = 0; k < projet.photos.size(); ++k)
        if (projet.photos[k].id == r.id) return k;
    print::LivrePhoto p;
    p.id = r.id;
    p.empreinte = r.file_size;
    p.chemin = QString::fromStdString(r.file_path);
    p.nom = QString::fromStdString(r.file_name);
    projet.photos.append(p);
    // The new photo needs its resolved record and its image before a cell uses it.
    resoudrePhotos();
    fournirVignettesApercu();
    return int(projet.photos.size()) - 1;
}

// Fills the strip twice: names at once, pictures when the worker has finished. Demonstration
// images are drawn directly and need no worker.
void LivreDialog::rechargerBande() {
    // A result that was already on its way when a new load began carries an older number and is
    // dropped.
    const int g = ++generationBande;
    tacheBande->annuler();
    bandePhotos->clear();
    imagesBande.clear();
    if (photosDemo >= 1) {
        for (int i = 0; i < photosDemo && i < photosContexte.size(); ++i) {
            // Even positions are landscape and odd ones portrait, so both shapes can be tried out.
            const QImage image = imageDemo(i, i % 2 == 0);
            imagesBande.append(image);
            auto* it = new QListWidgetItem(QIcon(QPixmap::fromImage(image)),
                                           QString::fromStdString(photosContexte[i].file_name));
            it->setData(Qt::UserRole, i);
            bandePhotos->addItem(it);
        }
        fournirVignettesApercu();
        return;
    }
    const QList<PhotoRecord> charge = photosContexte.mid(0, kBandeMax);
    for (int i = 0; i < charge.size(); ++i) {
        const QString nom = QString::fromStdString(charge[i].file_name);
        auto* it = new QListWidgetItem(nom);
        it->setToolTip(nom);
        it->setData(Qt::UserRole, i);
        bandePhotos->addItem(it);
    }
    // imagesBande is empty here, so this clears the preview's old thumbnails until the new ones
    // arrive.
    fournirVignettesApercu();
    if (charge.isEmpty()) return;
    tacheBande->lancer(
        [charge](const CancelToken& jeton) {
            // The thread-local variable runs the marking once per pool thread, however many strips
            // that thread loads.
            thread_local const bool marque = (reglages::marquerFilDeFond(), true);
            (void)marque;
            ResultatBande r;
            r.photos = charge;
            r.ressources = std::make_shared<print::RessourcesImpression>();
            // Leaves valide false, so the interface keeps the names without pictures.
            if (!r.ressources->preparer(charge, nullptr)) return r;
            const print::ResolveurApercu source = [](const PhotoRecord& photo, int taille) {
                return exporter::detail::depuisImageRgb(apercuFideleEnCache(photo, taille, std::string(), nullptr));
            };
            for (const PhotoRecord& photo : charge) {
                if (jeton.cancelled()) return r;
                QImage image = print::apercuFidelePlanche(photo, kImageBandeMax, source, &jeton);
                if (!image.isNull() && std::max(image.width(), image.height()) > kImageBandeMax)
                    image = image.scaled(kImageBandeMax, kImageBandeMax, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                // An empty image is added too, since the positions have to keep matching the
                // photos.
                r.images.append(image);
            }
            r.valide = !jeton.cancelled();
            return r;
        },
        [this, g](const ResultatBande& r) {
            // Also checks, on the next line, that the context still begins with the photos the
            // resources were prepared for, because the list or its contents may have changed
            // during the work.
            if (!r.valide || g != generationBande) return;
            if (!r.ressources->correspondA(photosContexte.mid(0, r.photos.size()), true)) return;
            imagesBande = r.images;
            fournirVignettesApercu();
            for (int i = 0; i < r.images.size() && i < bandePhotos->count(); ++i) {
                QListWidgetItem* it = bandePhotos->item(i);
                const QImage& image = r.images[i];
                if (image.isNull()) {
                    it->setIcon(QIcon());
                } else if (it->icon().isNull()) {
                    // Scaled down to 128 pixels for the strip, while imagesBande keeps the larger
                    // image for the preview. An item that already has an icon is left as it is.
                    it->setIcon(QIcon(QPixmap::fromImage(
                        image.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
                }
            }
        });
}

// ---- Texts, templates and format ----

QList<QWidget*> LivreDialog::controlesTexte() const {
    return {editTexte, comboPolice, spinTaille, comboAlignH, comboAlignV,
            boutonCouleur, spinX, spinY, spinLargeur, spinHauteur};
}

// Replaces one icon instead of rebuilding the list, which keeps the selection and suits edits that
// come with each keystroke.
void LivreDialog::rafraichirVignettePage() {
    if (rechargement) return;
    QListWidgetItem* it = listePages->item(indexPage);
    if (it != nullptr) it->setIcon(QIcon(QPixmap::fromImage(vignettePage(indexPage))));
}

// Returns a copy, to be changed and given back through changerTexteCourant. Without a chosen block
// it is a default text with an empty rectangle.
print::LivreTexte LivreDialog::texteCourant() const {
    const print::LivrePage& page =
        (indexPage <= 0 || indexPage > projet.pages.size()) ? projet.couverture : projet.pages[indexPage - 1];
    if (indexTexte >= 0 && indexTexte < page.textes.size()) return page.textes[indexTexte];
    print::LivreTexte t;
    t.role = print::Libre;
    t.taille_pt = 14;
    t.police = print::Produit;
    t.couleur = QColor(0, 0, 0);
    t.rect = QRectF(0, 0, 0, 0);
    return t;
}

// Copies the chosen block into the controls. The flag covers the whole method, because each value
// set here emits a signal that would otherwise write back to the block.
void LivreDialog::rechargerPanneauTextes() {
    rechargementTextes = true;
    const print::LivrePage& page = pageCouranteRef();
    const int n = int(page.textes.size());
    // Repairs the index for the present page: beyond the end or unset, it becomes 0 when there are
    // texts and -1 when there are none.
    if (indexTexte >= n) indexTexte = n > 0 ? 0 : -1;
    if (indexTexte < 0 && n > 0) indexTexte = 0;
    comboTextes->clear();
    for (int i = 0; i < n; ++i) {
        const print::LivreTexte& t = page.textes[i];
        QString contenu = t.texte.simplified();
        // Long texts are cut to 24 characters, after line breaks and repeated spaces have been
        // reduced to single spaces.
        if (contenu.size() > 24) contenu.truncate(24);
        if (t.texte.isEmpty()) contenu = print::livreRoleNom(t.role);
        comboTextes->addItem(
            QStringLiteral("%1 %2%3: %4").arg(print::livreRoleNom(t.role)).arg(i + 1).arg(kInsecable).arg(contenu), i);
    }
    if (indexTexte >= 0) comboTextes->setCurrentIndex(indexTexte);
    for (QWidget* w : controlesTexte()) w->setEnabled(indexTexte >= 0);
    if (indexTexte >= 0) {
        const print::LivreTexte t = page.textes[indexTexte];
        editTexte->setPlainText(t.texte);
        // A value that the box does not offer leaves its current entry in place.
        const auto choisir = [](QComboBox* c, int v) {
            const int i = c->findData(v);
            if (i >= 0) c->setCurrentIndex(i);
        };
        choisir(comboPolice, int(t.police));
        choisir(comboAlignH, t.align_h);
        choisir(comboAlignV, t.align_v);
        spinTaille->setValue(t.taille_pt);
        spinX->setValue(t.rect.x());
        spinY->setValue(t.rect.y());
        spinLargeur->setValue(t.rect.width());
        spinHauteur->setValue(t.rect.height());
        const QString nom = t.couleur.name();
        boutonCouleur->setText(nom);
        // The function keeps its own copy of the colour name but reads the theme when it runs, so
        // the border follows the theme in force at that moment.
        theme::reappliquerApparence(boutonCouleur, [nom] {
            const int mode = theme::detail::gTheme;
            const QString bordure = mode == 0 ? QStringLiteral("#888")
                                              : theme::rgbaCss(mode == 2 ? QColor(0, 0, 0) : QColor(255, 255, 255),
                                                               0x2929 / 65535.0);
            return QStringLiteral("color:%1; border:1px solid %2;").arg(nom, bordure);
        });
    } else {
        editTexte->clear();
        boutonCouleur->setText(tr("Aucun texte choisi"));
    }
    rechargementTextes = false;
}

void LivreDialog::relireControlesTexte() {
    // This reads the controls together, so while they are being filled it would mix the new
    // block's first values with the old block's remaining ones.
    if (rechargementTextes || indexTexte < 0) return;
    print::LivreTexte t = texteCourant();
    t.police = print::LivrePolice(comboPolice->currentData().toInt());
    t.taille_pt = spinTaille->value();
    t.align_h = comboAlignH->currentData().toInt();
    t.align_v = comboAlignV->currentData().toInt();
    t.rect = QRectF(spinX->value(), spinY->value(), spinLargeur->value(), spinHauteur->value());
    changerTexteCourant(t);
}

void LivreDialog::choisirCouleur() {
    if (indexTexte < 0) return;
    const QColor c = QColorDialog::getColor(texteCourant().couleur, this, tr("Couleur du texte"));
    // A cancelled colour dialog returns an invalid colour, and the block keeps the one it has.
    if (!c.isValid()) return;
    print::LivreTexte t = texteCourant();
    t.couleur = c;
    changerTexteCourant(t);
}

// The single place where an edited block is written back. The preview holds a copy of the page, so
// it has to be given the page again to show the change.
void LivreDialog::changerTexteCourant(const print::LivreTexte& t) {
    print::LivrePage& page = pageCouranteRef();
    if (indexTexte < 0 || indexTexte >= page.textes.size()) return;
    page.textes[indexTexte] = t;
    apercu->setPageLivre(projet, indexPage == 0, page);
    rafraichirVignettePage();
    rechargerControles();
}

void LivreDialog::ajouterTexte(print::LivreRoleTexte role) {
    const QSizeF wh = print::livreFormatFermeMm(projet);
    const double m = projet.marge_securite_mm;
    print::LivreTexte t;
    t.role = role;
    // Titles start at 24 pt, captions at 10 and other roles at 14.
    t.taille_pt = role == print::Titre ? 24 : role == print::Legende ? 10 : 14;
    t.police = print::Produit;
    t.align_h = t.align_v = role == print::Libre ? 0 : 1;
    t.couleur = QColor(0, 0, 0);
    // Spans the width between the margins, 20 mm high around the middle: a 200 by 200 mm page with
    // a 5 mm margin gives x 5, y 90, width 190. Width never starts below 10 mm, whatever the
    // margins.
    t.rect = QRectF(m, wh.height() * 0.5 - 10, std::max(wh.width() - 2 * m, 10.0), 20);
    // On the flat cover x = 0 is not the front's edge, so the block is moved to the margin of the
    // front.
    if (indexPage == 0) t.rect.moveLeft(print::livreZonesCouverture(projet).premiere.left() + m);
    print::LivrePage& page = pageCouranteRef();
    page.textes.append(t);
    rechargerApercu();
    rechargerPanneauTextes();
    // The new block is the last one. The index is set after the append, and the second refresh
    // then shows that block in the controls.
    indexTexte = int(pageCouranteRef().textes.size()) - 1;
    rechargerPanneauTextes();
}

print::LivreControle LivreDialog::controle() const {
    // Checks the whole book, whereas the badges concern the current page alone.
    return print::livreControler(projet, photosResolues.photos, {});
}

// Measures the cells of the current page, then writes the status line. Each branch of the loop
// adds exactly one entry to each of the three lists, since the preview matches them to cells by
// position.
void LivreDialog::rechargerControles() {
    QList<int> ppp;
    QList<bool> trouvees;
    QList<QString> noms;
    for (const print::FreeCell& c : pageCouranteRef().cellules) {
        // An empty cell, or one whose index lies outside the book's photos: no badge and no name.
        if (c.photo < 0 || c.photo >= projet.photos.size()) {
            ppp.append(0);
            trouvees.append(false);
            noms.append(QString());
            continue;
        }
        const PhotoRecord r = c.photo < photosResolues.photos.size() ? photosResolues.photos[c.photo] : PhotoRecord();
        trouvees.append(r.id >= 0);
        noms.append(projet.photos[c.photo].nom);
        if (r.id < 0) {
            ppp.append(0);
            continue;
        }
        // A caption takes its strip from the photo's height: a 60 mm cell leaves about 55.8 mm. A
        // cell lower than the strip counts as 0 rather than negative.
        const double h = c.caption.isEmpty() ? c.rect.height() : std::max(c.rect.height() - 4.233333333333333, 0.0);
        ppp.append(print::usefulPpi(print::usefulPixelSize(r), QSizeF(c.rect.width(), h), c.ajustement));
    }
    apercu->setMesures(ppp, trouvees, noms);
    const print::LivreControle k = controle();
    if (!k.manquantes.isEmpty() || !k.resolutions.isEmpty() || !k.chevauchements.isEmpty()) {
        // The message has one line per finding, and the status line joins them with dots. Texts
        // written to this label earlier are lost, so callers with something to say write it after
        // this method.
        labelStatut->setText(k.message().replace(QLatin1Char('\n'), QStringLiteral(" \u00b7 ")));
        return;
    }
    int plusBasse = 0;
    // Zeros mean no measure and are skipped: 0, 310 and 220 give 220.
    for (int v : ppp)
        if (v >= 1 && (plusBasse == 0 || v < plusBasse)) plusBasse = v;
    labelStatut->setText(plusBasse == 0 ? tr("Aucun avertissement.")
                                        : tr("Aucun avertissement. Résolution utile la plus basse de la page\u00a0: %1 ppp.")
                                              .arg(plusBasse));
}

void LivreDialog::relirePageDepuisApercu() {
    print::LivrePage& page = pageCouranteRef();
    // rechargerApercu gives the preview a layout with a single page, so the first one holds the
    // cells; no page at all reads as no cells.
    page.cellules = apercu->freeLayout.pages.isEmpty() ? QList<print::FreeCell>() : apercu->freeLayout.pages[0].cells;
    apercu->setPageLivre(projet, indexPage == 0, page);
    rafraichirVignettePage();
    rechargerControles();
}

void LivreDialog::decalerPremiere(double xPremiere, double decalage) {
    // A shift this small is rounding noise, and skipping it leaves the stored positions exactly as
    // they are.
    if (std::abs(decalage) < 1e-9) return;
    // The centre decides which side a cell belongs to. With the front starting at 205 mm, a cell
    // at 200 that is 20 wide has its centre at 210 and moves; one at 180 has it at 190 and stays.
    for (print::FreeCell& c : projet.couverture.cellules)
        if (c.rect.x() + c.rect.width() * 0.5 >= xPremiere) c.rect.translate(decalage, 0);
    for (print::LivreTexte& t : projet.couverture.textes)
        if (t.rect.x() + t.rect.width() * 0.5 >= xPremiere) t.rect.translate(decalage, 0);
}

// Does nothing while the widgets are being filled, nor for the format already set. The front's
// start is taken before and after the change, and the cover's contents on the front move by the
// difference.
void LivreDialog::changerFormat(const QString& format) {
    if (rechargement || format == projet.format) return;
    const double x0 = print::livreZonesCouverture(projet).premiere.left();
    projet.format = format;
    const double x1 = print::livreZonesCouverture(projet).premiere.left();
    decalerPremiere(x0, x1 - x0);
    rechargerGabarits();
    reconstruireListePages();
    rechargerApercu();
}

// Moves the front's contents by the change of spine width. This also runs during a reload, where
// setting the value the project already has gives a difference of 0 and moves nothing.
void LivreDialog::changerEpaisseur(double v) {
    const double d0 = print::livreDosMm(projet);
    // Has to be read with the old thickness, because it tells which contents lie on the front.
    const double x0 = print::livreZonesCouverture(projet).premiere.left();
    projet.epaisseur_feuille_mm = v;
    const double d1 = print::livreDosMm(projet);
    decalerPremiere(x0, d1 - d0);
    if (rechargement) return;
    rechargerDos();
    rechargerApercu();
}

void LivreDialog::appliquerGabaritNomme(const QString& nom) {
    for (const print::LivreGabarit& g : print::livreGabarits(projet)) {
        // Compared with the untranslated name; the combo box shows the translated one, so its text
        // must not be passed here. An unknown name changes nothing.
        if (g.nom != nom) continue;
        print::livreAppliquerGabarit(projet, indexPage, g);
        rechargerApercu();
        rechargerPanneauTextes();
        rafraichirVignettePage();
        return;
    }
}

// ---- Projects and export ----

void LivreDialog::message(const QString& texte, bool critique) {
    // When this function is set it replaces the message box, so nothing modal opens. fichier and
    // question have the same kind of replacement.
    if (montrerMessage) return montrerMessage(texte, critique);
    if (critique) QMessageBox::critical(this, tr("Livre photo"), texte, QMessageBox::Ok);
    else QMessageBox::information(this, tr("Livre photo"), texte, QMessageBox::Ok);
}

QString LivreDialog::fichier(bool enregistrerFichier, const QString& titre, const QString& chemin,
                             const QString& filtre) {
    if (choisirFichier) return choisirFichier(enregistrerFichier, titre, chemin, filtre);
    return enregistrerFichier ? QFileDialog::getSaveFileName(this, titre, chemin, filtre)
                              : QFileDialog::getOpenFileName(this, titre, chemin, filtre);
}

bool LivreDialog::question(const QString& texte) {
    if (poserQuestion) return poserQuestion(texte);
    // No is the default button, so pressing Return without thinking does not confirm.
    return QMessageBox::warning(this, tr("Livre photo"), texte, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}

QString LivreDialog::dossierProjets() const {
    // Books are kept with their catalogue; without one they go to "livres" in the documents
    // folder.
    if (!cheminCatalogue.isEmpty()) return print::livresDirPourCatalogue(cheminCatalogue);
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(QStringLiteral("livres"));
}

void LivreDialog::enregistrer() {
    projet.nom = editNom->text();
    const QString chemin = print::livreCheminProjet(dossierProjets(), projet.nom);
    // Two names may give one file name: another book is replaced only when asked.
    if (QFileInfo::exists(chemin) && !memeDossierFichier(chemin, cheminProjet) &&
        !question(tr("Un autre livre porte ce nom de fichier\u00a0: le remplacer\u00a0?")))
        return;
    // enregistrerVers leaves its error text in the status label, from where the failure branch
    // takes it for the message box.
    if (enregistrerVers(chemin))
        labelStatut->setText(tr("Projet enregistré dans%1: %2").arg(kInsecable, chemin));
    else
        message(labelStatut->text(), true);
}

bool LivreDialog::enregistrerVers(const QString& chemin) {
    projet.nom = editNom->text();
    QString erreur;
    if (!print::livreEnregistrer(projet, chemin, &erreur)) {
        labelStatut->setText(erreur);
        return false;
    }
    // Recorded only after a successful write, so a failed one does not make the path count as this
    // book's own file.
    cheminProjet = chemin;
    return true;
}

void LivreDialog::ouvrir() {
    const QString chemin =
        fichier(false, tr("Ouvrir un projet de livre"), dossierProjets(), tr("Livres Ardelune (*.json)"));
    if (chemin.isEmpty()) return;
    if (!ouvrirDepuis(chemin)) message(labelStatut->text(), true);
}

bool LivreDialog::ouvrirDepuis(const QString& chemin) {
    // Read into a local project, so a file that fails to open leaves the current book as it was.
    print::LivreProjet p;
    QString erreur;
    if (!print::livreOuvrir(chemin, &p, &erreur)) {
        labelStatut->setText(erreur);
        return false;
    }
    projet = p;
    // Comes before the widgets are refreshed, because thumbnails and checks need the new book's
    // records.
    resoudrePhotos();
    cheminProjet = chemin;
    // The old page and text may not exist in the new book, so both go back to the start before
    // anything is drawn.
    indexPage = 0;
    indexTexte = -1;
    rechargerTout();
    rechargerPanneauTextes();
    // Written last, because the reload above ends in rechargerControles, which sets the same
    // label.
    if (!photosResolues.manquantes.isEmpty())
        labelStatut->setText(tr("Projet rouvert. Photos introuvables dans le catalogue%1: %2")
                                 .arg(kInsecable, photosResolues.manquantes.join(QStringLiteral(", "))));
    return true;
}

void LivreDialog::setSourceImages(const print::SourceImageImpression& source) { sourceImages = source; }

// Asks and chooses the file; lancerExportPdf does the work. Warnings do not prevent the export,
// they only have to be confirmed.
void LivreDialog::exporter() {
    if (exportEnCours_) return;
    const print::LivreControle k = controle();
    if (!k.manquantes.isEmpty() || !k.resolutions.isEmpty() || !k.chevauchements.isEmpty()) {
        const QString texte =
            tr("Contrôles avant export%1:\n\n%2\n\nExporter quand même%1?").arg(kInsecable).arg(k.message());
        if (!question(texte)) return;
    }
    projet.nom = editNom->text();
    const QString propose =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(projet.nom + ".pdf");
    QString chemin = fichier(true, tr("Enregistrer le PDF du livre"), propose, tr("PDF (*.pdf)"));
    if (chemin.isEmpty()) return;
    // The suffix is added when it is missing, whatever its case: "Album" becomes "Album.pdf" and
    // "Album.PDF" stays.
    if (!chemin.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) chemin += QStringLiteral(".pdf");
    lancerExportPdf(chemin);
}

// Runs the export in the background behind a modal progress dialog. The project, photos and image
// source are copied first, so the worker does not read members that the interface may change.
void LivreDialog::lancerExportPdf(const QString& chemin) {
    if (exportEnCours_ || travailExport) return;
    const print::LivreProjet copie = projet;
    const QList<PhotoRecord> photos = photosResolues.photos;
    const int g = generationApercu;
    exportEnCours_ = true;
    // Shared by the worker, the progress reports and the dialog's handlers, so it lives as long as
    // the last of them, even after travailExport is reset.
    auto travail = std::make_shared<TravailExport>();
    travailExport = travail;

    // The range 0 to 0 shows a busy bar until the first report brings a total.
    auto* progression = new QProgressDialog(tr("Export du livre…"), QString(), 0, 0, this);
    progression->setObjectName(QStringLiteral("livreProgressionExport"));
    progression->setWindowModality(Qt::WindowModal);
    progression->setMinimumDuration(0);
    // Without these two settings the dialog would reset and close itself on reaching the maximum,
    // while the file may still be in the writing.
    progression->setAutoReset(false);
    progression->setAutoClose(false);
    auto* annuler = new QPushButton(tr("Annuler"), progression);
    annuler->setProperty("arAnnuler", true);
    progression->setCancelButton(annuler);
    // Its own reset-and-hide on cancel, whichever form Qt connected it in
    // (the member-pointer form alone misses it): the dialog stays until the end.
    disconnect(progression, &QProgressDialog::canceled, progression, nullptr);
    // Queued reports can arrive after the dialog is gone; the guarded pointer then reads null.
    const QPointer<QProgressDialog> garde(progression);
    connect(progression, &QProgressDialog::canceled, this, [travail, garde, annuler] {
        // Just asks the worker to stop. The dialog stays with its button disabled until the end
        // handler closes it.
        travail->annule.cancel();
        if (garde.isNull()) return;
        annuler->setEnabled(false);
        garde->setLabelText(tr("Annulation en cours…"));
    });
    connect(progression, &QDialog::rejected, this, [travail, garde] {
        // Closing the dialog with Escape counts as cancelling, and it is shown again because the
        // worker is still running. The arTermine property lets the end handler's own close
        // through.
        if (garde.isNull() || garde->property("arTermine").toBool()) return;
        if (!travail->annule.cancelled()) emit garde->canceled();
        garde->show();
    });
    progression->show();

    const print::ProgressionImpression progres = [this, g, travail, garde](int fait, int total, const QString& l) {
        // The callback is called from the worker, and widgets may only be touched on the interface
        // thread, so the body is queued there.
        QMetaObject::invokeMethod(
            this,
            [this, g, travail, garde, fait, total, l] {
                // Stops the export when the preview was reloaded or the photos no longer match the
                // prepared resources, as the PDF would then differ from the book on screen.
                if (generationApercu != g || !travail->ressources.correspondA(photosResolues.photos, true)) {
                    travail->annule.cancel();
                    return;
                }
                if (garde.isNull() || travail->annule.cancelled()) return;
                // A total of 0 would turn the bar back into a busy one, so the maximum is at least
                // 1; a negative progress is shown as 0.
                const int max = std::max(total, 1);
                garde->setMaximum(max);
                garde->setLabelText(l);
                garde->setValue(fait < 0 ? 0 : std::min(fait, max));  // last: it may run the pending events
            },
            Qt::QueuedConnection);
    };
    const print::SourceImageImpression source = sourceImages;
    tacheExport->lancer(
        [travail, copie, photos, chemin, progres, source](const CancelToken&) {
            reglages::marquerFilDeFond();
            // Prepared once, here: the interface thread never waits on a look.
            if (!travail->ressources.preparer(photos, &travail->resultat.message)) {
                travail->resultat.ok = false;
                return;
            }
            travail->resultat =
                print::livrePublierPdf(chemin, copie, photos, progres, &travail->annule, source, travail->ressources);
        },
        [this, travail, garde, chemin] {
            // Cleared before the result is announced: the message box runs its own event loop, and
            // a new export has to be possible by then.
            travailExport.reset();
            exportEnCours_ = false;
            dernierExport_ = travail->resultat;
            if (!garde.isNull()) {
                // Set before close(), which emits rejected; the handler above would otherwise show
                // the dialog again.
                garde->setProperty("arTermine", true);
                garde->close();
                garde->deleteLater();
            }
            conclureExportPdf(chemin, travail->annule.cancelled());
        });
}

void LivreDialog::conclureExportPdf(const QString& chemin, bool annule) {
    // Success is tested first, so a cancel that came after the file was finished still reports the
    // exported PDF.
    if (dernierExport_.ok) {
        QString texte = tr("PDF de %1 pages exporté dans%2: %3").arg(dernierExport_.pages).arg(kInsecable).arg(chemin);
        if (!dernierExport_.tailles.isEmpty()) texte += QLatin1Char('\n') + dernierExport_.tailles.join(QLatin1Char('\n'));
        if (!dernierExport_.avertissements.isEmpty()) texte += QLatin1Char('\n') + dernierExport_.avertissements;
        message(texte, false);
    } else if (annule) {
        labelStatut->setText(tr("Export annulé."));
    } else {
        message(dernierExport_.message, true);
    }
}

// Exports on the calling thread and returns when the file is done, without questions, progress or
// a way to cancel. The outcome stays in dernierExport_, and the shared flag keeps it from
// overlapping with a background export.
bool LivreDialog::exporterPdfVers(const QString& chemin) {
    if (exportEnCours_) return false;
    exportEnCours_ = true;
    const print::LivreProjet copie = projet;
    const QList<PhotoRecord> photos = photosResolues.photos;
    print::RessourcesImpression ressources;
    dernierExport_ = print::LivreResultatPdf();
    if (!ressources.preparer(photos, &dernierExport_.message)) {
        dernierExport_.ok = false;
        // The flag has to be lowered on this early return too, else no later export could start.
        exportEnCours_ = false;
        return false;
    }
    dernierExport_ = print::livrePublierPdf(chemin, copie, photos, {}, nullptr, sourceImages, ressources);
    exportEnCours_ = false;
    return dernierExport_.ok;
}

void LivreDialog::reject() {
    // Only asks a running export to stop; waiting for the worker is left to the destructor.
    if (travailExport) travailExport->annule.cancel();
    QDialog::reject();
}

}  // namespace vantorel

#include "moc_livre_dialog.cpp"

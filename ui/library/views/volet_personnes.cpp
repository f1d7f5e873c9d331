// The people page: its widgets, the rule that shows and enables them, the
// catalogue it works on, the face models' presence and their installation.
#include "ui/library/views/volet_personnes.h"
#include "ui/library/views/volet_personnes_p.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include "ai/empreintes.h"
#include "ai/installation/model_installer.h"
#include "ai/model_store.h"
#include "catalog/catalog.h"
#include "ui/library/views/invites_volet.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/attente_ronde.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/bouton_retour_bibliotheque.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// The face detector, the face mesh and the identity encoder, in this order.
constexpr ai::ModelId kModelesDesPersonnes[] = {8, 9, 10};
// Named on its own because this one model can be replaced by an imposed file: modeleDisponible
// then counts it as present without asking the store, while 8 and 9 are still required there.
constexpr ai::ModelId kModeleIdentiteDesPersonnes = 10;

const char* const kCleIncertains = "personnes/montrerIncertains";

// A free function, so it goes through VoletPersonnes::tr to keep its text in the class's
// translation context. Shared by the page title and by the analyse button, which appends its own
// sentence.
QString aideTitrePersonnes() {
    return VoletPersonnes::tr(
        "L'analyse cherche les visages de chaque photo sur cet ordinateur et regroupe ceux qui se ressemblent. "
        "Aucune photo ne quitte la machine\u00a0; rien n'est nommé sans vous. L'index est un fichier à côté du "
        "catalogue, supprimable à tout moment.");
}

QString libelleBarreAnalyse() {
    return VoletPersonnes::tr(
        "Analyse des visages\u00a0: lecture de la liste des photos, puis examen photo par photo");
}

}  // namespace

// Builds every text label of the page. Word wrap lets long messages fold within the narrow panel.
// The size is set in pixels on a copy of the label's own font, so its family is kept; callers that
// want a title copy that font again and change only size or weight.
QLabel* etiquettePersonnes(const QString& texte, QWidget* parent, bool secondaire) {
    auto* label = new QLabel(texte, parent);
    label->setWordWrap(true);
    QFont police = label->font();
    police.setStyle(QFont::StyleNormal);
    police.setPixelSize(theme::detail::gJetons.fontpetite);
    label->setFont(police);
    // The colour is read from the theme tokens inside the lambda, not before it, so each run takes
    // the colour of the moment. secondaire is captured by value because the lambda can outlive
    // this call.
    theme::reappliquerApparence(label, [secondaire] {
        const QColor& c = secondaire ? theme::detail::gJetons.txtdim : theme::detail::gJetons.txt;
        return QStringLiteral("color:%1;").arg(c.name());
    });
    return label;
}

// The order matters: the stored preference is read before construire, which sets the check box
// from it, and majEtat comes last because it dereferences the widgets construire creates.
VoletPersonnes::VoletPersonnes(QWidget* parent) : QWidget(parent), d(std::make_unique<Prive>()) {
    d->invites = std::make_shared<InvitesVolet>();
    d->montrerIncertains = QSettings().value(QLatin1String(kCleIncertains), false).toBool();
    d->tacheAnalyse = std::make_unique<taches::DerniereTache>(this, taches::Pool::Vignettes);
    d->tacheVignettes = std::make_unique<taches::DerniereTache>(this, taches::Pool::Vignettes);
    construire();
    majEtat();
}

// Both kinds of background work are stopped here, while the private data and the widgets they
// refer to still exist; members and child widgets are destroyed only after this body.
VoletPersonnes::~VoletPersonnes() {
    arreterAnalyse(true);
    arreterVignettes();
}

// Creates the widgets once, top to bottom, and wires them. Which ones are visible or enabled is
// mostly left to majEtat, so a new widget that depends on the page's state needs its rule there
// too.
void VoletPersonnes::construire() {
    setObjectName(QStringLiteral("voletPersonnes"));
    // The sources panel shrinks below the page's rows; its list scrolls.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(6);

    auto* rangeeRetour = new QWidget(this);
    auto* rr = new QHBoxLayout(rangeeRetour);
    rr->setContentsMargins(0, 0, 0, 0);
    rr->setSpacing(4);
    auto* retour = new BoutonRetourBibliotheque(QStringLiteral("personnes.retour"), rangeeRetour);
    connect(retour, &QToolButton::clicked, this, &VoletPersonnes::retourDemande);
    rr->addWidget(retour);
    rr->addStretch(1);
    colonne->addWidget(rangeeRetour);

    QLabel* titre = etiquettePersonnes(tr("Personnes"), this, false);
    QFont police = titre->font();
    police.setPixelSize(theme::detail::gJetons.fontpetite + 3);
    police.setWeight(QFont::DemiBold);
    titre->setFont(police);
    poserAideWidget(titre, aideTitrePersonnes());
    colonne->addWidget(titre);

    // Starts empty: majEtat writes the text and decides whether the line shows at all.
    d->etatModele = etiquettePersonnes(QString(), this, true);
    d->etatModele->setObjectName(QStringLiteral("personnes.etatModele"));
    colonne->addWidget(d->etatModele);

    d->boutonInstaller = new QPushButton(tr("Installer le modèle…"), this);
    d->boutonInstaller->setObjectName(QStringLiteral("personnes.installer"));
    poserAideWidget(d->boutonInstaller, ModelInstaller::aideParDefaut());
    connect(d->boutonInstaller, &QPushButton::clicked, this, &VoletPersonnes::installerModele);
    colonne->addWidget(d->boutonInstaller);

    d->boutonAnalyser = new QPushButton(tr("Analyser les visages"), this);
    d->boutonAnalyser->setObjectName(QStringLiteral("personnes.analyser"));
    poserAideWidget(d->boutonAnalyser,
                    aideTitrePersonnes() + QLatin1Char(' ') + tr("Analyse les photos pas encore examinées."));
    // clicked carries a bool; the lambda drops it, so lancerAnalyse is called without arguments.
    connect(d->boutonAnalyser, &QPushButton::clicked, this, [this] { lancerAnalyse(); });
    colonne->addWidget(d->boutonAnalyser);

    // One row, bar and cancel button, serves both the model download and the face analysis;
    // majEtat shows it while either runs, and surArreter works out which one to stop.
    d->rangeeProgression = new QWidget(this);
    auto* rp = new QHBoxLayout(d->rangeeProgression);
    rp->setContentsMargins(0, 0, 0, 0);
    d->barreProgression = new BarreChargement(libelleBarreAnalyse(), d->rangeeProgression, 10000, 18);
    d->barreProgression->setObjectName(QStringLiteral("personnes.progression"));
    rp->addWidget(d->barreProgression, 1);
    d->boutonArreter = new QPushButton(tr("Annuler"), d->rangeeProgression);
    d->boutonArreter->setObjectName(QStringLiteral("personnes.arreter"));
    d->boutonArreter->setProperty("arAnnuler", true);
    connect(d->boutonArreter, &QPushButton::clicked, this, &VoletPersonnes::surArreter);
    rp->addWidget(d->boutonArreter);
    colonne->addWidget(d->rangeeProgression);

    auto* rangeeEtat = new QWidget(this);
    auto* re = new QHBoxLayout(rangeeEtat);
    re->setContentsMargins(0, 0, 0, 0);
    re->setSpacing(6);
    d->attente = new AttenteRonde(tr("Préparation de l'analyse…"), rangeeEtat, 14);
    d->attente->setObjectName(QStringLiteral("personnes.attente"));
    // Hidden explicitly because majEtat does not manage this spinner.
    d->attente->hide();
    re->addWidget(d->attente, 0, Qt::AlignVCenter);
    d->libelleAnalyse = etiquettePersonnes(QString(), rangeeEtat, true);
    d->libelleAnalyse->setObjectName(QStringLiteral("personnes.etatAnalyse"));
    re->addWidget(d->libelleAnalyse, 1);
    colonne->addWidget(rangeeEtat);

    // Not to be confused with d->liste: liste_ is the widget, liste holds the data whose affichees
    // tells majEtat whether there is anybody to show.
    d->liste_ = new QListWidget(this);
    d->liste_->setObjectName(QStringLiteral("personnes.liste"));
    d->liste_->setFrameShape(QFrame::NoFrame);
    d->liste_->setItemDelegate(creerDelegatePersonne(d->liste_));
    // Without tracking, Qt sends move events only while a button is held, so plain hovering would
    // not reach the list.
    d->liste_->setMouseTracking(true);
    d->liste_->setSelectionMode(QAbstractItemView::SingleSelection);
    // This policy is what makes Qt emit customContextMenuRequested, on which menuPersonne depends.
    d->liste_->setContextMenuPolicy(Qt::CustomContextMenu);
    d->liste_->setStyleSheet(QStringLiteral("QListWidget{background:transparent;border:none;}"));
    connect(d->liste_, &QListWidget::itemClicked, this, &VoletPersonnes::surClic);
    connect(d->liste_, &QListWidget::customContextMenuRequested, this, &VoletPersonnes::menuPersonne);
    // The only stretch in the column: the list takes the spare height and the other rows keep
    // their own.
    colonne->addWidget(d->liste_, 1);

    d->vide = etiquettePersonnes(QString(), this, true);
    d->vide->setObjectName(QStringLiteral("personnes.vide"));
    colonne->addWidget(d->vide);

    // Title, list and button row of the suggestions form one block, shown only when d->suggestions
    // is not empty.
    d->titreSuggestions = etiquettePersonnes(tr("À confirmer"), this, false);
    QFont gras = d->titreSuggestions->font();
    gras.setWeight(QFont::DemiBold);
    d->titreSuggestions->setFont(gras);
    colonne->addWidget(d->titreSuggestions);

    d->listeSuggestions = new QListWidget(this);
    d->listeSuggestions->setObjectName(QStringLiteral("personnes.suggestions"));
    d->listeSuggestions->setFrameShape(QFrame::NoFrame);
    d->listeSuggestions->setMaximumHeight(110);
    d->listeSuggestions->setWordWrap(true);
    colonne->addWidget(d->listeSuggestions);

    d->rangeeSuggestions = new QWidget(this);
    auto* rs = new QHBoxLayout(d->rangeeSuggestions);
    rs->setContentsMargins(0, 0, 0, 0);
    d->boutonMemePersonne = new QPushButton(tr("Même personne"), d->rangeeSuggestions);
    d->boutonEcarter = new QPushButton(tr("Écarter"), d->rangeeSuggestions);
    rs->addWidget(d->boutonMemePersonne);
    rs->addWidget(d->boutonEcarter);
    // The row is read at the moment of the click. Qt gives -1 when no row is current, so
    // accepterSuggestion and ecarterSuggestion can both receive -1.
    connect(d->boutonMemePersonne, &QPushButton::clicked, this,
            [this] { accepterSuggestion(d->listeSuggestions->currentRow()); });
    connect(d->boutonEcarter, &QPushButton::clicked, this,
            [this] { ecarterSuggestion(d->listeSuggestions->currentRow()); });
    colonne->addWidget(d->rangeeSuggestions);

    d->caseIncertains = new QCheckBox(tr("Montrer les visages incertains"), this);
    d->caseIncertains->setObjectName(QStringLiteral("personnes.incertains"));
    d->caseIncertains->setToolTip(tr("Ces visages ont une qualité de détection inférieure à 0,70."));
    // Checked before the connection below, so restoring the preference does not call
    // setMontrerIncertains while the page is still being built.
    d->caseIncertains->setChecked(d->montrerIncertains);
    connect(d->caseIncertains, &QCheckBox::toggled, this, &VoletPersonnes::setMontrerIncertains);
    colonne->addWidget(d->caseIncertains);

    d->boutonSupprimer = new QPushButton(tr("Supprimer l'index…"), this);
    d->boutonSupprimer->setObjectName(QStringLiteral("personnes.supprimer"));
    d->boutonSupprimer->setToolTip(tr("Efface l'index des visages et des noms, sans toucher aux photos."));
    connect(d->boutonSupprimer, &QPushButton::clicked, this, &VoletPersonnes::demanderSuppression);
    colonne->addWidget(d->boutonSupprimer);
}

// The single rule for what the page shows and enables. It recomputes everything from the current
// facts and remembers nothing, so it can be called at any time after construire, and must be
// called after a change to one of those facts.
void VoletPersonnes::majEtat() {
    // A: the models are usable. I: an installation runs (the installer is null until the first
    // download). T: an analysis runs. C: a catalogue is set. X: its index is open. P: people are
    // displayed. S: suggestions wait. B: all the models come with the application, which implies
    // A.
    const bool A = modeleDisponible();
    const bool I = d->installateur != nullptr && d->installateur->enCours();
    const bool T = d->analyseEnCours;
    const bool C = d->catalogue != nullptr;
    const bool X = indexOuvert();
    const bool P = !d->liste.affichees.empty();
    const bool S = !d->suggestions.empty();
    const bool B = modeleFourniAvecLApplication();

    d->etatModele->setText(B ? tr("Modèle fourni avec l'application") : messageModele());
    poserAideWidget(d->etatModele, B ? tr("L'analyse des visages se fait sur cet ordinateur, sans rien télécharger.")
                                     : QString());
    // Three cases: bundled models show a reassuring line, missing ones show the reason, and models
    // that are present but not all bundled hide the line.
    d->etatModele->setVisible(B || !A);
    d->boutonInstaller->setVisible(!A);
    d->boutonInstaller->setEnabled(!I);
    // Analysis needs the models and a catalogue, and excludes both a running installation and
    // another analysis.
    d->boutonAnalyser->setEnabled(A && !I && C && !T);
    d->rangeeProgression->setVisible(I || T);
    // During an analysis the list, the deletion of the index and the two suggestion buttons are
    // locked, so the user cannot edit the index from them while it is being worked on.
    d->liste_->setEnabled(!T);
    d->boutonSupprimer->setEnabled(!T && X);
    d->caseIncertains->setEnabled(X);
    d->titreSuggestions->setVisible(S);
    d->listeSuggestions->setVisible(S);
    d->rangeeSuggestions->setVisible(S);
    d->boutonMemePersonne->setEnabled(!T);
    d->boutonEcarter->setEnabled(!T);
    // The order of the tests gives the most basic cause first. For example, a catalogue with an
    // open index but nobody displayed reads "Aucune personne trouvée", while one whose index is
    // not open reads "Aucune analyse".
    if (!C)
        d->vide->setText(tr("Aucun catalogue ouvert."));
    else if (X && P)
        d->vide->clear();
    else if (X)
        d->vide->setText(tr("Aucune personne trouvée pour l'instant."));
    else
        d->vide->setText(tr("Aucune analyse des visages pour ce catalogue."));
    d->vide->setVisible(!P);
}

// Switches the page to another catalogue, or to none with a null pointer. Background work is
// stopped before the index is closed and before the data of the old catalogue is dropped.
void VoletPersonnes::setCatalogue(std::shared_ptr<Catalog> catalogue, const QString& chemin) {
    arreterAnalyse(true);
    arreterVignettes();
    d->indexPersonnes.fermer();
    d->catalogue = std::move(catalogue);
    d->suggestions.clear();
    d->vignettes.clear();
    // A new number for the thumbnails, since those of the previous catalogue have just been thrown
    // away.
    ++d->generationVignettes;
    // Tests d->catalogue, not the parameter, which was emptied by the move above. Without a
    // catalogue or a path the index path is empty, and then ouvrirIndex fails and indexExiste is
    // false.
    d->cheminIndex = d->catalogue && !chemin.isEmpty()
                         ? QString::fromStdString(people::IndexPersonnes::cheminPourCatalogue(chemin.toStdString()))
                         : QString();
    d->libelleAnalyse->clear();
    actualiser();
}

const std::shared_ptr<Catalog>& VoletPersonnes::catalogue() const { return d->catalogue; }

// Opens the index on demand; already open counts as success. Without creer, a missing file is a
// plain false, so merely looking at a catalogue does not start an index for it. erreur is written
// only when the opening itself fails, so a false with erreur untouched means there was nothing to
// open.
bool VoletPersonnes::ouvrirIndex(bool creer, QString* erreur) {
    if (d->indexPersonnes.ouverte()) return true;
    if (d->cheminIndex.isEmpty() || (!creer && !indexExiste())) return false;
    std::string message;
    const bool ok = d->indexPersonnes.ouvrir(d->cheminIndex.toStdString(), &message);
    if (!ok && erreur != nullptr) *erreur = QString::fromStdString(message);
    return ok;
}

bool VoletPersonnes::indexOuvert() const { return d->indexPersonnes.ouverte(); }

// Looks at the disk, unlike indexOuvert: the file may exist while the index is closed.
bool VoletPersonnes::indexExiste() const { return !d->cheminIndex.isEmpty() && QFileInfo::exists(d->cheminIndex); }

QString VoletPersonnes::cheminIndex() const { return d->cheminIndex; }

// nom is left untouched when the id is not found, and may come back empty for a person without a
// name; libellePersonne gives a text to display in that case.
bool VoletPersonnes::personne(qint64 id, QString* nom) const {
    people::Personne p;
    if (!d->indexPersonnes.personne(id, &p)) return false;
    if (nom != nullptr) *nom = QString::fromStdString(p.nom);
    return true;
}

// A name always wins. Without one, a person still in the proposed state is presented as waiting
// for a name, and one in another state as simply unnamed.
QString VoletPersonnes::libellePersonne(const people::Personne& personne) {
    if (!personne.nom.empty()) return QString::fromStdString(personne.nom);
    return personne.etat != people::kPersonneProposee ? tr("Sans nom") : tr("Personne à nommer");
}

bool VoletPersonnes::montrerIncertains() const { return d->montrerIncertains; }

void VoletPersonnes::setMontrerIncertains(bool oui) {
    // Also ends the loop with the check box: setChecked below emits toggled, which calls this
    // method again with the value already stored.
    if (oui == d->montrerIncertains) return;
    d->montrerIncertains = oui;
    QSettings().setValue(QLatin1String(kCleIncertains), oui);
    if (d->caseIncertains->isChecked() != oui) d->caseIncertains->setChecked(oui);
    actualiser();
}

// An empty root stands for the default one in modeleDisponible. Like the two setters below, it
// ends with majEtat because it can change whether the models count as available.
void VoletPersonnes::setRacineModeles(const QString& racine) {
    d->racineModeles = racine;
    majEtat();
}

void VoletPersonnes::setAnalyseur(Analyseur analyseur) {
    d->analyseurImpose = std::move(analyseur);
    majEtat();
}

void VoletPersonnes::setModeleIdentiteImpose(const QString& fichier) {
    d->identiteImposee = fichier;
    majEtat();
}

void VoletPersonnes::poserInvites(std::shared_ptr<InvitesVolet> invites) {
    // A null pointer is ignored, so the object made in the constructor stays in place.
    if (invites) d->invites = std::move(invites);
}

// -- Face models

bool VoletPersonnes::modeleDisponible() const {
    // An imposed analyser replaces the models altogether, so nothing is looked up on disk.
    if (d->analyseurImpose) return true;
    const ai::ModelStore magasin(d->racineModeles.isEmpty() ? ai::ModelStore::racineParDefaut()
                                                            : d->racineModeles.toStdString());
    for (const ai::ModelId id : kModelesDesPersonnes) {
        // Example: with an identity file imposed, models 8 and 9 in the store are enough, even if
        // 10 is absent from it.
        const bool impose = id == kModeleIdentiteDesPersonnes && !d->identiteImposee.isEmpty();
        if (!impose && !magasin.present(id)) return false;
    }
    return true;
}

bool VoletPersonnes::modeleFourniAvecLApplication() const {
    // False with an imposed analyser too, since the bundled models are then not what does the
    // work.
    if (d->analyseurImpose || !modeleDisponible()) return false;
    for (const ai::ModelId id : kModelesDesPersonnes)
        if (!ai::fourniAvecLApplication(id)) return false;
    return true;
}

// Empty when the models are available. Otherwise a damaged bundled package takes precedence over
// the general text, because it explains why a model expected with the application is missing; the
// first one in the order 8, 9, 10 is reported.
QString VoletPersonnes::messageModele() const {
    if (modeleDisponible()) return {};
    for (const ai::ModelId id : kModelesDesPersonnes) {
        const ai::FichierFourni paquet = ai::paquetEmbarque(id);
        if (paquet.etat == ai::EtatFourni::Endommage)
            return QString::fromStdString(paquet.message) + QLatin1Char(' ') +
                   tr("À défaut, il se télécharge une fois.");
    }
    return tr("Le modèle de reconnaissance des personnes n'est pas installé. Il se télécharge une fois\u00a0; "
              "l'analyse se fait ensuite sur cet ordinateur.");
}

// Starts the download of one missing model, the first the store reports. surFinInstallation calls
// it again after each success, so several models follow one another: with two missing, the first
// call fetches one, the second the other, and the third finds none and starts nothing.
void VoletPersonnes::installerModele() {
    if (d->installateur != nullptr && d->installateur->enCours()) return;
    const std::vector<ai::ModelId> manquants =
        ai::ModelStore(ai::ModelStore::racineParDefaut())
            .manquants(std::vector<ai::ModelId>(std::begin(kModelesDesPersonnes), std::end(kModelesDesPersonnes)));
    if (!manquants.empty()) {
        // Created once and kept, so its signals are connected a single time however many models
        // are fetched.
        if (d->installateur == nullptr) {
            d->installateur = new ModelInstaller(this);
            connect(d->installateur, &ModelInstaller::progression, this, &VoletPersonnes::surProgressionInstallation);
            connect(d->installateur, &ModelInstaller::termine, this, &VoletPersonnes::surFinInstallation);
        }
        if (d->installateur->lancer(manquants.front())) {
            d->barreProgression->demarrer(
                tr("Installation du modèle de reconnaissance des visages\u00a0: téléchargement, vérification puis "
                   "décompression des poids, une seule fois"),
                60000);
            // surArreter disables this button on a cancellation; a new download has to make it
            // usable again.
            d->boutonArreter->setEnabled(true);
            d->libelleAnalyse->setText(tr("Téléchargement…"));
        }
    }
    majEtat();
}

void VoletPersonnes::surProgressionInstallation(const QString& phase, qint64 fait, qint64 total) {
    // Progress still arriving after a cancellation is dropped, otherwise it would overwrite
    // "Annulation en cours…".
    if (d->installateur == nullptr || d->installateur->annulationDemandee()) return;
    // The phase is recognised by its displayed text, so the translation used here must match the
    // one ending the installer's phase.
    const bool telechargement = phase.endsWith(QObject::tr("Téléchargement"));
    if (telechargement && total > 0) {
        d->barreProgression->setRange(0, 1000);
        // Scaled to thousandths: 45 MB of 180 MB gives 250. The product is computed in 64 bits and
        // only the small result is narrowed to int.
        d->barreProgression->setValue(int(fait * 1000 / total));
    } else {
        d->barreProgression->setRange(0, 0);
    }
    const QLocale locale;
    // Decimal megabytes with one digit, in the user's number format: 12,345,678 bytes gives 12.3
    // or 12,3.
    const auto mo = [&locale](qint64 octets) { return locale.toString(double(octets) / 1e6, 'f', 1); };
    if (!telechargement)
        d->libelleAnalyse->setText(QStringLiteral("%1…").arg(phase));
    else if (total < 1)
        d->libelleAnalyse->setText(QObject::tr("Téléchargement%1: %2%1Mo reçus").arg(theme::kNbsp, mo(fait)));
    else
        d->libelleAnalyse->setText(
            QObject::tr("Téléchargement%1: %2%1Mo sur %3%1Mo").arg(theme::kNbsp, mo(fait), mo(total)));
}

void VoletPersonnes::surFinInstallation(bool reussi, const QString& message) {
    if (reussi) {
        // Goes on to the next missing model, if there is one. While the set is incomplete the
        // method stops just below, and the success message waits for the last model.
        installerModele();
        if (!modeleDisponible()) {
            majEtat();
            return;
        }
        const QString installe = tr("Modèle installé.");
        QLabel* libelle = d->libelleAnalyse;
        libelle->setText(installe);
        // Child of the label, so it is destroyed with it and the captured pointers cannot outlive
        // the page.
        auto* minuteur = new QTimer(libelle);
        minuteur->setSingleShot(true);
        connect(minuteur, &QTimer::timeout, libelle, [libelle, minuteur, installe] {
            // The message stays while the pointer rests on it, checked again every 120 ms. If
            // another text has replaced it meanwhile, that text is left alone and the timer simply
            // goes away.
            if (libelle->text() == installe && libelle->underMouse()) {
                minuteur->start(120);
                return;
            }
            if (libelle->text() == installe) libelle->clear();
            minuteur->deleteLater();
        });
        minuteur->start(6000);
    } else if (!message.isEmpty()) {
        // A failure arrives with a message, a cancellation with an empty one; that is the only
        // thing separating these two branches.
        d->libelleAnalyse->setText(message);
        ModelInstaller::habiller(d->installateur, d->boutonInstaller, tr("Installer le modèle…"),
                                 ModelInstaller::aideParDefaut());
    } else {
        d->libelleAnalyse->setText(tr("Installation annulée."));
    }
    majEtat();
}

void VoletPersonnes::surArreter() {
    // Disabled at once so that a second click cannot repeat the request while the work is winding
    // down.
    d->boutonArreter->setEnabled(false);
    // The installation is tested first. Its cancellation is only a request: the end is reported
    // later through surFinInstallation, so the page is not refreshed here.
    if (d->installateur != nullptr && d->installateur->enCours()) {
        d->installateur->demanderAnnulation();
        d->libelleAnalyse->setText(tr("Annulation en cours…"));
        return;
    }
    annulerAnalyse();
}

}  // namespace vantorel

#include "moc_volet_personnes.cpp"

/*
 * Builds and runs the first launch dialog, which collects a few choices, stores them in QSettings
 * and starts the model installation service. A caller asks aProposer whether to show it; the
 * static getters and setters beside it read and write the same settings without a dialog. The
 * constructor builds a header, cards in a scroll area and a footer, and takes the model boxes from
 * the choices the service can install. The boxes and the box for all models keep each other in
 * step with signals blocked. The button and a rejected dialog both end in enregistrer, which marks
 * the screen as seen. After a change of content or a show, ajusterHauteurDialogue fits the height
 * to the screen.
 */
#include "ui/library/views/ecran_accueil.h"
#include "ui/library/views/options_vues.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "ai/installation/model_installer.h"
#include "ui/library/views/embleme_ardelune.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/feuilles_style.h"
#include "ui/shell/widgets/langue.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// Written by enregistrer and read by dejaVu. Renaming this key makes the screen count as never
// seen for existing users.
const QString kAccueilVu = QStringLiteral("demarrage/accueilVu");
const QString kAccueilMode = QStringLiteral("interface/mode");
const QString kAccueilCorrections = QStringLiteral("import/correctionsObjectifAuto");

// A click never leaves the box partly checked.
class CaseSelectionGlobale : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // Unchecked and partly checked both go to checked, so the first click on a mixed selection
    // ticks all the models and the next one clears them. The partial state can still be set from
    // code, as mettreAJourChoixGlobal does.
    void nextCheckState() override { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }
};

// Works on a copy, so the caller's font is untouched. The size is in pixels and does not follow
// the point size of the base font. feuille() repeats sizes and weights for several of these
// labels, and a style sheet font takes precedence over setFont, so change both together.
QFont accueilPoliceTaille(const QFont& base, int px, int poids) {
    QFont f = base;
    f.setPixelSize(px);
    f.setWeight(QFont::Weight(poids));
    return f;
}

// Opaque colours become #rrggbb; others go through theme::rgbaCss, because the HexRgb name would
// lose their alpha.
QString accueilCss(const QColor& c) { return c.alpha() == 255 ? c.name(QColor::HexRgb) : theme::rgbaCss(c, c.alphaF()); }

// Gives the display name of a model key. An unknown key is returned as it is, so a new model shows
// its raw key until it has a row here. Two keys share the subject cutout name, so a label cannot
// identify a model; the boxes are found by key instead.
QString accueilLibelleModele(const QString& cle) {
    struct Nom {
        const char* cle;
        const char* fr;
        const char* en;
    };
    static const Nom noms[] = {
        {"denoise-nafnet.dtmodel", "Réduction du bruit", "Noise reduction"},
        {"upscale-realplksr.dtmodel", "Agrandissement", "Upscaling"},
        {"generatif-moebius.dtmodel", "Retouche générative", "Generative retouching"},
        {"deflou-nafnet-gopro.dtmodel", "Correction du flou de mouvement", "Motion blur correction"},
        {"face-embedding-sface.dtmodel", "Reconnaissance des personnes", "People recognition"},
        {"mask-object-sam21-tiny.dtmodel", "Sélection automatique", "Automatic selection"},
        {"paysage-detr-panoptique.dtmodel", "Éléments du paysage", "Landscape elements"},
        {"recherche-visuelle-clip.dtmodel", "Recherche visuelle", "Visual search"},
        {"detourage-isnet-general.dtmodel", "Détourage du sujet", "Subject cutout"},
        {"detourage-birefnet-lite.dtmodel", "Détourage du sujet", "Subject cutout"},
        {"face-landmarks-mediapipe.dtmodel", "Masques du visage", "Face masks"},
        {"profondeur-depth-anything-v2-small.dtmodel", "Profondeur", "Depth"},
    };
    // The language set on the running application wins over the one lireLangueInterface gives.
    // Anything other than "fr" yields the English name.
    QString langue = qApp ? qApp->property("arlLangueInterface").toString() : QString();
    if (langue.isEmpty()) langue = lireLangueInterface();
    for (const Nom& n : noms)
        if (cle == QLatin1String(n.cle))
            return QString::fromUtf8(langue == QLatin1String("fr") ? n.fr : n.en);
    return cle;
}

}  // namespace

// A missing key reads as false, which is what makes a first launch a first launch.
bool EcranAccueil::dejaVu() { return QSettings().value(kAccueilVu, false).toBool(); }

// The order of the tests matters: a screen already seen is not offered again, even with the option
// on, and the option wins over the platform test. Without the option, an offscreen platform gets
// no dialog, where a modal one would wait for a user who cannot see it.
bool EcranAccueil::aProposer() {
    if (dejaVu()) return false;
    if (options_vues::accueilHorsEcran()) return true;
    return !QGuiApplication::platformName().contains(QLatin1String("offscreen"));
}

QString EcranAccueil::modeInterface() { return QStringLiteral("expert"); }

// Stores the same mode whatever is passed, which is why enregistrer can hand it an empty string.
void EcranAccueil::poserModeInterface(const QString&) { QSettings().setValue(kAccueilMode, QStringLiteral("expert")); }

// False until a choice is stored, whereas the dialog itself starts on yes.
bool EcranAccueil::correctionsObjectifAuto() { return QSettings().value(kAccueilCorrections, false).toBool(); }

void EcranAccueil::poserCorrectionsObjectifAuto(bool oui) { QSettings().setValue(kAccueilCorrections, oui); }

QList<QString> EcranAccueil::modelesSelectionnes() { return ServiceInstallation::paquetsChoisis(); }

// Walks the known installation keys rather than the given list, so the stored list follows their
// order, and unknown or repeated keys in the argument have no effect. With known keys a, b, c and
// an argument of c, x, a, it stores a, c.
void EcranAccueil::poserModelesSelectionnes(const QList<QString>& cles) {
    QStringList gardes;
    for (const QString& cle : ModelInstaller::clesInstallation())
        if (cles.contains(cle)) gardes << cle;
    QSettings().setValue(ServiceInstallation::kClePaquetsChoisis, gardes);
}

EcranAccueil::EcranAccueil(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ecranAccueil"));
    setWindowTitle(QStringLiteral("Ardelune Studio"));
    setModal(true);
    // The 560 px less the 28 px margins on the left and right leave 504 px, the width
    // ajusterHauteurDialogue uses to measure the cards. Change the three together.
    setFixedWidth(560);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(28, 26, 28, 22);
    colonne->setSpacing(18);

    auto* entete = new QHBoxLayout;
    entete->setContentsMargins(0, 0, 0, 0);
    entete->setSpacing(18);
    auto* embleme = new EmblemeArdelune(60, this);
    entete->addWidget(embleme, 0, Qt::AlignTop);
    auto* textes = new QVBoxLayout;
    textes->setContentsMargins(0, 0, 0, 0);
    textes->setSpacing(3);
    auto* surtitre = new QLabel(tr("Premier lancement").toUpper(), this);
    surtitre->setObjectName(QStringLiteral("accueilSurtitre"));
    QFont fSurtitre = accueilPoliceTaille(font(), 11, 600);
    fSurtitre.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    surtitre->setFont(fSurtitre);
    auto* titre = new QLabel(tr("Bienvenue dans %1").arg(QStringLiteral("Ardelune")), this);
    titre->setObjectName(QStringLiteral("accueilTitre"));
    titre->setFont(accueilPoliceTaille(font(), 24, 700));
    auto* chapeau = new QLabel(tr("Trois réglages pour démarrer, modifiables ensuite dans les Préférences."), this);
    chapeau->setObjectName(QStringLiteral("accueilChapeau"));
    chapeau->setFont(accueilPoliceTaille(font(), 13, 400));
    chapeau->setWordWrap(true);
    // An explicit minimum replaces the label's own minimum size hint, so the layout can narrow the
    // label and let the text wrap rather than be held wide by it.
    chapeau->setMinimumWidth(1);
    chapeau->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    textes->addWidget(surtitre);
    textes->addWidget(titre);
    textes->addSpacing(3);
    textes->addWidget(chapeau);
    entete->addLayout(textes, 1);
    colonne->addLayout(entete);

    defilement_ = new QScrollArea(this);
    defilement_->setObjectName(QStringLiteral("accueilDefile"));
    defilement_->setWidgetResizable(true);
    defilement_->setFrameShape(QFrame::NoFrame);
    defilement_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defilement_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    contenu_ = new QWidget;
    contenu_->setObjectName(QStringLiteral("accueilContenu"));
    auto* cartes = new QVBoxLayout(contenu_);
    cartes->setContentsMargins(0, 0, 0, 0);
    cartes->setSpacing(10);
    // The scroll area takes ownership of contenu_, which was created without a parent. Cards added
    // to its layout later are still laid out, since the area resizes its widget.
    defilement_->setWidget(contenu_);

    auto* segments = new QFrame(contenu_);
    segments->setObjectName(QStringLiteral("accueilSegments"));
    segments->setAttribute(Qt::WA_StyledBackground);
    auto* rangSegments = new QHBoxLayout(segments);
    rangSegments->setContentsMargins(2, 2, 2, 2);
    rangSegments->setSpacing(2);
    auto* groupe = new QButtonGroup(segments);
    groupe->setExclusive(true);
    ouiCorrections_ = new QRadioButton(tr("Oui, recommandé"), segments);
    ouiCorrections_->setToolTip(tr("Corrige la distorsion, le vignettage et les aberrations chromatiques."));
    auto* non = new QRadioButton(tr("Non"), segments);
    non->setToolTip(tr("Je corrige chaque photo moi-même."));
    for (QRadioButton* b : {ouiCorrections_, non}) {
        b->setProperty("segment", true);
        b->setCursor(Qt::PointingHandCursor);
        b->setFont(accueilPoliceTaille(font(), 12, 500));
        groupe->addButton(b);
        rangSegments->addWidget(b);
    }
    // Starts on yes without reading the stored setting, so closing the dialog untouched stores
    // true.
    ouiCorrections_->setChecked(true);
    // The segments are created under contenu_, then carte() moves them into the new frame.
    cartes->addWidget(carte(tr("Corriger l'objectif à l'import"),
                            tr("Distorsion, vignettage et aberrations chromatiques sont corrigés d'après le profil de "
                               "l'objectif détecté."),
                            segments, nullptr));

    auto* enteteModeles = new QWidget(contenu_);
    auto* rangModeles = new QHBoxLayout(enteteModeles);
    rangModeles->setContentsMargins(0, 0, 0, 0);
    rangModeles->setSpacing(10);
    caseTous_ = new CaseSelectionGlobale(tr("Tous les modèles"), enteteModeles);
    caseTous_->setObjectName(QStringLiteral("installationTousModeles"));
    caseTous_->setTristate(true);
    caseTous_->setCursor(Qt::PointingHandCursor);
    boutonChoisir_ = new QToolButton(enteteModeles);
    boutonChoisir_->setObjectName(QStringLiteral("installationDeplierModeles"));
    boutonChoisir_->setText(tr("Choisir"));
    boutonChoisir_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    boutonChoisir_->setArrowType(Qt::DownArrow);
    boutonChoisir_->setAutoRaise(true);
    boutonChoisir_->setCursor(Qt::PointingHandCursor);
    boutonChoisir_->setToolTip(tr("Déplier la liste des modèles pour en retirer."));
    rangModeles->addWidget(caseTous_);
    rangModeles->addWidget(boutonChoisir_);
    // Only what the background queue installs, from a verified source, is
    // offered; otherwise the card says what happens instead.
    bool unModeleInstallable = false;
    QList<ModelInstaller::Choix> choix;
    const bool enFile = ServiceInstallation::autorisee();
    for (const ModelInstaller::Choix& c : ModelInstaller::choixInstallation()) {
        // A choice is offered when all its models can be installed: one that cannot rules out the
        // whole choice. The test for an empty list is needed because the loop below would let a
        // choice without models through.
        bool installable = !c.modeles.isEmpty();
        for (ai::ModelId id : c.modeles) installable = installable && ModelInstaller::installable(id);
        // Recorded whether or not the queue is authorised, so the description can tell models that
        // install from their own tool apart from models with no known source.
        unModeleInstallable = unModeleInstallable || installable;
        if (installable && enFile) choix << c;
    }
    // Kept for enregistrer, which must not replace the stored selection when no boxes were shown.
    choixOfferts_ = !choix.isEmpty();
    // In the three texts %1 receives a no-break space, which keeps the French semicolon or colon
    // from wrapping alone onto the next line.
    QString descriptionModeles;
    if (choixOfferts_)
        descriptionModeles = tr("Téléchargés en arrière-plan dès que cet écran se ferme, du plus petit au plus gros%1; "
                                "ce qui manque est repris à chaque lancement.")
                                 .arg(QChar(0x00a0));
    else if (unModeleInstallable)
        descriptionModeles = tr("Rien n'est téléchargé en arrière-plan%1: chaque modèle s'installe une seule fois, "
                                "depuis l'outil qui s'en sert, puis tout fonctionne hors connexion.")
                                 .arg(QChar(0x00a0));
    else
        descriptionModeles = tr("Cette version ne connaît aucune source vérifiée pour les modèles d'IA%1: aucun n'est "
                                "téléchargé, et les outils qui en ont besoin restent indisponibles.")
                                 .arg(QChar(0x00a0));
    QFrame* carteModeles = carte(tr("Modèles d'IA"), descriptionModeles, enteteModeles, nullptr);
    // With nothing to offer, the card keeps its title and explanation; hiding this header also
    // removes the one way to unfold the list.
    enteteModeles->setVisible(choixOfferts_);
    listeModeles_ = new QScrollArea(carteModeles);
    listeModeles_->setObjectName(QStringLiteral("installationListeModeles"));
    listeModeles_->setWidgetResizable(true);
    listeModeles_->setFrameShape(QFrame::NoFrame);
    listeModeles_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listeModeles_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // These limits hold until the first unfolding, when basculerListeModeles replaces them with a
    // fixed height.
    listeModeles_->setMinimumHeight(64);
    listeModeles_->setMaximumHeight(220);
    auto* contenuModeles = new QWidget;
    contenuModeles->setObjectName(QStringLiteral("installationContenuModeles"));
    auto* grille = new QGridLayout(contenuModeles);
    grille->setContentsMargins(0, 8, 0, 2);
    grille->setHorizontalSpacing(16);
    grille->setVerticalSpacing(6);
    grille->setColumnStretch(0, 1);
    grille->setColumnStretch(1, 1);
    const QList<QString> choisis = ServiceInstallation::paquetsChoisis();
    for (int i = 0; i < int(choix.size()); ++i) {
        auto* c = new QCheckBox(accueilLibelleModele(choix[i].cle), contenuModeles);
        c->setProperty("cleModele", choix[i].cle);
        // The state is set before toggled is connected, so filling the list does not recompute the
        // global box from a partial map. One call after the loop does it for all of them.
        c->setChecked(choisis.contains(choix[i].cle));
        c->setCursor(Qt::PointingHandCursor);
        casesModeles_.insert(choix[i].cle, c);
        connect(c, &QCheckBox::toggled, this, &EcranAccueil::mettreAJourChoixGlobal);
        // Fills two columns row by row: the box at index 3 goes to row 1, column 1.
        grille->addWidget(c, i / 2, i % 2);
    }
    listeModeles_->setWidget(contenuModeles);
    // The explicit hide keeps the list folded when the dialog is shown, and is what isHidden()
    // tests in basculerListeModeles.
    listeModeles_->hide();
    // The cast relies on carte() giving its frame a QVBoxLayout; change the layout there and this
    // line must follow.
    static_cast<QVBoxLayout*>(carteModeles->layout())->addWidget(listeModeles_);
    cartes->addWidget(carteModeles);
    cartes->addStretch();
    mettreAJourChoixGlobal();
    connect(boutonChoisir_, &QToolButton::clicked, this, &EcranAccueil::basculerListeModeles);
    // Copies a click on the global box to the model boxes. Each box is blocked while it is set,
    // otherwise its toggled signal would recompute the global box in the middle of the loop; one
    // refresh at the end is enough. With two of five ticked, a click gives checked, all five are
    // ticked, and the count of five confirms that state.
    connect(caseTous_, &QCheckBox::stateChanged, this, [this](int etat) {
        if (etat == Qt::PartiallyChecked) return;
        for (QCheckBox* c : std::as_const(casesModeles_)) {
            const QSignalBlocker bloque(c);
            c->setChecked(etat == Qt::Checked);
        }
        mettreAJourChoixGlobal();
    });
    colonne->addWidget(defilement_);

    auto* pied = new QHBoxLayout;
    pied->setContentsMargins(0, 0, 0, 0);
    pied->setSpacing(12);
    auto* rappel = new QLabel(tr("Échap garde aussi ces réglages."), this);
    rappel->setObjectName(QStringLiteral("accueilRappel"));
    rappel->setFont(accueilPoliceTaille(font(), 11, 400));
    pied->addWidget(rappel, 0, Qt::AlignVCenter);
    pied->addStretch();
    auto* commencer = new QPushButton(tr("Commencer"), this);
    commencer->setObjectName(QStringLiteral("accueilCommencer"));
    commencer->setProperty("primaire", true);
    commencer->setCursor(Qt::PointingHandCursor);
    commencer->setMinimumSize(150, 34);
    commencer->setFont(accueilPoliceTaille(font(), 13, 600));
    commencer->setDefault(true);
    pied->addWidget(commencer, 0, Qt::AlignVCenter);
    colonne->addLayout(pied);
    connect(commencer, &QPushButton::clicked, this, &EcranAccueil::enregistrer);
    // Escape and the window's close button go through reject(), so leaving that way saves as well,
    // as the footer says. The button's path ends in accept(), which does not emit rejected, so the
    // choices are not saved twice.
    connect(this, &QDialog::rejected, this, &EcranAccueil::enregistrer);

    // Passes a function rather than a finished string, so that each call builds the sheet from the
    // theme and colours current at that moment.
    theme::reappliquerApparence(this, [this] { return feuille(); });
    // Comes last because it measures the complete layout.
    ajusterHauteurDialogue();
}

// Builds the dialog's style sheet from the current theme. The selectors match the object names set
// in the constructor and in carte(), so renaming a widget there silently drops its styling here.
QString EcranAccueil::feuille() const {
    using namespace theme::detail;
    const theme::Jetons& j = gJetons;
    // Theme 0 takes its borders from the colour set; theme 1 uses translucent white and the others
    // translucent black. An alpha of 23 out of 255 is about 9 % for the cards, and 41 is about 16
    // % for the checked segment.
    const QColor bordCarte = gTheme == 0 ? j.bord : gTheme == 1 ? QColor(255, 255, 255, 23) : QColor(0, 0, 0, 23);
    const QColor bordSegment = gTheme == 0 ? j.bordhi : gTheme == 1 ? QColor(255, 255, 255, 41) : QColor(0, 0, 0, 41);
    // The template is built once and holds no colour, so it stays valid when the theme changes. In
    // the scroll area rules, the first "> QWidget" is the viewport and the second the content;
    // both levels are needed to reach the content widget.
    static const QString modele = QStringLiteral(
        "QDialog#ecranAccueil { background: %1; }"
        "QLabel { color: %2; background: transparent; }"
        "QLabel#accueilSurtitre, QLabel#accueilChapeau, QLabel#accueilCarteDescription, QLabel#accueilRappel { color: %3; }"
        "QLabel#accueilTitre { font-size: 24px; font-weight: 700; }"
        "QLabel#accueilSurtitre { font-size: 11px; font-weight: 600; }"
        "QLabel#accueilChapeau { font-size: 13px; }"
        "QLabel#accueilCarteTitre { font-size: 13px; font-weight: 600; }"
        "QLabel#accueilCarteDescription { font-size: 12px; }"
        "QLabel#accueilRappel { font-size: 11px; }"
        "QFrame#accueilCarte QCheckBox, QFrame#accueilCarte QToolButton { font-size: 12px; }"
        "QPushButton#accueilCommencer { font-size: 13px; font-weight: 600; }"
        "QScrollArea#accueilDefile, QScrollArea#accueilDefile > QWidget > QWidget,QScrollArea#installationListeModeles,"
        "QScrollArea#installationListeModeles > QWidget > QWidget { background: transparent; border: none; }"
        "QFrame#accueilCarte { background: %4; border: 1px solid %5; border-radius: %6px; }"
        "QFrame#accueilSegments { background: %7; border: 1px solid %5; border-radius: 8px; }"
        "QFrame#accueilSegments QRadioButton { spacing: 0; padding: 4px 12px; border-radius: 6px; color: %3; "
        "background: transparent; font-size: 12px; font-weight: 500; }"
        "QFrame#accueilSegments QRadioButton::indicator { width: 0; height: 0; border: none; image: none; }"
        "QFrame#accueilSegments QRadioButton:hover { color: %2; }"
        "QFrame#accueilSegments QRadioButton:checked { background: %4; color: %2; border: 1px solid %8; "
        "font-weight: 600; }"
        "QFrame#accueilSegments QRadioButton:focus { outline: none; border: 1px solid %9; }"
        "QFrame#accueilCarte QCheckBox { color: %2; }"
        "QFrame#accueilCarte QToolButton { color: %3; border: none; border-radius: 6px; padding: 2px 6px; "
        "background: transparent; }"
        "QFrame#accueilCarte QToolButton:hover { color: %2; background: %10; }"
        "QPushButton#accueilCommencer { border-radius: 17px; padding: 0 22px; }");
    // Placeholders are filled by number, not by position in the text. The first call takes nine
    // values for %1 to %9, and the second fills %10, the one left. For example, %6 receives "10"
    // and gives a radius of 10px. A new value must be added in number order.
    return modele.arg(accueilCss(j.panel), accueilCss(j.txt), accueilCss(j.txtdim), accueilCss(j.raised),
                      accueilCss(bordCarte), QStringLiteral("10"), accueilCss(j.input), accueilCss(bordSegment),
                      accueilCss(j.accfocus))
        .arg(accueilCss(j.hoverbg));
}

// Makes a card with a title, an optional widget on its right and an optional wrapped description.
// It needs contenu_ to exist and does not place the card: the caller adds the returned frame to a
// layout. aDroite becomes a child of the frame.
QFrame* EcranAccueil::carte(const QString& titre, const QString& description, QWidget* aDroite,
                            QLabel** descriptionCreee) {
    auto* cadre = new QFrame(contenu_);
    cadre->setObjectName(QStringLiteral("accueilCarte"));
    cadre->setAttribute(Qt::WA_StyledBackground);
    // A fixed vertical policy keeps each card at its natural height; the stretch after the last
    // card takes any spare room.
    cadre->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* colonne = new QVBoxLayout(cadre);
    colonne->setContentsMargins(16, 13, 16, 13);
    colonne->setSpacing(5);
    auto* rangee = new QHBoxLayout;
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(12);
    auto* libelle = new QLabel(titre, cadre);
    libelle->setObjectName(QStringLiteral("accueilCarteTitre"));
    libelle->setFont(accueilPoliceTaille(font(), 13, 600));
    rangee->addWidget(libelle, 0, Qt::AlignVCenter);
    rangee->addStretch();
    if (aDroite != nullptr) {
        aDroite->setParent(cadre);
        rangee->addWidget(aDroite, 0, Qt::AlignVCenter);
    }
    colonne->addLayout(rangee);
    QLabel* texte = nullptr;
    if (!description.isEmpty()) {
        texte = new QLabel(description, cadre);
        texte->setObjectName(QStringLiteral("accueilCarteDescription"));
        texte->setFont(accueilPoliceTaille(font(), 12, 400));
        texte->setWordWrap(true);
        texte->setMinimumWidth(1);
        texte->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        colonne->addWidget(texte);
    }
    // The caller gets null here when the description was empty.
    if (descriptionCreee != nullptr) *descriptionCreee = texte;
    return cadre;
}

// Sets the global box from the model boxes. Zero is tested first, so an empty list gives
// unchecked; the comparison with the size would otherwise match at 0 and show it as checked.
void EcranAccueil::mettreAJourChoixGlobal() {
    int coches = 0;
    for (const QCheckBox* c : std::as_const(casesModeles_)) coches += c->isChecked() ? 1 : 0;
    // Unblocked, the new state would come back through the stateChanged handler, which would
    // rewrite the boxes and call this method again.
    const QSignalBlocker bloque(caseTous_);
    if (coches == 0)
        caseTous_->setCheckState(Qt::Unchecked);
    else if (coches == int(casesModeles_.size()))
        caseTous_->setCheckState(Qt::Checked);
    else
        caseTous_->setCheckState(Qt::PartiallyChecked);
}

// Goes through the installation choices in their own order. A choice that was not offered has no
// box, so value() returns null and its key is left out.
QList<QString> EcranAccueil::lireChoixModeles() const {
    QList<QString> cles;
    for (const ModelInstaller::Choix& c : ModelInstaller::choixInstallation()) {
        const QCheckBox* caseModele = casesModeles_.value(c.cle);
        if (caseModele != nullptr && caseModele->isChecked()) cles.append(c.cle);
    }
    return cles;
}

// Saves the choices and leaves the dialog, from either the button or a rejection. The settings are
// written before the service is started, so anything it reads from them already reflects this
// screen.
void EcranAccueil::enregistrer() {
    poserCorrectionsObjectifAuto(ouiCorrections_->isChecked());
    poserModeInterface(QString());
    // A card that offered no choice leaves the stored one alone.
    if (choixOfferts_) poserModelesSelectionnes(lireChoixModeles());
    QSettings().setValue(kAccueilVu, true);
    ServiceInstallation::instance()->demarrer(QString(), {});
    // On a rejection the dialog is already hidden when the signal arrives, so accept() is skipped
    // and the result stays rejected. After a click it is still visible and is closed here.
    if (isVisible()) accept();
}

void EcranAccueil::basculerListeModeles() {
    if (listeModeles_ == nullptr || boutonChoisir_ == nullptr) return;
    // isHidden() tells whether the list itself was folded; isVisible() would also be false
    // whenever the dialog is not on screen.
    if (listeModeles_->isHidden()) {
        const QScreen* ecran = screen();
        const int tiers = ecran != nullptr ? ecran->availableGeometry().height() / 3 : 266;
        const int voulu = listeModeles_->widget() != nullptr ? listeModeles_->widget()->sizeHint().height() + 4 : 220;
        // Takes a third of the screen height, at least 64, but no more than the content needs or
        // 220. With 600 px available and 300 px of content, the third is 200 and the cap is 220,
        // so the list gets 200 and scrolls. A short content can go below 64, since that floor
        // applies to the third alone.
        listeModeles_->setFixedHeight(std::min(std::max(tiers, 64), std::min(voulu, 220)));
        listeModeles_->show();
        boutonChoisir_->setArrowType(Qt::UpArrow);
    } else {
        listeModeles_->hide();
        boutonChoisir_->setArrowType(Qt::DownArrow);
    }
    // The card has just changed height, so the dialog must grow or shrink with it.
    ajusterHauteurDialogue();
}

// Fits the dialog to its content, or to the screen when the content is too tall, in which case the
// cards scroll while the header and footer stay in view. Safe to repeat: each call sets the
// heights and limits again from fresh measures.
void EcranAccueil::ajusterHauteurDialogue() {
    // Applies pending layout changes at once; otherwise the size hints below could predate a list
    // just shown or hidden.
    if (layout() != nullptr) layout()->activate();
    const QScreen* ecran = screen();
    const QRect A = ecran != nullptr ? ecran->availableGeometry() : QRect(0, 0, 1280, 800);
    // Keeps 32 px of the screen free and never goes below 160: a height of 800 gives 768.
    const int maxH = std::max(A.height(), 192) - 32;
    if (defilement_ != nullptr && contenu_ != nullptr && contenu_->layout() != nullptr) {
        QLayout* l = contenu_->layout();
        l->activate();
        // The descriptions wrap, so their height depends on the width; a plain size hint would not
        // reflect the 504 px they really get.
        const int contenuH = l->hasHeightForWidth() ? l->heightForWidth(504) : l->sizeHint().height();
        defilement_->setFixedHeight(contenuH);
        layout()->activate();
        // With the scroll area fixed at the full content height, what remains of the dialog's hint
        // is the header, footer, margins and spacing. With a maximum of 768 and 200 px of these,
        // 568 px are left for the cards, and a content of 700 would scroll.
        const int chrome = std::max(layout()->sizeHint().height() - contenuH, 0);
        const int place = std::max(maxH - chrome, 48);
        if (contenuH > place) {
            int largeur = 504;
            if (defilement_->verticalScrollBar() != nullptr) {
                const int barre = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, defilement_);
                // The scroll bar narrows the cards and may wrap their text onto more lines, so the
                // height is measured again: a 15 px bar leaves 489. The test keeps the width
                // positive for an extremely wide bar.
                largeur = barre >= 503 ? 1 : 504 - barre;
            }
            const int contenuH2 = l->hasHeightForWidth() ? l->heightForWidth(largeur) : l->sizeHint().height();
            defilement_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            defilement_->setFixedHeight(std::min(place, contenuH2));
        } else {
            // Everything fits, so the bar is turned off and the area gets 2 px more than was
            // measured.
            defilement_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            defilement_->setFixedHeight(contenuH + 2);
        }
        layout()->activate();
    }
    setMaximumHeight(maxH);
    const int minH = std::min(maxH, layout() != nullptr ? layout()->sizeHint().height() : sizeHint().height());
    // The minimum is replaced before the resize, because a widget cannot be resized below its
    // minimum: the one left from an unfolded list would keep the dialog tall after folding.
    setMinimumHeight(minH);
    resize(width(), minH);
    if (isVisible()) {
        const QRect cadre = frameGeometry();
        // Brings the whole window, frame included, back inside the available area. QRect::right()
        // is left + width - 1, hence the + 1: on a 1280 px wide area starting at 0, a 560 px frame
        // can go up to x = 720. The inner std::max keeps the upper bound from falling below the
        // lower one, which std::clamp does not allow; a frame larger than the screen is then
        // aligned to its top left.
        move(std::clamp(cadre.x(), A.left(), std::max(A.left(), A.right() - cadre.width() + 1)),
             std::clamp(cadre.y(), A.top(), std::max(A.top(), A.bottom() - cadre.height() + 1)));
    }
}

void EcranAccueil::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ajusterHauteurDialogue();
    // Measures once more when the event loop resumes, after events already queued by the show.
    // With this as context, the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, [this] { ajusterHauteurDialogue(); });
}

}  // namespace vantorel

#include "moc_ecran_accueil.cpp"

// The curve editor's pre-curve and split-tone rows.

#include "ui/develop/curve_editor.h"

#include "ui/develop/curve_plot.h"
#include "ui/develop/precourbes.h"
#include "ui/develop/schemas_palette.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/feuilles_style.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QSettings>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

const QString kCleSplitTone = QStringLiteral("develop/precourbe/splitTone");
const QString kCleTeinte = QStringLiteral("develop/precourbe/teinte");
const QString kCleIntensite = QStringLiteral("develop/precourbe/intensite");

// A static inside the function is created at first use, whatever the order in which other globals
// start. The path is read when an editor builds its rows, so a change does not reach a store
// already open.
QString& cheminForce() {
    static QString chemin;
    return chemin;
}

// Holds a flag for the life of a scope, restoring its previous value.
class Garde {
public:
    // Restoring the earlier value rather than false lets scopes nest: an inner guard that ends
    // inside an outer one leaves the flag set.
    explicit Garde(bool& drapeau) : drapeau_(drapeau), avant_(drapeau) { drapeau_ = true; }
    ~Garde() { drapeau_ = avant_; }

private:
    bool& drapeau_;
    bool avant_;
};

QString styleBoutonPetit() {
    const theme::Jetons& j = theme::detail::gJetons;
    return QStringLiteral(
               "QToolButton { padding:0px; min-width:22px; max-width:22px; min-height:22px; max-height:22px; "
               "background:transparent; border:1px solid transparent; border-radius:3px; color:%1; }"
               "QToolButton:hover { background:%2; }QToolButton:disabled { color:%3; }")
        .arg(j.txt.name(), j.hoverbg.name(), theme::rgbaCss(j.txtdim, 0.45));
}

void preparerMenu(QComboBox* menu, const QString& aide) {
    menu->setIconSize(QSize(20, 20));
    menu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    menu->setMinimumContentsLength(7);
    // With the horizontal policy Ignored, the layout disregards the width the menu asks for, so a
    // long pre-curve name cannot widen the panel.
    menu->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    menu->setToolTip(aide);
}

QWidget* rangee(QWidget* parent, const QString& nom, const QString& libelle, const QString& aide,
                QHBoxLayout*& ligne) {
    auto* w = new QWidget(parent);
    w->setObjectName(nom);
    ligne = new QHBoxLayout(w);
    ligne->setContentsMargins(0, 1, 0, 1);
    ligne->setSpacing(4);
    auto* l = new QLabel(libelle, w);
    // As wide as the longer of the two rows' words, so that the menus keep
    // room for their own ("Personnalisé" whole beside the two buttons).
    const QFontMetrics mesure(l->font());
    l->setFixedWidth(std::max({mesure.horizontalAdvance(CurveEditor::tr("Pré-courbe")),
                               mesure.horizontalAdvance(CurveEditor::tr("Split tone")), 40}) +
                     8);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->setToolTip(aide);
    ligne->addWidget(l);
    return w;
}

void ajouterEnTete(QComboBox* menu, const QString& groupe) {
    menu->insertSeparator(menu->count());
    // The header carries an empty id and loses its item flags below, so it cannot be picked, and a
    // search for a real id in selectionnerDansMenu() passes over it.
    menu->addItem(groupe, QString());
    auto* modele = qobject_cast<QStandardItemModel*>(menu->model());
    if (modele == nullptr) return;
    QStandardItem* item = modele->item(menu->count() - 1);
    item->setFlags(Qt::NoItemFlags);
    QFont f = item->font();
    f.setWeight(QFont::Bold);
    item->setFont(f);
}

}  // namespace

void CurveEditor::definirCheminMagasinPreCourbes(const QString& chemin) { cheminForce() = chemin; }

QString CurveEditor::cheminMagasinPreCourbes() {
    return cheminForce().isEmpty() ? precourbes::Magasin::cheminParDefaut() : cheminForce();
}

// The split tone, hue and dose last used; read with the editor, before its rows.
void CurveEditor::lirePreferencesPreCourbes() {
    QSettings reglages;
    const int schema = reglages.value(kCleSplitTone, 0).toInt();
    schema_ = engine::schemaPaletteValide(schema) ? schema : 0;
    bool ok = false;
    const double teinte = reglages.value(kCleTeinte, 210.0).toDouble(&ok);
    teinte_ = ok && std::isfinite(teinte) ? engine::teinteNormalisee(teinte) : 210.0;
    const double intensite = reglages.value(kCleIntensite, 100.0).toDouble(&ok);
    // The test for a finite value comes first because std::clamp would let NaN through. A stored
    // 250 is read as 200, and text that is no number as 100.
    intensite_ = ok && std::isfinite(intensite) ? std::clamp(intensite, 0.0, 200.0) : 100.0;
}

QWidget* CurveEditor::construireRangeesPreCourbes() {
    // The store is opened and read before the menus are filled, as remplirMenuPreCourbes() lists
    // its sets. Until this runs magasin_ is null, and lookups find built-in sets alone.
    magasin_ = std::make_unique<precourbes::Magasin>(cheminMagasinPreCourbes());
    magasin_->charger();

    auto* bloc = new QWidget(this);
    bloc->setObjectName(QStringLiteral("courbePreCourbes"));
    auto* colonne = new QVBoxLayout(bloc);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(4);

    const QString aidePreCourbe =
        tr("Pose cinq à dix points sur la courbe maître (et parfois sur R, V, B). La courbe reste libre ensuite\u00a0: dès "
           "qu'elle change, le menu dit «\u00a0Personnalisé\u00a0».");
    QHBoxLayout* ligne = nullptr;
    QWidget* rangeePreCourbe =
        rangee(bloc, QStringLiteral("courbePreCourbeLigne"), tr("Pré-courbe"), aidePreCourbe, ligne);
    menuPreCourbes_ = new QComboBox(rangeePreCourbe);
    menuPreCourbes_->setObjectName(QStringLiteral("courbePreCourbe"));
    preparerMenu(menuPreCourbes_, aidePreCourbe);
    ligne->addWidget(menuPreCourbes_, 1);
    // Captures the row's layout by reference, and that same variable is handed to the split-tone
    // row further down; a small button created after that would land in the wrong row.
    auto petitBouton = [&](const char* nom, const QString& texte, const QString& aide) {
        auto* b = new QToolButton(rangeePreCourbe);
        b->setObjectName(QString::fromLatin1(nom));
        b->setText(texte);
        b->setToolTip(aide);
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoRaise(true);
        b->setFixedSize(20, 24);
        theme::reappliquerApparence(b, styleBoutonPetit);
        ligne->addWidget(b);
        return b;
    };
    boutonEnregistrer_ = petitBouton("courbePreCourbeEnregistrer", QStringLiteral("+"),
                                     tr("Enregistrer les courbes actuelles comme pré-courbe."));
    boutonSupprimer_ =
        petitBouton("courbePreCourbeSupprimer", QStringLiteral("\u2212"), tr("Supprimer cette pré-courbe."));
    colonne->addWidget(rangeePreCourbe);

    const QString aideSplit = tr("Teinte les ombres d'une couleur et les hautes lumières de celle que le schéma lui "
                                 "associe, par les courbes R, V et B. La courbe maître ne bouge pas.");
    QWidget* rangeeSplit = rangee(bloc, QStringLiteral("courbeSplitToneLigne"), tr("Split tone"), aideSplit, ligne);
    menuSplitTone_ = new QComboBox(rangeeSplit);
    menuSplitTone_->setObjectName(QStringLiteral("courbeSplitTone"));
    preparerMenu(menuSplitTone_, aideSplit);
    // Their icons come with the pre-curve menu's fill below.
    for (int i = 0; i <= 8; ++i) menuSplitTone_->addItem(nomSchemaPalette(i), i);
    ligne->addWidget(menuSplitTone_, 1);
    colonne->addWidget(rangeeSplit);

    curseurTeinte_ = new SliderRow(tr("Teinte"), 0, 360, 210, 1, bloc);
    curseurTeinte_->setObjectName(QStringLiteral("courbeSplitTeinte"));
    curseurTeinte_->setToolTip(tr("Teinte des ombres, en degrés sur la roue."));
    // Thirteen stops, about 30 degrees apart. The last one computes 360, and the modulo brings it
    // to 0, since a QColor hue ends at 359; both ends of the track are red.
    QList<std::pair<double, QColor>> arrets;
    for (int i = 0; i <= 12; ++i)
        arrets.append({i / 12.0, QColor::fromHsl(int(i / 12.0 * 360) % 360, 170, 118)});
    curseurTeinte_->setTrackGradient(arrets);
    colonne->addWidget(curseurTeinte_);
    curseurIntensite_ = new SliderRow(tr("Intensité"), 0, 200, 100, 1, bloc);
    curseurIntensite_->setObjectName(QStringLiteral("courbeIntensite"));
    curseurIntensite_->setToolTip(
        tr("Dose l'écart à la diagonale\u00a0: 100 % pose la pré-courbe telle quelle, 200 % la double."));
    colonne->addWidget(curseurIntensite_);

    // Set before the signals are connected, so showing the stored hue and dose neither writes the
    // preferences nor touches the curves.
    curseurTeinte_->setValue(teinte_);
    curseurIntensite_->setValue(intensite_);

    // activated reports a pick by the user, even of the entry already shown, so picking the
    // current pre-curve again composes it afresh.
    connect(menuPreCourbes_, &QComboBox::activated, this, [this](int index) {
        if (remplissage_) return;
        choisirPreCourbe(menuPreCourbes_->itemData(index, Qt::UserRole).toString());
    });
    connect(menuSplitTone_, &QComboBox::activated, this, [this](int index) {
        if (remplissage_) return;
        const int s = menuSplitTone_->itemData(index).toInt();
        choisirSplitTone(engine::schemaPaletteValide(s) ? s : 0);
    });
    // While the slider moves, the curves are previewed through curvesEdited; the commit waits for
    // editingFinished, so a drag is not recorded value by value. Without a split tone the hue is
    // stored but changes no curve.
    connect(curseurTeinte_, &SliderRow::valueChanged, this, [this](double v) {
        if (remplissage_) return;
        teinte_ = engine::teinteNormalisee(v);
        memoriserPreferencesPreCourbes();
        if (schema_ != 0) appliquerChoixPreCourbe();
    });
    connect(curseurTeinte_, &SliderRow::editingFinished, this, [this] {
        if (schema_ != 0) emit curvesCommitted();
    });
    connect(curseurIntensite_, &SliderRow::valueChanged, this, [this](double v) {
        if (remplissage_) return;
        intensite_ = std::clamp(v, 0.0, 200.0);
        memoriserPreferencesPreCourbes();
        // The dose acts on a pre-curve or on a split tone; with neither, composing would overwrite
        // colour curves drawn by hand.
        if (!choisie_.isEmpty() || schema_ != 0) appliquerChoixPreCourbe();
    });
    connect(curseurIntensite_, &SliderRow::editingFinished, this, [this] {
        if (!choisie_.isEmpty() || schema_ != 0) emit curvesCommitted();
    });
    connect(boutonEnregistrer_, &QToolButton::clicked, this, [this] {
        auto* dialogue = new QInputDialog(this);
        dialogue->setAttribute(Qt::WA_DeleteOnClose);
        dialogue->setWindowTitle(tr("Enregistrer la pré-courbe"));
        dialogue->setLabelText(tr("Nom de la pré-courbe"));
        dialogue->setInputMode(QInputDialog::TextInput);
        dialogue->setMinimumWidth(380);
        connect(dialogue, &QInputDialog::textValueSelected, this,
                [this](const QString& nom) { enregistrerPreCourbe(nom); });
        // open() returns at once and the dialog deletes itself on closing; textValueSelected comes
        // on acceptance, so cancelling saves nothing.
        dialogue->open();
    });
    connect(boutonSupprimer_, &QToolButton::clicked, this, [this] { supprimerPreCourbeChoisie(); });
    return bloc;
}

void CurveEditor::remplirMenusPreCourbes(QWidget* bloc) {
    // Now and after each appearance change (the icons follow the theme).
    theme::attacherGesteApparence(bloc, [this] { remplirMenuPreCourbes(); });
    rafraichirEtatPreCourbes();
}

void CurveEditor::remplirMenuPreCourbes() {
    if (menuPreCourbes_ == nullptr) return;
    {
        // Clearing and refilling move the current entry; the flag keeps the menu handlers quiet
        // meanwhile. The entry with the empty id must come first, because selectionnerDansMenu()
        // falls back to index 0.
        Garde garde(remplissage_);
        menuPreCourbes_->clear();
        menuPreCourbes_->addItem(tr("Personnalisé"), QString());
        auto ajouter = [this](const precourbes::PreCourbe& pc) {
            menuPreCourbes_->addItem(precourbes::iconeMiniCourbe(pc.jeu.maitre), pc.nom, pc.id);
            menuPreCourbes_->setItemData(menuPreCourbes_->count() - 1, pc.groupe, Qt::ToolTipRole);
        };
        QString groupe;
        for (const precourbes::PreCourbe& pc : precourbes::integrees()) {
            // A header is added wherever the group differs from the one before, so built-in sets
            // of one group have to be neighbours: groups A, A, B give two headers, A, B, A would
            // give three.
            if (pc.groupe != groupe) {
                groupe = pc.groupe;
                ajouterEnTete(menuPreCourbes_, groupe);
            }
            ajouter(pc);
        }
        if (magasin_ != nullptr && !magasin_->liste().empty()) {
            ajouterEnTete(menuPreCourbes_, tr("Mes pré-courbes"));
            for (const precourbes::PreCourbe& pc : magasin_->liste()) ajouter(pc);
        }
        if (menuSplitTone_ != nullptr)
            for (int i = 0; i < menuSplitTone_->count(); ++i) menuSplitTone_->setItemIcon(i, iconeSchemaPalette(i));
    }
    selectionnerDansMenu(choisie_);
}

void CurveEditor::selectionnerDansMenu(const QString& id) {
    if (menuPreCourbes_ == nullptr) return;
    Garde garde(remplissage_);
    int index = 0;
    if (!id.isEmpty()) {
        const int trouve = menuPreCourbes_->findData(id, Qt::UserRole, Qt::MatchExactly);
        if (trouve >= 0) index = trouve;
    }
    menuPreCourbes_->setCurrentIndex(index);
    // The schema doubles as the row index, which holds because the rows are added in order from 0
    // to 8.
    if (menuSplitTone_ != nullptr) menuSplitTone_->setCurrentIndex(schema_);
}

const precourbes::PreCourbe* CurveEditor::preCourbeParId(const QString& id) const {
    if (id.isEmpty()) return nullptr;
    // Built-in sets are looked up first, so a user set with the same id would be hidden by them.
    if (const precourbes::PreCourbe* pc = precourbes::integree(id)) return pc;
    return magasin_ != nullptr ? magasin_->parId(id) : nullptr;
}

void CurveEditor::choisirPreCourbe(const QString& id) {
    terminerContenus();
    // An unknown id, like the empty one, becomes the custom choice. With no split tone either, the
    // curves then stay as they are; with one, the colour curves are composed again without the
    // pre-curve and the master is left alone.
    choisie_ = preCourbeParId(id) != nullptr ? id : QString();
    selectionnerDansMenu(choisie_);
    rafraichirEtatPreCourbes();
    if (!choisie_.isEmpty() || schema_ != 0) {
        appliquerChoixPreCourbe();
        emit curvesCommitted();
    }
}

void CurveEditor::appliquerChoixPreCourbe() {
    const precourbes::Jeu jeu =
        precourbes::composer(preCourbeParId(choisie_), schema_, teinte_, intensite_ / 100.0);
    // The master is replaced when a pre-curve is chosen; under a split tone alone the user's own
    // master stays. The colour curves are overwritten in both cases, hand-made edits included.
    if (!choisie_.isEmpty()) courbes_[0] = ensureEditable(jeu.maitre);
    courbes_[1] = ensureEditable(jeu.rouge);
    courbes_[2] = ensureEditable(jeu.vert);
    courbes_[3] = ensureEditable(jeu.bleu);
    if (plot_ != nullptr) {
        const int i = int(canal_);
        plot_->setPoints(courbes_[std::size_t(std::clamp(i, 0, 3))]);
    }
    poserSuperpositionMaitre();
    // Emits the preview signal alone; the callers that end a gesture add curvesCommitted, so that
    // slider movement does not record steps.
    emit curvesEdited();
}

void CurveEditor::choisirSplitTone(engine::SchemaPalette schema) {
    const engine::SchemaPalette avant = schema_;
    schema_ = schema;
    memoriserPreferencesPreCourbes();
    selectionnerDansMenu(choisie_);
    rafraichirEtatPreCourbes();
    // Going from schema 3 to 0 must still compose, or the tint would remain in the colour curves.
    // From 0 to 0 nothing is touched.
    if (schema_ != 0 || avant != 0) {
        appliquerChoixPreCourbe();
        emit curvesCommitted();
    }
}

void CurveEditor::definirTeinteSplitTone(double teinte) {
    teinte_ = engine::teinteNormalisee(teinte);
    if (curseurTeinte_ != nullptr) {
        // Without the flag, moving the slider would call the valueChanged handler, which stores
        // and composes too, and with a split tone set the curves would be done twice.
        Garde garde(remplissage_);
        curseurTeinte_->setValue(teinte_);
    }
    memoriserPreferencesPreCourbes();
    if (schema_ != 0) {
        appliquerChoixPreCourbe();
        emit curvesCommitted();
    }
}

void CurveEditor::definirIntensite(double intensite) {
    intensite_ = std::isfinite(intensite) ? std::clamp(intensite, 0.0, 200.0) : 100.0;
    if (curseurIntensite_ != nullptr) {
        Garde garde(remplissage_);
        curseurIntensite_->setValue(intensite_);
    }
    memoriserPreferencesPreCourbes();
    if (!choisie_.isEmpty() || schema_ != 0) {
        appliquerChoixPreCourbe();
        emit curvesCommitted();
    }
}

// Stores the split tone, hue and dose but not the chosen pre-curve; a new editor starts on the
// custom entry until one is chosen.
void CurveEditor::memoriserPreferencesPreCourbes() const {
    QSettings reglages;
    reglages.setValue(kCleSplitTone, schema_);
    reglages.setValue(kCleTeinte, teinte_);
    reglages.setValue(kCleIntensite, intensite_);
}

// The choice follows the curves also before the menus exist.
void CurveEditor::rafraichirChoixDepuisCourbes() {
    // Composes what the current choice should give and drops the parts the real curves no longer
    // match; the curves are left alone and no signal is sent.
    const precourbes::Jeu jeu =
        precourbes::composer(preCourbeParId(choisie_), schema_, teinte_, intensite_ / 100.0);
    bool change = false;
    if (!choisie_.isEmpty() && !precourbes::memeCourbe(courbes_[0], jeu.maitre, 0.5)) {
        choisie_.clear();
        change = true;
    }
    const bool couleurs = precourbes::memeCourbe(courbes_[1], jeu.rouge, 0.5) &&
                          precourbes::memeCourbe(courbes_[2], jeu.vert, 0.5) &&
                          precourbes::memeCourbe(courbes_[3], jeu.bleu, 0.5);
    if (!couleurs) {
        // Colour curves that differ end the split tone first, and the pre-curve when no split tone
        // was set. Example: with a pre-curve, schema 3 and red moved by hand, the schema becomes 0
        // and the pre-curve stays while the master matches; the next call compares against the
        // pre-curve alone.
        if (schema_ != 0) {
            schema_ = 0;
            memoriserPreferencesPreCourbes();
            change = true;
        } else if (!choisie_.isEmpty()) {
            choisie_.clear();
            change = true;
        }
    }
    if (change) {
        selectionnerDansMenu(choisie_);
        rafraichirEtatPreCourbes();
    }
}

void CurveEditor::rafraichirEtatPreCourbes() {
    if (curseurTeinte_ != nullptr) curseurTeinte_->setVisible(schema_ != 0);
    if (boutonSupprimer_ != nullptr) {
        const precourbes::PreCourbe* pc = preCourbeParId(choisie_);
        boutonSupprimer_->setEnabled(pc != nullptr && pc->utilisateur);
    }
}

bool CurveEditor::enregistrerPreCourbe(const QString& nom) {
    terminerContenus();
    if (magasin_ == nullptr) return false;
    const precourbes::Jeu jeu{normalizedForStore(courbes_[0]), normalizedForStore(courbes_[1]),
                              normalizedForStore(courbes_[2]), normalizedForStore(courbes_[3])};
    const precourbes::PreCourbe* pc = magasin_->ajouter(nom, jeu);
    if (pc == nullptr) return false;
    choisie_ = pc->id;
    // The saved curves already contain the tint and the dose, so both return to neutral. If the
    // dose stayed at 200, a curve 20 levels off the diagonal would come back 40 levels off the
    // next time it was composed.
    schema_ = 0;
    intensite_ = 100;
    if (curseurIntensite_ != nullptr) {
        Garde garde(remplissage_);
        curseurIntensite_->setValue(intensite_);
    }
    memoriserPreferencesPreCourbes();
    // Refilled after choisie_ is set, because the fill ends by selecting that id, which the new
    // list now contains.
    remplirMenuPreCourbes();
    rafraichirEtatPreCourbes();
    return true;
}

bool CurveEditor::supprimerPreCourbeChoisie() {
    terminerContenus();
    // The lookup goes to the user's store alone, so a built-in set ends here with false.
    if (magasin_ == nullptr || choisie_.isEmpty() || magasin_->parId(choisie_) == nullptr) return false;
    if (!magasin_->retirer(choisie_)) return false;
    // The curves keep the deleted set's shape and no signal is sent; the menu just moves to the
    // custom entry.
    choisie_.clear();
    remplirMenuPreCourbes();
    rafraichirEtatPreCourbes();
    return true;
}

}  // namespace vantorel

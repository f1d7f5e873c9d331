/*
 * Builds the Auto dock and keeps its mode buttons, pages, saved sets and footer in step with the
 * chosen mode. The constructor makes the whole widget tree but only one real page, that of the
 * stored mode; the others are built when choisirMode() first reaches them. The editing mode is
 * pluggable: setModeEditing() replaces its callables and rebuilds its page if there was one.
 * Background work goes through task objects owned by the panel, and the destructor waits around a
 * last save before they go.
 */
#include "auto/vues/panneau_auto.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "auto/vues/panneau_auto_styles.h"
#include "ui/library/reglages_mode_auto.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/taches.h"

namespace vantorel {

namespace {

// Settings key that marks the folding as done. Another key name would make it run once more for
// everyone.
const char* const kMarqueRepli = "autoModes/repliModules-2026-10-28";

// Once per settings store: every stored "sections/auto*" key becomes false.
void replierSectionsAutoUneFois() {
    QSettings s;
    // Without this return, each new panel would fold again the sections the user has opened since.
    if (s.value(QLatin1String(kMarqueRepli), false).toBool()) return;
    for (const QString& cle : s.allKeys())
        if (cle.startsWith(QLatin1String("sections/auto"))) s.setValue(cle, false);
    // Written last, so a run cut short before this point is done again in full.
    s.setValue(QLatin1String(kMarqueRepli), true);
}

// A section of the settings column with its body, as the two fixed ones are.
QWidget* corpsDeSection(CollapsibleSection* section) {
    auto* corps = new QWidget;
    corps->setProperty("autoBody", true);
    corps->setAttribute(Qt::WA_StyledBackground, true);
    // The constructor casts corps->layout() to QVBoxLayout without a check, so the layout must
    // stay of that type.
    auto* d = new QVBoxLayout(corps);
    d->setContentsMargins(15, 14, 15, 14);
    d->setSpacing(10);
    section->setContent(corps);
    return corps;
}

CollapsibleSection* sectionAuto(const QString& id, const QString& titre, QWidget* parent, const char* nom) {
    auto* s = new CollapsibleSection(id, titre, parent, false);
    s->setResumeSousTitre(true);
    s->setStyleVoletAuto(true);
    s->setObjectName(QLatin1String(nom));
    return s;
}

}  // namespace

// The defaults and the title are exchanged, so `autre` leaves with this object's former ones,
// while the callables are moved. A field added to ModeEditing must be added here too, or
// setModeEditing() would keep its former value.
ModeEditing& ModeEditing::operator=(ModeEditing&& autre) noexcept {
    std::swap(reglagesParDefaut, autre.reglagesParDefaut);
    std::swap(titre, autre.titre);
    resume = std::move(autre.resume);
    construirePage = std::move(autre.construirePage);
    calculer = std::move(autre.calculer);
    calculerAvecNotes = std::move(autre.calculerAvecNotes);
    return *this;
}

QString PanneauAuto::nomMode(int m) {
    switch (m) {
    case Culling: return QCoreApplication::translate("mode Auto", "Tri");
    case Editing: return QCoreApplication::translate("mode Auto", "Recadrage");
    case Retouching: return QCoreApplication::translate("mode Auto", "Rendu");
    default: return {};
    }
}

// Unlike nomMode(), the word is the same in every language, because saved sets are stored under
// it, as in semerJeuxRecadrage(). Changing one would cut off what is already stored. An unknown
// mode gives an empty word.
QString PanneauAuto::cleMode(int m) {
    switch (m) {
    case Culling: return QStringLiteral("culling");
    case Editing: return QStringLiteral("editing");
    case Retouching: return QStringLiteral("retouching");
    default: return {};
    }
}

// The mode the panel starts with, until setModeEditing() brings another. It has defaults, a title
// and a summary, but construirePage, calculer and calculerAvecNotes stay empty, so they must be
// tested before a call.
ModeEditing PanneauAuto::editingEnAttente() {
    ModeEditing m;
    m.reglagesParDefaut = QJsonObject{{QStringLiteral("format"), QStringLiteral("4/5")},
                                      {QStringLiteral("ligneDesYeux"), QStringLiteral("tiers")},
                                      {QStringLiteral("redresser"), true}};
    m.resume = [](const QJsonObject& o) {
        QList<std::pair<QString, QString>> lignes;
        // Going through a variant, a format stored as a number still shows as text; a missing key
        // gives an empty value.
        lignes.append({tr("Format"), o.value(QStringLiteral("format")).toVariant().toString()});
        lignes.append({tr("Ligne des yeux"), tr("au tiers haut")});
        lignes.append({tr("Redresser l'horizon"), o.value(QStringLiteral("redresser")).toBool() ? tr("oui") : tr("non")});
        return lignes;
    };
    m.titre = tr("Recadrage auto");
    return m;
}

PanneauAuto::PanneauAuto(ContextePanneauAuto ctx, QWidget* parent)
    : QDockWidget(tr("Auto"), parent), contexte(std::move(ctx)), modeEditing(editingEnAttente()) {
    setObjectName(QStringLiteral("dockAuto"));
    // The task objects come before the widgets and the final choisirMode(), which may start work.
    // tacheRendus and tacheParcours share the writes' pool; the two others run on different pools.
    tacheLot = std::make_unique<taches::DerniereTache>(this, taches::Pool::Vignettes);
    tacheRendus = std::make_unique<taches::GroupeTaches>(this, taches::Pool::Ecritures);
    tacheParcours = std::make_unique<taches::GroupeTaches>(this, taches::Pool::Ecritures);
    tacheLecture = std::make_unique<taches::DerniereTache>(this, taches::Pool::Requetes);
    tacheLecture->attendreALaFin(false);
    // Comes before the sections are made below, so that the stored keys are already false by then.
    replierSectionsAutoUneFois();
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    // Closable alone: without the movable and floatable features, the user can neither drag the
    // dock to another side nor detach it.
    setFeatures(QDockWidget::DockWidgetClosable);
    // An empty widget of no height as title bar is how Qt hides the native one.
    auto* sansTitre = new QWidget(this);
    sansTitre->setFixedHeight(0);
    setTitleBarWidget(sansTitre);

    // Stored settings win; an empty object means there are none, and the mode's defaults apply.
    // This has to precede the building of the pages, since construirePageSiAbsente() notes these
    // settings as the ones the editing page was made with.
    reglagesEditing = reglagesCourantsModeAuto(QStringLiteral("editing"));
    if (reglagesEditing.isEmpty()) reglagesEditing = modeEditing.reglagesParDefaut;

    // The dock's content from the start: its widgets are polished once, when
    // it is first shown, not when it is set.
    auto* panneau = new QWidget(this);
    panneau->setObjectName(QStringLiteral("autoPanneau"));
    setWidget(panneau);
    QFont police(QStringLiteral("Hanken Grotesk"));
    police.setPixelSize(12);
    police.setWeight(QFont::Normal);
    panneau->setFont(police);
    // The panel's style sheet before its children: each is styled once, as
    // it is made, and polished only when first shown.
    theme::reappliquerApparence(panneau, [panneau] {
        // The margins are set where the sheet is chosen, so the two change together with the
        // appearance: 10, 14, 16 and 14 pixels with the glass style, none without it.
        panneau->setContentsMargins(styleVerreActif() ? QMargins(10, 14, 16, 14) : QMargins());
        return feuillePanneauAuto();
    });
    auto* colonne = new QVBoxLayout(panneau);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->setAlignment(Qt::AlignTop);

    // Mode bar.
    auto* barreModes = new QWidget(panneau);
    barreModes->setObjectName(QStringLiteral("autoModes"));
    auto* ligneModes = new QHBoxLayout(barreModes);
    ligneModes->setContentsMargins(12, 13, 12, 12);
    ligneModes->setSpacing(2);
    groupeModes = new QButtonGroup(this);
    groupeModes->setExclusive(true);
    const char* const nomsBoutons[3] = {"autoModeCulling", "autoModeEditing", "autoModeRetouching"};
    const QString aides[3] = {
        tr("Trie la sélection : floues, yeux fermés, exposition ratée, doublons de rafale."),
        tr("Recadre la sélection d'un coup, au format et à la ligne des yeux choisis."),
        tr("Applique l'Auto de la Retouche à toute la sélection."),
    };
    // The button's id is the mode's number: id 1 takes nomsBoutons[1], aides[1] and nomMode(1),
    // and a click on it calls choisirMode(1). Both arrays must therefore keep the order of the
    // modes.
    for (int id = 0; id < 3; ++id) {
        auto* b = new QToolButton(barreModes);
        b->setObjectName(QLatin1String(nomsBoutons[id]));
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setFocusPolicy(Qt::NoFocus);
        b->setText(nomMode(id));
        poserAideWidget(b, aides[id]);
        groupeModes->addButton(b, id);
        ligneModes->addWidget(b, 1);
    }
    // idClicked comes from a click, not from setChecked(), so choisirMode() can check the button
    // itself without being called again.
    connect(groupeModes, &QButtonGroup::idClicked, this, [this](int id) { choisirMode(id); });

    // Settings column, in its scroll area from the start: what is added to it
    // is built in place, never moved into the styled panel afterwards.
    auto* defile = new QScrollArea(panneau);
    defile->setObjectName(QStringLiteral("autoDefile"));
    defile->setFrameShape(QFrame::NoFrame);
    defile->setWidgetResizable(true);
    defile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    reglagesPanneau = new QWidget;
    reglagesPanneau->setObjectName(QStringLiteral("autoReglages"));
    defile->setWidget(reglagesPanneau);
    // The viewport would otherwise fill itself with the palette's colour and hide the panel's
    // background.
    defile->viewport()->setAutoFillBackground(false);
    auto* reglagesDisposition = new QVBoxLayout(reglagesPanneau);
    reglagesDisposition->setContentsMargins(17, 1, 17, 16);
    reglagesDisposition->setSpacing(0);
    reglagesDisposition->setAlignment(Qt::AlignTop);

    sectionPhotos = sectionAuto(QStringLiteral("auto-essentiel-photos"), tr("Photos"), reglagesPanneau,
                                "autoSectionPhotos");
    QWidget* corpsPhotos = corpsDeSection(sectionPhotos);
    auto* dPhotos = static_cast<QVBoxLayout*>(corpsPhotos->layout());
    dPhotos->addWidget(creerLibelleSecondaire(tr("Portée"), corpsPhotos, true));
    comboPortee = new QComboBox(corpsPhotos);
    comboPortee->setObjectName(QStringLiteral("autoPortee"));
    comboPortee->addItems({tr("Photos sélectionnées"), tr("Photos affichées"), tr("Séance entière")});
    // activated is sent for the user's choice only. The setCurrentIndex(0) of montrerPageRendu()
    // does not pass here, which is why that method refreshes the state itself.
    connect(comboPortee, &QComboBox::activated, this, [this] { majCompte(); });
    dPhotos->addWidget(comboPortee);
    caseProtegerRetouches = new QCheckBox(tr("Préserver les photos déjà retouchées"), corpsPhotos);
    caseProtegerRetouches->setObjectName(QStringLiteral("autoProtegerRetouches"));
    connect(caseProtegerRetouches, &QCheckBox::toggled, this, [this] { majResumes(); });
    dPhotos->addWidget(caseProtegerRetouches);

    sectionJeux = sectionAuto(QStringLiteral("auto-essentiel-jeux"), tr("Réglages enregistrés"), reglagesPanneau,
                              "autoSectionJeux");
    QWidget* corpsJeux = corpsDeSection(sectionJeux);
    auto* dJeux = static_cast<QVBoxLayout*>(corpsJeux->layout());
    comboJeux = new QComboBox(corpsJeux);
    comboJeux->setObjectName(QStringLiteral("autoJeux"));
    comboJeux->setToolTip(tr("Choisit un jeu de réglages enregistré pour ce mode."));
    dJeux->addWidget(comboJeux);
    auto* ligneJeux = new QHBoxLayout;
    boutonEnregistrerJeu = new QPushButton(tr("Enregistrer"), corpsJeux);
    boutonEnregistrerJeu->setObjectName(QStringLiteral("autoJeuEnregistrer"));
    boutonEnregistrerJeu->setToolTip(tr("Enregistre les réglages de ce mode sous un nom."));
    boutonSupprimerJeu = new QPushButton(tr("Supprimer"), corpsJeux);
    boutonSupprimerJeu->setObjectName(QStringLiteral("autoJeuSupprimer"));
    boutonSupprimerJeu->setToolTip(tr("Supprime le jeu de réglages choisi."));
    ligneJeux->addWidget(boutonEnregistrerJeu);
    ligneJeux->addWidget(boutonSupprimerJeu);
    dJeux->addLayout(ligneJeux);
    connect(comboJeux, &QComboBox::activated, this, [this](int i) {
        // The name is read from the item's data, not from its text; an item that carries no name
        // there loads nothing.
        const QString nom = comboJeux->itemData(i, Qt::UserRole).toString();
        if (!nom.isEmpty()) choisirJeu(nom);
    });
    // Unlike activated above, this signal also follows changes made by code, so the summaries stay
    // right in both cases. choisirMode() blocks it while it empties the list.
    connect(comboJeux, &QComboBox::currentIndexChanged, this, [this] { majResumes(); });
    connect(boutonEnregistrerJeu, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QString nom = QInputDialog::getText(this, tr("Enregistrer les réglages"),
                                                  tr("Nom du jeu de réglages%1:").arg(theme::kNbsp),
                                                  QLineEdit::Normal, QString(), &ok);
        // Cancelling leaves `ok` false. An empty name confirmed with OK does reach
        // enregistrerJeu().
        if (ok) enregistrerJeu(nom);
    });
    connect(boutonSupprimerJeu, &QPushButton::clicked, this, [this] { confirmerSuppression(); });

    // One slot per mode: the page shown first is built now, the others when
    // they are first needed (an empty widget holds their place meanwhile).
    pages = new QStackedWidget(reglagesPanneau);
    pages->setObjectName(QStringLiteral("autoPages"));
    pages->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    // The three placeholders give each mode its final index from the start, which
    // construirePageSiAbsente() relies on to replace page m in place.
    for (int m = 0; m < 3; ++m) pages->addWidget(new QWidget(pages));
    // A stored number out of range is brought back, 7 to 2 and -1 to 0; a text that is no number
    // reads as 0. The page arrays can then be indexed by `mode` without a further check.
    mode = Mode(std::clamp(QSettings().value(QStringLiteral("autoModes/mode"), 0).toInt(), 0, 2));
    construirePageSiAbsente(mode);

    reglagesDisposition->addWidget(sectionPhotos);
    reglagesDisposition->addWidget(pages);
    reglagesDisposition->addWidget(sectionJeux);
    reglagesDisposition->addStretch(1);

    // Footer.
    auto* pied = new QWidget(panneau);
    pied->setObjectName(QStringLiteral("autoPied"));
    pied->setAttribute(Qt::WA_StyledBackground, true);
    auto* dPied = new QVBoxLayout(pied);
    dPied->setContentsMargins(17, 15, 17, 15);
    dPied->setSpacing(9);
    auto* ligneResume = new QHBoxLayout;
    ligneResume->setContentsMargins(0, 0, 0, 3);
    ligneResume->setSpacing(12);
    labelResumePied = creerLibelleSecondaire(QString(), pied, true);
    labelResumePied->setObjectName(QStringLiteral("autoResumePied"));
    labelResumePied->setWordWrap(false);
    labelProtectionPied = creerLibelleSecondaire(QString(), pied, true);
    labelProtectionPied->setObjectName(QStringLiteral("autoProtectionPied"));
    labelProtectionPied->setWordWrap(false);
    labelProtectionPied->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ligneResume->addWidget(labelResumePied);
    ligneResume->addWidget(labelProtectionPied, 1);
    dPied->addLayout(ligneResume);
    // The previews come with the preview dialog; until then they stay disabled.
    for (const char* nom : {"autoApercuEditing", "autoApercuRetouching"}) {
        // No member keeps these two buttons: their object names are the way to find them again.
        auto* b = new QPushButton(tr("Voir un aperçu…"), pied);
        b->setObjectName(QLatin1String(nom));
        dPied->addWidget(b);
    }
    boutonAppliquer = new QPushButton(pied);
    boutonAppliquer->setObjectName(QStringLiteral("autoAppliquerLot"));
    boutonAppliquer->setProperty("primaire", true);
    boutonAppliquer->setToolTip(tr("Applique ce mode aux photos de la portée choisie."));
    connect(boutonAppliquer, &QPushButton::clicked, this, [this] { appliquer(); });
    dPied->addWidget(boutonAppliquer);
    auto* ligneProgression = new QWidget(pied);
    ligneProgression->setObjectName(QStringLiteral("autoLigneProgression"));
    ligneProgression->setFixedHeight(24);
    auto* dProgression = new QHBoxLayout(ligneProgression);
    dProgression->setContentsMargins(0, 0, 0, 0);
    dProgression->setSpacing(8);
    barreProgression = new QProgressBar(ligneProgression);
    barreProgression->setObjectName(QStringLiteral("autoProgression"));
    barreProgression->setTextVisible(false);
    barreProgression->setFocusPolicy(Qt::TabFocus);
    boutonArreter = new QPushButton(tr("Annuler"), ligneProgression);
    boutonArreter->setObjectName(QStringLiteral("autoArreter"));
    boutonArreter->setProperty("arAnnuler", true);
    boutonArreter->setFixedHeight(24);
    boutonArreter->setToolTip(tr("Arrête le passage ; les photos déjà traitées le restent."));
    connect(boutonArreter, &QPushButton::clicked, this, [this] {
        arreter();
        majEtat();
    });
    for (QWidget* w : {static_cast<QWidget*>(barreProgression), static_cast<QWidget*>(boutonArreter)}) {
        QSizePolicy p = w->sizePolicy();
        // A hidden bar or button keeps its place, so showing and hiding them does not move the
        // rest of the row. The casts above only give the list a single element type.
        p.setRetainSizeWhenHidden(true);
        w->setSizePolicy(p);
    }
    dProgression->addWidget(barreProgression, 1);
    dProgression->addWidget(boutonArreter);
    dPied->addWidget(ligneProgression);
    auto* ligneLiens = new QHBoxLayout;
    ligneLiens->setContentsMargins(0, 3, 0, 0);
    ligneLiens->setSpacing(17);
    boutonRevoirResultats = new QPushButton(tr("Revoir les résultats"), pied);
    boutonRevoirResultats->setObjectName(QStringLiteral("autoRevoirResultats"));
    boutonRevoirResultats->setToolTip(
        tr("Ouvre les photos du dernier passage dans la Bibliothèque, avec leur bilan et le motif de la sélection."));
    boutonAnnulerPassage = new QPushButton(tr("Annuler le dernier passage"), pied);
    boutonAnnulerPassage->setObjectName(QStringLiteral("autoAnnulerPassage"));
    boutonAnnulerPassage->setToolTip(tr("Rend aux photos du dernier passage leurs drapeaux ou leurs réglages d'avant."));
    ligneLiens->addStretch();
    ligneLiens->addWidget(boutonRevoirResultats);
    ligneLiens->addWidget(boutonAnnulerPassage);
    connect(boutonAnnulerPassage, &QPushButton::clicked, this, [this] { annulerDernierPassage(); });
    ligneLiens->addStretch();
    dPied->addLayout(ligneLiens);

    colonne->addWidget(barreModes);
    colonne->addWidget(defile, 1);
    colonne->addWidget(pied);

    arbreRaisons = new QTreeWidget(this);
    arbreRaisons->setObjectName(QStringLiteral("autoRaisons"));
    arbreRaisons->setColumnCount(3);
    arbreRaisons->hide();

    construireBarreRevue();
    brancherApercuEtReference();

    setMinimumWidth(338);
    // A dock in a tab group also gets this signal when its tab goes behind or comes to the front,
    // hence the test. The three calls follow the same order as at the end of montrerPageRendu():
    // forget, load, then refresh.
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (!visible) return;
        oublierLectures();
        chargerParcoursSiNecessaire();
        majEtat();
    });

    // Last, because it uses the mode buttons, the pages and comboJeux, which must all exist. It
    // also checks the button of the stored mode, which nothing above has done.
    choisirMode(mode);
}

PanneauAuto::~PanneauAuto() {
    // Read before the wait, so the save depends on whether a pass was running when the panel went
    // away, whatever the wait does to the flag.
    const bool enCours = passeEnCours;
    attendreFil();
    // Written on the writes' pool like every save, and waited for.
    if (enCours) sauverParcoursEnFond(true);
    // The save queued just above must have ended before the task objects and the data are
    // destroyed with the panel.
    attendreParcours();
}

// Makes the review bar, a child of the dock that is put in none of its layouts here and starts
// hidden. Only the quit button is wired on the spot; brancherBarreRevue() comes last, once all the
// widgets it may need exist.
void PanneauAuto::construireBarreRevue() {
    barreRevue = new QWidget(this);
    barreRevue->setObjectName(QStringLiteral("autoRevueBibliotheque"));
    barreRevue->setAttribute(Qt::WA_StyledBackground, true);
    auto* d = new QHBoxLayout(barreRevue);
    d->setContentsMargins(14, 6, 8, 6);
    d->setSpacing(8);
    labelBilan = new QLabel(barreRevue);
    labelBilan->setObjectName(QStringLiteral("autoBilan"));
    labelBilan->setWordWrap(true);
    // Plain text, so that a "<" or "&" in the summary shows as written instead of being read as
    // rich text. The same holds for labelMotif.
    labelBilan->setTextFormat(Qt::PlainText);
    labelMotif = creerLibelleSecondaire(QString(), barreRevue, true);
    labelMotif->setObjectName(QStringLiteral("autoMotifSelection"));
    labelMotif->setTextFormat(Qt::PlainText);
    comboRelecture = new QComboBox(barreRevue);
    comboRelecture->setObjectName(QStringLiteral("autoRelecture"));
    choixRevue = new QWidget(barreRevue);
    auto* dChoix = new QHBoxLayout(choixRevue);
    dChoix->setContentsMargins(0, 0, 0, 0);
    dChoix->setSpacing(4);
    const std::pair<QString, int> choix[3] = {{tr("Retenir"), 1}, {tr("Rejeter"), -1}, {tr("À vérifier"), 0}};
    for (const auto& [texte, valeur] : choix) {
        auto* b = new QPushButton(texte, choixRevue);
        b->setProperty("arRevueChoix", true);
        b->setCursor(Qt::PointingHandCursor);
        // The value ends up in the object name, the only trace kept of each button: "Rejeter"
        // becomes autoChoixRevue_-1 and "À vérifier" autoChoixRevue_0.
        b->setObjectName(QStringLiteral("autoChoixRevue_%1").arg(valeur));
        dChoix->addWidget(b);
    }
    boutonComparer = new QPushButton(tr("Comparer avant/après"), barreRevue);
    boutonComparer->setObjectName(QStringLiteral("autoComparerResultats"));
    boutonComparer->setProperty("arRevueChoix", true);
    boutonValiderTri = new QPushButton(tr("Valider le tri"), barreRevue);
    boutonValiderTri->setObjectName(QStringLiteral("autoValiderTri"));
    boutonValiderTri->setCursor(Qt::PointingHandCursor);
    auto* quitter = new QPushButton(QStringLiteral("×"), barreRevue);
    quitter->setObjectName(QStringLiteral("autoQuitterRevue"));
    quitter->setToolTip(tr("Quitter la revue"));
    // The button's text is a bare sign, so a screen reader needs a name in words.
    quitter->setAccessibleName(tr("Quitter la revue"));
    quitter->setCursor(Qt::PointingHandCursor);
    connect(quitter, &QPushButton::clicked, this, [this] {
        // Hidden before the signal, so whoever receives it finds the bar already closed.
        barreRevue->hide();
        emit revueQuittee();
    });
    d->addWidget(labelBilan);
    d->addWidget(labelMotif, 1);
    d->addWidget(comboRelecture);
    d->addWidget(choixRevue);
    d->addWidget(boutonComparer);
    d->addWidget(boutonValiderTri);
    d->addWidget(quitter);
    theme::reappliquerApparence(barreRevue, [] { return feuilleRevueAuto(); });
    barreRevue->hide();
    brancherBarreRevue();
}

void PanneauAuto::confirmerSuppression() {
    // Taken before the dialog, whose event loop could let the list change: the set removed is the
    // one named in the question. With no item chosen, or an item without a name, no question is
    // asked.
    const QString nom = comboJeux->currentData(Qt::UserRole).toString();
    if (nom.isEmpty()) return;
    QMessageBox boite(QMessageBox::Warning, tr("Supprimer le jeu de réglages"),
                      tr("Supprimer le jeu « %1 »%2? Cette action ne peut pas être annulée.").arg(nom, theme::kNbsp),
                      QMessageBox::NoButton, this);
    boite.setObjectName(QStringLiteral("autoJeuSupprimerConfirmation"));
    QPushButton* supprimer = boite.addButton(tr("Supprimer"), QMessageBox::DestructiveRole);
    QPushButton* annuler = boite.addButton(tr("Annuler"), QMessageBox::RejectRole);
    // Enter and Escape both fall on "Annuler", so removing a set takes a deliberate choice of the
    // other button.
    boite.setDefaultButton(annuler);
    boite.setEscapeButton(annuler);
    boite.exec();
    // The buttons are custom ones, so the answer is read from the clicked button rather than from
    // the value exec() returns.
    if (boite.clickedButton() == supprimer) supprimerJeu(nom);
}

// Builds the page of mode m at most once and returns true only when it did so. A mode out of
// range, a call before `pages` exists or a section already there changes nothing.
bool PanneauAuto::construirePageSiAbsente(int m) {
    if (m < 0 || m > 2 || pages == nullptr || sectionsModes[m] != nullptr) return false;
    QWidget* section = nullptr;
    if (m == Culling) {
        section = construirePageCulling();
    } else if (m == Editing) {
        section = construirePageEditing();
        // The generation and the settings the page was made with are noted beside it, as in
        // reconstruirePageEditing(), so that a page gone stale can be told from a current one.
        pageEditing = section;
        generationPageEditing = generationModeEditing;
        reglagesPageEditing = reglagesEditing;
    } else {
        section = construirePageRetouching();
    }
    // Read before the insertion, which pushes the placeholder one place on. For m = 1, slots 0, 1,
    // 2 become 0, section, 1, 2; taking the old 1 out brings the last page back to index 2.
    QWidget* place = pages->widget(m);
    pages->insertWidget(m, section);
    if (place != nullptr) {
        pages->removeWidget(place);
        // removeWidget() only takes the placeholder out of the stack; it would stay a child of it
        // until the panel's end.
        delete place;
    }
    // The stack shifts its current index when pages come and go, so it is set again, to `mode` and
    // not to `m`: the page built need not be the one shown.
    pages->setCurrentIndex(mode);
    appliquerPolitiquesPages();
    return true;
}

// A stack asks for the height of its tallest page. Ignoring the height of the hidden ones makes it
// as tall as the current page, so a short page leaves no gap before the section below. Must run
// after each change of page.
void PanneauAuto::appliquerPolitiquesPages() {
    for (int i = 0; i < pages->count(); ++i)
        pages->widget(i)->setSizePolicy(QSizePolicy::Expanding,
                                        i == pages->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    pages->updateGeometry();
}

// Brings everything in line with mode m, in an order that counts: the page must exist before it is
// shown and before the settings are read into it, and the saved sets are redone before the final
// refresh. Any number is accepted, 5 being taken as 2.
void PanneauAuto::choisirMode(int m) {
    // Records that a mode was chosen while lectureParcours is set, so that the end of that reading
    // can take the choice into account.
    if (lectureParcours) modeChoisiPendantLecture = true;
    m = std::clamp(m, 0, 2);
    mode = Mode(m);
    // Written only when it changes: each write rewrites the settings file on
    // this thread, which a busy disk can hold for most of a second.
    {
        QSettings reglages;
        // With nothing stored, the value read is invalid and differs from any number, so even mode
        // 0 is written the first time.
        if (reglages.value(QStringLiteral("autoModes/mode")) != QVariant(m))
            reglages.setValue(QStringLiteral("autoModes/mode"), m);
    }
    if (QAbstractButton* b = groupeModes->button(m)) b->setChecked(true);
    construirePageSiAbsente(m);
    // Needed even after the call above, which returns early, without touching the index, when the
    // page was already built.
    pages->setCurrentIndex(m);
    appliquerPolitiquesPages();
    lireReglagesDansLaPage(m);
    {
        // Emptied with its signals blocked, so that majResumes() does not run on a list between
        // two modes. The former blocking state is put back rather than forced off, in case a
        // caller had blocked it too.
        const bool avant = comboJeux->blockSignals(true);
        comboJeux->clear();
        comboJeux->blockSignals(avant);
    }
    majJeux();
    chargerParcoursSiNecessaire();
    majEtat();
}

void PanneauAuto::montrerPageRendu() {
    show();
    raise();
    choisirMode(Retouching);
    // Back to "Photos sélectionnées", whatever scope was left. choisirMode() has already loaded
    // and refreshed, but with the former scope and readings, so both are done again below.
    comboPortee->setCurrentIndex(0);
    oublierLectures();
    afficherReference();
    chargerParcoursSiNecessaire();
    majEtat();
}

void PanneauAuto::setModeEditing(ModeEditing m) {
    modeEditing = std::move(m);
    // Makes a page built from the former mode recognisable by its older number in
    // generationPageEditing.
    ++generationModeEditing;
    // Read again because the defaults belong to the new mode: stored settings still win, but
    // without any the panel would keep the former mode's. The page is rebuilt after this, as it
    // records these settings.
    reglagesEditing = reglagesCourantsModeAuto(QStringLiteral("editing"));
    if (reglagesEditing.isEmpty()) reglagesEditing = modeEditing.reglagesParDefaut;
    reconstruirePageEditing();
    majEtat();
}

void PanneauAuto::reconstruirePageEditing() {
    // Not built yet: it is built from the current mode when first needed.
    if (pageEditing == nullptr) return;
    // Taken before the removal, after which the stack no longer knows the page.
    const int index = pages->indexOf(pageEditing);
    pages->removeWidget(pageEditing);
    pageEditing->setParent(nullptr);
    // Deleted later rather than at once: the call may come from a signal of one of the page's own
    // widgets, which must survive until it returns.
    pageEditing->deleteLater();
    pageEditing = nullptr;
    // Cleared along with pageEditing, so that neither points to the old page while the new one is
    // being built.
    sectionsModes[Editing] = nullptr;
    pageEditing = construirePageEditing();
    generationPageEditing = generationModeEditing;
    reglagesPageEditing = reglagesEditing;
    // The new page takes the old one's slot, or the mode's own number if the old page was not in
    // the stack. The current index is then set again, since the removal may have moved it.
    pages->insertWidget(index < 0 ? Editing : index, pageEditing);
    pages->setCurrentIndex(mode);
    appliquerPolitiquesPages();
}

void PanneauAuto::majCompte() {
    chargerParcoursSiNecessaire();
    majEtat();
}

void PanneauAuto::setRacineModeles(const QString& racine) {
    racineModeles = racine;
    // The new root is in place before the former readings are dropped, so a reading started from
    // then on uses it. setDetecteurVisages() keeps the same order.
    oublierLectures();
}

void PanneauAuto::setDetecteurVisages(Detecteur detecteur) {
    detecteurVisages = std::move(detecteur);
    oublierLectures();
}

// The window becomes the dock's parent and deletes it; with a null window the dock is neither
// placed nor owned, and the caller has to delete it. It is hidden after being added, so it stays
// closed when the window opens.
PanneauAuto* creerPanneauAuto(QMainWindow* fenetre, ContextePanneauAuto contexte) {
    auto* panneau = new PanneauAuto(std::move(contexte), fenetre);
    if (fenetre != nullptr) fenetre->addDockWidget(Qt::RightDockWidgetArea, panneau);
    panneau->hide();
    return panneau;
}

}  // namespace vantorel

#include "moc_panneau_auto.cpp"

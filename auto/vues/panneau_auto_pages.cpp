// The three mode pages of the Auto panel, the section around each, and the
// change handlers that turn an edit into the mode's settings object.
#include "auto/vues/panneau_auto.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QPushButton>
#include <QVBoxLayout>

#include "auto/edition_auto.h"
#include "auto/vues/panneau_auto_reglages.h"
#include "metadata/formulation_comptes.h"
#include "presets/libelles_presets.h"
#include "ui/library/renfort.h"
#include "ui/library/thumbnail_loader.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/symboles_sf.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

// Builds the widget tree of each mode's page, then hands it to sectionDuMode, which wraps it in a
// collapsible section and records that section. The widgets are kept in members because the
// culling and retouching handlers read the whole page back on an edit: signal, handler, settings
// structure, JSON, then poserReglages. So a page's widgets must exist before its signals are
// connected. While chargementPage is set, those two handlers store nothing, which lets code fill
// the widgets without writing settings back. The editing page has no handler here: it delegates to
// the modeEditing callbacks or shows a read-only summary.
QLabel* creerLibelleSecondaire(const QString& texte, QWidget* parent, bool secondaire) {
    auto* l = new QLabel(texte, parent);
    l->setWordWrap(true);
    if (secondaire) l->setProperty("role", QStringLiteral("secondaire"));
    return l;
}

// Adds two items to the layout, a row holding the title and current value, then the slider under
// it. Callers that walk the layout rely on that order. The value label takes the slider's object
// name plus "Valeur", so both can be found by name.
QSlider* ajouterCurseur(QBoxLayout* disposition, QWidget* page, const QString& libelle, const QString& nom, int min,
                        int max, std::function<QString(int)> formater, const QString& aide) {
    auto* rangee = new QWidget(page);
    auto* ligne = new QHBoxLayout(rangee);
    ligne->setContentsMargins(0, 0, 0, 0);
    QLabel* titre = creerLibelleSecondaire(libelle, rangee, true);
    titre->setWordWrap(false);
    QLabel* valeur = creerLibelleSecondaire(QString(), rangee, true);
    valeur->setWordWrap(false);
    valeur->setObjectName(nom + QStringLiteral("Valeur"));
    ligne->addWidget(titre, 1);
    ligne->addWidget(valeur, 0);
    disposition->addWidget(rangee);
    auto* curseur = new QSlider(Qt::Horizontal, page);
    curseur->setObjectName(nom);
    curseur->setRange(min, max);
    poserAideWidget(curseur, aide);
    // The label is the connection's context object, so the link ends with the label and the
    // captured pointer is not used after it. The formatter is copied into the lambda because it
    // outlives this call.
    QObject::connect(curseur, &QSlider::valueChanged, valeur, [valeur, formater](int v) { valeur->setText(formater(v)); });
    // The first text must be written by hand: setRange ran before the connection, so its value
    // change went unheard. A new slider stands at 0, which a range of 5 to 90 raises to 5 and a
    // range of -30 to 30 leaves at 0.
    valeur->setText(formater(curseur->value()));
    disposition->addWidget(curseur);
    return curseur;
}

// Cuts the 0 to 100 scale in three: 0 to 33, 34 to 66, and 67 upwards. The combo's levels 25, 50
// and 75 fall one in each band, so its three choices read as the three words.
QString texteSeverite(int v) {
    if (v < 34) return PanneauAuto::tr("indulgent");
    if (v < 67) return PanneauAuto::tr("modéré");
    return PanneauAuto::tr("strict");
}

// Wraps a finished page for mode m, which indexes both the titles and sectionsModes and so must be
// 0, 1 or 2. Call it last in a builder, once the page has its layout, and only when the pages
// stack exists, since the section is created as its child.
QWidget* PanneauAuto::sectionDuMode(int m, QWidget* page) {
    const QString titres[3] = {tr("Critères"), QCoreApplication::translate("mode Auto", "Recadrage"),
                               QCoreApplication::translate("mode Auto", "Rendu")};
    // Made in the pages' stack, where it stays: styled once, not again at a move.
    auto* section = new CollapsibleSection(QStringLiteral("auto-essentiel-") + cleMode(m), titres[m], pages, false);
    section->setResumeSousTitre(true);
    section->setStyleVoletAuto(true);
    section->setObjectName(QStringLiteral("autoSection-") + cleMode(m));
    // Replaces the margins and spacing the builders set: a page built with 0, 4, 0, 4 and a
    // spacing of 6 ends with 15, 14, 15, 14 and 10. Changing those numbers in a builder has no
    // effect on the final page. A page whose layout is not a QVBoxLayout keeps its own.
    if (auto* d = qobject_cast<QVBoxLayout*>(page->layout())) {
        d->setContentsMargins(15, 14, 15, 14);
        d->setSpacing(10);
    }
    page->setProperty("autoBody", true);
    // A plain QWidget needs this attribute for a style sheet background to be painted reliably.
    page->setAttribute(Qt::WA_StyledBackground, true);
    section->setContent(page);
    sectionsModes[m] = section;
    // Folding or unfolding changes the height wanted inside the stack, so the stack tells its
    // parent layout to ask for its size again.
    connect(section, &CollapsibleSection::toggled, this, [this] {
        if (pages != nullptr) pages->updateGeometry();
    });
    return section;
}

// Builds a flat column first, each check box followed by its sliders, then moves the sliders into
// a collapsed block. The column ends as the severity combo, the four check boxes with the eyes
// note after the second, and the details block.
QWidget* PanneauAuto::construirePageCulling() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("autoPageCulling"));
    auto* d = new QVBoxLayout(page);
    d->setContentsMargins(0, 4, 0, 4);
    d->setSpacing(6);
    // Captures by reference, which holds because the lambda is called only while this method runs.
    // It appends to the column at once, so the order of the calls is the order on screen.
    auto caseCritere = [&](const QString& texte, const char* nom, const QString& aide) {
        auto* c = new QCheckBox(texte, page);
        c->setObjectName(QLatin1String(nom));
        c->setToolTip(aide);
        d->addWidget(c);
        return c;
    };
    caseFlou = caseCritere(tr("Photos floues"), "autoCritereFlou",
                           tr("Écarte les photos entièrement floues : bougé ou mise au point ratée."));
    curseurSensFlou = ajouterCurseur(d, page, tr("Sévérité sur le flou"), QStringLiteral("autoSensFlou"), 0, 100,
                                     texteSeverite,
                                     tr("Indulgent : seulement le franchement flou. Strict : aussi le peu net."));
    caseYeux = caseCritere(tr("Yeux fermés"), "autoCritereYeux",
                           tr("Écarte les photos où tous les visages ont les yeux fermés."));
    curseurSensYeux = ajouterCurseur(d, page, tr("Sévérité sur les yeux"), QStringLiteral("autoSensYeux"), 0, 100,
                                     texteSeverite, tr("Strict : un œil mi-clos compte aussi comme fermé."));
    labelNoteYeux = creerLibelleSecondaire(QString(), page, true);
    labelNoteYeux->setObjectName(QStringLiteral("autoNoteYeux"));
    d->addWidget(labelNoteYeux);
    caseExposition = caseCritere(tr("Exposition ratée"), "autoCritereExpo",
                                 tr("Écarte les photos trop sombres ou brûlées, d'après l'histogramme."));
    curseurSeuilSombre =
        ajouterCurseur(d, page, tr("Trop sombre sous"), QStringLiteral("autoSeuilSombre"), 1, 40, textePourcentage,
                       tr("Luminance moyenne sous laquelle une photo est trop sombre."));
    curseurSeuilBrule =
        ajouterCurseur(d, page, tr("Brûlée au-delà de"), QStringLiteral("autoSeuilBrule"), 5, 90, textePourcentage,
                       tr("Part de l'image en blanc pur au-delà de laquelle elle est brûlée."));
    caseRafales = caseCritere(tr("Rafales et quasi-doublons"), "autoCritereRafales",
                              tr("Garde la plus nette de chaque rafale, écarte les autres."));
    curseurEcartRafale = ajouterCurseur(
        d, page, tr("Écart entre deux prises"), QStringLiteral("autoEcartRafale"), 1, 30,
        [](int v) { return QStringLiteral("%1%2s").arg(v).arg(theme::kNbsp); },
        tr("Deux photos plus espacées ne sont jamais de la même rafale."));
    // Uses the same cuts as the severity text but other words: 25 reads as nearly identical, 50 as
    // close, 75 as broad. A higher value accepts more different framings as duplicates.
    curseurRessemblance = ajouterCurseur(
        d, page, tr("Ressemblance"), QStringLiteral("autoRessemblance"), 0, 100,
        [](int v) { return v < 34 ? tr("quasi identiques") : v < 67 ? tr("proches") : tr("larges"); },
        tr("Larges : des cadrages un peu différents comptent comme doublons."));

    // Connected only now because the handler reads all ten controls: an earlier signal, such as
    // the one setRange causes when it raises a minimum, would reach members not yet set.
    for (QCheckBox* c : {caseFlou, caseYeux, caseExposition, caseRafales})
        connect(c, &QCheckBox::toggled, this, [this] { surChangementCulling(); });
    for (QSlider* s :
         {curseurSensFlou, curseurSensYeux, curseurSeuilSombre, curseurSeuilBrule, curseurEcartRafale, curseurRessemblance})
        connect(s, &QSlider::valueChanged, this, [this] { surChangementCulling(); });

    // A child of the page but not yet in its layout, so the loop below cannot meet it and move it
    // into itself.
    auto* details = new CollapsibleSection(QStringLiteral("auto-tri-details"), tr("Seuils détaillés"), page, false);
    details->setObjectName(QStringLiteral("autoSeuilsDetails"));
    details->setSousModule(true);
    auto* contenu = new QWidget;
    auto* dContenu = new QVBoxLayout(contenu);
    dContenu->setContentsMargins(0, 10, 0, 0);
    // The index advances only when an item stays, since taking one shifts the next into its place.
    // From check box, row, slider, check box: 0 stays, the row and then the slider are taken at 1,
    // and the second check box is then found at 1. Of 17 items, 12 move and 5 stay.
    for (int i = 0; i < d->count();) {
        QWidget* w = d->itemAt(i)->widget();
        // Whatever is neither a check box nor the eyes note goes to the details. A new kind of
        // widget added to the column above would move too unless it is excepted here.
        if (w != nullptr && qobject_cast<QCheckBox*>(w) == nullptr && w != labelNoteYeux) {
            delete d->takeAt(i);  // the layout's item, not the widget
            // Adding the widget to this layout also reparents it to the new container. The title
            // row still comes just before its slider.
            dContenu->addWidget(w);
        } else {
            ++i;
        }
    }
    details->setContent(contenu);

    auto* severite = new QComboBox(page);
    severite->setObjectName(QStringLiteral("autoSeverite"));
    severite->addItems({tr("Souple"), tr("Modérée"), tr("Stricte"), tr("Personnalisée")});
    // Inserted after the loop, which would otherwise have moved the combo to the details as well.
    d->insertWidget(0, severite);
    d->addWidget(details);
    // The activated signal comes from a user's choice, not from an index set by code, so showing a
    // level in the combo does not move the sliders.
    connect(severite, &QComboBox::activated, this, [this, details](int i) {
        // The custom choice changes no setting: it only opens the sliders.
        if (i == 3) {
            details->setExpanded(true);
            return;
        }
        // Choices 0, 1 and 2 give 25, 50 and 75. Each slider whose value really changes runs
        // surChangementCulling, so one choice can store settings up to three times, the last with
        // all three values in place. The exposure thresholds and the burst gap are left as they
        // are.
        for (QSlider* s : {curseurSensFlou, curseurSensYeux, curseurRessemblance}) s->setValue(25 * i + 25);
    });
    return sectionDuMode(Culling, page);
}

// Rebuilds the whole settings object from the widgets rather than patching one field. A slider's
// value is stored even when its criterion is unchecked, so it is still there when the criterion is
// checked again. The state is refreshed even during a load, when nothing is stored.
void PanneauAuto::surChangementCulling() {
    if (!chargementPage) {
        autotri::ReglagesCulling r;
        r.flou = caseFlou->isChecked();
        r.sensibiliteFlou = curseurSensFlou->value();
        r.yeux = caseYeux->isChecked();
        r.sensibiliteYeux = curseurSensYeux->value();
        r.exposition = caseExposition->isChecked();
        r.seuilSombre = curseurSeuilSombre->value();
        r.seuilBrule = curseurSeuilBrule->value();
        r.rafales = caseRafales->isChecked();
        r.ecartRafale = curseurEcartRafale->value();
        r.ressemblance = curseurRessemblance->value();
        poserReglages(Culling, r.versJson());
    }
    majEtat();
}

// The page depends on which callbacks are set. With both calculer and construirePage, the mode
// supplies its own editor. Otherwise the page shows the summary lines, if resume is set, and the
// waiting note only when calculer is absent. With calculer alone, the summary appears enabled and
// without the note.
QWidget* PanneauAuto::construirePageEditing() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("autoPageEditing"));
    auto* d = new QVBoxLayout(page);
    d->setContentsMargins(0, 4, 0, 4);
    d->setSpacing(6);
    if (modeEditing.calculer && modeEditing.construirePage) {
        // The editor receives the current settings and a callback that stores a new object
        // directly, without the chargementPage test the other two modes make.
        QWidget* w = modeEditing.construirePage(page, reglagesEditing,
                                                [this](const QJsonObject& o) { poserReglages(Editing, o); });
        if (w != nullptr) d->addWidget(w);
    } else {
        if (modeEditing.resume) {
            // The settings are read once, while the page is built; these labels are not kept in
            // members for a later update.
            for (const auto& [libelle, valeur] : modeEditing.resume(reglagesEditing)) {
                auto* rangee = new QWidget(page);
                auto* ligne = new QHBoxLayout(rangee);
                ligne->setContentsMargins(0, 0, 0, 0);
                QLabel* cle = creerLibelleSecondaire(libelle, rangee, true);
                cle->setWordWrap(false);
                ligne->addWidget(cle, 1);
                auto* v = new QLabel(valeur, rangee);
                v->setWordWrap(true);
                // The value is greyed out while nothing can compute this mode.
                v->setEnabled(bool(modeEditing.calculer));
                ligne->addWidget(v);
                d->addWidget(rangee);
            }
        }
        if (!modeEditing.calculer) {
            QLabel* note = creerLibelleSecondaire(
                tr("Recadrage automatique branché à l'intégration%1: réglages en lecture seule.").arg(theme::kNbsp), page,
                true);
            note->setObjectName(QStringLiteral("autoEditingAttente"));
            d->addWidget(note);
        }
    }
    return sectionDuMode(Editing, page);
}

// Stacks three blocks: the choice of source, the reference photo, and the preset with its white
// balance. The default preset's name is read once here, so the tooltips keep the name it had when
// the page was built.
QWidget* PanneauAuto::construirePageRetouching() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("autoPageRetouching"));
    auto* d = new QVBoxLayout(page);
    d->setContentsMargins(0, 4, 0, 4);
    d->setSpacing(6);
    d->setAlignment(Qt::AlignTop);
    // With a Maximum vertical policy the size hint is the upper bound, so spare height is not
    // spread between the blocks.
    page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    const QString presetDefaut = libellePresetDefaut();

    auto* source = new QWidget(page);
    source->setObjectName(QStringLiteral("autoSourceRendu"));
    source->setAttribute(Qt::WA_StyledBackground, true);
    source->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    source->setFixedHeight(27);
    auto* dSource = new QHBoxLayout(source);
    dSource->setContentsMargins(0, 0, 0, 0);
    dSource->setSpacing(17);
    dSource->setAlignment(Qt::AlignTop);
    groupeSource = new QButtonGroup(this);
    groupeSource->setExclusive(true);
    const struct {
        QString texte;
        const char* nom;
        QString aide;
    } sources[2] = {
        {tr("Utiliser un preset"), "autoSourcePreset",
         tr("Reprend le preset et la balance des blancs. Avec une référence active, rétablit le défaut %1.")
             .arg(presetDefaut)},
        {tr("Imiter une photo"), "autoSourceReference", QString()},
    };
    // The index serves as the button's id in the group, and the click handler relies on it: 0 is
    // the preset, 1 the reference. Swapping the two entries of the array would swap their actions.
    for (int id = 0; id < 2; ++id) {
        auto* b = new QToolButton(source);
        b->setObjectName(QLatin1String(sources[id].nom));
        b->setText(sources[id].texte);
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (!sources[id].aide.isEmpty()) b->setToolTip(sources[id].aide);
        groupeSource->addButton(b, id);
        dSource->addWidget(b, 1);
    }
    // A click on 1 without a reference asks for one, and a click on 0 with a reference goes back
    // to the default. The other two cases change no setting. The group has already checked the
    // clicked button by then, so the display is refreshed in each case, even if no photo ended up
    // chosen.
    connect(groupeSource, &QButtonGroup::idClicked, this, [this](int id) {
        const bool avecReference = referenceAuto().valide;
        if (id == 1 && !avecReference) choisirReference();
        if (id == 0 && avecReference) revenirAuDefaut();
        afficherReference();
    });
    d->addWidget(source);

    blocReference = new QWidget(page);
    blocReference->setObjectName(QStringLiteral("autoReference"));
    blocReference->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto* dReference = new QVBoxLayout(blocReference);
    dReference->setContentsMargins(0, 0, 0, 4);
    dReference->setSpacing(4);
    dReference->setAlignment(Qt::AlignTop);
    labelReferenceTitre = creerLibelleSecondaire(tr("Auto calé sur une photo de référence"), blocReference, true);
    dReference->addWidget(labelReferenceTitre);
    ligneReference = new QWidget(blocReference);
    auto* dLigne = new QHBoxLayout(ligneReference);
    dLigne->setContentsMargins(0, 0, 0, 0);
    dLigne->setSpacing(8);
    auto* support = new QWidget(ligneReference);
    auto* dSupport = new QHBoxLayout(support);
    dSupport->setContentsMargins(0, 0, 0, 0);
    dSupport->setSpacing(4);
    labelVignetteReference = new QLabel(support);
    labelVignetteReference->setObjectName(QStringLiteral("autoReferenceVignette"));
    labelVignetteReference->setFixedSize(69, 56);
    labelVignetteReference->setAlignment(Qt::AlignCenter);
    boutonRevenirDefaut = new QToolButton(support);
    boutonRevenirDefaut->setObjectName(QStringLiteral("autoRevenirDefaut"));
    boutonRevenirDefaut->setAutoRaise(true);
    boutonRevenirDefaut->setToolButtonStyle(Qt::ToolButtonIconOnly);
    boutonRevenirDefaut->setFixedSize(20, 20);
    boutonRevenirDefaut->setIconSize(QSize(16, 16));
    boutonRevenirDefaut->setAccessibleName(tr("Revenir au défaut"));
    boutonRevenirDefaut->setToolTip(
        tr("Oublie la photo de référence%1: l'Auto reprend le preset « %2 », le posemètre et la balance du boîtier.")
            .arg(theme::kNbsp, presetDefaut));
    // The icon is drawn with a colour from the current theme tokens, so its drawing is kept in a
    // function that can be run again instead of being done once here.
    theme::attacherGesteApparence(boutonRevenirDefaut, [b = boutonRevenirDefaut] {
        b->setIcon(sf::iconeSf(QStringLiteral("arrow.uturn.backward"), 14, sf::Graisse::Regular,
                               theme::detail::gJetons.txtdim));
    });
    connect(boutonRevenirDefaut, &QToolButton::clicked, this, [this] { revenirAuDefaut(); });
    dSupport->addWidget(labelVignetteReference);
    dSupport->addWidget(boutonRevenirDefaut, 0, Qt::AlignTop);
    // Must follow both addWidget calls, since the hint comes from the children: 69 + 4 + 20 gives
    // 93 wide, and the thumbnail gives 56 high. The name beside it then takes all the remaining
    // width.
    support->setFixedSize(support->sizeHint());
    labelNomReference = new QLabel(ligneReference);
    labelNomReference->setObjectName(QStringLiteral("autoReferenceNom"));
    labelNomReference->setWordWrap(true);
    dLigne->addWidget(support);
    dLigne->addWidget(labelNomReference, 1);
    dReference->addWidget(ligneReference);
    boutonChoisirReference = new QPushButton(tr("Choisir une photo à imiter"), blocReference);
    boutonChoisirReference->setObjectName(QStringLiteral("autoChoisirReference"));
    connect(boutonChoisirReference, &QPushButton::clicked, this, [this] { choisirReference(); });
    // A file name may hold characters that QLabel would otherwise detect as rich text; it is shown
    // as it is written.
    labelNomReference->setTextFormat(Qt::PlainText);
    dReference->addWidget(boutonChoisirReference);
    d->addWidget(blocReference);

    chargeurVignettes = new ThumbnailLoader(this, 1, QString());
    connect(chargeurVignettes, &ThumbnailLoader::thumbnailReady, this, [this](qint64, const QImage& image, quint64) {
        const QPixmap p = QPixmap::fromImage(renfort::renforcerImage(image));
        // Fits the image inside the label's fixed 69 by 56 without distortion: 300 by 200 becomes
        // 69 by 46, centred by the label's alignment.
        labelVignetteReference->setPixmap(
            p.scaled(labelVignetteReference->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    });
    // On a QLabel, setting a text clears the pixmap and setting a pixmap clears the text, so the
    // message and a thumbnail replace each other.
    connect(chargeurVignettes, &ThumbnailLoader::echecVignette, this,
            [this] { labelVignetteReference->setText(tr("Aperçu indisponible")); });

    controlesPreset = new QWidget(page);
    controlesPreset->setObjectName(QStringLiteral("autoControlesPreset"));
    controlesPreset->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto* dPreset = new QVBoxLayout(controlesPreset);
    dPreset->setContentsMargins(0, 0, 0, 0);
    dPreset->setSpacing(8);
    dPreset->setAlignment(Qt::AlignTop);
    dPreset->addWidget(creerLibelleSecondaire(tr("Preset"), controlesPreset, true));
    comboPreset = new QComboBox(controlesPreset);
    comboPreset->setObjectName(QStringLiteral("autoRetouchePreset"));
    comboPreset->setToolTip(
        tr("Le preset que l'Auto pose, avec ses propres courbes%1; l'Auto règle ensuite la seule exposition, en "
           "posemètre.")
            .arg(theme::kNbsp) +
        QLatin1Char(' ') + tr("Le rendu Auto précédent sera remplacé."));
    dPreset->addWidget(comboPreset);
    dPreset->addWidget(creerLibelleSecondaire(tr("Balance des blancs"), controlesPreset, true));
    comboBalance = new QComboBox(controlesPreset);
    comboBalance->setObjectName(QStringLiteral("autoRetoucheBalance"));
    // The item's index is the balance code stored in the settings, so the order must stay that of
    // nomBalance. Index 2 is the one that shows the warmth slider.
    for (int i = 0; i < 4; ++i) comboBalance->addItem(nomBalance(i));
    comboBalance->setToolTip(tr("Conserve la balance du boîtier, calcule une balance automatique, ou décale le "
                                "boîtier d'une chaleur choisie."));
    dPreset->addWidget(comboBalance);
    ligneChaleur = new QWidget(controlesPreset);
    ligneChaleur->setObjectName(QStringLiteral("autoRetoucheLigneChaleur"));
    auto* dChaleur = new QVBoxLayout(ligneChaleur);
    dChaleur->setContentsMargins(0, 0, 0, 0);
    dChaleur->setSpacing(6);
    // The slider counts steps of 50 K, not kelvins: 7 stands for 350 K and the ends for 1,500 K
    // either way. The factor 50 appears again in surChangementRetouching and must stay the same in
    // both.
    curseurChaleur = ajouterCurseur(
        dChaleur, ligneChaleur, tr("Chaleur"), QStringLiteral("autoRetoucheChaleur"), -30, 30,
        [](int v) { return v == 0 ? tr("boîtier") : libelleChaleur(v * 50); },
        tr("0 = balance du boîtier%1; chaque pas réchauffe ou refroidit de 50 K, jusqu'à 1 500 K dans chaque sens. "
           "Sans balance boîtier mesurée dans le RAW, le décalage reste nul.")
            .arg(theme::kNbsp));
    curseurChaleur->setSingleStep(1);
    curseurChaleur->setPageStep(3);
    curseurChaleur->setTickPosition(QSlider::TicksBelow);
    // A tick every 3 steps marks 150 K, the same distance as a page step.
    curseurChaleur->setTickInterval(3);
    ligneChaleur->hide();
    dPreset->addWidget(ligneChaleur);
    d->addWidget(controlesPreset);

    // The combos report only user choices, while the slider reports any change of value, including
    // one made by code. That is why the handler still needs the chargementPage test.
    connect(comboPreset, &QComboBox::activated, this, [this] { surChangementRetouching(); });
    connect(curseurChaleur, &QSlider::valueChanged, this, [this] { surChangementRetouching(); });
    connect(comboBalance, &QComboBox::activated, this, [this] { surChangementRetouching(); });
    return sectionDuMode(Retouching, page);
}

// Returns before anything else during a load, so the warmth row's visibility is not updated then
// either. Unlike the culling handler, it does not call majEtat itself.
void PanneauAuto::surChangementRetouching() {
    if (chargementPage) return;
    ReglagesAuto r;
    r.preset = comboPreset->currentData(Qt::UserRole).toString();
    // An empty selection has index -1, which becomes 0.
    r.balance = std::clamp(comboBalance->currentIndex(), 0, 3);
    // Stored whatever the balance chosen, so the warmth is not lost when another balance is
    // selected and its row is hidden.
    r.chaleurKelvins = curseurChaleur->value() * 50;
    ligneChaleur->setVisible(r.balance == 2);
    poserReglages(Retouching, r.versJson());
}

}  // namespace vantorel

// The controls of each section, one form per page.

#include "ui/shell/preferences/preferences_dialog.h"

#include "ui/shell/widgets/attente_ronde.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vantorel {

namespace {

// A page: a vertical layout ending with a stretch, and a form at its top.
QFormLayout* nouvellePage(QWidget*& page, QWidget* parent) {
    page = new QWidget(parent);
    auto* colonne = new QVBoxLayout(page);
    auto* forme = new QFormLayout;
    colonne->addLayout(forme);
    colonne->addStretch(1);
    return forme;
}

// Adds the colon outside the translated text, so translators handle the bare label: "Thème"
// becomes "Thème", theme::kNbsp, then ":". The separator before the colon follows French usage.
QString deuxPoints(const QString& texte) { return texte + theme::kNbsp + QLatin1Char(':'); }

QCheckBox* case_(const QString& texte, QWidget* parent, QFormLayout* forme) {
    auto* c = new QCheckBox(texte, parent);
    c->setMinimumHeight(28);
    forme->addRow(c);
    return c;
}

// Pairs each visible text with a stored value. Code should read currentData and select by value,
// since the texts are translated and the order may change. Qt makes the first entry current as
// soon as it is added, so the order also sets the initial choice.
QComboBox* combo(QWidget* parent, std::initializer_list<std::pair<QString, QVariant>> elements) {
    auto* c = new QComboBox(parent);
    c->setMinimumHeight(28);
    for (const auto& [texte, donnee] : elements) c->addItem(texte, donnee);
    return c;
}

// A group with a vertical layout, appended to `colonne`.
QGroupBox* groupe(const QString& titre, QWidget* parent, QVBoxLayout* colonne) {
    auto* g = new QGroupBox(titre, parent);
    // The layout installs itself on the group, which then owns it. Several callers static_cast
    // layout() back to QVBoxLayout, so a different layout type here would make those casts
    // invalid.
    new QVBoxLayout(g);
    colonne->addWidget(g);
    return g;
}

// The help text: the control's tooltip, a space and the note (the note alone
// when the tooltip is empty).
void aideComposee(QWidget* w, const QString& note) {
    // Reads the tooltip as it stands at the time of the call, so setToolTip has to come first. A
    // tooltip changed later does not reach the help text.
    const QString infobulle = w->toolTip();
    poserAideWidget(w, infobulle.isEmpty() ? note : infobulle + QLatin1Char(' ') + note);
}

}  // namespace

// The groups are made direct children of the page, and detacherGroupes relies on this: it looks
// for groups at that level only and picks them by title. Wrapping a group in another widget would
// put it out of its reach.
QWidget* PreferencesDialog::buildGeneralPage() {
    auto* page = new QWidget(this);
    auto* colonne = new QVBoxLayout(page);

    auto* rangeeLangue = new QHBoxLayout;
    // The two language names are deliberately outside tr(), so each is readable by its own
    // speakers whatever language the interface is in. The stored values are the codes en and fr.
    langueCombo = combo(page, {{QStringLiteral("English"), QStringLiteral("en")},
                               {QStringLiteral("Français"), QStringLiteral("fr")}});
    langueCombo->setObjectName(QStringLiteral("prefs.langue"));
    auto* libelleLangue = new QLabel(tr("Langue"), page);
    libelleLangue->setBuddy(langueCombo);
    rangeeLangue->addWidget(libelleLangue);
    rangeeLangue->addWidget(langueCombo);
    rangeeLangue->addStretch(1);
    colonne->addLayout(rangeeLangue);

    auto* demarrage = groupe(tr("Démarrage"), page, colonne);
    reopenCheck = new QCheckBox(tr("Rouvrir le dernier catalogue au démarrage"), demarrage);
    reopenCheck->setToolTip(tr("Rouvre le dernier catalogue au lancement. Décochez pour démarrer sur l'accueil."));
    demarrage->layout()->addWidget(reopenCheck);
    dernierCatalogueLabel = new QLabel(demarrage);
    dernierCatalogueLabel->setWordWrap(true);
    // Disabled so that it is drawn greyed, as information under the checkbox rather than a
    // setting.
    dernierCatalogueLabel->setEnabled(false);
    dernierCatalogueLabel->setToolTip(tr("Ce catalogue sera rouvert si l'option ci-dessus est cochée."));
    demarrage->layout()->addWidget(dernierCatalogueLabel);

    auto* apparence = groupe(tr("Apparence"), page, colonne);
    {
        auto* rangee = new QHBoxLayout;
        rangee->setSpacing(8);
        themeCombo = combo(apparence, {{tr("Blanc"), QStringLiteral("jour")},
                                       {tr("Noir"), QStringLiteral("nuit")},
                                       {tr("Gris"), QStringLiteral("gris")},
                                       {tr("Verre"), QStringLiteral("verre")}});
        themeCombo->setObjectName(QStringLiteral("prefs.apparence"));
        themeCombo->setFixedWidth(200);
        themeCombo->setToolTip(tr("Change l'apparence immédiatement."));
        // Connected after the combo is filled, so the automatic selection of the first entry does
        // not reach choisirMode. The signal also fires for changes made by code, so loading a
        // stored theme into the combo applies it unless signals are blocked.
        connect(themeCombo, &QComboBox::currentIndexChanged, this,
                [this](int) { choisirMode(themeCombo->currentData().toString()); });
        auto* libelle = new QLabel(deuxPoints(tr("Thème")), apparence);
        libelle->setBuddy(themeCombo);
        rangee->addWidget(libelle);
        rangee->addWidget(themeCombo);
        rangee->addStretch(1);
        // groupe() installed a QVBoxLayout, and the cast is needed because the QLayout base class
        // has no addLayout.
        static_cast<QVBoxLayout*>(apparence->layout())->addLayout(rangee);
        fondFlouRetoucheCheck = new QCheckBox(tr("Fond flou derrière la photo"), apparence);
        fondFlouRetoucheCheck->setObjectName(QStringLiteral("fondFlouRetoucheCheck"));
        fondFlouRetoucheCheck->setToolTip(tr("En Retouche, la photo agrandie et floutée s'étend sous toute la fenêtre. "
                                             "Décochée, la fenêtre garde le fond uni du thème."));
        apparence->layout()->addWidget(fondFlouRetoucheCheck);
    }

    auto* sauvegardeGroupe = groupe(tr("Sauvegarde du catalogue"), page, colonne);
    {
        auto* vertical = static_cast<QVBoxLayout*>(sauvegardeGroupe->layout());
        auto* forme = new QFormLayout;
        // The stored values are the words quotidien, fermeture, hebdo and jamais. They are
        // independent of the translated texts, so rewording an entry does not change what is
        // stored.
        backupCombo = combo(sauvegardeGroupe, {{tr("Quotidienne, à la fermeture (recommandé)"), QStringLiteral("quotidien")},
                                               {tr("À chaque fermeture"), QStringLiteral("fermeture")},
                                               {tr("Hebdomadaire, à la fermeture"), QStringLiteral("hebdo")},
                                               {tr("Jamais (déconseillé)"), QStringLiteral("jamais")}});
        backupCombo->setToolTip(
            tr("Sauvegarde le catalogue en quittant l'application et garde les 5 dernières copies."));
        forme->addRow(deuxPoints(tr("En quittant")), backupCombo);
        // The value is the number of hours named in the text, with 0 for "Désactivée". Position
        // and value differ: the entry at index 2 stands for 4 hours and the one at index 3 for 0,
        // so the index must not be used as the interval.
        backupSessionCombo = combo(sauvegardeGroupe, {{tr("Toutes les heures"), 1},
                                                      {tr("Toutes les 2 heures (recommandé)"), 2},
                                                      {tr("Toutes les 4 heures"), 4},
                                                      {tr("Désactivée"), 0}});
        backupSessionCombo->setObjectName(QStringLiteral("backupSessionCombo"));
        backupSessionCombo->setToolTip(
            tr("Sauvegarde le catalogue en arrière-plan s'il a changé et garde les 3 dernières copies."));
        forme->addRow(deuxPoints(tr("Pendant le travail")), backupSessionCombo);
        vertical->addLayout(forme);
        backupReussiteLabel = new QLabel(sauvegardeGroupe);
        backupReussiteLabel->setObjectName(QStringLiteral("backupReussiteLabel"));
        backupEchecLabel = new QLabel(sauvegardeGroupe);
        backupEchecLabel->setObjectName(QStringLiteral("backupEchecLabel"));
        // Both messages wrap, since their length is not known in advance, and can be selected with
        // the mouse so that the user can copy them.
        for (QLabel* l : {backupReussiteLabel, backupEchecLabel}) {
            l->setWordWrap(true);
            l->setTextInteractionFlags(Qt::TextSelectableByMouse);
            vertical->addWidget(l);
        }
        auto* rangee = new QHBoxLayout;
        backupMaintenantBtn = new QPushButton(tr("Sauvegarder maintenant"), sauvegardeGroupe);
        backupMaintenantBtn->setObjectName(QStringLiteral("backupMaintenantBtn"));
        backupMaintenantBtn->setMinimumHeight(28);
        backupMaintenantBtn->hide();
        connect(backupMaintenantBtn, &QPushButton::clicked, this, [this] { lancerSauvegardeManuelle(); });
        backupAttente = new AttenteRonde(tr("Sauvegarde du catalogue en cours"), sauvegardeGroupe, 14);
        backupAttente->setObjectName(QStringLiteral("backupAttente"));
        // sizePolicy() returns a copy, so it is changed and then set back. Keeping the size while
        // hidden reserves the indicator's place in the row, and the layout does not shift when it
        // appears or goes away.
        QSizePolicy garde = backupAttente->sizePolicy();
        garde.setRetainSizeWhenHidden(true);
        backupAttente->setSizePolicy(garde);
        backupAttente->hide();
        rangee->addWidget(backupMaintenantBtn);
        rangee->addWidget(backupAttente, 0, Qt::AlignVCenter);
        rangee->addStretch(1);
        vertical->addLayout(rangee);
        // Shared by the group and its button. The button's help puts its own sentence in front, so
        // the reminder that photos are not in the catalogue is found in both places.
        const QString aide = tr("La sauvegarde protège notes, collections et réglages de développement. "
                                "Les photos elles-mêmes ne sont jamais dans le catalogue.");
        poserAideWidget(sauvegardeGroupe, aide);
        poserAideWidget(backupMaintenantBtn,
                        tr("Sauvegarde tout de suite le catalogue ouvert dans son dossier backups/.") +
                            QLatin1Char(' ') + aide);
        // Called once both labels, the button and the indicator exist, so whichever of them the
        // refresh touches has been created.
        rafraichirEtatSauvegarde();
    }

    auto* rendu = groupe(tr("Rendu"), page, colonne);
    {
        auto* vertical = static_cast<QVBoxLayout*>(rendu->layout());
        gpuCheck = new QCheckBox(tr("Accélération graphique (OpenCL)"), rendu);
        gpuCheck->setMinimumHeight(28);
        gpuCheck->setToolTip(tr("Accélère le développement avec le processeur graphique, sans changer le résultat."));
        // Must follow setToolTip, because the help text is the tooltip of the line above plus this
        // note.
        aideComposee(gpuCheck, tr("Le changement prend effet au prochain rendu, sans redémarrer."));
        vertical->addWidget(gpuCheck);
        vertical->addWidget(new QLabel(deuxPoints(tr("Exposition des photos neuves (IL)")), rendu));
        exposureImportsSpin = new QDoubleSpinBox(rendu);
        exposureImportsSpin->setObjectName(QStringLiteral("exposureImportsSpin"));
        // The default range of a QDoubleSpinBox starts at 0, so without this call a negative
        // exposure would be clamped to 0. It has to be set before a stored value is loaded. With
        // steps of 0.05, going from 0 to 1 takes 20 clicks.
        exposureImportsSpin->setRange(-1.0, 1.0);
        exposureImportsSpin->setDecimals(2);
        exposureImportsSpin->setSingleStep(0.05);
        exposureImportsSpin->setMinimumHeight(28);
        exposureImportsSpin->setToolTip(
            tr("Règle l'exposition de départ des prochaines photos importées. 0,00 la désactive."));
        vertical->addWidget(exposureImportsSpin);
        vertical->addWidget(new QLabel(deuxPoints(tr("Dématriçage des photos neuves")), rendu));
        // The values are short keys separate from the labels. "menon" comes first and is therefore
        // the choice the combo starts with, in line with the recommendation in its label.
        demosaicCombo = combo(rendu, {{tr("Menon (recommandé)"), QStringLiteral("menon")},
                                      {tr("Automatique (LibRaw)"), QStringLiteral("auto")},
                                      {tr("AHD (LibRaw)"), QStringLiteral("ahd")},
                                      {tr("DCB (LibRaw)"), QStringLiteral("dcb")},
                                      {tr("AAHD (LibRaw)"), QStringLiteral("aahd")},
                                      {tr("DHT (LibRaw)"), QStringLiteral("dht")},
                                      {tr("PPG (LibRaw)"), QStringLiteral("ppg")},
                                      {tr("VNG (LibRaw)"), QStringLiteral("vng")}});
        demosaicCombo->setObjectName(QStringLiteral("demosaicCombo"));
        demosaicCombo->setToolTip(tr("Choisit le dématriçage des photos pas encore réglées. "
                                     "L'effet se voit au zoom 100 % et à l'export."));
        vertical->addWidget(demosaicCombo);
    }

    auto* misesAJour = groupe(tr("Mises à jour"), page, colonne);
    updatesCheck = new QCheckBox(tr("Vérifier automatiquement les mises à jour"), misesAJour);
    updatesCheck->setMinimumHeight(28);
    updatesCheck->setToolTip(tr("Cherche une nouvelle version au lancement, une fois par jour."));
    misesAJour->layout()->addWidget(updatesCheck);

    // Built by hand rather than with groupe(), because its content sits in a horizontal layout.
    // The cast to QVBoxLayout used for other groups must not be applied to this one.
    auto* exportGroupe = new QGroupBox(tr("Export"), page);
    {
        auto* rangee = new QHBoxLayout(exportGroupe);
        parallelismeSpin = new QSpinBox(exportGroupe);
        parallelismeSpin->setObjectName(QStringLiteral("parallelismeSpin"));
        // The lower bound of 1 means that 0 cannot be entered, so the setting always allows at
        // least one export. Values loaded from outside 1 to 4 are clamped by the spin box.
        parallelismeSpin->setRange(1, 4);
        parallelismeSpin->setMinimumHeight(28);
        parallelismeSpin->setToolTip(
            tr("Règle le nombre d'exports simultanés (1 à 4). Au-delà de 2 ou 3, le gain diminue."));
        rangee->addWidget(new QLabel(deuxPoints(tr("Exports simultanés")), exportGroupe));
        rangee->addWidget(parallelismeSpin);
        rangee->addStretch(1);
        colonne->addWidget(exportGroupe);
    }

    auto* films = groupe(tr("Simulations de films"), page, colonne);
    {
        auto* rangee = new QHBoxLayout;
        rangee->setContentsMargins(0, 0, 0, 0);
        filmSimEdit = new QLineEdit(films);
        filmSimEdit->setObjectName(QStringLiteral("filmSimEdit"));
        filmSimEdit->setToolTip(tr("Indiquez un dossier d'images HaldCLUT à proposer comme simulations de films."));
        auto* parcourir = new QPushButton(tr("Parcourir…"), films);
        parcourir->setMinimumHeight(28);
        parcourir->setToolTip(tr("Choisir le dossier de simulations (HaldCLUT)."));
        connect(parcourir, &QPushButton::clicked, this, [this] { chooseFilmSimDir(); });
        rangee->addWidget(filmSimEdit, 1);
        rangee->addWidget(parcourir);
        static_cast<QVBoxLayout*>(films->layout())->addLayout(rangee);
        // The same note goes to the field and to the button, each after its own tooltip, so the
        // two tooltips must be set before the aideComposee calls below.
        const QString note = tr("Le pack complet de la collection RawTherapee (CC-BY-SA) se télécharge librement%1; "
                                "pointez ce réglage vers le dossier extrait.")
                                 .arg(theme::kNbsp);
        aideComposee(filmSimEdit, note);
        aideComposee(parcourir, note);
    }

    // Kept in a member as well as in the layout, so the dialog can reach the section after the
    // page is built.
    sectionEpreuvage = buildEpreuvageSection(page);
    colonne->addWidget(sectionEpreuvage);
    colonne->addStretch(1);
    return page;
}

// Moves the groups whose title is in titres from the general page to a new one. The titles are
// compared as displayed, so the caller must pass the same translated texts that built the groups;
// a title that matches nothing is ignored. The order on the new page is that of the children of
// general, not that of the list: asking for "Export" then "Rendu" still puts "Rendu" first, as it
// was created first.
QWidget* PreferencesDialog::detacherGroupes(QWidget* general, const QStringList& titres) {
    auto* page = new QWidget(this);
    auto* colonne = new QVBoxLayout(page);
    QLayout* source = general->layout();
    // The search returns a separate list, so changing parents inside the loop does not disturb the
    // iteration. Groups nested inside another group stay with it and are not moved on their own.
    const QList<QGroupBox*> groupes = general->findChildren<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly);
    for (QGroupBox* g : groupes) {
        if (!titres.contains(g->title())) continue;
        // Taken out of the old layout before the new one adopts it. addWidget then gives the group
        // the new page as its parent. The controls inside are moved, not recreated, so the member
        // pointers and connections stay valid.
        source->removeWidget(g);
        colonne->addWidget(g);
    }
    colonne->addStretch(1);
    return page;
}

QWidget* PreferencesDialog::buildXmpPage() {
    auto* page = new QWidget(this);
    auto* colonne = new QVBoxLayout(page);
    auto* xmp = groupe(tr("Sidecars XMP"), page, colonne);
    xmpCheck = new QCheckBox(tr("Écrire les notes, couleurs et mots-clés dans les fichiers XMP"), xmp);
    xmpCheck->setObjectName(QStringLiteral("xmpCheck"));
    xmpCheck->setToolTip(tr("Écrit le .xmp à côté de l'original dès qu'une note, un libellé ou un mot-clé change."));
    // Placed after setToolTip so that the help contains both sentences: when the file is written,
    // then that the RAW is left alone.
    aideComposee(xmpCheck, tr("Seul le sidecar .xmp est écrit, le fichier RAW reste intact."));
    xmp->layout()->addWidget(xmpCheck);
    colonne->addStretch(1);
    return page;
}

QWidget* PreferencesDialog::buildIdentitePage() {
    auto* page = new QWidget(this);
    auto* colonne = new QVBoxLayout(page);
    auto* identite = new QGroupBox(tr("Identité du photographe"), page);
    auto* forme = new QFormLayout(identite);
    identiteNom = new QLineEdit(identite);
    identiteNom->setObjectName(QStringLiteral("prefs.identiteNom"));
    identiteNom->setPlaceholderText(tr("Votre nom"));
    identiteNom->setToolTip(tr("Votre nom, proposé comme auteur à l'import et dans le copyright."));
    forme->addRow(deuxPoints(tr("Nom du photographe")), identiteNom);
    identiteCopyright = new QLineEdit(identite);
    identiteCopyright->setObjectName(QStringLiteral("prefs.identiteCopyright"));
    // The %1 receives theme::kNbsp, the space before the colon. The replacement comes after tr(),
    // so a translation may place the marker elsewhere or leave the space out.
    identiteCopyright->setToolTip(tr("Mention de droits%1: import, filigrane et métadonnées d'export. "
                                     "Vide, elle se déduit de votre nom.")
                                      .arg(theme::kNbsp));
    forme->addRow(deuxPoints(tr("Copyright")), identiteCopyright);
    auto* note = new QLabel(tr("Proposés à l'import (auteur, copyright) et à l'export (filigrane, métadonnées des "
                               "photos qui n'en ont pas)."),
                            identite);
    note->setWordWrap(true);
    forme->addRow(note);
    colonne->addWidget(identite);
    colonne->addStretch(1);
    // The handler uses both fields, so the connection is made once identiteCopyright exists too.
    // It runs on each change of the name, whether typed or set by code.
    connect(identiteNom, &QLineEdit::textChanged, this, [this] { majIndicationCopyright(); });
    // The field starts empty and has sent no signal yet, so the first hint has to be computed by
    // hand.
    majIndicationCopyright();
    return page;
}

void PreferencesDialog::majIndicationCopyright() {
    QString nom = identiteNom->text().trimmed();
    if (nom.isEmpty()) nom = tr("Votre nom");
    // Both markers are filled in one pass, so a name that itself contains "%1" is not expanded
    // again. With an empty name the hint reads "©", the current year, then "Votre nom". The year
    // is read at each refresh.
    identiteCopyright->setPlaceholderText(
        QStringLiteral("© %1 %2").arg(QString::number(QDate::currentDate().year()), nom));
}

QWidget* PreferencesDialog::buildImportPage() {
    auto* page = new QWidget(this);
    auto* colonne = new QVBoxLayout(page);
    auto* defauts = new QGroupBox(tr("Valeurs par défaut de l'import"), page);
    auto* forme = new QFormLayout(defauts);
    // "Référencer sur place" comes first, so the combo starts on the mode that copies nothing. The
    // destination below matters for the "copie" value.
    importModeCombo = combo(defauts, {{tr("Référencer sur place"), QStringLiteral("reference")},
                                      {tr("Copier dans un dossier"), QStringLiteral("copie")}});
    importModeCombo->setObjectName(QStringLiteral("importModeDefaut"));
    forme->addRow(deuxPoints(tr("Mode d'import")), importModeCombo);
    {
        // The wrapper lets one row of the form hold both the field and its button. Its margins are
        // set to zero because the inner layout would otherwise add its own and push the row out of
        // line with the others.
        auto* conteneur = new QWidget(defauts);
        auto* rangee = new QHBoxLayout(conteneur);
        rangee->setContentsMargins(0, 0, 0, 0);
        importDestEdit = new QLineEdit(conteneur);
        importDestEdit->setObjectName(QStringLiteral("importDestEdit"));
        importDestEdit->setPlaceholderText(tr("Dossier proposé pour la copie"));
        importDestEdit->setToolTip(tr("L'import propose ce dossier quand le mode Copier est choisi."));
        auto* parcourir = new QPushButton(tr("Parcourir…"), conteneur);
        parcourir->setMinimumHeight(28);
        parcourir->setToolTip(tr("Choisir le dossier de destination par défaut."));
        connect(parcourir, &QPushButton::clicked, this, [this] { chooseImportDestination(); });
        // The stretch of 1 gives the spare width to the path, while the button keeps its natural
        // size.
        rangee->addWidget(importDestEdit, 1);
        rangee->addWidget(parcourir);
        forme->addRow(deuxPoints(tr("Destination de copie")), conteneur);
    }
    importMotifEdit = new QLineEdit(defauts);
    importMotifEdit->setObjectName(QStringLiteral("importMotifEdit"));
    // The hint says what an empty pattern means, so emptiness is a valid value here and not a
    // missing entry.
    importMotifEdit->setPlaceholderText(tr("Vide%1: conserver le nom d'origine").arg(theme::kNbsp));
    importMotifEdit->setToolTip(tr("L'import propose ce renommage. Laissez vide pour garder le nom d'origine."));
    forme->addRow(deuxPoints(tr("Motif de renommage")), importMotifEdit);
    colonne->addWidget(defauts);
    auto* corrections = groupe(tr("Corrections d'objectif"), page, colonne);
    correctionsObjectifCheck = new QCheckBox(tr("Corriger automatiquement à l'import"), corrections);
    correctionsObjectifCheck->setMinimumHeight(28);
    correctionsObjectifCheck->setToolTip(
        tr("Distorsion, vignettage et aberrations chromatiques corrigés d'après la base Lensfun sur chaque photo "
           "nouvellement importée. Les photos déjà au catalogue ne bougent pas."));
    corrections->layout()->addWidget(correctionsObjectifCheck);
    colonne->addStretch(1);
    return page;
}

QWidget* PreferencesDialog::buildPrintPage() {
    auto* page = new QWidget(this);
    auto* colonne = new QVBoxLayout(page);
    auto* impression = new QGroupBox(tr("Impression et PDF"), page);
    auto* forme = new QFormLayout(impression);
    auto* conteneur = new QWidget(impression);
    auto* rangee = new QHBoxLayout(conteneur);
    rangee->setContentsMargins(0, 0, 0, 0);
    // The field stays editable beside the picker, so the path can be typed as well as chosen. Code
    // that reads it must expect an empty text or a folder that does not exist.
    printDirEdit = new QLineEdit(conteneur);
    printDirEdit->setObjectName(QStringLiteral("printDirEdit"));
    printDirEdit->setToolTip(tr("Les planches-contact et les PDF d'impression s'enregistrent ici par défaut."));
    auto* parcourir = new QPushButton(tr("Parcourir…"), conteneur);
    parcourir->setMinimumHeight(28);
    parcourir->setToolTip(tr("Choisir le dossier des PDF d'impression."));
    connect(parcourir, &QPushButton::clicked, this, [this] { choosePrintDir(); });
    rangee->addWidget(printDirEdit, 1);
    rangee->addWidget(parcourir);
    forme->addRow(deuxPoints(tr("Dossier des PDF")), conteneur);
    colonne->addWidget(impression);
    colonne->addStretch(1);
    return page;
}

QWidget* PreferencesDialog::buildLibraryPage() {
    auto* page = new QWidget(this);
    auto* colonne = new QVBoxLayout(page);
    auto* paires = groupe(tr("Paires RAW et JPEG"), page, colonne);
    stackRawJpegCheck = new QCheckBox(tr("Empiler les paires RAW + JPEG"), paires);
    stackRawJpegCheck->setToolTip(tr("Masque le JPEG boîtier quand son RAW est au catalogue (pastille +J sur le RAW)."));
    paires->layout()->addWidget(stackRawJpegCheck);

    auto* tri = groupe(tr("Aides au tri"), page, colonne);
    auto* vertical = static_cast<QVBoxLayout*>(tri->layout());
    avanceApresNotationCheck = new QCheckBox(tr("Passer à la photo suivante après une note ou un drapeau"), tri);
    avanceApresNotationCheck->setToolTip(tr("En vue Détails, noter une photo passe à la suivante."));
    vertical->addWidget(avanceApresNotationCheck);
    // The marker appears twice in the text, and a single arg call replaces both, which puts the
    // space inside each guillemet.
    badgeFlouCheck = new QCheckBox(tr("Afficher le badge «%1flou probable%1» en grille").arg(theme::kNbsp), tri);
    badgeFlouCheck->setToolTip(tr("Utilise les mesures du Culling. Les photos non analysées ne portent pas de badge."));
    vertical->addWidget(badgeFlouCheck);
    auto* forme = new QFormLayout;
    // With 0 decimals the box shows whole numbers, but value() still returns a double. The range
    // is set before a value is loaded, because the default maximum of 99.99 would keep 100 out. A
    // step of 5 covers the scale in 20 clicks.
    sensibiliteSpin = new QDoubleSpinBox(tri);
    sensibiliteSpin->setObjectName(QStringLiteral("prefs.sensibiliteCulling"));
    sensibiliteSpin->setRange(0, 100);
    sensibiliteSpin->setDecimals(0);
    sensibiliteSpin->setSingleStep(5);
    sensibiliteSpin->setMinimumHeight(28);
    sensibiliteSpin->setToolTip(
        tr("Sensibilité commune au badge et au Culling. Une valeur plus élevée signale davantage de photos."));
    forme->addRow(deuxPoints(tr("Sensibilité du flou")), sensibiliteSpin);
    vertical->addLayout(forme);
    auto* analyser = new QPushButton(tr("Analyser les photos…"), tri);
    analyser->setObjectName(QStringLiteral("prefs.analyserCulling"));
    connect(analyser, &QPushButton::clicked, this, [this] {
        // Closes without the apply step: a sensitivity typed meanwhile is not stored.
        QDialog::accept();
        // Sent after the dialog has been closed, so a receiver that opens its own window does not
        // find this one still in front. Swapping the two calls would run the receivers while the
        // preferences are still open.
        emit analyseCullingRequested();
    });
    vertical->addWidget(analyser, 0, Qt::AlignLeft);

    auto* affichage = groupe(tr("Affichage"), page, colonne);
    vignettesLumineusesCheck = new QCheckBox(tr("Vignettes plus lumineuses"), affichage);
    vignettesLumineusesCheck->setObjectName(QStringLiteral("vignettesLumineusesCheck"));
    vignettesLumineusesCheck->setToolTip(
        tr("Éclaircit les vignettes de +0,3 IL dans la Bibliothèque et dans la bande de vignettes de la Retouche. "
           "La photo en cours de retouche et l'export ne changent pas."));
    affichage->layout()->addWidget(vignettesLumineusesCheck);
    colonne->addStretch(1);
    return page;
}

QWidget* PreferencesDialog::buildPrivacyPage() {
    auto* page = new QWidget(this);
    auto* colonne = new QVBoxLayout(page);
    auto* groupeConfidentialite = groupe(tr("Confidentialité"), page, colonne);
    // The adjacent literals form one source string, so editing a single sentence changes the
    // translation key of the whole text and existing translations no longer match until they are
    // updated.
    auto* texte = new QLabel(
        tr("<b>Traitements locaux</b><br>Le développement et les modèles d'IA intégrés calculent sur votre ordinateur. "
           "Le catalogue, les réglages et les aperçus restent dans vos dossiers. Aucune télémétrie d'utilisation "
           "n'est envoyée.<br><br><b>Connexions réseau</b><br>Les cartes, les téléchargements de modèles et la "
           "vérification des mises à jour contactent leurs services. La vérification automatique se règle dans "
           "Général.<br><br><b>Partages que vous déclenchez</b><br>La synchronisation, les galeries, les extensions "
           "et le pilotage par un assistant suivent les destinations et les permissions que vous choisissez. Un "
           "assistant distant peut recevoir les informations que vous lui demandez de lire."),
        groupeConfidentialite);
    texte->setObjectName(QStringLiteral("confidentialite.texte"));
    // States the format outright instead of leaving Qt to detect it, so the bold and line break
    // tags are interpreted in a translation too. The page has no controls, and therefore nothing
    // to load or apply.
    texte->setTextFormat(Qt::RichText);
    // Without wrapping, each paragraph would be a single line and would force the dialog to a
    // great width.
    texte->setWordWrap(true);
    groupeConfidentialite->layout()->addWidget(texte);
    colonne->addStretch(1);
    return page;
}

QWidget* PreferencesDialog::buildPilotagePage() {
    auto* page = new QWidget(this);
    auto* colonne = new QVBoxLayout(page);
    auto* assistant = groupe(tr("Pilotage par un assistant"), page, colonne);
    auto* vertical = static_cast<QVBoxLayout*>(assistant->layout());
    pilotageLocal = new QCheckBox(tr("Autoriser les assistants compatibles avec le pilotage local à piloter l'application"), assistant);
    pilotageLocal->setObjectName(QStringLiteral("pilotageLocal"));
    pilotageLocal->setMinimumHeight(28);
    pilotageLocal->setToolTip(tr("Laisse un assistant de cette machine lire le catalogue et piloter l'application."));
    // The two checkboxes are created hidden and hold the permissions, while the combo below is
    // what the user sees. Both are still needed: the combo's handler works by checking them.
    pilotageLocal->hide();
    vertical->addWidget(pilotageLocal);
    pilotageLectureSeule = new QCheckBox(tr("Lecture seule"), assistant);
    pilotageLectureSeule->setObjectName(QStringLiteral("pilotageLectureSeule"));
    pilotageLectureSeule->setMinimumHeight(28);
    pilotageLectureSeule->setToolTip(tr("L'assistant lit et prévisualise, mais ne modifie ni réglage ni fichier."));
    pilotageLectureSeule->hide();
    vertical->addWidget(pilotageLectureSeule);
    pilotageMode = new QComboBox(assistant);
    pilotageMode->setObjectName(QStringLiteral("pilotageMode"));
    pilotageMode->setMinimumHeight(28);
    // The entries carry no data, so their positions have a meaning: 0 is off, 1 is read-only, 2
    // allows changes. The handler below compares the index with 0 and 2, so reordering the list
    // would change the permissions granted.
    pilotageMode->addItems({tr("Désactivé"), tr("Lecture seule"), tr("Lecture et modification")});
    vertical->addWidget(pilotageMode);
    auto* note = new QLabel(tr("Chaque modification de l'assistant passe par l'historique et s'annule. La connexion à "
                               "Ardelune est locale. Le service de votre assistant peut être distant."),
                            assistant);
    note->setWordWrap(true);
    vertical->addWidget(note);
    colonne->addStretch(1);
    // The allowed box first: its own reaction checks read-only, which
    // "Lecture et modification" then undoes.
    connect(pilotageMode, &QComboBox::activated, this, [this](int i) {
        // Going from 0 to 2, this call fires toggled, which checks read-only, and the next line
        // unchecks it. Going from 1 to 2, the box is already checked, nothing fires, and only the
        // next line acts. The activated signal comes from user choices alone, so setting the combo
        // from code leaves both boxes untouched.
        pilotageLocal->setChecked(i != 0);
        pilotageLectureSeule->setChecked(i != 2);
    });
    // Each time access is switched on it falls back to read-only, so permission to modify always
    // takes a further step. Switching it off greys the read-only box without changing its check
    // mark.
    connect(pilotageLocal, &QCheckBox::toggled, this, [this](bool v) {
        pilotageLectureSeule->setEnabled(v);
        if (v) pilotageLectureSeule->setChecked(true);
    });
    return page;
}

}  // namespace vantorel

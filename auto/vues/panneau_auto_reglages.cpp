// The settings of the Auto panel's modes: current settings, the return of the
// retouching to its defaults and the saved settings sets of each mode.
#include "auto/vues/panneau_auto_reglages.h"

#include <QComboBox>
#include <QCheckBox>
#include <QFont>
#include <QJsonDocument>
#include <QSettings>
#include <QSlider>
#include <QStandardItemModel>
#include <QUrl>
#include <QButtonGroup>
#include <QPushButton>
#include <QAbstractButton>

#include <algorithm>

#include "auto/auto_edit_worker.h"
#include "auto/edition_auto.h"
#include "auto/posemetre.h"
#include "auto/recadrage_auto.h"
#include "auto/vues/panneau_auto.h"
#include "catalog/catalog.h"
#include "presets/libelles_presets.h"
#include "ui/library/reglages_mode_auto.h"
#include "ui/library/reglages_mode_auto.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

QString libellePresetDefaut() { return libellePresetTraduit("Looks", kPresetAutoDefaut.toStdString()); }

// These indices are the values stored as the balance and the positions in comboBalance, so their
// order cannot change alone. Index 2 is the one for which the page shows the warmth row.
QString nomBalance(int i) {
    switch (i) {
    case 0: return PanneauAuto::tr("Boîtier");
    case 1: return PanneauAuto::tr("Automatique");
    case 2: return PanneauAuto::tr("Boîtier ajusté");
    case 3: return PanneauAuto::tr("Conserver la balance actuelle");
    default: return {};
    }
}

// QSettings reads a slash as a group separator, so the name is percent-encoded: "A/B" becomes
// "A%2FB" and stays one key. Trimming makes " Mer " and "Mer" the same set.
QString cleJeu(const QString& mot, const QString& nom) {
    return cleModeAuto(mot, QStringLiteral("jeux/") +
                                QString::fromLatin1(QUrl::toPercentEncoding(nom.trimmed())));
}

// Undoes the encoding of cleJeu to get the names back. childKeys returns the keys directly under
// the group and not those of subgroups, which is why an unencoded slash in a name would hide its
// set from this list.
QStringList jeuxDuMode(const QString& mot) {
    QSettings s;
    s.beginGroup(cleModeAuto(mot, QStringLiteral("jeux")));
    QStringList noms;
    for (const QString& cle : s.childKeys()) noms << QString::fromUtf8(QByteArray::fromPercentEncoding(cle.toLatin1()));
    return noms;
}

// A blank name is refused because it would leave a key without a name. Saving under a name already
// used replaces that set without asking.
bool ecrireJeu(const QString& mot, const QString& nom, const QJsonObject& objet) {
    if (nom.trimmed().isEmpty()) return false;
    QSettings().setValue(cleJeu(mot, nom), QJsonDocument(objet).toJson(QJsonDocument::Compact));
    return true;
}

void effacerJeu(const QString& mot, const QString& nom) { QSettings().remove(cleJeu(mot, nom)); }

// Adds nothing for an empty section, so no heading stands alone. The heading is an ordinary entry
// with empty data, made unselectable through the standard item model; with another kind of model
// it would stay selectable.
void ajouterGroupePresets(QComboBox* combo, const QString& titre, const QList<std::pair<QString, QString>>& presets) {
    if (combo == nullptr || presets.isEmpty()) return;
    combo->insertSeparator(combo->count());
    combo->addItem(titre, QString());
    if (auto* modele = qobject_cast<QStandardItemModel*>(combo->model()))
        if (QStandardItem* entete = modele->item(combo->count() - 1)) {
            entete->setFlags(entete->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
            QFont gras = entete->font();
            gras.setWeight(QFont::Bold);
            entete->setFont(gras);
        }
    for (const auto& [libelle, nom] : presets) combo->addItem(libelle, nom);
}

// Culling and retouching are read from their stored settings at each call, while editing comes
// from the panel's member. Culling passes through its structure on the way, so the caller gets the
// fields that structure writes rather than the raw stored object. An unknown mode gives an empty
// object.
QJsonObject PanneauAuto::reglages(int m) const {
    switch (m) {
    case Culling:
        return autotri::ReglagesCulling::depuisJson(reglagesCourantsModeAuto(QStringLiteral("culling"))).versJson();
    case Editing: return reglagesEditing;
    case Retouching: return ReglagesAuto::lire().versJson();
    default: return {};
    }
}

// Writes the mode's common store first, then whatever that mode works from: the retouching
// settings, the editing member, or a signal for culling. A mode without a key is refused before
// anything is written.
void PanneauAuto::poserReglages(int m, const QJsonObject& objet) {
    if (cleMode(m).isEmpty()) return;
    ecrireReglagesModeAuto(cleMode(m), objet);
    if (m == Retouching) {
        ReglagesAuto::depuisJson(objet).ecrire();
        oublierLectures();
    } else if (m == Editing) {
        reglagesEditing = objet;
    } else {
        emit sensibiliteCullingChanged();
    }
    // Changed settings no longer correspond to the saved set shown, so the list returns to its
    // first entry, the current settings. This is skipped while a page is being filled and for a
    // mode other than the one displayed.
    if (m == mode && !chargementPage && comboJeux != nullptr) comboJeux->setCurrentIndex(0);
    majResumes();
}

// Fills the list in a fixed order: no preset, the default one, then the sections. It ends with
// presetCourant selected, whether or not that preset is among those read.
void PanneauAuto::remplirComboPreset(const QString& presetCourant) {
    comboPreset->clear();
    comboPreset->addItem(tr("Aucun preset"), QString());
    comboPreset->addItem(tr("Par défaut%1: %2").arg(theme::kNbsp, libellePresetDefaut()), kPresetAutoDefaut);
    struct Entree {
        QString libelle, nom, rangement;
    };
    QList<Entree> entrees;
    QStringList vus;
    for (const auto& [groupe, nom] : lectures().presets) {
        // The name alone is stored with an entry, so two presets of the same name could not be
        // told apart: if two groups both hold "Brume", the first one read is kept. The default
        // preset already has its own entry above.
        if (nom == kPresetAutoDefaut || vus.contains(nom)) continue;
        vus << nom;
        const std::string g = groupe.toStdString(), n = nom.toStdString();
        entrees.append({libellePresetTraduit(g, n), nom, QString::fromStdString(groupeRangementPreset(g, n))});
    }
    // Sorted once before the split, so each section comes out alphabetical for the user's
    // language. The stable sort keeps equal labels in the order they were read.
    std::stable_sort(entrees.begin(), entrees.end(),
                     [](const Entree& a, const Entree& b) { return QString::localeAwareCompare(a.libelle, b.libelle) < 0; });
    // Both arrays go by the same index: the first is compared with a preset's rangement, the
    // second is the heading displayed. An entry matching none of the three goes into no section.
    const QString rangements[3] = {QStringLiteral("Couleur"), QStringLiteral("Noir et blanc"), QString()};
    const QString entetes[3] = {libelleGroupePresetTraduit("Couleur"), libelleGroupePresetTraduit("Noir et blanc"),
                                tr("Paramètres prédéfinis de l'utilisateur")};
    for (int k = 0; k < 3; ++k) {
        QList<std::pair<QString, QString>> section;
        for (const Entree& e : entrees)
            if (e.rangement == rangements[k]) section.append({e.libelle, e.nom});
        ajouterGroupePresets(comboPreset, entetes[k], section);
    }
    int index = -1;
    // The first match wins. The flag test keeps a section heading, whose data is empty like that
    // of the first entry, from being taken as the current preset.
    for (int i = 0; i < comboPreset->count() && index < 0; ++i)
        if (comboPreset->itemData(i, Qt::UserRole).toString() == presetCourant &&
            (comboPreset->model()->flags(comboPreset->model()->index(i, 0)) & Qt::ItemIsSelectable))
            index = i;
    // A stored preset that is no longer listed is added under its raw name. The page then shows
    // the setting as it is instead of silently moving to another one.
    if (index < 0) {
        comboPreset->addItem(presetCourant, presetCourant);
        index = comboPreset->count() - 1;
    }
    comboPreset->setCurrentIndex(index);
}

void PanneauAuto::lireReglagesDansLaPage(int m) {
    // Filling a page needs it: one not built yet is built here, at once.
    construirePageSiAbsente(m);
    // Raised while the widgets are filled, because setting their values emits signals as a user's
    // change would; poserReglages reads it to leave the chosen set alone.
    chargementPage = true;
    if (m == Retouching) {
        const ReglagesAuto r = ReglagesAuto::lire();
        remplirComboPreset(r.preset);
        // A stored balance outside the list is brought to the nearest entry: 7 selects 3 and -2
        // selects 0.
        comboBalance->setCurrentIndex(std::clamp(r.balance, 0, 3));
        // The slider counts in steps of 50 kelvins, so a bounded warmth of 400 puts it at 8.
        // Whatever reads the slider back has to multiply by the same 50.
        curseurChaleur->setValue(autoedit::chaleurBornee(r.chaleurKelvins) / 50);
        ligneChaleur->setVisible(r.balance == 2);
        afficherReference();
    } else if (m == Editing) {
        // A page built from these very settings is already what a rebuild gives.
        if (generationPageEditing != generationModeEditing || reglagesPageEditing != reglagesEditing)
            reconstruirePageEditing();
    } else if (m == Culling) {
        const autotri::ReglagesCulling r =
            autotri::ReglagesCulling::depuisJson(reglagesCourantsModeAuto(QStringLiteral("culling")));
        caseFlou->setChecked(r.flou);
        curseurSensFlou->setValue(r.sensibiliteFlou);
        caseYeux->setChecked(r.yeux);
        curseurSensYeux->setValue(r.sensibiliteYeux);
        caseExposition->setChecked(r.exposition);
        curseurSeuilSombre->setValue(r.seuilSombre);
        curseurSeuilBrule->setValue(r.seuilBrule);
        caseRafales->setChecked(r.rafales);
        curseurEcartRafale->setValue(r.ecartRafale);
        curseurRessemblance->setValue(r.ressemblance);
        if (auto* severite = findChild<QComboBox*>(QStringLiteral("autoSeverite"))) {
            const int v = r.sensibiliteFlou;
            const bool egales = v == r.sensibiliteYeux && v == r.ressemblance;
            // A severity is shown only when the three sensitivities are equal and on a step: 25
            // gives 0, 50 gives 1, 75 gives 2. Three values of 60, or 50, 50 and 75, give entry 3.
            severite->setCurrentIndex(egales && (v == 25 || v == 50 || v == 75) ? v / 25 - 1 : 3);
        }
    }
    chargementPage = false;
    majEtat();
}

// Erases the stored reference first and stops if that fails, so a failure leaves the retouching
// settings as they were. Those settings are shared by the program, whereas the reference erased is
// that of the open catalogue.
bool PanneauAuto::revenirAuDefaut() {
    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    if (c == nullptr || !accepteEcritures()) return false;
    const QString chemin = QString::fromStdString(c->catalogPath());
    if (chemin.isEmpty()) return false;
    if (!ReferenceAuto::effacer(chemin)) return false;
    // Makes a calibration still running obsolete: started at generation 4, it finds 5 on its
    // return and is dropped, instead of bringing back a reference the user has just removed.
    ++generationCatalogue;
    oublierLectures();
    ReglagesAuto defaut;
    defaut.preset = kPresetAutoDefaut;
    defaut.balance = 0;
    defaut.chaleurKelvins = 0;
    poserReglages(Retouching, defaut.versJson());
    lireReglagesDansLaPage(Retouching);
    afficherReference();
    emit defautRetabli();
    if (contexte.message)
        contexte.message(tr("Auto par défaut%1: preset « %2 », posemètre, balance du boîtier.")
                             .arg(theme::kNbsp, libellePresetDefaut()));
    return true;
}

QStringList PanneauAuto::jeux() const { return jeuxDuMode(cleMode(mode)); }

bool PanneauAuto::enregistrerJeu(const QString& nom) {
    const QString mot = cleMode(mode);
    if (!ecrireJeu(mot, nom, reglages(mode))) return false;
    const QString propre = nom.trimmed();
    majJeux();
    // The search uses the trimmed name because cleJeu trims it before storing. The list has to be
    // rebuilt first, or a new set would not be found and entry 0 would be selected.
    const int index = comboJeux->findData(propre, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    comboJeux->setCurrentIndex(std::max(index, 0));
    if (contexte.message) {
        const QAbstractButton* b = groupeModes->button(mode);
        contexte.message(tr("Réglages %1 enregistrés sous « %2 »").arg(b != nullptr ? b->text() : nomMode(mode), propre));
    }
    return true;
}

void PanneauAuto::majJeux() {
    // Clearing and refilling moves the current index, which would otherwise reach the handlers as
    // a choice of set. The earlier blocking state is put back at the end rather than simply false,
    // so a caller that had already blocked the signals keeps them blocked.
    const bool avant = comboJeux->blockSignals(true);
    const QString retenu = comboJeux->currentData(Qt::UserRole).toString();
    comboJeux->clear();
    comboJeux->addItem(tr("Réglages courants"), QString());
    const QString mot = cleMode(mode);
    for (const QString& nom : jeuxDuMode(mot)) {
        // The text of an editing set can differ from its name; the data keeps the raw name, and
        // lookups go by the data.
        const QString texte =
            mode == Editing ? recadrageauto::preferences::libelleFourni(nom, lireObjetJsonReglage(cleJeu(mot, nom)))
                            : nom;
        comboJeux->addItem(texte, nom);
    }
    // Keeps the previous choice through the rebuild. If that set has just been deleted, the search
    // gives -1 and the list falls back to entry 0.
    int index = retenu.isEmpty() ? -1 : comboJeux->findData(retenu, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    comboJeux->setCurrentIndex(std::max(index, 0));
    // Updated directly, since the blocked signals tell nobody that the selection moved. The first
    // entry has no name and cannot be deleted.
    boutonSupprimerJeu->setEnabled(!comboJeux->currentData(Qt::UserRole).toString().isEmpty());
    majResumes();
    comboJeux->blockSignals(avant);
}

// The name has to match a stored one exactly, case included and without trimming: "mer" does not
// load "Mer". An unknown name changes nothing.
bool PanneauAuto::choisirJeu(const QString& nom) {
    const QString mot = cleMode(mode);
    if (!jeuxDuMode(mot).contains(nom, Qt::CaseSensitive)) return false;
    poserReglages(mode, lireObjetJsonReglage(cleJeu(mot, nom)));
    lireReglagesDansLaPage(mode);
    // Selected last because poserReglages has just put the list back on the current settings.
    const int index = comboJeux->findData(nom, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    comboJeux->setCurrentIndex(std::max(index, 0));
    return true;
}

// Removes the saved set alone; the settings in use stay as they are, even if they came from that
// set.
bool PanneauAuto::supprimerJeu(const QString& nom) {
    const QString mot = cleMode(mode);
    if (nom.isEmpty() || !jeuxDuMode(mot).contains(nom, Qt::CaseSensitive)) return false;
    effacerJeu(mot, nom);
    majJeux();
    return true;
}

QList<qint64> PanneauAuto::cible() const { return idsPortee(); }

// Scope 1 is the displayed photos, 2 the last import, and any other index, or an absent list, the
// selection. A provider that is not set gives an empty list.
QList<qint64> PanneauAuto::idsPortee() const {
    const int portee = comboPortee != nullptr ? comboPortee->currentIndex() : 0;
    const auto& fournisseur = portee == 1   ? contexte.photosListees
                              : portee == 2 ? contexte.dernierImport
                                            : contexte.selection;
    return fournisseur ? fournisseur() : QList<qint64>();
}

}  // namespace vantorel

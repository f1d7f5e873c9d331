/*
 * Fills a folding tree from the preset store and turns hovers, clicks and menu commands on its
 * rows into signals or a store update. The link between view and data is a number: reload keeps
 * the presets in a vector and stores each one's position plus one in its row, and presetDe reads
 * it back. A click emits presetChosen, then inserts the intensity row under the clicked row. That
 * row is owned by the tree while the panel keeps a bare pointer to it, so masquerIntensite has to
 * run before the tree is cleared. hoverEnded may arrive without a preview before it.
 */
#include "ui/presets/preset_panel.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMessageBox>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <map>
#include <numeric>

#include "engine/model/develop_json.h"
#include "presets/libelles_presets.h"
#include "presets/preset_store.h"
#include "ui/presets/arbre_repliable.h"
#include "ui/presets/preset_import_dialog.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

// The built-in edit preset, compiled into the preset library as ":/presets-auto".
static void initialiserPresetsAuto() { Q_INIT_RESOURCE(presets_auto); }

namespace vantorel {

namespace {

// Key of the group that takes the presets groupeRangementPreset files nowhere. It is a key and not
// a label: the row's text is translated separately, so a change of language leaves the key alone.
const char* const kCleUtilisateur = "@utilisateur";
const char* const kNomEdition = "Ardelune Edit";

std::filesystem::path cheminMagasin() { return std::filesystem::path(PresetPanel::storeDir().toStdString()); }

QString texteDuPreset(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Joins the entries one per line for the details box; an empty list gives the word "Aucun", so
// that no heading stands above a blank.
QString lignes(const std::vector<std::string>& liste) {
    if (liste.empty()) return PresetPanel::tr("Aucun");
    QStringList l;
    for (const std::string& e : liste) l << texteDuPreset(e);
    return l.join(QLatin1Char('\n'));
}

}  // namespace

// Goes through JSON twice: the resource is parsed to pick out its "params" object, which is
// written back to text because engine::fromJson reads text. A document that does not parse gives
// an empty object here, and engine::fromJson then decides whether a preset comes out.
std::optional<presets::LightroomPreset> presetEditionIntegre() {
    // Resources linked in from a static library have to be registered by hand, else the
    // ":/presets-auto" path may not exist. Repeating the call on a later reload does no harm.
    initialiserPresetsAuto();
    QFile fichier(QStringLiteral(":/presets-auto/Ardelune Edit.json"));
    if (!fichier.open(QIODevice::ReadOnly)) return std::nullopt;
    const QJsonObject objet = QJsonDocument::fromJson(fichier.readAll()).object();
    presets::LightroomPreset preset;
    preset.name = kNomEdition;
    preset.group = "Looks";
    const QByteArray params = QJsonDocument(objet.value(QStringLiteral("params")).toObject()).toJson(QJsonDocument::Indented);
    if (!engine::fromJson(params.toStdString(), &preset.params, nullptr)) return std::nullopt;
    return preset;
}

PresetPanel::PresetPanel(QWidget* parent) : QWidget(parent) {
    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(6);
    arbre = new ArbreRepliable(QStringLiteral("presets/groupesReplies"), this);
    arbre->setObjectName(QStringLiteral("presetsArbre"));
    arbre->viewport()->setAutoFillBackground(false);
    // The single arg fills both %1 markers, so the two lower corners get the same 10 px radius.
    arbre->ajouterStyle(QStringLiteral("QTreeWidget#presetsArbre{border-bottom-left-radius:%1px;"
                                       "border-bottom-right-radius:%1px;}"
                                       "QTreeWidget#presetsArbre > QWidget#qt_scrollarea_viewport"
                                       "{background:transparent;}")
                            .arg(10));
    disposition->addWidget(arbre);
    // The tree is exactly as tall as its rows: extra height stays below it.
    disposition->addStretch(1);
    // Installed on the tree and not on the panel, because the tree is what holds the keyboard
    // focus and receives FocusOut.
    arbre->installEventFilter(this);
    connect(arbre, &QTreeWidget::itemEntered, this, [this](QTreeWidgetItem* item, int) { surSurvol(item); });
    connect(arbre, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) { surClic(item); });
    connect(arbre, &QWidget::customContextMenuRequested, this, &PresetPanel::surMenuContextuel);
    arbre->setContextMenuPolicy(Qt::CustomContextMenu);
    reload();
}

// The tree is a child widget, destroyed later by the QWidget destructor. Taking the filter off
// first keeps its last events away from a panel that is already half gone.
PresetPanel::~PresetPanel() {
    if (arbre != nullptr) arbre->removeEventFilter(this);
}

QString PresetPanel::storeDir() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/presets");
}

QStringList PresetPanel::groupesClassics() { return {QStringLiteral("Couleur"), QStringLiteral("Noir et blanc")}; }

QString PresetPanel::nomModule() { return tr("Presets"); }

// Rebuilds in a fixed order: presets, then a key and a label for each, then group rows, then
// preset rows. The vector is replaced, so pointers handed out by presetDe before this call no
// longer hold.
void PresetPanel::reload() {
    // Must precede clear(), which deletes the rows, the intensity row among them; itemIntensite
    // would otherwise point to a deleted item and be deleted again at the next click.
    masquerIntensite();
    arbre->rechargementEnCours = true;
    arbre->clear();

    presets = presets::PresetStore(cheminMagasin()).loadAll(nullptr);
    // A stored preset of the same name takes the place of the built-in one, so the tree does not
    // show both. This is how an updated "Ardelune Edit" wins over the resource.
    const bool editionStockee =
        std::any_of(presets.begin(), presets.end(), [](const presets::LightroomPreset& p) { return p.name == kNomEdition; });
    if (!editionStockee) {
        if (std::optional<presets::LightroomPreset> edition = presetEditionIntegre()) presets.push_back(std::move(*edition));
    }

    // Both vectors run parallel to presets: entry i is the group key and the translated label of
    // preset i.
    std::vector<QString> cles(presets.size());
    std::vector<QString> libelles(presets.size());
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const std::string groupe = groupeRangementPreset(presets[i].group, presets[i].name);
        cles[i] = groupe.empty() ? QString::fromLatin1(kCleUtilisateur) : texteDuPreset(groupe);
        libelles[i] = libellePresetTraduit(presets[i].group, presets[i].name);
    }

    std::map<QString, QTreeWidgetItem*> lignesGroupes;
    const auto ajouterGroupe = [&](const QString& cle, const QString& libelle) {
        // A group that no preset uses gets no row, and so no entry in lignesGroupes either.
        if (std::find(cles.begin(), cles.end(), cle) == cles.end()) return;
        auto* ligne = new QTreeWidgetItem(arbre, QStringList{libelle});
        ligne->setFlags(ligne->flags() & ~Qt::ItemIsSelectable);
        ligne->setData(0, kRoleCleGroupe, cle);
        lignesGroupes[cle] = ligne;
    };
    for (const QString& cle : groupesClassics()) ajouterGroupe(cle, libelleGroupePresetTraduit(cle.toStdString()));
    ajouterGroupe(QString::fromLatin1(kCleUtilisateur), libelleGroupePresetTraduit("Paramètres prédéfinis de l'utilisateur"));

    // Sorts positions rather than presets, since the rows refer to places in the vector. With
    // labels C, A, B the order becomes 1, 2, 0. Equal labels keep their loading order because the
    // sort is stable.
    std::vector<std::size_t> ordre(presets.size());
    std::iota(ordre.begin(), ordre.end(), std::size_t(0));
    std::stable_sort(ordre.begin(), ordre.end(), [&](std::size_t a, std::size_t b) {
        return QString::localeAwareCompare(libelles[a], libelles[b]) < 0;
    });

    for (const std::size_t i : ordre) {
        const auto groupe = lignesGroupes.find(cles[i]);
        if (groupe == lignesGroupes.end()) continue;  // a display group without a row
        const presets::LightroomPreset& p = presets[i];
        auto* ligne = new QTreeWidgetItem(groupe->second, QStringList{libelles[i]});
        // Stored plus one because a row without this data reads as 0: preset 0 is stored as 1, and
        // group and intensity rows stay recognisable.
        ligne->setData(0, Qt::UserRole, int(i) + 1);
        if (presets::PresetStore::sansEffet(p)) {
            ligne->setFlags(ligne->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
            ligne->setData(0, Qt::ToolTipRole,
                           tr("Sans effet dans Ardelune%1: Lightroom n'en appliquait qu'un profil absent de Ardelune")
                               .arg(theme::kNbsp));
        } else {
            ligne->setData(0, Qt::ToolTipRole,
                           tr("%1 réglages fidèles, %2 approchés, %3 ignorés")
                               .arg(p.report.mapped.size())
                               .arg(p.report.approximated.size())
                               .arg(p.report.ignored.size()));
        }
    }

    // Runs while rechargementEnCours is still set, so the folding restored here falls within the
    // reload.
    arbre->restaurerRepli();
    arbre->rechargementEnCours = false;
    arbre->updateGeometry();
}

// The upper bound is inclusive: with five presets the valid numbers are 1 to 5. The result points
// into the vector and holds until the next reload.
const presets::LightroomPreset* PresetPanel::presetDe(const QTreeWidgetItem* item) const {
    if (item == nullptr) return nullptr;
    const int p = item->data(0, Qt::UserRole).toInt();
    if (p < 1 || std::size_t(p) > presets.size()) return nullptr;
    return &presets[std::size_t(p - 1)];
}

// Entering a row without a preset ends the running preview, so it does not linger while the
// pointer rests on a group title.
void PresetPanel::surSurvol(QTreeWidgetItem* item) {
    if (const presets::LightroomPreset* p = presetDe(item))
        emit presetHovered(p->params);
    else
        emit hoverEnded();
}

// A click on a group title folds or unfolds it. The intensity row has neither a preset nor
// children, so a click on it does nothing here.
void PresetPanel::surClic(QTreeWidgetItem* item) {
    if (const presets::LightroomPreset* p = presetDe(item)) {
        // A preset without effect is shown disabled and is never chosen.
        if (!(item->flags() & Qt::ItemIsEnabled)) return;
        emit presetChosen(p->params, texteDuPreset(p->name));
        montrerIntensite(item);
    } else if (item != nullptr && item->childCount() > 0) {
        item->setExpanded(!item->isExpanded());
    }
}

// The old row goes first so that the position is counted without it: with the old row at child 2
// and the preset at child 3, the preset moves to 2 and the new row goes in at 3. A null or
// top-level item only removes the old row.
void PresetPanel::montrerIntensite(QTreeWidgetItem* item) {
    masquerIntensite();
    if (item == nullptr || item->parent() == nullptr) return;
    QTreeWidgetItem* parent = item->parent();
    auto* ligne = new QTreeWidgetItem();
    ligne->setFlags(Qt::ItemIsEnabled);
    // The row has to be in the tree before setItemWidget, which finds its place through the item's
    // index.
    parent->insertChild(parent->indexOfChild(item) + 1, ligne);
    auto* curseur = new SliderRow(tr("Intensité"), 0, 100, 100, 1);
    curseur->setObjectName(QStringLiteral("presetIntensite"));
    curseur->setToolTip(tr("Dose l'effet du preset, de 0 à 100%1%").arg(theme::kNbsp));
    // Set before the signals are connected, so showing the row reports no intensity change.
    curseur->setValue(100);
    connect(curseur, &SliderRow::valueChanged, this, [this](double v) { emit intensiteChangee(v); });
    connect(curseur, &SliderRow::editingFinished, this, [this, curseur] { emit intensiteValidee(curseur->value()); });
    const QSize taille = curseur->sizeHint();
    if (taille.isValid()) ligne->setData(0, Qt::SizeHintRole, taille);
    // From here the tree owns the slider; curseurIntensite is just a reference to it.
    arbre->setItemWidget(ligne, 0, curseur);
    itemIntensite = ligne;
    curseurIntensite = curseur;
    arbre->updateGeometry();
}

// Deleting the item also takes it out of its group. Both pointers are then nulled, which makes a
// second call harmless.
void PresetPanel::masquerIntensite() {
    if (itemIntensite != nullptr) {
        // The view releases the slider later, so this is safe from its own
        // signals.
        delete itemIntensite;
        arbre->updateGeometry();
    }
    itemIntensite = nullptr;
    curseurIntensite = nullptr;
}

void PresetPanel::effacerSelection() {
    masquerIntensite();
    // Keeps the tree's selection signals from going out. The former blocking state is put back
    // afterwards, so a caller that had already blocked them stays blocked.
    const bool bloque = arbre->blockSignals(true);
    arbre->clearSelection();
    arbre->setCurrentItem(nullptr);
    arbre->blockSignals(bloque);
}

void PresetPanel::ouvrirImport() {
    PresetImportDialog dialogue(storeDir(), this);
    if (dialogue.exec() == QDialog::Accepted) reload();
}

// Ends a preview started from the keyboard when the tree loses focus. With the pointer over the
// panel nothing is sent, as leaveEvent does it later. The static flag stops a receiver that moves
// the focus from setting off the signal again; the event itself is passed on.
bool PresetPanel::eventFilter(QObject* objet, QEvent* evenement) {
    static bool enCours = false;
    if (objet == arbre && evenement->type() == QEvent::FocusOut && !testAttribute(Qt::WA_UnderMouse) && !enCours) {
        enCours = true;
        emit hoverEnded();
        enCours = false;
    }
    return QWidget::eventFilter(objet, evenement);
}

void PresetPanel::leaveEvent(QEvent* evenement) {
    emit hoverEnded();
    QWidget::leaveEvent(evenement);
}

// Opens on disabled rows too, since a preset without effect still has a conversion report to show.
// The position is in viewport coordinates, for itemAt as well as for the menu.
void PresetPanel::surMenuContextuel(const QPoint& position) {
    QTreeWidgetItem* item = arbre->itemAt(position);
    const presets::LightroomPreset* trouve = presetDe(item);
    if (trouve == nullptr) return;
    // The commands work on a copy: a reload may replace the list meanwhile.
    presets::LightroomPreset copie = *trouve;
    const QString libelle = item->text(0);
    // Sent before the provider is called, so the preview has been ended by the time the current
    // settings are read.
    emit hoverEnded();
    const std::optional<engine::DevelopParams> actuels =
        fournisseurReglages ? fournisseurReglages() : std::optional<engine::DevelopParams>();

    QMenu menu(this);
    QAction* mettreAJour = menu.addAction(tr("Mettre à jour avec les réglages actuels"));
    mettreAJour->setObjectName(QStringLiteral("presetMettreAJour"));
    // An update needs an open photo and a preset that is not one of the installed classics.
    mettreAJour->setEnabled(actuels.has_value() && trouverRangementClassic(copie.group, copie.name) == nullptr);
    QAction* compatibilite = menu.addAction(tr("Compatibilité Lightroom…"));
    compatibilite->setObjectName(QStringLiteral("presetCompatibilite"));
    QAction* choisie = menu.exec(arbre->viewport()->mapToGlobal(position));

    if (choisie == compatibilite) {
        QMessageBox boite(this);
        boite.setWindowTitle(tr("Compatibilité Lightroom"));
        boite.setText(libelle);
        boite.setInformativeText(copie.report.approximated.empty() && copie.report.ignored.empty()
                                     ? tr("Aucun écart de conversion signalé pour ce preset.")
                                     : tr("Certains réglages utilisent une approximation ou ne sont pas repris. "
                                          "Le rendu peut différer de Lightroom."));
        boite.setDetailedText(tr("Réglages repris\n%1\n\nApproximations\n%2\n\nNon repris ou sans effet\n%3")
                                  .arg(lignes(copie.report.mapped), lignes(copie.report.approximated),
                                       lignes(copie.report.ignored)));
        boite.exec();
        return;
    }
    // A dismissed menu returns null, which differs from both actions and ends here.
    if (choisie != mettreAJour || !mettreAJour->isEnabled() || !actuels) return;
    const auto reponse = QMessageBox::question(
        this, tr("Mettre à jour le preset"),
        tr("Remplacer les réglages de «\u00a0%1\u00a0»%2? Les photos déjà retouchées restent inchangées.").arg(libelle, theme::kNbsp),
        QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
    if (reponse != QMessageBox::Yes) return;
    // Only the settings change: name, group and conversion report stay those of the copied preset.
    // The settings are the ones read before the menu opened.
    copie.params = *actuels;
    std::string erreur;
    if (presets::PresetStore(cheminMagasin()).update(copie, &erreur)) {
        reload();
        return;
    }
    QMessageBox::warning(this, tr("Preset non enregistré"), texteDuPreset(erreur), QMessageBox::Ok);
}

}  // namespace vantorel

#include "moc_preset_panel.cpp"

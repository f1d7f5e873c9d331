// The profile row of the edit page: the combo of looks, its placeholder for a
// profile it does not list, the intensity row's enabling, and a user's choice.

#include "ui/develop/tools/presets/outil_presets.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>

#include "engine/looks/look_cache.h"
#include "engine/looks/look_profile.h"
#include "presets/profils_look.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/panneau_edition.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {

namespace {

// Acquiring the id gives a look whose dose can be set.
bool intensiteReglable(const std::string& id) {
    // With no profile there is no dose to set, so the look cache is not asked.
    if (id.empty()) return false;
    const auto look = engine::looks::acquire(id);
    return look && look->intensiteReglable;
}

}  // namespace

// Null when there is no edit panel or its combo is not set; the callers test for it.
QComboBox* OutilPresets::comboProfil() const {
    PanneauEdition* pe = edition();
    return pe != nullptr ? pe->profil.comboProfil.data() : nullptr;
}

SliderRow* OutilPresets::ligneIntensite() const {
    PanneauEdition* pe = edition();
    return pe != nullptr ? pe->ligne("profilLook.intensite") : nullptr;
}

QWidget* OutilPresets::construireSectionProfil(QWidget* parent) {
    auto* ligne = new QWidget(parent);
    ligne->setObjectName(QStringLiteral("ligneProfil"));
    auto* l = new QHBoxLayout(ligne);
    l->setContentsMargins(0, 0, 0, 0);
    auto* combo = new QComboBox(ligne);
    combo->setObjectName(QStringLiteral("profilLookCombo"));
    combo->setToolTip(QCoreApplication::translate("vantorel::DevelopView", "Profil"));
    combo->setAccessibleName(QCoreApplication::translate("vantorel::DevelopView", "Profil"));
    // A long placeholder is elided in the panel's width, never widening it.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(8);
    l->addWidget(combo, 1);
    // Registered before the filling below, because remplirProfilsLook reaches the combo through
    // comboProfil and would otherwise return without adding anything.
    if (PanneauEdition* pe = edition()) pe->profil.comboProfil = combo;
    remplirProfilsLook();
    // Qt emits activated for a user's choice only, so the setCurrentIndex of
    // synchroniserProfilLook does not come back here as an edit.
    connect(combo, &QComboBox::activated, this, &OutilPresets::choisirProfilLook);
    return ligne;
}

void OutilPresets::remplirProfilsLook() {
    QComboBox* combo = comboProfil();
    if (combo == nullptr) return;
    // clear and the first addItem move the current index; blocking keeps listeners from seeing
    // that. The earlier blocking state is put back afterwards, not simply switched off.
    const bool avant = combo->blockSignals(true);
    combo->clear();
    // Each entry's data is the id that choisirProfilLook writes to the parameters. A null string
    // there stands for no profile.
    combo->addItem(QCoreApplication::translate("vantorel::DevelopView", "Aucun profil créatif"), QString());
    combo->addItem(QString::fromLatin1(engine::looks::kNomArdeluneRgb), QString::fromLatin1(engine::looks::kIdArdeluneRgb));
    combo->blockSignals(avant);
}

// Brings the row in line with the session's parameters. A look that is not in the list leaves
// index at -1, which lets the combo show its name as placeholder text.
void OutilPresets::synchroniserProfilLook() {
    QComboBox* combo = comboProfil();
    if (combo == nullptr) return;
    engine::DevelopParams& p = session().params();
    const QString canonique = idProfilLookCanonique(QString::fromStdString(p.profilLookId));
    // The stored id is rewritten in its canonical form here, with no commit, so the comparison
    // with the entries' data and later reads use the same spelling.
    if (canonique.toStdString() != p.profilLookId) p.profilLookId = canonique.toStdString();
    int index = -1;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i, Qt::UserRole).toString() == canonique) {
            index = i;
            break;
        }
    const QSignalBlocker bloque(combo);
    if (index < 0) {
        combo->setPlaceholderText(canonique == QLatin1String(engine::looks::kIdArdelune)
                                      ? QString::fromLatin1(engine::looks::kNomArdelune)
                                      : libelleProfilLookHorsListe(canonique));
    } else {
        combo->setPlaceholderText(QString());
    }
    combo->setCurrentIndex(index);
    if (SliderRow* intensite = ligneIntensite()) {
        intensite->setValue(p.profilLookIntensite);
        majIntensiteProfil();
    }
}

// Called both after a synchronisation and after a user's choice, because each can change the id
// that decides whether the dose is adjustable.
void OutilPresets::majIntensiteProfil() {
    if (SliderRow* intensite = ligneIntensite())
        intensite->setEnabled(intensiteReglable(session().params().profilLookId));
}

void OutilPresets::choisirProfilLook(int index) {
    // A change made while the panel is being synchronised is not a user's edit.
    if (liens_.enSynchronisation && liens_.enSynchronisation()) return;
    QComboBox* combo = comboProfil();
    // Without a photo there is nothing to edit, so the combo is set back to what the parameters
    // hold.
    if (!session().photo() || combo == nullptr) {
        synchroniserProfilLook();
        return;
    }
    // The id is written first: the intensity row, the edit notification and the committed step all
    // rely on the new value.
    session().params().profilLookId = combo->itemData(index, Qt::UserRole).toString().toStdString();
    majIntensiteProfil();
    if (liens_.editer) liens_.editer();
    session().commit(QCoreApplication::translate("vantorel::DevelopView", "Profil"));
}

}  // namespace vantorel

// The comparison of the Auto panel's last batch pass: the photos it changed,
// before and after, in the preview dialog.
#include "auto/vues/panneau_auto.h"

#include <algorithm>

#include "auto/vues/apercu_auto_dialog.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"

namespace vantorel {

void PanneauAuto::comparerResultats() {
    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    if (passeEnCours || revueDuTri || c == nullptr) return;
    std::vector<PhotoRecord> photos;
    auto ecrits = std::make_shared<QHash<qint64, std::string>>();
    for (const EcritureAuto& w : ecritures) {
        if (!modifiees.contains(w.id)) continue;
        std::optional<PhotoRecord> p = c->photoById(w.id);
        if (!p) continue;
        p->develop_params = w.avant.toStdString();
        photos.push_back(std::move(*p));
        ecrits->insert(w.id, w.ecrit.toStdString());
    }
    if (photos.empty()) return;
    const auto revue = std::find_if(photos.begin(), photos.end(), [this](const PhotoRecord& p) { return p.id == idRevue; });
    if (revue != photos.end()) std::rotate(photos.begin(), revue, photos.end());
    ApercuAutoDialog::Calcul calcul = [ecrits](const PhotoRecord& photo, engine::DevelopParams* reglages,
                                                QList<QString>*) {
        const std::string texte = ecrits->value(photo.id);
        std::string raison;
        return engine::fromJson(texte, reglages, &raison);
    };
    ApercuAutoDialog dialogue(std::move(photos), std::move(calcul), modePassage == Editing,
                              tr("Résultats du dernier passage"), this);
    dialogue.exec();
}

}  // namespace vantorel

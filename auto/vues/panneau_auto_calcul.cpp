// The per-photo computation of the Auto panel's batch passes, and the text
// forms of develop settings that the passes compare.
#include "auto/vues/panneau_auto.h"

#include <QCheckBox>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "auto/edition_auto.h"
#include "auto/reference_auto.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "engine/model/setting_groups.h"

namespace vantorel {

namespace {

bool lireReglages(const std::string& texte, engine::DevelopParams* sortie) {
    std::string erreur;
    return engine::fromJson(texte, sortie, &erreur);
}

// The fingerprint a write's text stands for; empty when it does not parse.
// The text is read once, as for the renders record.
QString empreinteEcrit(const QString& ecrit) { return RendusAuto::empreinte(ecrit.toStdString()); }

// ajouterEmpreintesLot for lists taken newest first: a photo already in the
// table keeps its newer entry, and its older writes are not parsed.
void ajouterEmpreintesAbsentes(QHash<qint64, QString>* table, int m, const QList<EcritureAuto>& ecritures) {
    if (m != PanneauAuto::Retouching) return;
    for (auto it = ecritures.crbegin(); it != ecritures.crend(); ++it)
        if (!table->contains(it->id)) table->insert(it->id, empreinteEcrit(it->ecrit));
}

}  // namespace

QString PanneauAuto::jsonCanonique(const QString& json) {
    engine::DevelopParams p;
    if (json.isEmpty() || json == QLatin1String("{}")) return QString::fromStdString(engine::toJson(p));
    if (!lireReglages(json.toStdString(), &p)) return json;
    return QString::fromStdString(engine::toJson(p));
}

QString PanneauAuto::empreinteReglages(const engine::DevelopParams& reglages) {
    engine::DevelopParams copie = reglages;
    copie.renderVersion = engine::DevelopParams().renderVersion;
    return RendusAuto::empreinte(engine::toJson(copie));
}

void PanneauAuto::ajouterEmpreintesLot(QHash<qint64, QString>* table, int m, const QList<EcritureAuto>& ecritures) {
    if (table == nullptr || m != Retouching || ecritures.isEmpty()) return;
    for (const EcritureAuto& e : ecritures) table->insert(e.id, empreinteEcrit(e.ecrit));
}

CalculParPhoto PanneauAuto::calculPhoto(int m, const std::vector<PhotoRecord>& photos) const {
    if (m == Editing) {
        auto calculer = modeEditing.calculer;
        auto avecNotes = modeEditing.calculerAvecNotes;
        const QJsonObject objet = reglagesEditing;
        return [calculer, avecNotes, objet](const PhotoRecord& r, engine::DevelopParams* p, QList<QString>* notes) {
            if (avecNotes) return avecNotes(r, objet, p, notes);
            if (calculer) return calculer(r, objet, p);
            return false;
        };
    }

    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    const PassagePrecedent dernier{modeDernierPassage, ecritures};
    return calculRetouching(c, photos, caseProtegerRetouches != nullptr && caseProtegerRetouches->isChecked(),
                            passages, dernierPassageValide ? &dernier : nullptr);
}

CalculParPhoto calculRetouching(Catalog* c, const std::vector<PhotoRecord>& photos, bool proteger,
                                const QList<PassagePrecedent>& passages, const PassagePrecedent* courant) {
    const QString chemin = c != nullptr ? QString::fromStdString(c->catalogPath()) : QString();
    // Each photo's newest fingerprint: the current pass's, else the latest
    // earlier pass's, else the renders record's.
    QHash<qint64, QString> empreintes;
    if (courant != nullptr) ajouterEmpreintesAbsentes(&empreintes, courant->mode, courant->ecritures);
    for (auto p = passages.crbegin(); p != passages.crend(); ++p) ajouterEmpreintesAbsentes(&empreintes, p->mode, p->ecritures);
    const RendusAuto rendus = RendusAuto::charger(chemin);
    for (auto it = rendus.rendus.cbegin(); it != rendus.rendus.cend(); ++it)
        if (!empreintes.contains(it.key())) empreintes.insert(it.key(), it.value());
    const ReglagesAuto reglagesAuto = ReglagesAuto::lirePour(chemin);

    QHash<qint64, std::string> bases;
    if (c != nullptr && proteger) {
        // One read per table for the whole scope.
        std::vector<std::int64_t> ids;
        std::vector<std::int64_t> sansEmpreinte;
        ids.reserve(photos.size());
        for (const PhotoRecord& r : photos) {
            ids.push_back(r.id);
            if (!empreintes.contains(r.id)) sansEmpreinte.push_back(r.id);
        }
        for (auto& [id, base] : c->importDevelopBaselines(ids)) bases.insert(id, std::move(base));
        const std::unordered_map<std::int64_t, Catalog::DevelopHistoryEntry> etapes =
            c->newestDevelopSteps(sansEmpreinte);
        for (const PhotoRecord& r : photos) {
            const auto etape = etapes.find(r.id);
            if (etape == etapes.end() || etape->second.label != "Auto" || empreintes.contains(r.id)) continue;
            const QString deLEtape = RendusAuto::empreinte(etape->second.params_json);
            if (!deLEtape.isEmpty() && deLEtape == RendusAuto::empreinte(r.develop_params.str()))
                empreintes.insert(r.id, deLEtape);
        }
    }

    const std::shared_ptr<CalculsAuto> ouvrier = ouvrierAutoInstalle();
    const QString noteConservee = PanneauAuto::tr("Cette photo conserve ses retouches manuelles.");
    return [ouvrier, reglagesAuto, proteger, bases = std::move(bases), empreintes = std::move(empreintes),
            noteConservee](const PhotoRecord& r, engine::DevelopParams* p, QList<QString>* notes) {
        engine::DevelopParams courant = *p;
        courant.renderVersion = engine::DevelopParams().renderVersion;
        bool egalImport = false;
        if (const auto it = bases.constFind(r.id); it != bases.cend()) {
            engine::DevelopParams base;
            if (lireReglages(*it, &base)) {
                base.renderVersion = courant.renderVersion;
                egalImport = engine::toJson(base) == engine::toJson(courant);
            }
        }
        bool egalAuto = false;
        if (const auto it = empreintes.constFind(r.id); it != empreintes.cend())
            egalAuto = !it->isEmpty() && *it == PanneauAuto::empreinteReglages(courant);
        if (!proteger || egalImport || egalAuto || engine::isDefaultParams(courant)) {
            if (!ouvrier) return false;
            return ouvrier->autoPourPhoto(QString::fromStdString(r.file_path.str()), double(r.iso), reglagesAuto, p,
                                          nullptr);
        }
        if (notes != nullptr) notes->append(noteConservee);
        return true;
    };
}

}  // namespace vantorel

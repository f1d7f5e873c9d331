// A client's selection applied to a catalogue: one manual collection per
// list, the client's comments stored, and the report lines.
#include "ui/publish/galleries_panel.h"

#include "catalog/catalog.h"
#include "catalog/photo_filter.h"
#include "metadata/formulation_comptes.h"
#include "publish/selection_file.h"
#include "ui/shell/widgets/theme.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace vantorel {

namespace {

constexpr int kCommentaireMax = 2000;

QString baseMinuscule(const QString& nom) { return QFileInfo(nom).completeBaseName().toLower(); }

// The entry's file name against the catalogue photo's. An entry without a
// name fails: the gallery page always writes one, and without it any id
// would pass.
bool nomCorrespond(const QString& entree, const QString& catalogue) {
    if (entree.isEmpty()) return false;
    const QString a = baseMinuscule(entree);
    const QString b = baseMinuscule(catalogue);
    if (a == b) return true;
    const qsizetype tiret = a.lastIndexOf(QLatin1Char('-'));
    return tiret >= 1 && a.left(tiret) == b;
}

QString nomCollection(const gallery::ImportedSelection& s, const gallery::ImportedList& l) {
    QString nom = s.title.isEmpty() ? l.name : s.title + QStringLiteral(" · ") + l.name;
    if (!s.client.isEmpty()) nom += QStringLiteral(" (") + s.client + QLatin1Char(')');
    return nom;
}

QString deuxPoints() { return theme::kNbsp + QStringLiteral(": "); }

QString texteEcartees(int n) {
    return QCoreApplication::translate("GalleriesPanel", ", %1 %2%3: le nom ne correspond pas à la photo du catalogue")
        .arg(compteEtNom(n, QCoreApplication::translate("GalleriesPanel", "entrée")),
             accorderAdjectif(n, QCoreApplication::translate("GalleriesPanel", "écartée")), theme::kNbsp);
}

}  // namespace

QString GalleriesPanel::commentLine(Catalog& catalog, std::int64_t photoId, int proofNumber, const QString& comment) {
    QString libelle = proofNumber >= 1 ? tr("Épreuve %1").arg(proofNumber) : QString();
    if (const std::optional<PhotoRecord> photo = catalog.photoById(photoId)) {
        const QString fichier = QString::fromStdString(photo->file_name.str());
        libelle = libelle.isEmpty() ? fichier : libelle + QStringLiteral(" (") + fichier + QLatin1Char(')');
    } else if (libelle.isEmpty()) {
        libelle = tr("Photo %1").arg(photoId);
    }
    return QStringLiteral("%1 · %2").arg(libelle, comment);
}

namespace {

// A refused addition ends the application with its message.
GalleriesPanel::SelectionReport ajoutRefuse(GalleriesPanel::SelectionReport& rapport, const QString& nom) {
    rapport.error = GalleriesPanel::tr("Ajout à la collection «\u00a0%1\u00a0» impossible%2: catalogue verrouillé ou en "
                                       "lecture seule.")
                        .arg(nom, theme::kNbsp);
    return rapport;
}

}  // namespace

GalleriesPanel::SelectionReport GalleriesPanel::applySelection(Catalog& catalog,
                                                              const gallery::ImportedSelection& selection) {
    SelectionReport rapport;

    // Every photo named, read once.
    std::vector<std::int64_t> ids;
    for (const gallery::ImportedList& l : selection.lists)
        for (const gallery::ImportedPhoto& p : l.photos) ids.push_back(p.id);
    std::unordered_map<std::int64_t, QString> nomsCatalogue;
    for (const PhotoRecord& r : catalog.photosByIds(ids))
        nomsCatalogue.emplace(r.id, QString::fromStdString(r.file_name.str()));
    // 0 missing, 1 mismatched, 2 matching.
    auto classer = [&](const gallery::ImportedPhoto& p) {
        const auto it = nomsCatalogue.find(p.id);
        if (it == nomsCatalogue.end()) return 0;
        return nomCorrespond(p.file, it->second) ? 2 : 1;
    };

    // 1. A file with no photo of this catalogue is refused whole.
    int ecartees = 0, correspondantes = 0;
    for (const gallery::ImportedList& l : selection.lists)
        for (const gallery::ImportedPhoto& p : l.photos) {
            const int c = classer(p);
            if (c == 2) ++correspondantes;
            else ++ecartees;
        }
    if (correspondantes == 0 && ecartees > 0) {
        rapport.error = tr("La sélection «\u00a0%1\u00a0» (galerie «\u00a0%2\u00a0») ne correspond à aucune photo de ce "
                           "catalogue%3: elle vient probablement d'un autre catalogue, ou ses photos en ont été "
                           "retirées. Aucune collection n'a été créée.")
                            .arg(selection.title.isEmpty() ? selection.slug : selection.title,
                                 selection.slug.isEmpty() ? selection.title : selection.slug, theme::kNbsp);
        return rapport;
    }

    // 2. Top-level manual collections by name, the first listed winning.
    QHash<QString, std::int64_t> index;
    for (const CollectionRecord& c : catalog.listCollections(false))
        if (c.parentId == -1 && c.kind == kCollectionManual) {
            const QString nom = QString::fromStdString(c.name);
            if (!index.contains(nom)) index.insert(nom, c.id);
        }

    // 3. One collection per list that holds photos.
    const std::string slug = selection.slug.toStdString();
    const std::string envoi = selection.date.toStdString();
    for (const gallery::ImportedList& l : selection.lists) {
        if (l.photos.isEmpty()) continue;
        const QString nom = nomCollection(selection, l);
        int absentes = 0, malNommees = 0;
        std::vector<std::int64_t> retenus;
        std::unordered_set<std::int64_t> ensemble;
        for (const gallery::ImportedPhoto& p : l.photos) {
            const int c = classer(p);
            if (c == 0) {
                ++absentes;
                continue;
            }
            if (c == 1) {
                ++malNommees;
                continue;
            }
            if (ensemble.insert(p.id).second) retenus.push_back(p.id);
            // An entry without a comment leaves what an earlier entry stored
            // for the same photo and sending.
            if (!p.comment.isEmpty()) {
                Catalog::GalleryCommentRecord r;
                r.gallerySlug = slug;
                r.photoId = p.id;
                r.sentAt = envoi;
                r.listName = l.name.toStdString();
                r.clientName = selection.client.toStdString();
                r.proofNumber = p.proofNumber;
                r.comment = p.comment.left(kCommentaireMax).toStdString();
                std::string erreur;
                if (!catalog.setGalleryComment(r, &erreur)) {
                    rapport.error = tr("Enregistrement du commentaire de la photo %1 impossible%2: %3")
                                        .arg(p.id)
                                        .arg(theme::kNbsp, QString::fromStdString(erreur));
                    return rapport;
                }
            }
        }

        if (retenus.empty() && absentes == 0) {
            rapport.lines << nom + deuxPoints() + tr("aucune photo importée") + texteEcartees(malNommees);
            continue;
        }

        std::optional<std::int64_t> trouvee;
        if (const auto it = index.constFind(nom); it != index.constEnd()) trouvee = *it;
        if (!trouvee && nom.contains(QStringLiteral(" · "))) {
            QString ancien = nom;
            ancien.replace(QStringLiteral(" · "), QStringLiteral(" — "));
            if (const auto it = index.constFind(ancien); it != index.constEnd()) trouvee = *it;
        }

        QString ligne = nom + deuxPoints();
        if (!trouvee) {
            std::string erreur;
            const std::optional<std::int64_t> cree = catalog.createCollection(nom.toStdString(), kCollectionManual, -1,
                                                                              std::string(), &erreur);
            if (!cree) {
                rapport.error = tr("Création de la collection «\u00a0%1\u00a0» impossible%2: %3")
                                    .arg(nom, theme::kNbsp, QString::fromStdString(erreur));
                return rapport;
            }
            // One transaction; the collection is new, so its members are the additions.
            int n = 0;
            if (!retenus.empty()) {
                const std::optional<std::int64_t> membres = catalog.addToCollectionBatch(*cree, retenus);
                if (!membres) return ajoutRefuse(rapport, nom);
                n = int(*membres);
            }
            rapport.photosAdded += n;
            ligne += compteEtNom(n, tr("photo"));
        } else {
            PhotoFilter filtre;
            filtre.collectionId = *trouvee;
            int retirees = 0;
            std::int64_t gardees = 0;
            for (const PhotoRecord& r : catalog.listPhotos(filtre)) {
                if (ensemble.count(r.id) != 0) {
                    ++gardees;
                } else if (catalog.removeFromCollection(*trouvee, r.id)) {
                    ++retirees;
                } else {
                    rapport.error = tr("Retrait de la collection «\u00a0%1\u00a0» impossible%2: catalogue verrouillé "
                                       "ou en lecture seule.")
                                        .arg(nom, theme::kNbsp);
                    return rapport;
                }
            }
            int ajoutees = 0;
            if (!retenus.empty()) {
                const std::optional<std::int64_t> membres = catalog.addToCollectionBatch(*trouvee, retenus);
                if (!membres) return ajoutRefuse(rapport, nom);
                ajoutees = int(std::max<std::int64_t>(0, *membres - gardees));
            }
            rapport.photosAdded += ajoutees;
            ligne += tr("collection mise à jour, ") + compteEtNom(ajoutees, tr("photo ajoutée")) +
                     QStringLiteral(", ") + compteEtNom(retirees, tr("photo retirée"));
        }

        if (l.quota >= 1)
            ligne += tr(" (quota %1%2)").arg(l.quota).arg(l.photos.size() < l.quota ? tr(", liste incomplète")
                                                                                    : QString());
        if (absentes > 0) ligne += QStringLiteral(" · ") + compteEtNom(absentes, tr("absente")) + tr(" du catalogue");
        if (malNommees > 0) ligne += texteEcartees(malNommees);
        rapport.lines << ligne;
    }

    // 4. The comments of this very sending.
    for (const Catalog::GalleryCommentRecord& c : catalog.galleryComments(slug))
        if (c.sentAt == envoi)
            rapport.comments << commentLine(catalog, c.photoId, c.proofNumber, QString::fromStdString(c.comment));
    return rapport;
}

}  // namespace vantorel

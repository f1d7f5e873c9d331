/*
 * Adapts the duplicate finder and its dialog to the shell's ServiceDoublons interface. One method
 * runs the search synchronously and collects what its signals deliver; the other converts groups
 * into the dialog's own types and shows them modally. The conversion between the two is the
 * caller's, since their group types differ.
 */
#include "app/service_doublons_programme.h"

#include "auto/duplicate_finder.h"
#include "ui/auto/duplicate_dialog.h"
#include "ui/shell/service_doublons.h"

namespace vantorel {

namespace {

class ServiceDoublonsProgramme : public ServiceDoublons {
public:
    ResultatDoublons chercher(std::shared_ptr<Catalog> catalogue, int seuil, const std::atomic<bool>& annulation,
                              const std::function<void(int, int)>& progression) override {
        ResultatDoublons resultat;
        // Made and run on the calling thread: its signals arrive at once.
        DuplicateFinder chercheur(std::move(catalogue), seuil);
        // Linked before run starts, so a cancellation can be seen from the beginning of the
        // search.
        chercheur.suivreAnnulation(annulation);
        // Capturing by reference holds because the finder is local: its connections end with it,
        // before the references do.
        QObject::connect(&chercheur, &DuplicateFinder::progress, [&progression](int fait, int total) {
            if (progression) progression(fait, total);
        });
        QObject::connect(&chercheur, &DuplicateFinder::finished,
                         [&resultat](const std::vector<DuplicateGroup>& groupes, int hashed, const QString& erreur) {
                             for (const DuplicateGroup& g : groupes)
                                 resultat.groupes.emplace_back(g.photoIds.begin(), g.photoIds.end());
                             resultat.empreintesCalculees = hashed;
                             resultat.erreur = erreur;
                         });
        chercheur.run();
        return resultat;
    }

    int montrerGroupes(Catalog& catalogue, const QList<VueGroupeDoublons>& groupes, QWidget* parent) override {
        std::vector<DuplicateGroupView> vues;
        for (const VueGroupeDoublons& groupe : groupes) {
            DuplicateGroupView vue;
            // Photos the catalogue no longer knows come with their id alone.
            for (const EntreeDoublon& e : groupe) {
                if (e.chemin.isEmpty()) continue;
                DuplicatePhotoView p;
                p.id = e.id;
                p.filePath = e.chemin;
                p.fileName = e.nom;
                p.developJson = e.reglages.toStdString();
                p.resources = e.ressources;
                vue.photos.push_back(std::move(p));
            }
            // A group needs two photos to compare. Of three entries, one without a path, two
            // remain and are shown; of two such entries, one remains and the group is dropped.
            if (vue.photos.size() >= 2) vues.push_back(std::move(vue));
        }
        DuplicateDialog dialogue(&catalogue, std::move(vues), parent);
        dialogue.exec();
        // Read once the modal dialog has closed, when its count is final.
        return dialogue.stacksCreated();
    }
};

}  // namespace

std::shared_ptr<ServiceDoublons> serviceDoublonsProgramme() { return std::make_shared<ServiceDoublonsProgramme>(); }

}  // namespace vantorel

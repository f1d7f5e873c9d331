/*
 * Reads a client's gallery selection and applies it to a catalogue in two steps. lireSelection
 * parses the bytes and hands back a summary with the whole parsed selection inside a std::any;
 * appliquerSelection takes that value out again and gives it to the Galeries panel's code. The
 * window can thus show the summary before anything is written.
 */
#include "app/service_galeries_programme.h"

#include "catalog/catalog.h"
#include "publish/selection_file.h"
#include "ui/publish/galleries_panel.h"
#include "ui/shell/service_galeries.h"

#include <QCoreApplication>

namespace vantorel {

namespace {

class ServiceGaleriesProgramme : public ServiceGaleries {
public:
    SelectionGalerie lireSelection(const QByteArray& contenu) override {
        gallery::ImportedSelection s = gallery::parseSelection(contenu);
        SelectionGalerie lue;
        lue.erreur = s.error;
        lue.sansIdentifiant = s.withoutId;
        // The move comes last because it empties s: the error and the count are copied out before
        // it.
        lue.contenu = std::move(s);
        return lue;
    }

    RapportSelection appliquerSelection(Catalog& catalogue, const SelectionGalerie& selection) override {
        RapportSelection rapport;
        const auto* s = std::any_cast<gallery::ImportedSelection>(&selection.contenu);
        // Refuses both a selection that lireSelection did not fill and one whose parsing failed,
        // so the catalogue is left alone. The error tested is the parsed one, not
        // selection.erreur.
        if (s == nullptr || !s->error.isEmpty()) {
            rapport.erreur = QCoreApplication::translate("ServiceGaleries", "Sélection illisible.");
            return rapport;
        }
        const GalleriesPanel::SelectionReport r = GalleriesPanel::applySelection(catalogue, *s);
        rapport.erreur = r.error;
        rapport.importees = r.photosAdded;
        rapport.resume = r.lines;
        rapport.commentaires = r.comments;
        return rapport;
    }

    // The window refreshes its own Albums, Galeries and Sources spaces after
    // an import; nothing else of the program lists galleries.
    void actualiserGaleries() override {}
};

}  // namespace

std::shared_ptr<ServiceGaleries> serviceGaleriesProgramme() { return std::make_shared<ServiceGaleriesProgramme>(); }

}  // namespace vantorel

#pragma once
// What the window needs of the gallery code to import a client's selection
// file: its reading, its application to a catalogue and the refresh of the
// galleries panel. Supplied in the window's Services record; without it the
// import is refused.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <any>
#include <memory>

namespace vantorel {

class Catalog;

// A selection file read.
struct SelectionGalerie {
    QString erreur;          // not empty: not a readable selection
    int sansIdentifiant = 0; // lines without a photo id
    std::any contenu;        // the gallery code's own value
};

// What an application did.
struct RapportSelection {
    QString erreur;          // not empty: nothing applied
    int importees = 0;       // photos imported
    QStringList resume;      // one line per list of the selection
    QStringList commentaires;  // the client's comments, as written
};

class ServiceGaleries {
public:
    virtual ~ServiceGaleries() = default;
    virtual SelectionGalerie lireSelection(const QByteArray& contenu) = 0;
    virtual RapportSelection appliquerSelection(Catalog& catalogue, const SelectionGalerie& selection) = 0;
    virtual void actualiserGaleries() = 0;
};

}  // namespace vantorel

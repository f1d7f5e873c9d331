#pragma once
// The people page of the sources panel: the people found by the face index of
// the open catalogue, and the photos each one appears in. The panel talks to
// it through this interface only. The face analysis is not part of this
// program yet, so the index never opens: the page lists no one, says so, and
// every people restriction keeps no photo. Interface thread only.

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;

namespace vantorel {

class Catalog;

class VoletPersonnes : public QWidget {
    Q_OBJECT
public:
    explicit VoletPersonnes(QWidget* parent);
    ~VoletPersonnes() override;

    // Closes the previous face index, opens the catalogue's (null: none) and
    // reloads the people.
    virtual void setCatalogue(std::shared_ptr<Catalog> catalogue, const QString& chemin);
    // Reloads the people; emits personnesRelues.
    virtual void actualiser();
    // The people listed, in list order.
    virtual QList<qint64> personnesAffichees() const;
    // Photos in which the person's faces were recognised; empty without index.
    virtual QSet<qint64> photosDePersonne(qint64 id) const;
    // The union over every listed person.
    virtual QSet<qint64> photosDesPersonnes() const;
    // Selects the person and emits personneChoisie; nothing for someone not listed.
    virtual void choisirPersonne(qint64 id);
    // Whether the face index is open.
    virtual bool indexOuvert() const;
    // The person's name when the index is open and holds the person.
    virtual bool personne(qint64 id, QString* nom) const;

    const std::shared_ptr<Catalog>& catalogue() const { return catalogue_; }

signals:
    void retourDemande();
    void statusMessage(const QString& texte);
    void personnesRelues();
    void personneChoisie(qint64 id);

private:
    std::shared_ptr<Catalog> catalogue_;
    QString chemin_;
    QLabel* message_ = nullptr;
};

} // namespace vantorel

#pragma once
// The filter drawer's state, apart from its interface: included only by the
// drawer's own files.
//
// Members are destroyed in the reverse of their order here, after the
// drawer's destructor has run and before its child widgets are deleted: the
// background tasks go first, each waiting for its work.

#include "catalog/listing_reuse.h"
#include "ui/library/views/filter_drawer.h"
#include "ui/library/views/filter_drawer_visuel.h"

#include "ui/tasks/taches.h"

#include <QMap>

namespace vantorel {

struct FilterDrawer::Private {
    explicit Private(FilterDrawer* q)
        : listage_(q, taches::Pool::Requetes),
          decompte_(q, taches::Pool::Requetes),
          indexation_(q, taches::Pool::Vignettes) {}

    std::shared_ptr<Catalog> catalog_;
    std::shared_ptr<taches::EcrivainCatalogue> ecrivain_;
    int ecritures_ = 0;
    PhotoFilter context_;
    bool wholeLibrary_ = false;
    bool updating_ = false;

    QLabel* titleLabel_ = nullptr;
    QLabel* countLabel_ = nullptr;
    ActiveCriteriaBar* bar_ = nullptr;
    QWidget* body_ = nullptr;
    QComboBox* rating_ = nullptr;
    QComboBox* flags_ = nullptr;
    QComboBox* color_ = nullptr;
    QComboBox* fileKind_ = nullptr;
    QLineEdit* camera_ = nullptr;
    QLineEdit* lens_ = nullptr;
    QLineEdit* extension_ = nullptr;
    QLineEdit* keyword_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QComboBox* album_ = nullptr;
    QList<QToolButton*> orientationButtons_;
    QComboBox* edited_ = nullptr;
    QLineEdit* focalMin_ = nullptr;
    QLineEdit* focalMax_ = nullptr;
    QLineEdit* apertureMin_ = nullptr;
    QLineEdit* apertureMax_ = nullptr;
    QLineEdit* shutterMin_ = nullptr;
    QLineEdit* shutterMax_ = nullptr;
    QLineEdit* isoMin_ = nullptr;
    QLineEdit* isoMax_ = nullptr;
    QLineEdit* dateFrom_ = nullptr;
    QLineEdit* dateTo_ = nullptr;
    QLineEdit* albumNameField_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QLabel* saveResult_ = nullptr;
    QPushButton* resetButton_ = nullptr;

    QStringList cameras_, lenses_, extensions_, keywords_, folders_;
    QList<qint64> albums_;

    QMap<QString, QLabel*> valueLabels_;
    QMap<int, QLabel*> missingLabels_;
    QMap<int, QStringListModel*> suggestionModels_;
    QMap<int, bool> suggestionsLoaded_;
    QMap<int, qint64> countsWithoutValue_;

    // Listing.
    quint64 lastGeneration_ = 0;
    bool listeEnVol_ = false;  // until the newest listing is received
    // The last listing delivered (no visual ranking) and its mark: the next
    // one takes its unchanged records over.
    std::shared_ptr<const FilterDrawer::Result> derniereListe_;
    ListingMark marqueListe_;

    FamilleVisuelle visuelle;  // the ranking by visual resemblance

    // Background work, each holding the catalogue handle it started with;
    // destroyed first, waiting for its work. The listing and the count of
    // indexed photos run one at a time, the newest request after the
    // running one; the indexing is one long task on the thumbnails pool.
    taches::DerniereTache listage_;
    taches::DerniereTache decompte_;
    taches::DerniereTache indexation_;
};

}  // namespace vantorel

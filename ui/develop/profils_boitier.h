#pragma once
// Camera profiles (DCP files) of this machine: the application's own folder,
// the search for a camera model's files, and a scoped helper that ends a
// widget's tooltip with an information label's text. Interface thread.

#include <QString>
#include <QStringList>

class QLabel;
class QWidget;

namespace vantorel {

// The application's camera-profile folder: the data location followed by
// "/CameraProfiles".
QString dossierProfilsBoitier();

// The DCP files (full paths) under the application's "Ardelune" and
// "Camera Profiles" folders whose file name contains `modele` (trimmed,
// ignoring case), in walk order, at most 24; empty for an empty model. The
// walk is kept per model: `rafraichir` walks again.
QStringList profilsDcpPourBoitier(const QString& modele, bool rafraichir = false);

// While it lives, what is written into `info` also ends `widget`'s tooltip:
// on destruction the tooltip becomes the widget's first tooltip, a blank line
// and the label's trimmed text (the first tooltip alone when it is empty).
class InfobulleAvecDetail {
public:
    InfobulleAvecDetail(QLabel* info, QWidget* widget);
    ~InfobulleAvecDetail();
    InfobulleAvecDetail(const InfobulleAvecDetail&) = delete;
    InfobulleAvecDetail& operator=(const InfobulleAvecDetail&) = delete;

private:
    QLabel* info_;
    QWidget* widget_;
};

}  // namespace vantorel

#pragma once
// The layered PSD hand-off of an annotated photo: the photo decoded at full
// resolution and rendered with its settings ("Image", bottom), the strokes
// rasterised at the same size ("Annotations", top), written as one PSD. The
// task works on its own copies; any thread.

#include <QList>
#include <QLocale>
#include <QString>

#include <string>

#include "engine/model/image_buffer.h"
#include "engine/model/develop_params.h"
#include "export/psd_writer.h"
#include "ui/develop/tools/annotations/annotation_layer.h"

namespace vantorel {

struct DemandePsd {
    QString cheminSource;
    engine::DevelopParams params;
    DecodeOptions::Demosaic demosaic = DecodeOptions::Demosaic::Auto;
    bool correctionCaLaterale = false;
    float iso = 0;
    QList<AnnotationStroke> traits;
    std::string cheminSortie;  // UTF-8
    psd::PsdMetadata metadonnees;
};

struct ResultatPsd {
    bool ok = false;
    QString chemin;
    QString erreur;
    qint64 dureeMs = 0;
    qint64 octets = 0;
    int largeur = 0;
    int hauteur = 0;
    // The original was missing: the image came from its proxy preview.
    bool depuisApercu = false;
};

// The folder of source, "/", its complete base name and "-annot.psd".
QString fichierPsdPropose(const QString& source);

// Decodes, renders, rasterises and writes; one result in every case.
ResultatPsd executerExportPsd(const DemandePsd& demande);

// "PSD exporté : <name>, <Mpx> Mpx, <Mo> Mo, <s> s" (one decimal in the
// locale, a note when the image came from the proxy), or the failure text.
// Translated in the develop view's context.
QString texteResultatPsd(const ResultatPsd& resultat, const QLocale& locale = QLocale());

}  // namespace vantorel

#pragma once
// The flat vocabulary of develop settings that control clients use (22 named
// values with bounds, defaults and French descriptions), and its conversions
// to and from a photo's develop-settings JSON. Pure; any thread.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <vector>

#include "engine/model/develop_params.h"

namespace vantorel::controle {

struct CleReglage {
    QString cle;     // the flat key
    QString groupe;  // the group of the develop JSON
    QString champ;   // the member inside that group
    double min = 0;
    double max = 0;
    double defaut = 0;  // for the boolean entry, 0 is false
    bool booleen = false;
    QString description;  // the label and its range sentence
};

// In table order, built once.
const std::vector<CleReglage>& clesReglages();
const CleReglage* trouverCle(const QString& cle);
// The reference list handed to clients.
QJsonArray clesEnJson();
// Every flat key's current value in a photo's settings text (possibly empty).
QJsonObject lireReglagesPlats(const std::string& reglagesActuels);
// Checks the client's flat values and fills partiel with the partial develop
// JSON; relatif: the numbers are offsets, clamped into the bounds.
bool platsVersPartiel(const QJsonObject& plats, const std::string& reglagesActuels, bool relatif,
                      QJsonObject* partiel, QString* message = nullptr);
// The current settings with the partial merged in, judged by the settings
// reader.
bool fusionnerReglages(const std::string& reglagesActuels, const QJsonObject& partiel, engine::DevelopParams* sortie,
                       QString* message = nullptr);

}  // namespace vantorel::controle

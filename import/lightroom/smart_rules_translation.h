#pragma once
// Lightroom smart-collection rules (a Lua list of criteria with "combine")
// as the catalogue's smart-collection rules JSON, criterion by criterion,
// with the criteria only approximated and those without an equivalent. All
// or nothing for one collection, but every criterion is visited so that all
// reasons are given at once. Pure; any thread.

#include <string>
#include <vector>

namespace vantorel::lrcat {

struct SmartRulesTranslation {
    bool ok = false;
    std::string json;  // compact, members in byte order of their names; empty unless ok
    std::vector<std::string> approximated;  // translated with a different meaning, one line each
    std::vector<std::string> unsupported;   // criteria, combinations or texts without translation
};

// Lines of unsupported: "règles absentes du catalogue", "règles illisibles
// (" + the parser's error + ")", "combinaison « X » (aucun des critères) sans
// équivalent", or "critère « CRIT OP » : " + "opérateur sans équivalent",
// "valeur vide", "libellé « X » sans équivalent", "date relative ou exclusion
// sans équivalent", "critère sans équivalent chez Ardelune" or "valeur non
// UTF-8" (a text the JSON cannot carry).
SmartRulesTranslation translateSmartRules(const std::string& luaText);

}  // namespace vantorel::lrcat

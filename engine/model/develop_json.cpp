/*
 * Converts a DevelopParams record to and from its versioned JSON. Writing hands one root object to
 * the group writers in turn, and reading hands it to the matching readers in the same order. Text
 * input is parsed and then joins the path for already parsed values, so both forms meet the same
 * depth, version and workload checks. The record being read stays local until the last check has
 * passed, which is what leaves the caller's record intact on failure.
 */
#include "engine/model/develop_json.h"

#include "engine/model/camera_rendering_check.h"
#include "engine/model/json_bounds.h"
#include "engine/model/develop_limits.h"
#include "engine/model/json_fields.h"
#include "engine/model/raster_mask_json.h"

namespace vantorel::engine {

using jsonio::Json;

Json toJsonValue(const DevelopParams& p) {
    Json root = Json::object();
    root["v"] = 1;
    // Left out at 1 because the reader falls back to 1 when the key is absent.
    if (p.renderVersion != 1) root["renderVersion"] = p.renderVersion;
    jsonio::writeToneColourGroups(p, root);
    jsonio::writeLookGroups(p, root);
    jsonio::writeGeometryGroups(p, root);
    jsonio::writeDetailGroups(p, root);
    jsonio::writeLocalMasks(p, root);
    jsonio::writeRetouchGroups(p, root);
    jsonio::writeAiGroups(p, root);
    return root;
}

std::string toJson(const DevelopParams& p) {
    const Json root = toJsonValue(p);
    // Text members are valid UTF-8 by construction (textValue); replace is a
    // last guard so that writing can never throw.
    return root.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool fromJson(const std::string& text, DevelopParams* out, std::string* error) {
    if (!out) return false;
    Json root;
    try {
        // With exceptions off, malformed text yields a discarded value instead of a throw; that
        // value is not an object, so fromJsonValue refuses it. The catch is left for other
        // failures, such as running out of memory.
        root = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    } catch (...) {
        if (error) *error = "parametres de developpement illisibles";
        return false;
    }
    return fromJsonValue(root, out, error);
}

bool fromJsonValue(const Json& root, DevelopParams* out, std::string* error) {
    if (!out) return false;
    auto fail = [error](const std::string& msg) {
        if (error) *error = msg;
        return false;
    };
    try {
        if (!root.is_object()) return fail("JSON de developpement illisible");
        // Room for an embedded camera rendering of the largest depth its own
        // reader takes, two levels down.
        if (!jsonProfondeurAuPlus(root, 2 * kJsonProfondeurMax))
            return fail("parametres de developpement illisibles : JSON trop imbrique");
        // A missing "v" reads as 0 and is refused like any unknown version.
        const int version = jsonio::readInt(root, "v", 0);
        if (version != 1) return fail("version de parametres inconnue : " + std::to_string(version));

        DevelopParams r;
        // Has to be a named object: it lives until the try block ends and so spans the group
        // readers below, where a temporary would be gone before the first of them.
        const jsonio::MaskBudgetScope masques;
        // Values below 1 are raised: 0 and -3 both become 1.
        r.renderVersion = std::max(1, jsonio::readInt(root, "renderVersion", 1));
        jsonio::readToneColourGroups(root, r);
        jsonio::readLookGroups(root, r);
        jsonio::readGeometryGroups(root, r);
        jsonio::readDetailGroups(root, r);
        jsonio::readLocalMasks(root, r);
        jsonio::readRetouchGroups(root, r);
        jsonio::readAiGroups(root, r);
        // This check and the camera one after it receive error directly, hence the plain return
        // false; going through fail would overwrite their more precise reason.
        if (!travailDeveloppementBorne(r, error)) return false;

        if (!r.cameraProfile.boitierTramevoile.empty() &&
            !verifierRenduBoitierLu(r.cameraProfile, error))
            return false;
        *out = std::move(r);
        return true;
    } catch (const jsonio::MaskBudgetExceeded&) {
        return fail("parametres de developpement illisibles : masques de plus de 512 Mo une fois decodes");
    } catch (const jsonio::OutOfRange& e) {
        return fail(std::string("parametres de developpement illisibles : ") + e.what());
    } catch (const jsonio::MaskSofteningExceeded&) {
        return fail("parametres de developpement illisibles : masques adoucis de plus de 134 millions de points");
    } catch (const jsonio::WrongKind&) {
        return fail("parametres de developpement illisibles : un champ n'a pas le type attendu");
    } catch (const Json::exception&) {
        return fail("parametres de developpement illisibles : un champ n'a pas le type attendu");
    } catch (...) {
        return fail("parametres de developpement illisibles");
    }
}

bool fromCatalogJson(const std::string& text, DevelopParams* out, std::string* error) {
    if (!out) return false;
    // An exact comparison: "{ }" with a space goes on to fromJson and is refused there for lack of
    // a version.
    if (text.empty() || text == "{}") {
        *out = DevelopParams();
        return true;
    }
    return fromJson(text, out, error);
}

void lierRessourcesCatalogue(DevelopParams* params,
                             std::shared_ptr<const resources::CatalogResources> resources,
                             int64_t photoId, const std::string& originalPath) {
    if (!params) return;
    // Taken before the move, after which resources is null and would look like a request to
    // unbind.
    const bool bound = resources != nullptr;
    params->catalogResources = std::move(resources);
    params->hasCatalogResources = bound;
    params->resourcesPhotoId = bound ? photoId : -1;
    params->resourcesOriginalPath = bound ? originalPath : std::string();
}

}  // namespace vantorel::engine

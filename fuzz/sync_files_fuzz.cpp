// Sync folder files: any bytes as another machine's file and as the
// conflicts log in a sync folder. A machine file read is written back and
// must read again to the same text; the log is always continued as an array;
// bytes taken as a compact JSON text are the library's own dump of them.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "upkeep/json_compact.h"
#include "upkeep/sync_store.h"

namespace {

std::string syncFilesFuzzExample() {
    vantorel::sync::MachineDelta d;
    d.machineId = "0123456789abcdef0123456789abcdef";
    d.updatedAt = "2025-03-14T09:26:53";
    vantorel::sync::PhotoDelta p;
    p.fileName = "a.jpg";
    p.fileSize = 10;
    p.fields[vantorel::sync::Field::Rating] = {"3", "2025-03-14T09:26:53"};
    p.fields[vantorel::sync::Field::Keywords] = {R"(["Lieux/France"])", "2025-03-14T09:26:53"};
    d.photos[p.key()] = p;
    return d.toJson();
}

}  // namespace

ARL_FUZZ_SEEDS({
    arl_fuzz::seed("machine", syncFilesFuzzExample());
    arl_fuzz::seed("types", R"({"schema": 1.5, "photos": {"k": {"fileSize": true, "fields": {"flag": {"v": 1}}}}})");
    arl_fuzz::seed("conflicts", R"([{"photoKey": "a.jpg|1|", "field": "rating"}])");
    arl_fuzz::seed("compact", R"({"a":[1.5,-2,"x\u0001"],"b":{"c":null}})");
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    using namespace vantorel::sync;
    const fs::path dir = arl_fuzz::scratchDir() / "sync";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    arl_fuzz::writeFile(dir / "machine-other.json", data, size);
    arl_fuzz::writeFile(dir / "conflicts-self.json", data, size);

    FolderStore store(dir.string());
    std::vector<std::string> ids;
    std::string error;
    if (!store.listMachines(&ids, &error) || ids.size() != 1 || ids[0] != "other") std::abort();
    MachineDelta read;
    bool exists = false;
    if (store.readMachine("other", &read, &exists, &error)) {
        if (!exists) std::abort();
        const std::string text = read.toJson();
        MachineDelta again;
        if (!MachineDelta::fromJson(text, &again, &error) || again.toJson() != text) std::abort();
    } else if (error.empty()) {
        std::abort();  // a refusal always says why
    }
    // A text taken as the JSON library's compact dump of itself must be one.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (isCompactJsonText(bytes)) {
        const auto doc = nlohmann::json::parse(bytes, nullptr, false, false);
        if (doc.is_discarded() || doc.dump() != bytes) std::abort();
    }
    ConflictEntry c;
    c.photoKey = "k";
    if (!store.appendConflicts("self", {c}, &error)) std::abort();
    const std::string log = arl_fuzz::readFile(dir / "conflicts-self.json");
    const auto parsed = nlohmann::json::parse(log, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array() || parsed.empty() || parsed.back()["photoKey"] != "k") std::abort();
    return 0;
}

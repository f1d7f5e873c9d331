#pragma once
// Results of a catalogue repair (Catalog::repairTo): the progress handed to
// the caller's callback and the final report, table by table.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vantorel {

// Where a repair stands, passed to the progress callback on the repairing
// thread: 0 when a table starts, every 500 copied rows, and the final count.
struct RepairProgress {
    std::string table;           // table being copied
    std::int64_t rows = 0;       // rows copied so far in that table
    std::int32_t tableIndex = 0; // 1-based position in the copy list
    std::int32_t tableCount = 0; // length of the copy list (19)
};

// One table of the copy list that was attempted.
struct RepairTableResult {
    std::string table;
    std::int64_t rowsCopied = 0;
    std::int64_t rowsFailed = 0;  // rows read from the damaged file whose insertion failed
    bool interrupted = false;     // statements did not prepare, or reading stopped on an error
};

struct RepairReport {
    std::vector<RepairTableResult> tables;  // in copy order
    bool integrityOk = false;               // the repaired file opens and passes the quick check
    std::string destination;                // as passed
    std::int64_t rowsCopied = 0;
    std::int64_t rowsFailed = 0;
    bool cancelled = false;
    std::vector<std::string> skippedTables;  // not attempted because of the cancellation
};

using RepairProgressCallback = std::function<void(const RepairProgress&)>;

}  // namespace vantorel

// The standard headers the other precompiled headers start from. Alone it
// gains nothing on the engine, the catalogue or the feature libraries
// (measured): their unity batches parse these once per batch, and their time
// goes to code generation.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

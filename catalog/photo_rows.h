#pragma once
// Internal: the photo row reader shared by every catalogue query that returns
// PhotoRecord values, and the extension form every photo writer stores. Only
// the catalogue's own .cpp files include this header.

#include <string>
#include <string_view>

#include "catalog/photo_record.h"

namespace vantorel {

namespace sqlite {
class Statement;
}

namespace photo_rows {

// The 30 columns readRow expects, in its order (prefix with "photos." where
// the query joins other tables).
inline constexpr const char* kColumns =
    "id, file_path, file_name, ext, file_size, captured_at, imported_at, camera_make, camera_model, lens, iso, "
    "aperture, shutter, focal_len, width, height, orientation, rating, flag, color_label, develop_params, "
    "master_id, copy_name, title, caption, copyright, creator, stack_id, stack_pos, blur_var";

// Column 30 of the photo queries: members of the photo's stack, 0 outside one.
inline constexpr const char* kStackSizeExpr =
    "(CASE WHEN photos.stack_id IS NULL THEN 0 ELSE (SELECT COUNT(*) FROM photos sc WHERE sc.stack_id = "
    "photos.stack_id) END)";

// Fills columns 0 to 29 of the current row into a default record: NULL
// master_id and stack_id read -1, NULL blur_var -1, REAL columns narrowed to
// float. The develop text is returned as stored (not rehydrated), the path as
// stored (not resolved), and resources, stack_size and has_jpeg are left alone.
void readRow(const sqlite::Statement& st, PhotoRecord* record);

// Extension as stored in photos.ext: ASCII letters in lower case, other bytes
// kept. Every photo writer stores this form; queries compare lower-case lists.
std::string storedExt(std::string_view ext);

}  // namespace photo_rows
}  // namespace vantorel

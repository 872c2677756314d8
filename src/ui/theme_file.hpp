#pragma once
// A theme written out as one self-contained JSON file, and read back.
//
// Format ("fernwhisk-theme", version 1), a JSON record:
//   "format": "fernwhisk-theme", "version": 1,
//   "default_font_size": whole number (0 = unset),
//   "variations": record of variation -> base type,
//   "textures": list of {"source", "encoding", "width", "height", "data"}:
//       one entry per source file (or per texture made in code); "data" is
//       base64 of the PNG file's own bytes ("encoding": "png", lossless) or,
//       for a texture that has no readable file, of its raw RGBA8 rows
//       ("encoding": "rgba8"). "source" is the packaged path, "" when none.
//   "items": list of {"kind", "type", "name", ...} in Theme::item_keys order:
//       color {"value": [r, g, b, a]}, constant / font_size {"value": n},
//       icon {"texture": index into "textures", -1 for none},
//       stylebox {"box": see below}; font items are listed with no value
//       (fonts are not embedded: the reader sets them afresh).
//   Style boxes: {"class": "empty" | "flat" | "texture", "content": [l, t, r, b]}
//       plus for flat: bg, draw_center, border [4], border_color, radius [4],
//       detail, shadow_color, shadow_size, shadow_offset [x, y];
//       for texture: texture (index), margin [4], region [x, y, w, h],
//       modulate, draw_center.
//
// Loaded textures are embedded copies (generated, no path), so the loaded
// theme reads no file but its own.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/data/var.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/ui/theme.hpp"

namespace fw {

// The bytes of the file a texture was loaded from; nullopt when unreadable.
using TextureSourceReader = std::function<std::optional<std::string>(const Texture& texture)>;

// The record described above.
Var theme_to_var(const Theme& theme, const TextureSourceReader& read_source);
// Writes theme_to_var as JSON with write_file_atomic; false when it could not.
bool save_theme_file(const Theme& theme, const std::filesystem::path& path, const TextureSourceReader& read_source);

// The theme of a record or file written above; null (with a message in
// *error) when it is unreadable, not this format, or a texture does not decode.
ThemeRef theme_from_var(const Var& data, const ImageDecoder& decode, std::string* error = nullptr);
ThemeRef load_theme_file(const std::filesystem::path& path, const ImageDecoder& decode, std::string* error = nullptr);

}  // namespace fw

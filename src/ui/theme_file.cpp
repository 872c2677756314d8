/*
 * Turns a theme into a JSON record and back, with its textures embedded as base64 text. On
 * writing, the items are walked first and each texture they use is entered in a TextureTable,
 * which gives back the index stored in the item. On reading, the order is reversed: all textures
 * are decoded into a vector, then items and style boxes look them up by index. The writer and
 * reader share field names, kind names and side order, so a change to one needs the same change in
 * the other.
 */
#include "ui/theme_file.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/io/files.hpp"

namespace fw {

namespace {

// The reader demands an exact match of both values, so raising VERSION makes it refuse files
// written with the earlier number.
constexpr std::string_view FORMAT = "fernwhisk-theme";
constexpr int VERSION = 1;
constexpr std::string_view B64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and emits them as four 6-bit digits, padding a short last group
// with '='. For example "Hi" is 0x48 0x69, giving v = 0x486900, the digits 18, 6 and 36, and so
// "SGk=". Empty input gives empty output.
std::string base64_encode(std::string_view in) {
    std::string out;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((in.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        // The casts to uint8_t matter where char is signed: a byte of 0x80 or more would otherwise
        // extend its sign over the higher bits of v.
        uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += B64[(v >> s) & 63];
    }
    // One or two bytes are left here, as the loop has taken every full group of three. That is why
    // the fourth character is '=' in both cases, and the third is '=' when a single byte remains.
    if (i < in.size()) {
        uint32_t v = uint8_t(in[i]) << 16;
        if (i + 1 < in.size()) v |= uint8_t(in[i + 1]) << 8;
        out += B64[(v >> 18) & 63];
        out += B64[(v >> 12) & 63];
        out += i + 1 < in.size() ? B64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Strict inverse of base64_encode: whitespace, line breaks and other characters outside the
// alphabet fail the whole text. Empty input is valid and decodes to an empty string.
std::optional<std::string> base64_decode(std::string_view in) {
    if (in.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(in.size() / 4 * 3);
    for (size_t i = 0; i < in.size(); i += 4) {
        uint32_t v = 0;
        int pad = 0;
        for (size_t j = 0; j < 4; ++j) {
            const char c = in[i + j];
            size_t d = 0;
            // Padding counts as such in the last two places of the final group. "S===" fails
            // because its second character is looked up in B64 and not found, and "SG=k" fails
            // because a digit follows padding.
            if (c == '=' && i + 4 == in.size() && j >= 2) {
                ++pad;
            } else {
                if (pad) return std::nullopt;
                d = B64.find(c);
                if (d == std::string_view::npos) return std::nullopt;
            }
            // A padding character shifts in six zero bits, so the real digits keep their places
            // and the byte positions below hold for short groups too.
            v = (v << 6) | static_cast<uint32_t>(d);
        }
        out += static_cast<char>((v >> 16) & 0xff);
        // Each '=' drops one byte from the end: "SGk=" has pad 1 and yields the two bytes 0x48 and
        // 0x69.
        if (pad < 2) out += static_cast<char>((v >> 8) & 0xff);
        if (pad < 1) out += static_cast<char>(v & 0xff);
    }
    return out;
}

// These strings are stored in the file, and theme_from_var compares against the same literals, so
// renaming one here makes its items be skipped on reading.
const char* kind_name(ThemeKind k) {
    switch (k) {
        case ThemeKind::COLOR:
            return "color";
        case ThemeKind::CONSTANT:
            return "constant";
        case ThemeKind::FONT:
            return "font";
        case ThemeKind::FONT_SIZE:
            return "font_size";
        case ThemeKind::STYLEBOX:
            return "stylebox";
        case ThemeKind::ICON:
            return "icon";
    }
    return "";
}

Var color_var(const Color& c) {
    return Var::array({c.r, c.g, c.b, c.a});
}
Color var_color(const Var& v) {
    // A colour stored without a fourth entry reads as opaque, so [1, 0, 0] becomes red with alpha
    // 1.
    return {v.at(0).as_real(), v.at(1).as_real(), v.at(2).as_real(), v.at(3).as_real(1.0)};
}

template <class F>
Var four(F get) {
    // The position in the array is the numeric value of Side or Corner. read_box casts the same
    // index back, so the order of those enums is part of the file format.
    return Var::array({get(0), get(1), get(2), get(3)});
}

// Collects the textures, one per source file or per texture made in code.
class TextureTable {
public:
    explicit TextureTable(const TextureSourceReader& read) : _read(read) {}

    // Gives the texture's place in the list, adding it on first sight. Null textures and render
    // targets have no entry and give -1, which the readers take as no texture.
    int index_of(const TextureRef& t) {
        if (!t || t->is_render_target()) return -1;
        const bool from_file = !t->is_generated() && !t->path().empty();
        // The prefixes keep the two key spaces apart: a file with the path "7" becomes "f:7" and a
        // made texture with id 7 becomes "t:7". Textures sharing a path share one entry, filled
        // from the first one met.
        const std::string key = from_file ? "f:" + t->path() : "t:" + std::to_string(t->id());
        if (auto it = _index.find(key); it != _index.end()) return it->second;
        Var e = Var::dict();
        e["source"] = from_file ? t->path() : std::string();
        // An empty reader or one that returns nullopt leads to the raw pixels, so a missing source
        // file does not stop the export.
        std::optional<std::string> png = from_file && _read ? _read(*t) : std::nullopt;
        e["encoding"] = png ? "png" : "rgba8";
        e["width"] = t->width();
        e["height"] = t->height();
        const auto& px = t->image().bytes();
        e["data"] = base64_encode(png ? std::string_view(*png)
                                      : std::string_view(reinterpret_cast<const char*>(px.data()), px.size()));
        // Taken before the push, so it equals the entry's position in list(), which is what the
        // stored indices refer to.
        const int i = static_cast<int>(_list.size());
        _list.push_back(std::move(e));
        _index.emplace(key, i);
        return i;
    }
    Var list() const {
        Var out = Var::array();
        for (const Var& e : _list) out.push_back(e);
        return out;
    }

private:
    // A reference, not a copy: the reader given to the constructor must outlive the table. In
    // theme_to_var it is the caller's argument, which lasts for the whole call.
    const TextureSourceReader& _read;
    std::map<std::string, int> _index;
    std::vector<Var> _list;
};

// Picks the record's class by the box's dynamic type. A null box becomes a null value, which
// theme_from_var turns back into null. A box that is neither flat nor texture is stored as "empty"
// and keeps just its content margins.
Var box_var(const StyleBoxRef& box, TextureTable& textures) {
    if (!box) return Var();
    Var b = Var::dict();
    if (auto* flat = dynamic_cast<const StyleBoxFlat*>(box.get())) {
        b["class"] = "flat";
        b["bg"] = color_var(flat->bg_color());
        b["draw_center"] = flat->draw_center();
        b["border"] = four([&](int i) { return flat->border_width(static_cast<Side>(i)); });
        b["border_color"] = color_var(flat->border_color());
        b["radius"] = four([&](int i) { return flat->corner_radius(static_cast<Corner>(i)); });
        b["detail"] = flat->corner_detail();
        b["shadow_color"] = color_var(flat->shadow_color());
        b["shadow_size"] = flat->shadow_size();
        b["shadow_offset"] = Var::array({flat->shadow_offset().x, flat->shadow_offset().y});
    } else if (auto* tex = dynamic_cast<const StyleBoxTexture*>(box.get())) {
        b["class"] = "texture";
        b["texture"] = textures.index_of(tex->texture());
        b["margin"] = four([&](int i) { return tex->texture_margin(static_cast<Side>(i)); });
        const Rect2& r = tex->region();
        b["region"] = Var::array({r.position.x, r.position.y, r.size.x, r.size.y});
        b["modulate"] = color_var(tex->modulate());
        b["draw_center"] = tex->draw_center();
    } else {
        b["class"] = "empty";
    }
    b["content"] = four([&](int i) { return box->content_margin(static_cast<Side>(i)); });
    return b;
}

// Returns false so that callers can write "return fail(...), nullptr": the comma runs fail first
// and then returns the second value. With no error pointer the message is dropped.
bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

std::optional<TextureRef> read_texture(const Var& e, const ImageDecoder& decode, std::string* error) {
    std::optional<std::string> bytes = base64_decode(e.get("data").as_string());
    if (!bytes) return fail(error, "texture data is not base64"), std::nullopt;
    // Stays empty when there is no decoder for a PNG, when the encoding is unknown or when
    // decoding fails, so these cases share the one failure below.
    std::optional<Image> image;
    const std::string enc = e.get("encoding").as_string();
    if (enc == "png") {
        if (decode) image = decode(*bytes);
    } else if (enc == "rgba8") {
        image = Image::from_rgba8(static_cast<int>(e.get("width").as_int()), static_cast<int>(e.get("height").as_int()),
                                  std::vector<uint8_t>(bytes->begin(), bytes->end()));
    }
    // The stored size must agree with the decoded one: an entry listed as 64 by 64 whose PNG is 32
    // by 32 is refused, as texture regions and margins were written for the listed size.
    if (!image || image->width() != e.get("width").as_int() || image->height() != e.get("height").as_int())
        return fail(error, "texture " + e.get("source").as_string() + " does not decode"), std::nullopt;
    return TextureRef(Texture::from_image(std::move(*image)));
}

StyleBoxRef read_box(const Var& b, const std::vector<TextureRef>& textures) {
    std::shared_ptr<StyleBox> out;
    const std::string cls = b.get("class").as_string();
    if (cls == "flat") {
        auto f = std::make_shared<StyleBoxFlat>(var_color(b.get("bg")));
        f->set_draw_center(b.get("draw_center").as_bool(true));
        for (int i = 0; i < 4; ++i) {
            f->set_border_width(static_cast<Side>(i), b.get("border").at(i).as_real());
            f->set_corner_radius(static_cast<Corner>(i), b.get("radius").at(i).as_real());
        }
        f->set_border_color(var_color(b.get("border_color")));
        f->set_corner_detail(static_cast<int>(b.get("detail").as_int(4)));
        f->set_shadow_color(var_color(b.get("shadow_color")));
        f->set_shadow_size(b.get("shadow_size").as_real());
        f->set_shadow_offset({b.get("shadow_offset").at(0).as_real(), b.get("shadow_offset").at(1).as_real()});
        out = f;
    } else if (cls == "texture") {
        auto t = std::make_shared<StyleBoxTexture>();
        const int64_t ti = b.get("texture").as_int(-1);
        // With two textures loaded, 0 and 1 are accepted, while -1 or 2 leave the box without a
        // texture and the load goes on.
        if (ti >= 0 && static_cast<size_t>(ti) < textures.size()) t->set_texture(textures[static_cast<size_t>(ti)]);
        for (int i = 0; i < 4; ++i) t->set_texture_margin(static_cast<Side>(i), b.get("margin").at(i).as_real());
        const Var& r = b.get("region");
        t->set_region({r.at(0).as_real(), r.at(1).as_real(), r.at(2).as_real(), r.at(3).as_real()});
        t->set_modulate(var_color(b.get("modulate")));
        t->set_draw_center(b.get("draw_center").as_bool(true));
        out = t;
    } else {
        // Takes "empty" and also any class name not handled above, so such a box still comes back
        // with its content margins.
        out = std::make_shared<StyleBoxEmpty>();
    }
    // Common to all three classes. A missing entry reads as -1.0 and not as 0, which keeps an
    // absent margin distinct from a margin of zero.
    for (int i = 0; i < 4; ++i) out->set_content_margin(static_cast<Side>(i), b.get("content").at(i).as_real(-1.0));
    return out;
}

}  // namespace

Var theme_to_var(const Theme& theme, const TextureSourceReader& read_source) {
    TextureTable textures(read_source);
    Var items = Var::array();
    for (const Theme::ItemKey& k : theme.item_keys()) {
        Var it = Var::dict({{"kind", kind_name(k.kind)}, {"type", k.type}, {"name", k.name}});
        switch (k.kind) {
            case ThemeKind::COLOR:
                // The key was just listed by this same theme, which is why the colour, constant
                // and font size lookups are dereferenced without a test.
                it["value"] = color_var(*theme.color(k.name, k.type));
                break;
            case ThemeKind::CONSTANT:
                it["value"] = *theme.constant(k.name, k.type);
                break;
            case ThemeKind::FONT_SIZE:
                it["value"] = *theme.font_size(k.name, k.type);
                break;
            case ThemeKind::ICON:
                it["texture"] = textures.index_of(theme.icon(k.name, k.type));
                break;
            case ThemeKind::STYLEBOX:
                it["box"] = box_var(theme.stylebox(k.name, k.type), textures);
                break;
            case ThemeKind::FONT:
                break;
        }
        items.push_back(std::move(it));
    }
    Var variations = Var::dict();
    for (const auto& [var, base] : theme.type_variations()) variations[var] = base;

    Var out = Var::dict();
    out["format"] = FORMAT;
    out["version"] = VERSION;
    out["default_font_size"] = theme.default_font_size();
    out["variations"] = variations;
    // Must come after the item loop, because icons and style boxes enter their textures in the
    // table as they are written.
    out["textures"] = textures.list();
    out["items"] = items;
    return out;
}

bool save_theme_file(const Theme& theme, const std::filesystem::path& path, const TextureSourceReader& read_source) {
    return write_file_atomic(path, theme_to_var(theme, read_source).dump(1));
}

ThemeRef theme_from_var(const Var& data, const ImageDecoder& decode, std::string* error) {
    if (data.get("format").as_string() != FORMAT || data.get("version").as_int() != VERSION)
        return fail(error, "not a theme file of this version"), nullptr;
    std::vector<TextureRef> textures;
    const Var& list = data.get("textures");
    for (size_t i = 0; i < list.size(); ++i) {
        std::optional<TextureRef> t = read_texture(list.at(i), decode, error);
        // One bad texture gives up the whole theme. Skipping it would shift every later entry, and
        // items would then point at the wrong picture.
        if (!t) return nullptr;
        textures.push_back(std::move(*t));
    }
    auto theme = std::make_shared<Theme>();
    theme->set_default_font_size(static_cast<int>(data.get("default_font_size").as_int()));
    // Guards as_dict: a file whose variations are absent or of another type loads with none.
    if (data.get("variations").is_dict())
        for (const auto& [var, base] : data.get("variations").as_dict())
            theme->set_type_variation(var, base.as_string());
    const Var& items = data.get("items");
    for (size_t i = 0; i < items.size(); ++i) {
        const Var& it = items.at(i);
        const std::string kind = it.get("kind").as_string();
        const std::string name = it.get("name").as_string();
        const std::string type = it.get("type").as_string();
        // A kind without a branch here, "font" among them, is passed over without an error.
        if (kind == "color") {
            theme->set_color(name, type, var_color(it.get("value")));
        } else if (kind == "constant") {
            theme->set_constant(name, type, static_cast<int>(it.get("value").as_int()));
        } else if (kind == "font_size") {
            theme->set_font_size(name, type, static_cast<int>(it.get("value").as_int()));
        } else if (kind == "icon") {
            const int64_t ti = it.get("texture").as_int(-1);
            // An index outside the list, such as the -1 written for a missing icon, sets a null
            // icon for that name and type.
            theme->set_icon(
                name, type,
                ti >= 0 && static_cast<size_t>(ti) < textures.size() ? textures[static_cast<size_t>(ti)] : nullptr);
        } else if (kind == "stylebox") {
            const Var& box = it.get("box");
            theme->set_stylebox(name, type, box.is_null() ? nullptr : read_box(box, textures));
        }
    }
    return theme;
}

// The message can come from three steps: reading the file here, parsing the JSON, or checking its
// content in theme_from_var. Each of them returns null.
ThemeRef load_theme_file(const std::filesystem::path& path, const ImageDecoder& decode, std::string* error) {
    std::optional<std::string> text = read_file(path);
    if (!text) return fail(error, "cannot read " + path.string()), nullptr;
    std::optional<Var> data = Var::parse(*text, error);
    if (!data) return nullptr;
    return theme_from_var(*data, decode, error);
}

}  // namespace fw

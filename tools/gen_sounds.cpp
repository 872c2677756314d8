// gen_sounds: writes the game's synthesised sounds as WAVE files into the
// packaged audio folders, where the audio service finds them by name.
//
//   fernwhisk --tool=gen_sounds -- [out=FOLDER] [music_out=FOLDER]
//
// Effects go to out= (default assets/audio/sfx_gen of the packaged root),
// music loops to music_out= (default assets/audio/music), the spectacle's
// sounds to spectacle_out= (default assets/audio/spectacle). Besides the fixed
// effects, every weapon's sound name in the catalogue gets a file. Prints one
// line per file and a total; exit status 1 when a file could not be written.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "audio/sound_bank.hpp"
#include "contracts/data.hpp"
#include "contracts/defs.hpp"
#include "engine/audio/wav.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "tools/tool.hpp"

namespace fw {

namespace fs = std::filesystem;

namespace {

bool write_one(const fs::path& dir, const std::string& name, const AudioStream& stream, size_t& total) {
    const std::string bytes = write_wav(stream);
    const fs::path path = dir / (name + ".wav");
    if (!write_file_atomic(path, bytes)) {
        log_error(format("gen_sounds: cannot write %s", path.string().c_str()));
        return false;
    }
    total += bytes.size();
    log_info(format("gen_sounds: %s %.2fs %zu bytes", path.string().c_str(), stream.duration(), bytes.size()));
    return true;
}

}  // namespace

int tool_gen_sounds(App& app, const ToolArgs& args) {
    const fs::path root = app.files().root();
    const fs::path sfx_dir = args.text("out", (root / "assets/audio/sfx_gen").string());
    const fs::path music_dir = args.text("music_out", (root / "assets/audio/music").string());
    const fs::path spectacle_dir = args.text("spectacle_out", (root / "assets/audio/spectacle").string());
    std::error_code ec;
    fs::create_directories(sfx_dir, ec);
    fs::create_directories(music_dir, ec);
    fs::create_directories(spectacle_dir, ec);

    std::vector<std::string> names = sound_effect_names();
    for (const auto& def : app.data().all("weapon")) {
        const auto* weapon = dynamic_cast<const WeaponDef*>(def.get());
        if (weapon && !weapon->sfx.empty() && std::find(names.begin(), names.end(), weapon->sfx) == names.end())
            names.push_back(weapon->sfx);
    }

    bool ok = true;
    size_t total = 0;
    for (const std::string& name : names) ok = write_one(sfx_dir, name, make_sound_effect(name), total) && ok;
    for (const std::string& track : music_track_names())
        ok = write_one(music_dir, track, make_music_track(track), total) && ok;
    for (const std::string& name : spectacle_sound_names())
        ok = write_one(spectacle_dir, name, make_spectacle_sound(name), total) && ok;
    log_info(format("gen_sounds: %zu files, %zu bytes",
                    names.size() + music_track_names().size() + spectacle_sound_names().size(), total));
    return ok ? 0 : 1;
}

}  // namespace fw

#pragma once
// The art builder's run over a folder of text-grid sources (tools/art_build.cpp).

#include <filesystem>
#include <string>

namespace fw {

struct ArtBuildCounts {
    int sources = 0;
    int images = 0;
    int failed = 0;
    bool ok = true;
};

// Builds every source of src_dir into out (images under out/assets, the
// manifest out/assets/MANIFEST.json merged and written in key order); with a
// sheet path also the contact sheet of every image built at twice its size.
ArtBuildCounts art_build(const std::filesystem::path& src_dir, const std::filesystem::path& out,
                         const std::string& sheet_path = {});

}  // namespace fw

#pragma once
// A packaged root of its own per test, with a fake image format: a file
// holding "W H" decodes to a W x H image of one colour, anything else does
// not decode. So tests place "art" of any size without PNG files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "art/art_lib.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/render/texture_cache.hpp"

namespace fw::testing_art {

inline constexpr Color FILE_COLOR{0.2, 0.6, 0.4};

inline std::optional<Image> fake_decode(std::string_view bytes) {
    std::istringstream in{std::string(bytes)};
    int w = 0, h = 0;
    if (!(in >> w >> h) || w <= 0 || h <= 0) return std::nullopt;
    return Image::create(w, h, FILE_COLOR);
}

class ArtFixture : public ::testing::Test {
protected:
    void SetUp() override {
        set_log_echo(false);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = std::filesystem::temp_directory_path() /
               (std::string("fw_art_") + info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "data");
        files = std::make_unique<Files>(root, root / "user");
        textures = std::make_unique<TextureCache>(*files, fake_decode);
        art = std::make_unique<ArtLib>(*files, *textures);
    }
    void TearDown() override {
        std::filesystem::remove_all(root);
        set_log_echo(true);
    }

    void put(const std::string& rel, const std::string& content) {
        const auto p = root / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    void image(const std::string& rel, int w, int h) { put(rel, std::to_string(w) + " " + std::to_string(h)); }

    std::filesystem::path root;
    std::unique_ptr<Files> files;
    std::unique_ptr<TextureCache> textures;
    std::unique_ptr<ArtLib> art;
};

}  // namespace fw::testing_art

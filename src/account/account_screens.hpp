#pragma once
// What the account, avatar and support screens share, and their
// registration with the scene loader.

#include <filesystem>
#include <functional>
#include <string>

#include "engine/data/var.hpp"

namespace fw {

class AccountApi;
class Cosmetics;
class ResourceLoader;
struct RunUiServices;

struct AccountScreenServices {
    AccountScreenServices(RunUiServices& ui_, AccountApi& api_) : ui(ui_), api(api_) {}
    RunUiServices& ui;
    AccountApi& api;
    // The avatar row, the picker and its badge; none leaves them out.
    Cosmetics* cosmetics = nullptr;
    // Where "faq.json" lies (the packaged data/account folder).
    std::filesystem::path faq_dir;
};

// The questions of "faq.json": a list of {"q", "a"}; anything else (no
// file, bad JSON, not a list) gives none, and entries without both texts are
// skipped.
Var read_faq(const std::filesystem::path& file);

void register_account_scenes(ResourceLoader& scenes, AccountScreenServices& services);

}  // namespace fw

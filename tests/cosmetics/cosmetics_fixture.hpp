#pragma once
// A profile store on a scratch user folder and the cosmetics service over it,
// with the toasts and `changed` kinds it sends collected for the checks.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "contracts/events.hpp"
#include "core/save.hpp"
#include "cosmetics/cosmetics.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "support/test_folder.hpp"

namespace fw::cosmetics_test {

class CosmeticsFixture : public ::testing::Test {
protected:
    CosmeticsFixture() {
        set_log_echo(false);
        files = std::make_unique<Files>(_folder.root(), _folder.user());
        boot();
    }
    ~CosmeticsFixture() override {
        cos.reset();
        save.reset();
        set_log_echo(true);
    }

    // (Re)creates the profile store from the user folder and the service, as a
    // restart of the game does.
    void boot(uint64_t seed = 1) {
        cos.reset();
        save = std::make_unique<Save>(events, *files, [] { return int64_t{1700000000}; });
        save->load_profile();
        Cosmetics::Options o;
        o.seed = seed;
        cos = std::make_unique<Cosmetics>(events, *save, o);
        cos->changed.connect([this](const std::string& kind) { changes.push_back(kind); });
    }

    Var profile() const { return save->profile(); }

    Events events;
    std::unique_ptr<Files> files;
    std::unique_ptr<Save> save;
    std::unique_ptr<Cosmetics> cos;
    std::vector<std::string> toasts;
    std::vector<std::string> changes;
    Connection toast_conn = events.toast.connect([this](const std::string& t) { toasts.push_back(t); });

private:
    test::TestFolder _folder{"fw_cosmetics_test"};
};

}  // namespace fw::cosmetics_test

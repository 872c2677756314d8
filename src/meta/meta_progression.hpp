#pragma once
// MetaProgression: the run's view of the progression service.

#include <string>

#include "core/game.hpp"
#include "meta/meta.hpp"

namespace fw {

class MetaProgression : public RunProgression {
public:
    // `meta` must outlive this object.
    explicit MetaProgression(Meta& meta) : _meta(meta) {}

    StatBlockRef build_player_stats(const std::string& hero_id) override { return _meta.build_player_stats(hero_id); }
    void record_run(const Var& result) override { _meta.record_run(result); }

private:
    Meta& _meta;
};

}  // namespace fw

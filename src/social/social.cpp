#include "social/social.hpp"

#include "online/realtime_client.hpp"

namespace fw {

Social::Social(Events& events, Online& online, Safety& safety, Meta& meta, const Files& files, Hooks hooks)
    : _events(events), _online(online), _safety(safety), _meta(meta), _files(files), _hooks(std::move(hooks)) {}

Social::~Social() = default;

bool Social::is_emote(std::string_view id) {
    for (const char* e : EMOTES)
        if (id == e) return true;
    return false;
}

}  // namespace fw

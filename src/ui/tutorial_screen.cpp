/*
 * Shows one tutorial text at a time and moves on by a single button. _build() puts a text panel
 * above a button row and ends in show_page(), which derives the counter, the text and the button
 * caption from _page. The button calls advance(), which either raises _page and redraws or, on the
 * last page, records completion and navigates away.
 */
#include "ui/tutorial_screen.hpp"

#include "core/save.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/text/text_format.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/screen_services.hpp"
#include "ui/ui_kit.hpp"

namespace fw {

const std::vector<std::string>& TutorialScreen::STEPS() {
    static const std::vector<std::string> steps = {"TUT_1", "TUT_2", "TUT_3", "TUT_4", "TUT_5", "TUT_6"};
    return steps;
}

TutorialScreen::TutorialScreen(RunUiServices& services, Save& save)
    : UIScreen(services.events, run_screen_services(services), "TutorialScreen"), _s(services), _save(save) {}

std::string TutorialScreen::tr_or(std::string_view key, std::string_view fallback) const {
    return _s.translations ? UiText(*_s.translations).tr_or(key, fallback) : std::string(fallback);
}

void TutorialScreen::_setup() {
    title_text = tr_or("UI_HOW_TO_PLAY", "How to play");
    show_currency = false;
}

void TutorialScreen::_build() {
    UiKit& kit = _s.kit;
    auto panel = kit.panel("InnerPanel");
    panel->set_name("Page");
    panel->set_size_flags_vertical(SIZE_EXPAND_FILL);
    // Dark ink: the inner panel is light brown.
    auto text = kit.wrap("", 18, color_of("2b1d12"), HAlign::CENTER);
    text->set_name("PageText");
    text->set_size_flags_vertical(SIZE_EXPAND_FILL);
    // The raw pointer is taken before the move: from the next line on the panel owns the label,
    // and _text only borrows it.
    _text = text.get();
    panel->add_child(std::move(text));
    content->add_child(std::move(panel));
    auto row = kit.hbox(8);
    row->set_alignment(BoxAlignment::CENTER);
    auto next = kit.button("", [this] { advance(); }, "GreenButton", {160.0, 38.0});
    next->set_name("Next");
    _next = next.get();
    default_button = _next;
    row->add_child(std::move(next));
    content->add_child(std::move(row));
    // Both widgets were made with empty text. This call has to follow the two pointer assignments,
    // because show_page() skips a null widget.
    show_page();
}

void TutorialScreen::show_page() {
    const int count = static_cast<int>(STEPS().size());
    // Without a translation table the key itself is shown, such as "TUT_1".
    const std::string page = _s.translations ? _s.translations->tr(STEPS()[static_cast<size_t>(_page)])
                                             : STEPS()[static_cast<size_t>(_page)];
    const std::string number = std::to_string(_page + 1);
    const std::string total = std::to_string(count);
    if (_text) _text->set_text(fill_texts("%d/%d  %s", {number, total, page}));
    // With six steps, _page 0 shows "1/6" and the "Next" caption; _page 5 shows "6/6" and the
    // closing caption.
    if (_next) _next->set_text(_page + 1 >= count ? tr_or("UI_GOT_IT", "Got it!") : tr_or("UI_NEXT", "Next"));
}

void TutorialScreen::advance() {
    if (_left) return;
    if (_page + 1 < static_cast<int>(STEPS().size())) {
        ++_page;
        show_page();
        return;
    }
    // Set before saving and navigating, so another press while the screen is still up neither
    // saves nor navigates again.
    _left = true;
    _save.set_value("tutorial_done", Var(true));
    const Var& next = args.get("next");
    // A missing, non-string or empty "next" falls back to the default screen.
    const std::string screen = next.is_string() && !next.as_string().empty() ? next.as_string() : "hero_select";
    nav(screen, args);
}

void register_tutorial_scene(ResourceLoader& scenes, RunUiServices& services, Save& save) {
    scenes.register_scene(TutorialScreen::SCENE_PATH, [&services, &save]() -> std::unique_ptr<Node> {
        return std::make_unique<TutorialScreen>(services, save);
    });
}

}  // namespace fw

#pragma once
// Keys and pad on the menu screens that are plain controls (home, world
// map): their main button takes the focus once they are up, and the accept
// action (Enter, Space, the pad's A) presses it whenever no control holds the
// focus, as on the screens built on UIScreen.

namespace fw {

class Button;
class Control;
class InputEvent;
struct RunUiServices;

// Makes `button` (a borrow of a child of `screen`) the screen's main action:
// it takes the focus after the screen's first frame, and the accept action
// presses it while nothing holds the focus and nothing is drawn over it.
void bind_main_button(Control& screen, Button& button, RunUiServices& services);

}  // namespace fw

#pragma once

// The application's menu bar: a tray utility has no menus of its own.
class MenuBar1 {
public:
    static MenuBar1& instance();

private:
    MenuBar1() = default;
};

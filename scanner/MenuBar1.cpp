/*
 * Gives the single menu bar, built at the first call to instance.
 */
#include "scanner/MenuBar1.h"

MenuBar1& MenuBar1::instance() {
    static MenuBar1 bar;
    return bar;
}

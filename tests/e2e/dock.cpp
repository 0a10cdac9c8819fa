// A desktop panel for the tests: a dock along one edge of the X screen that
// reserves its strip (_NET_WM_STRUT_PARTIAL), as a task bar does, so that the
// window manager's work area (_NET_WORKAREA) leaves it out. It stays until it
// is killed.
//
//   dock bottom|top|left|right THICKNESS

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: dock bottom|top|left|right THICKNESS\n");
        return 2;
    }
    const std::string edge = argv[1];
    const int thick = std::atoi(argv[2]);
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "dock: no X display\n");
        return 1;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const int w = screen->width_in_pixels, h = screen->height_in_pixels;
    int x = 0, y = 0, width = w, height = thick;
    // left, right, top, bottom, then the start and end of each strip.
    std::vector<uint32_t> strut(12, 0);
    if (edge == "bottom") {
        y = h - thick;
        strut[3] = uint32_t(thick);
        strut[10] = 0, strut[11] = uint32_t(w - 1);
    } else if (edge == "top") {
        strut[2] = uint32_t(thick);
        strut[8] = 0, strut[9] = uint32_t(w - 1);
    } else if (edge == "left") {
        width = thick, height = h;
        strut[0] = uint32_t(thick);
        strut[4] = 0, strut[5] = uint32_t(h - 1);
    } else if (edge == "right") {
        x = w - thick, width = thick, height = h;
        strut[1] = uint32_t(thick);
        strut[6] = 0, strut[7] = uint32_t(h - 1);
    } else {
        std::fprintf(stderr, "dock: no edge %s\n", edge.c_str());
        return 2;
    }

    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {screen->black_pixel};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(x), int16_t(y),
                      uint16_t(width), uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL, values);
    const xcb_atom_t type = atom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t dock = atom(c, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, type, XCB_ATOM_ATOM, 32, 1, &dock);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_STRUT_PARTIAL"),
                        XCB_ATOM_CARDINAL, 32, 12, strut.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_STRUT"),
                        XCB_ATOM_CARDINAL, 32, 4, strut.data());
    // Placed where asked and never resized: WM_NORMAL_HINTS with USPosition,
    // USSize and equal minimum and maximum sizes.
    uint32_t hints[18] = {};
    hints[0] = 1 | 2 | 16 | 32;
    hints[1] = uint32_t(x), hints[2] = uint32_t(y), hints[3] = uint32_t(width);
    hints[4] = uint32_t(height), hints[5] = hints[7] = uint32_t(width);
    hints[6] = hints[8] = uint32_t(height);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    const char name[] = "dock";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof name - 1, name);
    xcb_map_window(c, window);
    xcb_flush(c);
    std::printf("dock %s %d\n", edge.c_str(), thick);
    std::fflush(stdout);
    while (xcb_generic_event_t *event = xcb_wait_for_event(c))
        std::free(event);
    return 0;
}

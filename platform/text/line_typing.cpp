#include "platform/text/line_typing.h"

#include <cstring>

namespace {

struct view {
    char bytes[view_capacity];
    shown_line line{bytes, 0, 0};
};

void take_view(const line_model& model, view& v) {
    v.line.len = line_view(model, v.bytes, v.line.cursor);
}

// Draws what the action did to the screen, from the view before it.
line_outcome drawn(line_typing& t, const view& before, line_outcome outcome, screen_bytes& out) {
    view after;
    take_view(t.model, after);
    switch (outcome) {
        case line_outcome::more:
            draw_change(t.layout, before.line, after.line, out);
            break;
        case line_outcome::line_done:
            after.line.cursor = after.line.len =
                t.model.len - 1;  // the "\n" is drawn as a row's end
            draw_change(t.layout, before.line, after.line, out);
            draw_line_end(t.layout, after.line, out);
            break;
        case line_outcome::list_history:
            draw_line_end(t.layout, after.line, out);
            draw_history(t.layout, t.model.history, out);
            break;
        case line_outcome::redraw:
            draw_to_prompt(t.layout, after.line, out);
            break;
        case line_outcome::input_end:
            break;
    }
    return outcome;
}

line_outcome act(line_typing& t, line_action action, screen_bytes& out) {
    view before;
    take_view(t.model, before);
    return drawn(t, before, apply_action(t.model, action), out);
}

void type(line_typing& t, const unsigned char* p, size_t n, screen_bytes& out) {
    view before;
    take_view(t.model, before);
    type_char(t.model, reinterpret_cast<const char*>(p), n);
    drawn(t, before, line_outcome::more, out);
}

line_outcome put_char(line_typing& t, const unsigned char* p, size_t n, const edit_keys& keys,
                      screen_bytes& out) {
    if (n == 1 && is_control_key(p[0]) && p[0] != '\t') {
        return act(t, action_of_control(p[0], keys), out);
    }
    type(t, p, n, out);
    return line_outcome::more;
}

}  // namespace

void set_terminal(line_typing& t, typed_charset charset, bool ambiguous_wide, int width) {
    t.model.charset = t.layout.charset = charset;
    t.layout.ambiguous_wide = ambiguous_wide;
    t.layout.width = width;
}

void begin_typing(line_typing& t, int start_column) {
    begin_line(t.model);
    t.layout.start_column = start_column;
    t.partial_len = 0;
}

// A key never continues a character, so a byte that decides a line is
// always the last one taken.
line_outcome type_byte(line_typing& t, unsigned char c, const edit_keys& keys, screen_bytes& out) {
    t.partial[t.partial_len++] = c;
    line_outcome outcome = line_outcome::more;
    while (t.partial_len > 0) {
        size_t n = typed_char_length(t.layout.charset, t.partial, t.partial_len);
        if (n == 0) return outcome;  // the next byte decides; four always do
        outcome = put_char(t, t.partial, n, keys, out);
        std::memmove(t.partial, t.partial + n, t.partial_len - n);
        t.partial_len -= n;
    }
    return outcome;
}

// A key cuts a character begun before it: its first bytes go in as they are.
line_outcome press_key(line_typing& t, line_key key, screen_bytes& out) {
    take_partial(t, out);
    return act(t, action_of_key(key), out);
}

void take_partial(line_typing& t, screen_bytes& out) {
    for (size_t k = 0; k < t.partial_len; ++k) type(t, t.partial + k, 1, out);
    t.partial_len = 0;
}

// A line done (typed ahead) is drawn as Enter left it.
void draw_line_again(const line_typing& t, screen_bytes& out) {
    view v;
    take_view(t.model, v);
    bool done = !t.model.search.active && t.model.len > 0 && t.model.line[t.model.len - 1] == '\n';
    if (done) v.line.cursor = v.line.len = t.model.len - 1;
    draw_whole(t.layout, v.line, out);
    if (done) draw_line_end(t.layout, v.line, out);
}

bool draw_to_end(const line_typing& t, screen_bytes& out) {
    view v;
    take_view(t.model, v);
    return draw_to_line_end(t.layout, v.line, out);
}

void draw_back_to_prompt(const line_typing& t, screen_bytes& out) {
    view v;
    take_view(t.model, v);
    draw_to_prompt(t.layout, v.line, out);
}

#include "options.h"
#include "../platform/locale_text.h"
#include "texts.h"

#include <cstring>
#include <initializer_list>

namespace {

bool is_help(const char* arg) { return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0; }
bool is_version(const char* arg) { return std::strcmp(arg, "--version") == 0 || std::strcmp(arg, "-V") == 0; }

bool say(text_stream to, const char* text) { return write_locale_text(to, text, std::strlen(text)); }

// A value as it came, in the user's charset already; control characters
// show as '?', so that an argument cannot steer the terminal.
bool say_value(text_stream to, const char* value) {
    char shown[256];
    size_t len = 0;
    bool ok = true;
    for (const char* p = value; *p != '\0'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        shown[len++] = c < 0x20 || c == 0x7F ? '?' : *p;
        if (len == sizeof shown) {
            ok = write_locale_bytes(to, shown, len) && ok;
            len = 0;
        }
    }
    return write_locale_bytes(to, shown, len) && ok;
}

// A text with its one %s filled by `value`.  No GBK character holds the
// byte '%', so the placeholder is found byte by byte.
bool say_filled(text_stream to, const char* text, const char* value) {
    const char* at = std::strstr(text, "%s");
    bool ok = write_locale_text(to, text, static_cast<size_t>(at - text));
    ok = say_value(to, value) && ok;
    return say(to, at + 2) && ok;
}

bool print_usage() {
    bool ok = true;
    for (const char* part : {text::usage_synopsis, text::usage_purpose, text::usage_files, text::usage_options,
                             text::usage_status, text::usage_more}) {
        ok = say(text_stream::out, part) && ok;
    }
    return ok;
}

}  // namespace

int answer_options(int argc, char** argv) {
    if (argc < 2) return -1;
    for (int i = 1; i < argc; ++i) {
        if (!is_help(argv[i]) && !is_version(argv[i])) {
            say_filled(text_stream::err, text::unknown_argument, argv[i]);
            return 2;
        }
    }
    bool written =
        is_help(argv[1]) ? print_usage() : say_filled(text_stream::out, text::version_line, ENGINEERS_VERSION);
    if (written) return 0;
    say(text_stream::err, text::output_failed);
    return 1;
}

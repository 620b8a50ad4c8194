#include "app/options.h"
#include "platform/locale_text.h"
#include "app/texts.h"

#include <cstring>
#include <initializer_list>

namespace {

enum class option { none, help, version, unknown };

struct long_option {
    const char* name;
    option what;
};

const long_option long_options[] = {{"--help", option::help}, {"--version", option::version}};

// "-h", "-V", or a long option or a beginning of one that no other
// long option shares ("--ver").  Short options do not combine.
option option_of(const char* arg) {
    if (std::strcmp(arg, "-h") == 0) return option::help;
    if (std::strcmp(arg, "-V") == 0) return option::version;
    size_t len = std::strlen(arg);
    if (len < 3 || std::strncmp(arg, "--", 2) != 0) return option::unknown;
    option found = option::unknown;
    int matches = 0;
    for (const long_option& o : long_options) {
        if (std::strncmp(o.name, arg, len) == 0) {
            found = o.what;
            ++matches;
        }
    }
    return matches == 1 ? found : option::unknown;
}

bool say(text_stream to, const char* text) {
    return write_locale_text(to, text, std::strlen(text));
}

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
    for (const char* part : {text::usage_synopsis, text::usage_purpose, text::usage_files,
                             text::usage_options, text::usage_status, text::usage_more}) {
        ok = say(text_stream::out, part) && ok;
    }
    return ok;
}

// The name and version, the copyright, the licence and that there is no
// warranty, as every GNU-style program tells them.
bool print_version() {
    bool ok = say_filled(text_stream::out, text::version_line, ENGINEERS_VERSION);
    ok = say_filled(text_stream::out, text::version_copyright, ENGINEERS_COPYRIGHT) && ok;
    return say(text_stream::out, text::version_licence) && ok;
}

int refuse(const char* arg) {
    say_filled(text_stream::err, text::unknown_argument, arg);
    return 2;
}

}  // namespace

int answer_options(int argc, char** argv) {
    option first = option::none;
    for (int i = 1; i < argc; ++i) {
        // "--" ends the options; what follows would be operands, and the
        // program takes none.
        if (std::strcmp(argv[i], "--") == 0) {
            if (i + 1 == argc) break;
            return refuse(argv[i + 1]);
        }
        option o = option_of(argv[i]);
        if (o == option::unknown) return refuse(argv[i]);
        if (first == option::none) first = o;
    }
    if (first == option::none) return -1;
    bool written = first == option::help ? print_usage() : print_version();
    if (written) return 0;
    say(text_stream::err, text::output_failed);
    return 1;
}

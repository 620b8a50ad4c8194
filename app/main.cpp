#include <cstdlib>

#include "files/files.h"
#include "platform/platform.h"
#include "app/console.h"
#include "app/menu.h"
#include "app/options.h"
#include "app/texts.h"

int main(int argc, char** argv) {
    if (int answered = answer_options(argc, argv); answered >= 0) return answered;
    on_ending(save_emergency_copy);
    console_io io = open_terminal();
    // NO_COLOR set and not empty: the person wants no colours set; the
    // screen is still cleared.
    const char* no_color = std::getenv("NO_COLOR");
    if (no_color != nullptr && no_color[0] != '\0') io.colors = nullptr;
    console_attach(io);
    int status = run_menu();
    close_terminal();
    // Like the standard tools: output that never arrived is no success.
    // Unsaved records go to the emergency copy first: the warning about
    // them may never have been seen.  Once only: a signal from here on
    // just ends the program.
    if (output_failed()) {
        on_ending(nullptr);
        save_emergency_copy();
        say_error(text::output_failed);
        status = 1;
    }
    return status;
}

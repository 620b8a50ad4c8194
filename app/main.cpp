#include "../platform/platform.h"
#include "console.h"
#include "menu.h"

int main() {
    console_attach(open_terminal());
    int status = run_menu();
    close_terminal();
    return status;
}

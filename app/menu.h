#pragma once

// Runs the menu on the attached console until the user ends the program or
// the input ends.  Returns the exit status: 0, or 1 when the input ended
// with unsaved records (after telling so on standard error).
int run_menu();

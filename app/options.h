#pragma once

// The command line.  The program takes no arguments but --help (-h) and
// --version (-V), answered before anything touches the terminal; a long
// option may be shortened where no other begins the same ("--ver"), and
// "--" ends the options.  Returns -1 when there are no options and the
// menu is to start; otherwise the exit status after the answer: 0, 1 when
// standard output could not be written, 2 for an argument the program does
// not know.
int answer_options(int argc, char** argv);

#pragma once
// Whether the command line's standard streams are a terminal: questions are
// asked and a progress bar drawn only for a person at one.
namespace zr45 {

bool standard_input_is_terminal();
bool standard_error_is_terminal();

}  // namespace zr45

/*
 * Keeps one FormState for the whole process, built when form() first runs.
 */
#include "core/form_state.h"

namespace zr45 {

std::string title_prefix = "ZR45 UTIL ";

FormState& form()
{
    static FormState f;
    return f;
}

}  // namespace zr45

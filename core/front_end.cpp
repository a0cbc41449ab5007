/*
 * Holds the process-wide front end; setting null falls back to the silent one.
 */
#include "core/front_end.h"

namespace zr45 {

namespace {
SilentFrontEnd silent;
FrontEnd* current = &silent;
}  // namespace

FrontEnd& front_end() { return *current; }
void set_front_end(FrontEnd* fe) { current = fe ? fe : &silent; }

}  // namespace zr45

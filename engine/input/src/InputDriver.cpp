/*
 * Gives the driver's destructor its one out-of-line definition, defaulted here.
 */
#include "engine/input/InputDriver.h"

namespace engine::input {

InputDriver::~InputDriver() = default;

} // namespace engine::input

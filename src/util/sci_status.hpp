// The SCI status command lines are built with the other command lines.
#pragma once

#include "util/command_lines.hpp"

// The plug-in's two four-character codes, kept under this name for the code that reads
// only them; they are written once, in the configured identity header.
#pragma once

#include "plugin/Identity.hpp"

#pragma once

// Ctrl+C lives with the files of every program, whose temporaries a second Ctrl+C removes.
#include "files/interrupt.h"

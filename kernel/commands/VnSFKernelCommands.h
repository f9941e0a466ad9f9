#pragma once

// Every undo command that changes kernel data.
#include "CmdCalibrations.h"
#include "CmdFilters.h"
#include "CmdObjects.h"
#include "CmdViewState.h"

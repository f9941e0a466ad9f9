#include "VnImage.h"

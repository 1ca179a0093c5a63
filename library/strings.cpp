#include "vekapi.h"

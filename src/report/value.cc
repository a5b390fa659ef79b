#include "report/value.h"

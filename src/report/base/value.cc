#include "report/base/value.h"

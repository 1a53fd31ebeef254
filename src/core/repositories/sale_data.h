#pragma once
// The sale records live with the other records; this name stays for older includes.
#include "records/sale.h"

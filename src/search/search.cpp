/*
 * Defines a global multiPv of 1; inside SearchWorker the member hides it.
 */
#include "search/search.h"

int multiPv = 1;

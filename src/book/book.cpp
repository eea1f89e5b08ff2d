#include "book/book.h"

void BookInit() {}

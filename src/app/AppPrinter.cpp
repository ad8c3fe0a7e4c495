/*
 * One high-resolution printer, made on first use and shared for the program's life.
 */
#include "app/AppPrinter.h"

#include <QPrinter>

QPrinter& AppPrinter() {
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

/*
 * Hands the real program parts to app_main, which never returns.
 */
#include "main/app_main.hpp"

int main() { minro::app_main(minro::program_parts()); }

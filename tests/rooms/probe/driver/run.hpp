/*
 * Gives a constant 0, which main returns as its success code.
 */
#pragma once
inline int run_status() { return 0; }

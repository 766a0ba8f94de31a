/*
 * Declares the product so that callers share the definition in optics.cpp.
 */
#pragma once
double optical_depth(double kext, double dz);
